/*
 * Keeps the current title, its playlist entry and pending artwork, and runs one background thread
 * that passes them to the streaming servers. Setting a title first writes the NewTitle of the
 * outputs, then wakes the thread, which copies the outputs under TBroadcastLock and sends with
 * that lock released, so a slow server does not block its other users. Results are written back
 * only after checking that the output is still in place. GTitleLock guards the thread pointer and
 * the remembered values; no function here takes one of the two locks while holding the other.
 */
#include "player/broadcast/broadcast_title.h"

#include "core/broadcastsettings.h"
#include "core/suthread.h"
#include "core/utils.h"
#include "playback/titlemacros.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/audiolib/audiolib_wma.h"
#include "player/broadcast/broadcast_artwork.h"
#include "player/broadcast/broadcast_main.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vc {

namespace {

std::mutex GTitleLock; // the thread reference, the remembered entry and title
std::optional<TPlaylistEntry> GCastEntry;
std::optional<QByteArray> GPendingArtwork; // under GTitleLock
QString GBroadcastTitle;

struct TTempEncoder
{
    // Serves only as an identity to compare with the live list and as a key in FTries; it is not
    // dereferenced, because the output may be gone once the lock is released.
    const TBroadcastOutput *Ref = nullptr;
    bool bEnabled = false;
    QString sServer;
    int iEncoding = 0;
    int iFormat = 0;
    DWORD hEncoder = 0;
    QString LastCastTitle, NewTitle;
    bool Streaming = false;
    bool StationLogoSent = false;
    bool NoTitles = false; // statistics only, HLS, RTMP
};

class TThrdTitleUpdate;
TThrdTitleUpdate *GTitleThread = nullptr;

class TThrdTitleUpdate : public TSuThread
{
public:
    // The object frees itself when it ends, so GTitleThread is the only way to reach it and may be
    // used only under GTitleLock.
    TThrdTitleUpdate() : TSuThread(true) { SetFreeOnTerminate(true); }
    void Wake()
    {
        FEvent.store(true);
        FEvent.notify_one();
    }

protected:
    // Without this wake a thread blocked in FEvent.wait would not get to its Terminated() test.
    void TerminatedSet() override { Wake(); }

    void Execute() override
    {
        while (!Terminated()) {
            // A title the server did not take yet (a connection just made) is tried
            // again shortly, not at the next track.
            if (FRetry) {
                // Ten naps of 50 ms make up the 500 ms pause; a new title or a termination cuts it
                // short at the next nap.
                for (int i = 0; i < RetryMs / 50 && !FEvent.load() && !Terminated(); i++)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            } else {
                // Returns at once when FEvent is already true, so a wake that came before the wait
                // is not lost.
                FEvent.wait(false);
            }
            // Cleared before the snapshot: a title set during the pass raises the flag again and
            // causes another pass. Clearing it afterwards would lose that title.
            FEvent.store(false);
            FRetry = false;
            if (Terminated())
                break;
            // With broadcasting off, FRetry stays false and the thread sleeps until the next wake.
            if (!TakeSnapshot())
                continue;
            // The keys are plain pointers, so the counts of outputs no longer in the snapshot are
            // dropped here.
            std::erase_if(FTries, [this](const auto &AEntry) {
                return std::none_of(FEncoders.begin(), FEncoders.end(),
                                    [&](const TTempEncoder &E) { return E.Ref == AEntry.first; });
            });
            // Taken once per pass; every Shoutcast 2 output sends its own copy.
            {
                std::lock_guard<std::mutex> G(GTitleLock);
                FArtwork = std::move(GPendingArtwork);
                // A moved-from optional still counts as filled, so without the reset an emptied
                // picture would look like new artwork.
                GPendingArtwork.reset();
            }
            for (size_t i = 0; i < FEncoders.size() && !Terminated(); i++) {
                const TTempEncoder &E = FEncoders[i];
                if (!E.bEnabled || E.NewTitle == E.LastCastTitle || E.NoTitles || !E.Streaming)
                    continue;
                TTries &tries = FTries[E.Ref];
                // A new connection or a new title starts its count at 0 again, which also allows
                // its first failure to be logged.
                if (tries.Encoder != E.hEncoder || tries.Title != E.NewTitle)
                    tries = {E.hEncoder, E.NewTitle, 0};
                bool again = false;
                if (!SendOutputTitle(E, int(i), tries.Count == 0, again) || Terminated()) {
                    // After 240 failed tries the output no longer asks for a retry itself, but its
                    // title still differs from LastCastTitle, so later passes try it once each.
                    if (again && ++tries.Count < MaxTries)
                        FRetry = true;
                    continue;
                }
                FTries.erase(E.Ref);
                TBroadcastLock L;
                TBroadcastSettings *S = Settings();
                // The lock was released while sending, so the list may have changed. What is
                // stored is the title sent, not the present NewTitle: if "B" was set while "A"
                // went out, LastCastTitle becomes "A" and the next pass sends "B".
                if (S && int(i) < S->BOutputs->Count() && S->BOutputs->Items(int(i)) == E.Ref)
                    S->BOutputs->Items(int(i))->LastCastTitle = E.NewTitle;
            }
            // Artwork that no output used, for instance because its server was busy, goes back for
            // the next pass, unless a newer picture has arrived meanwhile.
            if (FArtwork && !FArtworkUsed) {
                std::lock_guard<std::mutex> G(GTitleLock);
                if (!GPendingArtwork)
                    GPendingArtwork = std::move(FArtwork);
            }
            FArtwork.reset();
            FArtworkUsed = false;
        }
        // Done as the last step and under the lock, so that nobody wakes or terminates a freed
        // object; StopTitleUpdateThread also waits for this to become null.
        std::lock_guard<std::mutex> G(GTitleLock);
        if (GTitleThread == this)
            GTitleThread = nullptr;
    }

private:
    static TBroadcastSettings *Settings()
    {
        return TBroadcaster::Instance() ? TBroadcaster::Instance()->Settings() : nullptr;
    }

