/*
 * Classifies command texts by a table of words and takes their arguments apart. GetCommandKind
 * removes quotes, lower-cases the text and returns the kind of the first rule that fits; the other
 * tests for commands build on it. Command items are the same texts with an extension added or
 * removed. The makelibrary parser first strips the option block from the text, then splits the
 * remainder into a library name and sources.
 */
#include "playback/commands.h"

#include "core/entrykinds.h"

#include <QLocale>

namespace {

// Prefix accepts anything after the word; Exact needs the whole text, so "reboot now" is not
// ckReboot.
enum class Match { Prefix, Exact };

// Word must be in lower case, because it is compared with lower-cased text. A trailing blank in it
// is part of the match: "load " fits "load x" but neither "load" nor "loader".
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
    // A lone quote character is both first and last; without this check it would count as its own
    // pair.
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
        const QStringView word(r.Word);
        // The first hit wins, so "playlist rock" must meet "playlist " before "play". Without the
        // blank, "playlist" falls through to ckPlay.
        const bool hit = r.How == Match::Exact ? s == word : s.startsWith(word);
        if (!hit)
            continue;
        // Goes on instead of returning; no later word fits a text that starts with "pause", so a
        // timed pause entry ends as ckNone.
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

QString CommandArgument(const QString &AText, QStringView AWord)
{
    if (!AText.startsWith(AWord, Qt::CaseInsensitive))
        return {};
    // Skips one blank at most. For "next" alone, at equals the size and mid gives an empty text.
    qsizetype at = AWord.size();
    if (at < AText.size() && AText[at].isSpace())
        ++at;
    return AText.mid(at);
}

QString GetCommandItemText(const QString &FN)
{
    // left returns the whole text for a negative count, so a name shorter than the extension is
    // clamped to 0 and gives an empty text. The extension itself is not checked here;
    // IsCommandFile does that.
    return FN.left(qMax<qsizetype>(0, FN.size() - kCommandExt.size()));
}

QString MakeCommandItemName(const QString &Cmd)
{
    return Cmd + kCommandExt;
}

namespace {

// The option's value after its name: "normalize:-16;skip" gives "-16;skip".
bool TakeOption(const QString &AOption, const QString &AName, QString &ARest)
{
    if (!AOption.startsWith(AName, Qt::CaseInsensitive))
        return false;
    ARest = AOption.mid(AName.size());
    return true;
}

// "normalize:", "mixpoint:", "mixstart:": a number (default ADefault) and an optional skip.
void NumberOption(const QString &ARest, bool &AOn, double &AValue, bool &ASkip, double ADefault)
{
    // Empty parts are dropped, so "normalize:" with nothing after it returns below and leaves the
    // option off.
    const QStringList parts = ARest.split(u';', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    AOn = true;
    bool ok = false;
    const double v = QLocale::c().toDouble(parts[0].trimmed(), &ok);
    // "-16;skip" gives -16 with skip on; "x;skip" is no number and gives ADefault, also with skip
    // on.
    AValue = ok ? v : ADefault;
    ASkip = parts.size() > 1 && parts[1].compare(QLatin1String("skip"), Qt::CaseInsensitive) == 0;
}

// "silence", "bpm": on, with "skip" after an optional ":".
void FlagOption(QString ARest, bool &AOn, bool &ASkip)
{
    if (ARest.startsWith(u':'))
        ARest.remove(0, 1);
    // Empty parts are kept here, so parts[0] exists even for a bare "silence".
    const QStringList parts = ARest.split(u';');
    AOn = true;
    ASkip = parts[0].compare(QLatin1String("skip"), Qt::CaseInsensitive) == 0;
}


// Trimmed, one pair of enclosing quotes off, trimmed again.
QString Unquoted(QString S)
{
    S = S.trimmed();
    StripQuotes(S);
    return S.trimmed();
}

} // namespace

void TMakeLibraryParams::Reset()
{
    Valid = Normalize = Silence = Mixpoint = Bpm = MixStart = false;
    AddTags.clear();
}

// Only fields named by an option are written, so values from an earlier parse stay unless the
// caller resets them. A text without a leading "<" is just trimmed and Valid is left alone.
void ParseMakeLibraryOptions(TMakeLibraryParams &AParams, QString &AText)
{
    AText = AText.trimmed();
    if (AText.size() <= 1 || !AText.startsWith(u'<'))
        return;
    AText.remove(0, 1);
    const qsizetype close = AText.indexOf(u'>');
    if (close < 0)
        return;
    const QString block = AText.left(close);
    AText = AText.mid(close + 1).trimmed();
    AParams.Valid = true;
    // For "<normalize:-16;skip|bpm>Lib|a" the block gives a target of -16 with skip and turns Bpm
    // on, while AText becomes "Lib|a". Options are matched from their first character, so a blank
    // after "|" prevents a match, and unknown ones are passed over.
    for (const QString &o : block.split(u'|')) {
        QString rest;
        if (TakeOption(o, QStringLiteral("normalize:"), rest))
            NumberOption(rest, AParams.Normalize, AParams.NormalizeTarget, AParams.NormalizeSkip, -9);
        else if (TakeOption(o, QStringLiteral("silence"), rest))
            FlagOption(rest, AParams.Silence, AParams.SilenceSkip);
        else if (TakeOption(o, QStringLiteral("mixpoint:"), rest))
            NumberOption(rest, AParams.Mixpoint, AParams.MixpointThreshold, AParams.MixpointSkip, -14);
        else if (TakeOption(o, QStringLiteral("bpm"), rest))
            FlagOption(rest, AParams.Bpm, AParams.BpmSkip);
        else if (TakeOption(o, QStringLiteral("mixstart:"), rest))
            NumberOption(rest, AParams.MixStart, AParams.MixStartThreshold, AParams.MixStartSkip, -14);
        else if (TakeOption(o, QStringLiteral("tags:"), rest))
            AParams.AddTags = rest.replace(u';', u'\t');
        else if (TakeOption(o, QStringLiteral("tags_new:"), rest))
            AParams.AddTagsOnlyNew = rest.replace(u';', u'\t');
    }
}

void ParseMakeLibraryCommand(const QString &AText, QString &ALibraryName, QStringList &ASources,
                             TMakeLibraryParams &AParams)
{
    QString rest = AText;
    // Must come before the split, because the option block uses "|" between its options too.
    ParseMakeLibraryOptions(AParams, rest);
    // split gives at least one item even for an empty text, so items[0] is valid. For 'My
    // Lib'|/a|/b the name is My Lib and the sources are /a and /b.
    const QStringList items = rest.trimmed().split(u'|');
    ALibraryName = Unquoted(items[0]);
    ASources.clear();
    for (qsizetype i = 1; i < items.size(); ++i)
        ASources.append(Unquoted(items[i]));
}

QString GetMakeLibraryName(const QString &ACommand)
{
    QString name;
    QStringList sources;
    TMakeLibraryParams p;
    // 12 is the length of "makelibrary " with its blank. The caller must pass a text that starts
    // with it, as nothing here checks that; the sources and options are parsed only to reach the
    // name.
    ParseMakeLibraryCommand(ACommand.mid(12), name, sources, p);
    return name;
}

} // namespace vc
