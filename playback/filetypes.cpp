#include "playback/filetypes.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/settingscollections.h"
#include "core/utils.h"
#include "playback/playbacksettings.h"
#include "playback/playlistitem.h"
#include "playback/titlemacros.h"
#include "playback/urlencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sys/stat.h>

namespace {

const TFileTypesArray *FileTypes()
{
    const IPlaybackSettings *s = GetPlaybackSettings();
    return s ? s->FileTypes() : nullptr;
}

// An entry's path for the folder test: absolute files, and a track list's source as if
// a file lay in it. Texts that are no path (streams, commands) give nothing.
QString FolderTestPath(const QString &FN)
{
    if (IsTrackListEntry(FN)) {
        const QString source = GetTrackListSource(FN);
        return source.startsWith(u'/') ? source + QStringLiteral("/dummy") : QString();
    }
    if (IsURL(FN) || !FN.startsWith(u'/'))
        return QString();
    return FN;
}

bool ParseInt(const QString &S, int32_t &AValue)
{
    bool ok = false;
    const int v = S.toInt(&ok);
    if (ok)
        AValue = v;
    return ok;
}

double ParseInvariantDouble(const QString &S, bool *AOk = nullptr)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(S.trimmed(), &ok);
    if (AOk)
        *AOk = ok;
    return ok && std::isfinite(v) ? v : 0.0;
}