    // Copies what a pass needs, so that the sending can work without TBroadcastLock. Returns false
    // when there are no settings or broadcasting is off; the second still fills FEncoders.
    bool TakeSnapshot()
    {
        TBroadcastLock L;
        FEncoders.clear();
        TBroadcastSettings *S = Settings();
        if (!S)
            return false;
        for (int i = 0; i < S->BOutputs->Count() && !Terminated(); i++) {
            const TBroadcastOutput *O = S->BOutputs->Items(i);
            TTempEncoder E;
            E.Ref = O;
            E.bEnabled = O->bEnabled && !O->bDoNotSendMetadata;
            E.sServer = O->sServer;
            E.iEncoding = O->iEncoding;
            E.iFormat = O->iFormat;
            E.hEncoder = DWORD(O->hEncoder);
            E.LastCastTitle = O->LastCastTitle;
            E.NewTitle = O->NewTitle;
            E.Streaming = O->ReaderThrd != nullptr;
            E.StationLogoSent = O->StationLogoSent;
            E.NoTitles = O->IsStatsOnly() || O->IsHLS() || O->IsRTMP() || !O->TitlesRefused.isEmpty();
            FEncoders.push_back(E);
        }
        return S->bEnableBroadcast;
    }

    // AAgain: a failure worth another try soon (the first failure of a title is logged).
    bool SendOutputTitle(const TTempEncoder &E, int AIndex, bool AFirstTry, bool &AAgain)
    {
        const int Kind = IsInternalServer(E.sServer) ? 0 : GetServerType(E.sServer);
        const std::optional<QByteArray> T = TitleBytes(Kind, E.iEncoding, E.iFormat, E.NewTitle);
        // AAgain stays false here: a kind or encoding without a title form would give the same
        // result on each retry.
        if (!T)
            return false;
        if (Kind == 5) {
            // A WMA stream's title reaches the listeners that connect from now on.
            const bool Ok = BASS_WMA_EncodeSetTag(DWORD(E.hEncoder), u"CAPTION", T->constData(), BASS_WMA_TAG_UNICODE);
            AAgain = !Ok;
            if (!Ok && AFirstTry && TBroadcaster::Instance())
                TBroadcaster::Instance()->Log(QStringLiteral("[W%1] Warning! Title update failed (Output %2)")
                                                  .arg(BASS_ErrorGetCode())
                                                  .arg(AIndex + 1));
            return Ok;
        }
        const bool Ok = BASS_Encode_CastSetTitle(E.hEncoder, T->constData(), nullptr);
        // A server that answers it takes no titles for this stream is not asked again.
        if (!Ok && BASS_ErrorGetCode() == BASS_ERROR_NOTAVAIL && *BASS_Encode_CastGetAnswer()) {
            RefuseTitles(E, AIndex, QString::fromUtf8(BASS_Encode_CastGetAnswer()));
            return false;
        }
        AAgain = !Ok;
        // Not yet: asked again without a word.
        if (!Ok && BASS_ErrorGetCode() == BASS_ERROR_BUSY)
            return false;
        if (!Ok && AFirstTry && TBroadcaster::Instance())
            TBroadcaster::Instance()->Log(QStringLiteral("[W%1] Warning! Title update failed (Output %2)")
                                              .arg(BASS_ErrorGetCode())
                                              .arg(AIndex + 1));
        if (Kind == 2)
            SendPictures(E, AIndex);
        return Ok;
    }

