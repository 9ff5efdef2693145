/*
 * Exchanges transitions with a player window by messages. On the way out, BuildResult packs the
 * tracks into a record and SendTransition sends it as a WM_COPYDATA block; on the way in,
 * ReadReply turns such a block into file names and parameters. Requests and preview states travel
 * as plain message parameters. The sends that wait are bounded by kSendTimeoutMs, while AskForSet
 * posts and returns at once.
 */
#include "fadecraft/fc_exchange.h"

namespace vc::fadecraft {

void AllowExchangeMessages()
{
    AllowMessageBetweenPrograms(WM_ASK_SET);
    AllowMessageBetweenPrograms(WM_PREVIEW_STATE);
}

bool BuildResult(const std::array<TTrack, kMaxTracks> &ATracks, int ACount, TCrossfadeResultData &AOut,
                 QString &AError)
{
    if (ACount < 2 || ACount > kMaxTracks) {
        AError = QStringLiteral("A transition has two or three tracks, not %1.").arg(ACount);
        return false;
    }
    TCrossfadeResultData r;
    r.Count = ACount;
    for (int i = 0; i < ACount; ++i) {
        const TPlaylistEntry &st = ATracks[size_t(i)].ST;
        r.CueIn[i] = st.CueIn;
        r.FadeIn[i] = st.FadeIn;
        r.FadeOut[i] = st.FadeOut;
        r.CueOut[i] = st.CueOut;
        r.Mix[i] = st.MixPoint;
        r.Level[i] = float(st.Level);
        r.FileName[i] = st.Filename;
    }
    // A cut path would name another file on the player's side: the record must carry
    // every path whole, as the player reads it back.
    const QByteArray block = EncodeCrossfadeResult(r);
    const std::optional<TCrossfadeResultData> back = DecodeCrossfadeResult(block.constData(), block.size());
    for (int i = 0; i < ACount; ++i) {
        if (!back || back->FileName[i] != r.FileName[i]) {
            AError = QStringLiteral("The path \"%1\" is too long to be sent to the player.").arg(r.FileName[i]);
            return false;
        }
    }
    // Set only after every check has passed; on failure the caller's record stays as it was.
    AOut = r;
    return true;
}

bool SendTransition(HWND APlayer, HWND ASelf, const TCrossfadeResultData &AData, QString &AError)
{
    const QByteArray block = EncodeCrossfadeResult(AData);
    COPYDATASTRUCT cds;
    cds.dwData = kCrossfadeResultKind;
    cds.cbData = DWORD(block.size());
    cds.lpData = block.constData();
    LRESULT res = 0;
    // The block is a local and needs to live only for the call, since WM_COPYDATA is sent and not
    // posted. True means that the message was processed in time; the answer in res is not looked
    // at.
    if (APlayer && SendMessageTimeout(APlayer, WM_COPYDATA, WPARAM(ASelf), LPARAM(reinterpret_cast<intptr_t>(&cds)),
                                      SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &res))
        return true;
    AError = QStringLiteral("The transition could not be sent to the player (%1).")
                 .arg(APlayer ? LastIPCError() : QStringLiteral("no player window"));
    return false;
}

WPARAM AskSetWParam(int ACount, bool ANext)
{
    // The count goes in the high word and 1 or 2 in the low word: three tracks with ANext give
    // 0x30001, two without it 0x20002.
    return (WPARAM(uint16_t(ACount)) << 16) | (ANext ? 1u : 2u);
}

bool AskForSet(HWND APlayer, HWND ASelf, int ACount, bool ANext)
{
    return APlayer && PostMessage(APlayer, WM_ASK_SET, AskSetWParam(ACount, ANext), LPARAM(ASelf));
}

bool SendPreviewState(HWND APlayer, bool AStopped)
{
    LRESULT res = 0;
    return APlayer && SendMessageTimeout(APlayer, WM_PREVIEW_STATE, AStopped ? 1 : 0, 0, SMTO_ABORTIFHUNG,
                                         kSendTimeoutMs, &res);
}

std::optional<TReplySet> ReadReply(const COPYDATASTRUCT &AData)
{
    if (AData.dwData != kCrossfadeFilesKind)
        return std::nullopt;
    const std::optional<TCrossfadeFilesData> rec = DecodeCrossfadeFiles(AData.lpData, qsizetype(AData.cbData));
    if (!rec)
        return std::nullopt;
    TReplySet set;
    for (const QString *f : {&rec->File0, &rec->File1, &rec->File2}) {
        const QString t = f->trimmed();
        if (!t.isEmpty())
            set.Files << t;
    }
    // Files leaves out blanks, so its size alone is not enough: a blank File0 with the other two
    // set gives 2 files and is still refused. A blank File2 is accepted.
    if (set.Files.size() < 2 || rec->File0.trimmed().isEmpty() || rec->File1.trimmed().isEmpty())
        return std::nullopt;
    set.Params = SplitParamText(rec->Params.trimmed());
    return set;
}

} // namespace vc::fadecraft