int MonthOrDay(const QString &S, int APos)
{
    bool ok = false;
    const int v = S.mid(APos, 2).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

bool IsAbsoluteFolderPath(const QString &S)
{
    return S.size() >= 2 && S.startsWith(u'/');
}

int GetFileTypeIndex(const QString &FN, const QString &Title, const QString &Identifier, int Default)
{
    QString fn = FN;
    QString title = Title;
    if (IsContainerEntry(fn)) {
        fn = QStringLiteral("container=");
        title = fn;
    } else if (IsTeaserEntry(fn)) {
        fn = QStringLiteral("teaser=");
    }
    const TFileTypesArray *types = FileTypes();
    if (!types || types->Count() <= 2)
        return Default;

    const QString ident = TrimZ(Identifier);
    const bool noIdent = ident.isEmpty();
    QString key = noIdent ? title.toLower() : ident.toLower();
    const QString ext = vc::EntryFileExt(fn).toLower();
    const QString lowerName = fn.toLower();
    if (ext == u".command" || ext == u".comment" || ext == u".hourmarker")
        key = lowerName;
    const bool isStream = IsURL(fn);
    const bool byName = isStream || IsSayTimeEntry(fn) || IsTTSEntry(fn) || IsTeaserEntry(fn) ||
                        IsDTMFEntry(fn) || IsLineInEntry(fn);
    const QString folderPath = FolderTestPath(fn);

    int best = -1;
    qsizetype bestLen = -1;
    for (int i = 2; i < types->Count(); ++i) {
        const TPlFileType *t = types->GetItem(i);
        const QString folder = TrimZ(t->FileTypeFolders);
        // Whole path components: "/jingles2" does not lie in "/jingles".
        if (!folderPath.isEmpty() && IsAbsoluteFolderPath(folder) && IsPathInFolder(folderPath, folder))
            return i;
        if (t->Id.isEmpty() || (noIdent && t->IdentSearch == 1))
            continue;
        const QString id = t->Id.toLower();
        const bool match = (!isStream && key.contains(id)) || (byName && lowerName.contains(id));
        if (match && id.size() > bestLen) {
            best = i;
            bestLen = id.size();
        }
    }
    return best >= 0 ? best : Default;
}

int GetEntryFileTypeIndex(const TPlaylistEntry &Entry, int Default)
{
    return GetFileTypeIndex(Entry.Filename, FormatTrackTitle(Entry, QString(), false), Entry.Identifier, Default);
}

bool IsNonMusicFileType(int Index)
{
    const TFileTypesArray *types = FileTypes();
    if (!types || Index < 2 || Index >= types->Count())
        return false;
    return !types->GetItem(Index)->MusicTrack;
}

namespace {

// Whether two paths name one existing folder, however each is reached. One look at each
// (device and inode: folders have no hard links), not the walk through every component a
// canonical path takes: rows are painted and start times counted with this test, item by
// item.
bool IsSameFolder(const QString &A, const QString &B)
{
    struct stat a{}, b{};
    return ::stat(QFile::encodeName(A).constData(), &a) == 0 && S_ISDIR(a.st_mode) &&
           ::stat(QFile::encodeName(B).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool IsVoiceTrackItem(const QString &FN, const TPlaylistItem *Item)
{
    const QString voiceFolder = GetVoiceTracksFolder();
    if (!voiceFolder.isEmpty() && FN.startsWith(u'/') && IsSameFolder(voiceFolder, QFileInfo(FN).absolutePath()))
        return true;
    const IPlaybackSettings *s = GetPlaybackSettings();
    if (!s || !s->MainFormCreated())
        return false;
    const TFileTypesArray *types = s->FileTypes();
    if (!types)
        return false;
    bool anyVoiceType = false;
    for (int i = 2; i < types->Count() && !anyVoiceType; ++i)
        anyVoiceType = types->GetItem(i)->VoiceTrack;
    if (!anyVoiceType)
        return false;
    const int idx = GetFileTypeIndex(FN, Item ? Item->TrackTitle : QString(), Item ? Item->T.Identifier : QString(), 1);
    if (idx < 2 || idx >= types->Count())
        return false;
    return types->GetItem(idx)->VoiceTrack;
}

bool ParseTeaser(const QString &S, TTeaser &Teaser)
{
    const QStringList f = S.mid(7).split(u'|');
    if (f.size() < 9)
        return false;
    TTeaser t = Teaser;
    t.S = f[0];
    t.T = f[1];
    t.E = f[2];
    t.TrackSrcType = f[3];
    t.TrackSrc = f[5];
    t.Shuffle = f[7] == u"R";
    if (!ParseInt(f[4], t.TrackAhead) || !ParseInt(f[6], t.Cnt) || !ParseInt(f[8], t.AutoHook))
        return false;
    t.ShuffleTransition = f.size() == 9 ? true : f[9] == u"R";
    t.TagsFilter = false;
    t.TagsList.clear();
    if (f.size() > 10 && !f[10].isEmpty()) {
        t.TagsFilter = f[10].front() == u'1';
        if (!vc::TryURLDecode(f[10].mid(1), t.TagsList))
            return false;
    }
    Teaser = t;
    return true;
}

bool ParseVIParams(const QString &S, TVIParams &Params)
{
    Params.Init();
    const QStringList f = S.split(u'|');
    if (f.size() < 3)
        return false;
    Params.Path = f[0];
    bool ok = false;
    int v = f[1].toInt(&ok);
    Params.Position = ok ? v : 0;
    v = f[2].toInt(&ok);
    Params.Probability = ok ? v : 100;
    if (f.size() >= 4)
        Params.Level = ParseInvariantDouble(f[3]);
    if (f.size() >= 6) {
        Params.Expiration = f[4] == u"1";
        const double day = ParseInvariantDouble(f[5], &ok);
        Params.Expires = ok && day != 0 ? vc::FromTDateTime(day) : QDateTime();
    }
    return true;
}

QString FormatVIParams(const TVIParams &Params)
{
    const double expires = Params.Expires.isValid() ? vc::ToTDateTime(Params.Expires) : 0.0;
    // Joined, not formatted: a path may hold "%" signs.
    return Params.Path + u'|' + QString::number(Params.Position) + u'|' + QString::number(Params.Probability) + u'|' +
           QString::number(Params.Level, 'f', 1) + u'|' + (Params.Expiration ? u'1' : u'0') + u'|' +
           QString::number(expires, 'f', 8);
}

double ParseReplayGainText(const QString &S)
{
    QString s = S;
    s.remove(QStringLiteral("db"), Qt::CaseInsensitive);
    s.remove(u' ');
    s.remove(u'+');
    const double v = ParseInvariantDouble(TrimZ(s));
    return qBound(-100.0, v, 100.0);
}

bool GetReplayGainValue(const TPlaylistEntry &Entry, int Kind, int Preamp, int Default, double &Value)
{
    QString text;
    const QString track = TrimZ(Entry.ReplayGain_T);
    const QString album = TrimZ(Entry.ReplayGain_A);
    if (Kind == 1)
        text = track.isEmpty() ? album : track;
    else if (Kind == 2)
        text = album.isEmpty() ? track : album;
    if (text.isEmpty()) {
        Value = Default;
        return false;
    }
    Value = ParseReplayGainText(text) + Preamp;
    return true;
}

QString RoundBPMText(const QString &S)
{
    QString s = S;
    s.replace(u',', u'.');
    const double v = ParseInvariantDouble(s);
    const int64_t r = vc::RoundHalfEven(v);
    return r == 0 ? QString() : QString::number(r);
}

int CalcMixPoint(int MinMix, int Detected, int LengthMs, int CueOut)
{
    int mix = MinMix;
    if (CueOut > 0 && CueOut < LengthMs)
        mix += LengthMs - CueOut;
    return qMax(mix, Detected);
}

void SubtractMixOverlap(const TPlaylistEntry &Entry, int &Duration)
{
    // -1 means "not set" for both: nothing is cut.
    const int cutAtEnd = qMax(0, Entry.CueOut);
    const int cueIn = qMax(0, Entry.CueIn);
    if (Entry.MixPoint < 0) {
        if (const TFileTypesArray *types = FileTypes()) {
            int idx = GetFileTypeIndex(Entry.Filename, Entry.Artist + QStringLiteral(" - ") + Entry.Title,
                                       Entry.Identifier, -1);
            if (idx < 0 || idx >= types->Count())
                idx = 1;
            if (idx < types->Count()) {
                const TPlFileType *t = types->GetItem(idx);
                if (t->IsMix)
                    Duration -= int(t->Mix * 1000);
            }
        }
    } else if (Entry.MixPoint - cutAtEnd > 0) {
        Duration -= Entry.MixPoint - cutAtEnd;
    }
    if (Entry.MixStart >= 0 && Entry.MixStart - cueIn > 0)
        Duration -= Entry.MixStart - cueIn;
    if (Duration < 0)
        Duration = 0;
}

int SecToMs(float Seconds)
{
    return int(vc::RoundHalfEven(double(Seconds) * 1000.0));
}

bool IsDayInDateRange(const QString &FromText, const QString &ToText, int Month, int Day)
{
    const int fm = MonthOrDay(FromText, 5), fd = MonthOrDay(FromText, 8);
    const int tm = MonthOrDay(ToText, 5), td = MonthOrDay(ToText, 8);
    if (fm == 0 || fd == 0 || tm == 0 || td == 0)
        return true;
    const int from = fm * 100 + fd, to = tm * 100 + td, day = Month * 100 + Day;
    if (from <= to)
        return day >= from && day <= to;
    return day >= from || day <= to;
}

bool ParseMinuteList(const QString &S, QList<int> &Minutes)
{
    Minutes.clear();
    if (S.isEmpty())
        return false;
    bool valid = true;
    for (const QString &part : S.split(u',')) {
        bool ok = false;
        int v = part.trimmed().toInt(&ok);
        if (!ok)
            v = -1;
        Minutes << v;
        if (v < 0 || v > 59)
            valid = false;
    }
    return valid;
}