    // Logged once: the output's status shows it from now on.
    void RefuseTitles(const TTempEncoder &E, int AIndex, const QString &AAnswer)
    {
        TBroadcastLock L;
        TBroadcastSettings *S = Settings();
        // The answer came without the lock held, so the output is looked up again; a refusal must
        // not mark another output that now has this index.
        if (!S || AIndex >= S->BOutputs->Count() || S->BOutputs->Items(AIndex) != E.Ref)
            return;
        TBroadcastOutput *O = S->BOutputs->Items(AIndex);
        if (!O->TitlesRefused.isEmpty())
            return;
        O->TitlesRefused = AAnswer;
        if (TBroadcaster::Instance())
            TBroadcaster::Instance()->Log(
                QStringLiteral("[W%1] Output %2: the server takes no titles for this stream (\"%3\"); titles are not sent")
                    .arg(BASS_ERROR_NOTAVAIL)
                    .arg(AIndex + 1)
                    .arg(AAnswer));
    }

    // Sends the pending artwork to this output, and the station logo if it has not had it yet.
    // Artwork counts as used once a send was tried, whatever the result.
    void SendPictures(const TTempEncoder &E, int AIndex)
    {
        if (FArtwork) {
            FArtworkUsed = true;
            const TArtworkMeta M = ArtworkMeta(*FArtwork, 0x4100);
            BASS_Encode_CastSendMeta(E.hEncoder, M.Type, M.Data.constData(), DWORD(M.Data.size()));
        }
        QString Logo;
        {
            // Only the path is copied under the lock; the file is read and sent without it.
            TBroadcastLock L;
            if (TBroadcastSettings *S = Settings())
                Logo = S->StationLogo;
        }
        QFile F(Logo);
        if (E.StationLogoSent || Logo.isEmpty() || !F.open(QIODevice::ReadOnly))
            return;
        const QByteArray Bytes = F.readAll();
        if (F.error() != QFileDevice::NoError)
            return;
        const TArtworkMeta M = ArtworkMeta(Bytes, 0x4000);
        const bool Sent = BASS_Encode_CastSendMeta(E.hEncoder, M.Type, M.Data.constData(), DWORD(M.Data.size()));
        TBroadcastLock L;
        TBroadcastSettings *S = Settings();
        // Compares the encoder, not just the output: after a reconnect the new encoder has not
        // received this logo and must not be marked. A failed send leaves the flag false, so the
        // logo goes out again with a later title.
        if (S && AIndex < S->BOutputs->Count() && S->BOutputs->Items(AIndex)->hEncoder == E.hEncoder)
            S->BOutputs->Items(AIndex)->StationLogoSent = Sent;
    }

    // The tries of the title an output has not taken yet, by output.
    struct TTries
    {
        DWORD Encoder = 0;
        QString Title;
        int Count = 0;
    };
    static constexpr int RetryMs = 500;
    static constexpr int MaxTries = 240; // two minutes
    std::map<const TBroadcastOutput *, TTries> FTries;
    bool FRetry = false;
    std::atomic<bool> FEvent{false};
    std::optional<QByteArray> FArtwork;
    bool FArtworkUsed = false;
    std::vector<TTempEncoder> FEncoders;
};

// GTitleLock held.
TThrdTitleUpdate *EnsureTitleThread()
{
    if (!GTitleThread) {
        GTitleThread = new TThrdTitleUpdate;
        GTitleThread->Start();
    }
    return GTitleThread;
}

void EnsureAndWake()
{
    std::lock_guard<std::mutex> G(GTitleLock);
    EnsureTitleThread()->Wake();
}

} // namespace

