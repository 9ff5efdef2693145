#include "playback/commands.h"

#include "core/entrykinds.h"

namespace {

enum class Match { Prefix, Exact };

struct Rule
{
    const char16_t *Word;
    Match How;
    TCommandKind Kind;
};

// In the order they are tried: several words are prefixes of later ones.
constexpr Rule kRules[] = {
    {u"stop", Match::Exact, ckStop},
    {u"next", Match::Prefix, ckNext},
    {u"profile ", Match::Prefix, ckProfile},
    {u"setvol ", Match::Prefix, ckSetVol},
    {u"playrequestedsong", Match::Prefix, ckPlayRequestedSong},
    {u"playlist ", Match::Prefix, ckPlaylist},
    {u"play", Match::Prefix, ckPlay},
    {u"set ", Match::Prefix, ckSetClr},
    {u"clr ", Match::Prefix, ckSetClr},
    {u"load ", Match::Prefix, ckLoad},
    {u"poweroff", Match::Exact, ckPowerOff},
    {u"reboot", Match::Exact, ckReboot},
    {u"clearplaylist", Match::Prefix, ckClearPlaylist},
    {u"getrandomplaylist ", Match::Prefix, ckGetRandomPlaylist},
    {u"fadeout", Match::Prefix, ckFadeOut},
    {u"generate", Match::Prefix, ckGenerate},
    {u"pause", Match::Prefix, ckPause}, // not when the text is a timed pause entry
    {u"connect", Match::Prefix, ckConnect},
    {u"disconnect", Match::Prefix, ckDisconnect},
    {u"scheduler ", Match::Prefix, ckScheduler},
    {u"run ", Match::Prefix, ckRun},
    {u"streamarchive ", Match::Prefix, ckStreamArchive},
    {u"makelibrary ", Match::Prefix, ckMakeLibrary},
    {u"adsupdate", Match::Prefix, ckAdsUpdate},
    {u"createbackup ", Match::Prefix, ckCreateBackup},
    {u"download ", Match::Prefix, ckDownload},
    {u"setencodersource ", Match::Prefix, ckSetEncoderSource},
    {u"silencedetector ", Match::Prefix, ckSilenceDetector},
    {u"getfile ", Match::Prefix, ckGetFile},
    {u"weather ", Match::Prefix, ckWeather},
    {u"series ", Match::Prefix, ckSeries},
    {u"send ", Match::Prefix, ckSend},
    {u"setdtmfsource ", Match::Prefix, ckSetDTMFSource},
    {u"stopoverlays", Match::Exact, ckStopOverlays},
    {u"enablegroup ", Match::Prefix, ckEnableGroup},
    {u"disablegroup ", Match::Prefix, ckDisableGroup},
    {u"enablevo", Match::Prefix, ckEnableVO},
    {u"disablevo", Match::Prefix, ckDisableVO},
    {u"autointro ", Match::Prefix, ckAutoIntro},
    {u"relaystart ", Match::Prefix, ckRelayStart},
    {u"relaystop", Match::Exact, ckRelayStop},
    {u"eqpreset ", Match::Prefix, ckEqPreset},
    {u"resetplayedstate", Match::Exact, ckResetPlayedState},
    {u"adsremote", Match::Exact, ckAdsRemote},
    {u"enableevent", Match::Prefix, ckEnableEvent},
    {u"disableevent", Match::Prefix, ckDisableEvent},
    {u"prev", Match::Prefix, ckPrev},
    {u"runevent", Match::Prefix, ckRunEvent},
    {u"setcasttitle", Match::Prefix, ckSetCastTitle},
    {u"dsp ", Match::Prefix, ckDSP},
    {u"songrequestclear", Match::Prefix, ckSongRequestClear},
    {u"renderplaylist ", Match::Prefix, ckRenderPlaylist},
};

const QString kCommandExt = QStringLiteral(".command");

} // namespace

void StripQuotes(QString &S)
{
    if (S.size() < 2)
        return;
    const QChar first = S.front();
    if ((first == u'\'' || first == u'"') && S.back() == first)
        S = S.mid(1, S.size() - 2);
}

TCommandKind GetCommandKind(const QString &Cmd)
{
    QString s = Cmd;
    StripQuotes(s);
    // QString::toLower follows Unicode alone, never the user's locale.
    s = s.toLower();
    for (const Rule &r : kRules) {
        const QString word = QString::fromUtf16(r.Word);
        const bool hit = r.How == Match::Exact ? s == word : s.startsWith(word);
        if (!hit)
            continue;
        if (r.Kind == ckPause && IsPauseEntry(s))
            continue;
        return r.Kind;
    }
    return ckNone;
}

bool IsCommand(const QString &S)
{
    return GetCommandKind(S) != ckNone;
}

bool IsTrackCommandKind(int32_t Kind)
{
    return Kind == ckGetRandomPlaylist || Kind == ckPlayRequestedSong || Kind == ckGetFile;
}

bool IsTrackCommand(const QString &S)
{
    return IsTrackCommandKind(GetCommandKind(S));
}

bool IsCommandFile(const QString &FN)
{
    return vc::EntryFileExt(FN).compare(kCommandExt, Qt::CaseInsensitive) == 0 && !IsContainerEntry(FN);
}

namespace vc {

QString GetCommandItemText(const QString &FN)
{
    return FN.left(qMax<qsizetype>(0, FN.size() - kCommandExt.size()));
}

QString MakeCommandItemName(const QString &Cmd)
{
    return Cmd + kCommandExt;
}

QString GetMakeLibraryName(const QString &ACommand)
{
    QString rest = ACommand.mid(12).trimmed();
    // An option block ends at ">"; a "<" that nothing closes is dropped alone.
    if (rest.size() > 1 && rest.front() == u'<') {
        rest.remove(0, 1);
        const qsizetype close = rest.indexOf(u'>');
        if (close >= 0)
            rest = rest.mid(close + 1).trimmed();
    }
    QString name = rest.section(u'|', 0, 0).trimmed();
    StripQuotes(name);
    return name.trimmed();
}

} // namespace vc
