#include "player/playout/vc_autointro.h"

#include "audio/funcs_bass.h"
#include "core/carts.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "data/tags_vctags.h"
#include "player/playout/playerservices.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/trackselector.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QVector>
#include <cmath>
#include <limits>

namespace vc {

namespace {

// The main log's kind for a plain line.
constexpr int GPlainReport = 3;
// How long the jingle search may go on refusing candidates.
constexpr int64_t GPickBudgetMs = 1000;

template <class T> void ShuffleIndexes(QVector<T> &AItems)
{
    for (qsizetype k = AItems.size() - 1; k >= 1; --k) {
        const qsizetype j = qsizetype(RandomInt(k + 1));
        std::swap(AItems[k], AItems[j]);
    }
}

// A trimmed whole number, or ADefault when the text is not one.
int64_t WholeNumber(const QString &S, int64_t ADefault)
{
    bool ok = false;
    const int64_t v = S.trimmed().toLongLong(&ok);
    return ok ? v : ADefault;
}

// Seconds from ms, halves to the even neighbour.
QString RoundedSeconds(int32_t AMs)
{
    return QString::number(int64_t(std::rint(double(AMs) / 1000.0)));
}

QString FieldText(TAJConditionField AField, const TPlaylistEntry &AEntry)
{
    switch (AField) {
    case TAJConditionField::cfArtist:
        return AEntry.Artist;
    case TAJConditionField::cfGenre:
        return AEntry.Genre;
    case TAJConditionField::cfComment:
        return AEntry.Comment;
    case TAJConditionField::cfPath:
        return ExtractFileNameNoExt(AEntry.Filename, false);
    case TAJConditionField::cfYear:
        return AEntry.Year;
    case TAJConditionField::cfBpm:
        return AEntry.BPM;
    case TAJConditionField::cfRating:
        return QString::number(AEntry.Rating);
    case TAJConditionField::cfDuration:
        return RoundedSeconds(AEntry.RealDuration());
    case TAJConditionField::cfDateAdded: {
        QDateTime added;
        if (!TryISOStrToDateTime(AEntry.DateAdded, added))
            return QString::number(std::numeric_limits<int32_t>::max());
        return QString::number(added.msecsTo(NowInTimeZone()) / 86400000);
    }
    case TAJConditionField::cfIntro:
        return RoundedSeconds(AEntry.RealIntro());
    case TAJConditionField::cfFullPath: {
        const qsizetype p = AEntry.Filename.lastIndexOf(QLatin1Char('/'));
        return p < 0 ? QString() : AEntry.Filename.left(p + 1);
    }
    }
    return {};
}

bool MatchAutoIntroCondition(TAJConditionField AField, TAJConditionRule ARule, const QString &AText,
                             const TPlaylistEntry &AEntry)
{
    const QLocale loc;
    const QString f = loc.toLower(FieldText(AField, AEntry).trimmed());
    const QString v = loc.toLower(AText.trimmed());
    switch (ARule) {
    case TAJConditionRule::crStarts:
        return f.startsWith(v);
    case TAJConditionRule::crEnds:
        return f.endsWith(v);
    case TAJConditionRule::crContains:
        return !v.isEmpty() && f.contains(v);
    case TAJConditionRule::crNotContains:
        return v.isEmpty() || !f.contains(v);
    case TAJConditionRule::crEquals:
        return f == v;
    case TAJConditionRule::crNotEquals:
        return f != v;
    case TAJConditionRule::crRange:
        return IsValueInRange(f, v);
    case TAJConditionRule::crLessThan:
        return WholeNumber(f, 0) < WholeNumber(v, 0);
    case TAJConditionRule::crMoreThan:
        return WholeNumber(f, 0) > WholeNumber(v, 0);
    }
    return false;
}

// The tab-separated tag lists lowered the same way, for the tag filters.
bool TagsMatch(const QString &ARuleList, int AType, const QString &ATrackTags, bool &AMatched)
{
    const QLocale loc;
    const QStringList wanted = loc.toLower(ARuleList).split(QLatin1Char('\t'));
    const QString track = loc.toLower(ATrackTags);
    if (AType == 0)
        AMatched = TVcTags::ContainsAllTags(wanted, track);
    else if (AType == 1)
        AMatched = TVcTags::ContainsAnyTags(wanted, track);
    else
        return false; // another type asks nothing
    return true;
}

bool AutoIntroRuleApplies(const TPlaylistEntry &AEntry, const TAutoJingle &ARule, const TAutoIntroPlayback &APlayback)
{
    if (!ARule.Enabled)
        return false;
    if (ARule.SkipFileTypes && APlayback.LastStartedFileType >= 2)
        return false;
    if (ARule.SkipAfterFileTypes) {
        const TFileTypesArray *types = Profile()->GetFileTypes();
        const int i = APlayback.PrevTrackFileType;
        if (types && i >= 2 && i < types->Count() && ARule.SkipFTList.contains(types->Items(i)->Name, Qt::CaseInsensitive))
            return false;
    }
    if (!APlayback.MixDown && ARule.Cooldown > 0 && ARule.RunLastStarted > 0
        && GetTickCountMS() - ARule.RunLastStarted < int64_t(ARule.Cooldown) * 1000)
        return false;
    if (ARule.Condition && !MatchAutoIntroCondition(ARule.CondField, ARule.CondRule, ARule.CondText, AEntry))
        return false;
    if (ARule.Condition2 && !MatchAutoIntroCondition(ARule.CondField2, ARule.CondRule2, ARule.CondText2, AEntry))
        return false;
    bool matched = false;
    if (ARule.TagsFilter && !ARule.TagsList.trimmed().isEmpty()
        && TagsMatch(ARule.TagsList, ARule.TagsType, AEntry.TagsList, matched) && !matched)
        return false;
    if (ARule.NotTagsFilter && !ARule.NotTagsList.trimmed().isEmpty()
        && TagsMatch(ARule.NotTagsList, ARule.NotTagsType, AEntry.TagsList, matched) && matched)
        return false;
    return true;
}

bool AutoIntroTrackFits(const TPlaylistEntry &AEntry, const TAutoJingle &ARule)
{
    if (AEntry.DisableSong)
        return false;
    const QDate today = NowInTimeZone().date();
    if (!IsDayInDateRange(AEntry.StartDate, AEntry.EndDate, today.month(), today.day()))
        return false;
    const int64_t len = AEntry.RealDuration();
    if (ARule.IntroFilterMinDuration && len < int64_t(ARule.IntroFilterMinDurationValue) * 1000)
        return false;
    if (ARule.IntroFilterMaxDuration && len > int64_t(ARule.IntroFilterMaxDurationValue) * 1000)
        return false;
    if (ARule.PosType == TAJPosType::ptEndAt && ARule.IntroFilterFitMusic
        && len > int64_t(ARule.RunPosition) - ARule.RunMusicCueIn)
        return false;
    return true;
}

TPlaylistEntry PickAutoIntroTrack(const TAutoJingle &ARule)
{
    TPlaylistEntry result = TPlaylistEntry::Empty();
    QStringList files;
    if (!ARule.Path.isEmpty() && QFileInfo(ARule.Path).isDir()) {
        files = GetFolderFiles(ARule.Path, false, [](const QString &APath) { return IsSupportedEntryFile(APath); });
    } else if (IsM3UFile(ARule.Path)) {
        TPlaylistEntryArr entries;
        if (LoadM3UFile(ARule.Path, entries) >= 0)
            for (const TPlaylistEntry &e : entries)
                files << e.Filename;
    } else {
        files << ARule.Path;
    }
    QVector<QString> order(files.begin(), files.end());
    ShuffleIndexes(order);

    const bool needLength =
        ARule.IntroFilterMinDuration || ARule.IntroFilterMaxDuration || ARule.IntroFilterFitMusic;
    const int64_t start = GetTickCountMS();
    for (const QString &fn : order) {
        // A file that is not there would be handed to the engine as the jingle; the line
        // must say that nothing was inserted.
        if (!IsURL(fn) && !QFileInfo(fn).isFile()) {
            if (GetTickCountMS() - start > GPickBudgetMs)
                break;
            continue;
        }
        TPlaylistEntry e;
        const TTagEditResult r = GetTrackInfo(fn, e, rfAddInfo, nullptr);
        if (needLength && !r.testFlag(TTagEditResultItem::trLength))
            e.Duration = int32_t(GetMediaDuration(fn, e.TrackId));
        if (AutoIntroTrackFits(e, ARule))
            return e;
        if (GetTickCountMS() - start > GPickBudgetMs)
            break;
    }
    return result;
}

} // namespace

bool IsValueInRange(const QString &AValue, const QString &ARange)
{
    const QStringList parts = ARange.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return false;
    const int64_t x = WholeNumber(AValue, -1);
    const int64_t lo = WholeNumber(parts[0], 0);
    const int64_t hi = WholeNumber(parts[1], -1);
    return lo <= x && x <= hi;
}

namespace {

// The log line of an intro drawn ahead, held until its item starts (main thread).
struct TAheadLine
{
    const TPlaybackEngine *Engine = nullptr;
    QString Line;
    int Type = GPlainReport;
};
QHash<const TPlayback *, TAheadLine> &AheadLines()
{
    static QHash<const TPlayback *, TAheadLine> lines;
    return lines;
}

void AutoIntroAhead(TPlayback &APlayback, const TPlaylistItem &AItem, TPlaybackEngine &AEngine, int AFileType,
                    TAJParams &AParams)
{
    VC_ASSERT_MAIN_THREAD();
    AParams.Init();
    AheadLines().remove(&APlayback);
    // As at the start: rules on, no voice track involved (the item, or the one playing now,
    // which will be the one before it), no special entry, no custom crossfade when so set.
    const TProfileStd *profile = Profile();
    const TPlaylistItem *playing = APlayback.CurrentTrack();
    if (!profile || !profile->AutoJinglesEnabled || IsVoiceTrackItem(AItem.FN, &AItem) ||
        (playing && IsVoiceTrackItem(playing->FN, playing)))
        return;
    if (IsVirtualEntry(AEngine.FN()) && !IsTrackListEntry(AEngine.FN()))
        return;
    if (PlayerIni() && PlayerIni()->AutoIntroSkipWhenCustomCrossfade && AItem.HasCustomCrossfade())
        return;
    TPlaylistEntry entry = AItem.T;
    entry.FadeIn = AEngine.GetTimeMark(TTimeMarkType::tmFadeIn);
    entry.CueIn = AEngine.GetTimeMark(TTimeMarkType::tmCueIn);
    TAheadLine line;
    line.Engine = &AEngine;
    TAutoIntroPlayback pb;
    pb.LastStartedFileType = AFileType;
    pb.PrevTrackFileType = APlayback.LastStarted().FileType;
    pb.MixDown = APlayback.MixDown();
    pb.Report = [&line](const QString &AMsg, int AType) {
        line.Line = AMsg;
        line.Type = AType;
    };
    GetAutoIntro(AParams, entry, pb);
    if (!line.Line.isEmpty())
        AheadLines().insert(&APlayback, line);
}

} // namespace

void ConnectAutoIntroAhead(TPlayback &APlayback)
{
    APlayback.AutoIntroAhead = &AutoIntroAhead;
}

void GetAutoIntro(TAJParams &AParams, const TPlaylistEntry &AEntry, TPlayback &APlayback)
{
    VC_ASSERT_MAIN_THREAD();
    if (!APlayback.AutoIntroAhead)
        ConnectAutoIntroAhead(APlayback);
    if (APlayback.StartingSetUpAhead() && APlayback.MainStream()) {
        // Drawn when the item was set up; its line goes out with its start.
        AParams = APlayback.MainStream()->AutoIntro();
        const TAheadLine line = AheadLines().take(&APlayback);
        if (line.Engine == APlayback.MainStream() && !line.Line.isEmpty()) {
            if (!APlayback.OnReportEvent.empty())
                APlayback.OnReportEvent(line.Line, line.Type);
            else
                WriteMainLog(line.Line, line.Type);
        }
        return;
    }
    TAutoIntroPlayback pb;
    pb.LastStartedFileType = APlayback.LastStarted().FileType;
    pb.PrevTrackFileType = APlayback.PrevTrack().FileType;
    pb.MixDown = APlayback.MixDown();
    if (!APlayback.OnReportEvent.empty())
        pb.Report = [&APlayback](const QString &AMsg, int AType) { APlayback.OnReportEvent(AMsg, AType); };
    GetAutoIntro(AParams, AEntry, pb);
}

void GetAutoIntro(TAJParams &AParams, const TPlaylistEntry &AEntry, const TAutoIntroPlayback &APlayback)
{
    VC_ASSERT_MAIN_THREAD();
    AParams.Init();
    TProfileStd *profile = Profile();
    TAutoJingles *rules = profile ? profile->GetAutoJingles() : nullptr;
    if (!rules)
        return;

    QVector<int> order(rules->Count());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    if (profile->AutoJingleCheckOrder == 1)
        ShuffleIndexes(order);

    TAutoJingle *rule = nullptr;
    for (int i : order)
        if (AutoIntroRuleApplies(AEntry, *rules->Items(i), APlayback)) {
            rule = rules->Items(i);
            break;
        }
    if (!rule)
        return;

    AParams.Enabled = RandomInt(100) + 1 <= rule->Probability;
    if ((rule->PosSpecial == TAJPosSpecial::psIntro && AEntry.Intro < 0)
        || (rule->PosSpecial == TAJPosSpecial::psFadeIn && AEntry.FadeIn < 0))
        AParams.Enabled = false;
    if (!AParams.Enabled)
        return;

    int64_t pos = 0;
    switch (rule->PosSpecial) {
    case TAJPosSpecial::psNone:
        pos = int64_t(rule->PosValue) + AEntry.CueIn;
        break;
    case TAJPosSpecial::psIntro:
        pos = AEntry.Intro;
        break;
    case TAJPosSpecial::psFadeIn:
        pos = int64_t(AEntry.FadeIn) + AEntry.CueIn;
        break;
    }
    AParams.Pos = pos;
    rule->RunPosition = int(pos);
    rule->RunMusicCueIn = AEntry.CueIn;

    AParams.T = PickAutoIntroTrack(*rule);
    AParams.FN = AParams.T.Filename;
    AParams.StartAt = rule->PosType == TAJPosType::ptStartAt;

    QString line;
    if (!AParams.FN.isEmpty()) {
        line = QStringLiteral("Inserting auto-intro \"%1\" (%2)").arg(rule->Name, QFileInfo(AParams.FN).fileName());
        if (!APlayback.MixDown)
            rule->RunLastStarted = GetTickCountMS();
    } else {
        line = QStringLiteral("Auto-intro rule \"%1\": no track inserted").arg(rule->Name);
    }
    if (APlayback.Report)
        APlayback.Report(line, GPlainReport);
    else
        WriteMainLog(line, GPlainReport);
}

} // namespace vc