TArtworkMeta ArtworkMeta(const QByteArray &AData, uint32_t ATypeBase)
{
    // Shoutcast 2 numbers the kinds JPEG 0, PNG 1, BMP 2, GIF 3 (unknown as JPEG).
    uint32_t Kind = 0;
    switch (DetectArtworkFormat(AData)) {
    case afPNG: Kind = 1; break;
    case afBMP: Kind = 2; break;
    case afGIF: Kind = 3; break;
    default: Kind = 0; break;
    }
    QByteArray Data = AData;
    // Up to 523679 bytes a picture goes out unchanged. A JPEG of 600000 bytes with base 0x4100
    // becomes a PNG of type 0x4101; if resizing fails, the original bytes and kind are kept.
    if (AData.size() > 523679) {
        if (AData.size() >= 12 * 1024 * 1024) {
            Data.clear(); // an empty PNG: clears the picture at the server
            Kind = 1;
        } else if (const std::optional<QByteArray> Png = ResizeArtworkStream(AData, 0, 400)) {
            Data = *Png;
            Kind = 1;
        }
    }
    return {ATypeBase + Kind, Data};
}

std::optional<QByteArray> TitleBytes(int AServerKind, int AEncoding, int AFormat, const QString &ATitle)
{
    switch (AServerKind) {
    case 0:
        return AEncoding == 0 || AEncoding == 1 ? Ansi(ATitle) : ATitle.toUtf8();
    case 1:
        // Has to come before the next test, which would otherwise take encoding 0 with format 1 as
        // ANSI.
        if (AEncoding == 2 || (AEncoding == 0 && AFormat == 1))
            return ATitle.toUtf8();
        if (AEncoding == 0 || AEncoding == 1)
            return Ansi(ATitle);
        return std::nullopt;
    case 2:
        return AEncoding == 0 || AEncoding == 2 ? ATitle.toUtf8() : Ansi(ATitle);
    case 5: // UTF-16 with its terminating zero
        // The size is in bytes and includes the zero: "Abc" gives (3 + 1) * 2 = 8.
        return QByteArray(reinterpret_cast<const char *>(ATitle.utf16()), int(ATitle.size() + 1) * 2);
    default:
        return std::nullopt;
    }
}

void SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry)
{
    if (TBroadcaster *B = TBroadcaster::Instance(); B && B->Settings()) {
        // The titles are written before the wake at the end, so the pass it starts already sees
        // them; the lock is released before GTitleLock is taken.
        TBroadcastLock L;
        TBroadcastOutputs *Outs = B->Settings()->BOutputs;
        for (int i = 0; i < Outs->Count(); i++) {
            TBroadcastOutput *O = Outs->Items(i);
            O->NewTitle = O->bUseCustomTitleFormat && AEntry ? FormatTrackTitle(*AEntry, O->sCustomTitleFormat, true)
                                                             : ATitle;
        }
    }
    {
        std::lock_guard<std::mutex> G(GTitleLock);
        GCastEntry = AEntry ? std::optional<TPlaylistEntry>(*AEntry) : std::nullopt;
    }
    SetBroadcastTitle(ATitle);
}

std::optional<TPlaylistEntry> GetCastTitleEntry()
{
    std::lock_guard<std::mutex> G(GTitleLock);
    return GCastEntry;
}

void SetBroadcastTitle(const QString &ATitle)
{
    // Must stay ahead of the lock below: EnsureAndWake takes GTitleLock itself, and a std::mutex
    // cannot be locked twice by one thread.
    EnsureAndWake();
    std::lock_guard<std::mutex> G(GTitleLock);
    GBroadcastTitle = ATitle;
}

// Starts the thread if needed but does not wake it: the picture waits for a pass that sends a
// title to a Shoutcast 2 output. To go out with a title, it has to be set before that title.
void SetBroadcastArtwork(const QByteArray &AData)
{
    std::lock_guard<std::mutex> G(GTitleLock);
    GPendingArtwork = AData.isEmpty() ? std::nullopt : std::optional<QByteArray>(AData);
    EnsureTitleThread();
}

QString GetBroadcastTitle()
{
    std::lock_guard<std::mutex> G(GTitleLock);
    return GBroadcastTitle;
}

void StopTitleUpdateThread()
{
    {
        std::lock_guard<std::mutex> G(GTitleLock);
        if (GTitleThread)
            GTitleThread->Terminate();
    }
    // 21 naps of 50 ms give about 1050 ms. The lock is released between looks because the thread
    // needs it to clear GTitleThread; one still held up in a server call ends later by itself.
    for (int i = 0; i < 21; i++) {
        {
            std::lock_guard<std::mutex> G(GTitleLock);
            if (!GTitleThread)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace vc
