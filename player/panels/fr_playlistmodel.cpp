/*
 * Turns a playlist and its items into the rows, cell texts and search matches of the playlist
 * frame. TPlaylistModel holds a pointer to the playlist, the row count it last announced and the
 * column captions; a view's request goes through data() to PlaylistCellText, which picks a text
 * helper by column index. Because the announced count can lag behind the playlist, Refresh must
 * run after a change, and Item checks both counts before it touches an item. PlaylistItemMatches
 * is a separate path for searching: it takes a needle already made by PlaylistSearchKey and works
 * on the item itself, not on cell texts.
 */
#include "player/panels/fr_playlistmodel.h"

#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/utils.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "player/playout/dm_player.h"

#include <QFontMetrics>
#include <QLocale>
#include <QStringMatcher>

#include <array>

namespace vc {

namespace {

// Caption, width, shown in a new layout, default position.
const std::array<TPlaylistColumnDef, PlaylistColumnCount> GColumns = {{
    {"#", 60, true, 0},
    {"Track Title", 220, true, 2},
    {"Duration", 60, true, 3},
    {"Artist", 100, false, 7},
    {"Title", 100, false, 8},
    {"Album", 100, false, 9},
    {"Year", 50, false, 10},
    {"Genre", 50, false, 11},
    {"Comment", 50, false, 12},
    {"File name", 50, false, 13},
    {"Start time", 90, true, 1},
    {"Intro", 60, true, 14},
    {"Outro", 60, true, 15},
    {"BPM", 50, false, 16},
    {"Rating", 82, true, 17},
    {"Playcount", 50, true, 4},
    {"Last played", 150, true, 18},
    {"Listeners", 50, true, 6},
    {"Insert stop", 25, false, 19},
    {"Prelisten", 25, true, 5},
    {"Delete", 25, false, 20},
    {"Tags", 80, true, 21},
    {"Custom1", 80, false, 23},
    {"Custom2", 80, false, 24},
    {"Custom3", 80, false, 25},
    {"Custom4", 80, false, 26},
    {"Custom5", 80, false, 27},
    {"Broadcast title", 87, true, 22},
    {"Custom mix", 50, false, 28},
    {"Play", 50, false, 29},
    {"Level", 50, false, 30},
    {"File type", 50, false, 31},
    {"Publisher", 50, false, 32},
    {"Album Artist", 50, false, 33},
    {"Composer", 50, false, 34},
    {"Copyright", 50, false, 35},
    {"Track Number", 50, false, 36},
    {"Lyrics", 50, false, 37},
    {"Mix", 50, false, 38},
    {"Voiceover", 50, false, 39},
    {"Cuebench", 50, false, 40},
    {"Fadecraft", 50, false, 41},
    {"Event name", 100, true, 42},
    {"Event waiting", 50, false, 43},
    {"Add pause", 50, false, 44},
    {"Gender", 50, true, 45},
}};

// Gives only the plus sign: a negative number brings its own minus when it is formatted, and zero
// gets none.
QString Signed(double AValue)
{
    return AValue > 0 ? QStringLiteral("+") : QString();
}

// Compares case-sensitively and only at the start of the entry. PlaylistCellText uses it to blank
// the columns that mean nothing for a container.
bool IsContainerRow(const TPlaylistItem &AItem)
{
    return AItem.FN.startsWith(QLatin1String("container="));
}

QString LongTime(TDateTime AValue)
{
    return QLocale().toString(FromTDateTime(AValue).time(), LongTimeFormat(QLocale()));
}

// Fills AReplacement whatever it returns, so callers must look at the result before using it.
// Without playback settings the address counts as hidden.
bool HideStreamAddress(QString &AReplacement)
{
    const IPlaybackSettings *s = GetPlaybackSettings();
    AReplacement = s ? s->StrStreamHideURL() : QStringLiteral("Network Stream");
    return s ? s->HideStreamURL() : true;
}

QString RowNumberText(const TPlaylist &APlaylist, const TPlaylistItem &AItem, int ARow, TPlayback *APlayback)
{
    // Rows count from 0 but are shown from 1. A row queued at positions 0 and 2 of the playback
    // queue, at index 4, reads "5 (1, 3)".
    QString s = QString::number(ARow + 1);
    if (APlayback) {
        QStringList pos;
        TPlaybackQueue &q = APlayback->PlaybackQueue();
        for (int i = 0; i < q.Count(); ++i) {
            const TPlaybackQueueItem e = q.GetItem(i);
            // Compares addresses, not names, so the same file on two rows shows queue positions
            // only on the row that was queued.
            if (e.Playlist == &APlaylist && e.Item == &AItem)
                pos << QString::number(i + 1);
        }
        if (!pos.isEmpty())
            s = QStringLiteral("%1 (%2)").arg(s, pos.join(QStringLiteral(", ")));
    }
    // A stretch of 3 adds " [+3.0%]" and one of -2.5 adds " [-2.5%]".
    if (AItem.TimeStretchPercent != 0)
        s += QStringLiteral(" [%1%2%]").arg(Signed(AItem.TimeStretchPercent)).arg(AItem.TimeStretchPercent, 0, 'f', 1);
    return s;
}

// A stream's address never shows its "user:password@".
QString EntryText(const QString &S)
{
    return IsURL(S) ? GetStreamURL(S, true) : S;
}

void ArtistTitle(const TPlaylistItem &AItem, QString &AArtist, QString &ATitle)
{
    // The stored pair is taken as it is when either field has visible text, so a track with only a
    // title keeps an empty artist. The file name is split only when both are blank.
    if (AItem.T.Artist.trimmed().length() + AItem.T.Title.trimmed().length() > 0) {
        AArtist = AItem.T.Artist;
        ATitle = AItem.T.Title;
    } else {
        SplitArtistTitle(AItem.T.Filename, AArtist, ATitle);
    }
}

QString FileNameText(const TPlaylistItem &AItem)
{
    // The login part of a stream address is taken off first, so none of the formats below can
    // bring it back.
    const QString f = EntryText(AItem.T.Filename);
    if (IsVirtualEntry(f))
        return f;
    const TProfileStd *p = Profile();
    // Without a profile the whole name is shown, as for an unlisted setting.
    switch (p ? p->FnPlaylistColType : 0) {
    case 1:
        return EntryFileNamePart(f) + QStringLiteral("  (") + f + QLatin1Char(')');
    case 2:
        return EntryFileNamePart(f);
    default:
        return f;
    }
}

QString BroadcastTitleText(const TPlaylistItem &AItem)
{
    // The item's own title wins, even over a file type that sends no title. Next comes the type's
    // custom format, and last the track title.
    if (!AItem.BroadcastTitle.isEmpty())
        return AItem.BroadcastTitle;
    if (const TPlFileType *ft = PlaylistItemFileType(AItem)) {
        if (ft->DoNotSendTitle)
            return QString();
        if (ft->CustomTitleFormat)
            return FormatTrackTitle(AItem.T, ft->CustomTitleFormatStr, true);
    }
    return AItem.TrackTitle;
}

QString TitleText(const TPlaylist &APlaylist, const TPlaylistItem &AItem, TPlayback *APlayback)
{
    const QString &f = AItem.FN;
    // These entries have no artist and title pair of their own to split, so they take the same
    // display title that the player builds.
    if (IsTeaserEntry(f) || IsM3UFile(f) || f.endsWith(QLatin1String(".command"), Qt::CaseInsensitive) ||
        IsTTSEntry(f) || IsContainerEntry(f))
        return TdmPlayer::GetItemDisplayTitle(&AItem, &APlaylist, APlayback);
    QString artist, title;
    ArtistTitle(AItem, artist, title);
    return title;
}

QString ArtistText(const TPlaylistItem &AItem)
{
    const QString &f = AItem.FN;
    // Virtual entries show no artist, except a track list entry whose loaded information names
    // something other than the entry itself.
    const bool shown = !IsVirtualEntry(f) ||
                       (IsTrackListEntry(f) && AItem.T.Filename.compare(f, Qt::CaseInsensitive) != 0);
    if (!shown)
        return QString();
    QString artist, title;
    ArtistTitle(AItem, artist, title);
    return artist;
}

QString DisplayTitleText(const TPlaylist &APlaylist, const TPlaylistItem &AItem, TPlayback *APlayback)
{
    QString s;
    QString hidden;
    // A stream that is not the current track shows the replacement text or its address without the
    // login. The current one goes through the player's display title instead.
    if (IsURL(AItem.FN) && APlaylist.CurrentTrack() != &AItem)
        s = HideStreamAddress(hidden) ? hidden : GetStreamURL(AItem.FN, true);
    else
        s = TdmPlayer::GetItemDisplayTitle(&AItem, &APlaylist, APlayback);
    if (!AItem.BroadcastTitle.isEmpty())
        s += QStringLiteral(" (%1)").arg(AItem.BroadcastTitle);
    return s;
}

QString ListenersText(const TPlaylist &APlaylist, const TPlaylistItem &AItem, int ARow)
{
    // -1 means that no listener count is known, which differs from a count of 0.
    if (AItem.Listeners == -1)
        return QString();
    QString s = QString::number(AItem.Listeners);
    // The first row has nothing to compare with. With 120 listeners here and 131 on the row above
    // the text is "120 (-11)"; an equal count gives "+0", and an unknown one above gives the bare
    // number.
    if (ARow > 0) {
        const int prev = APlaylist.GetPlaylistItem(ARow - 1)->Listeners;
        if (prev != -1) {
            const int d = AItem.Listeners - prev;
            s = QStringLiteral("%1 (%2%3)").arg(s, d >= 0 ? QStringLiteral("+") : QStringLiteral("-")).arg(qAbs(d));
        }
    }
    return s;
}

} // namespace

const TPlaylistColumnDef &PlaylistColumnDef(int ACol)
{
    // An index outside the table yields the first or last column instead of reading past the
    // array.
    return GColumns[size_t(qBound(0, ACol, PlaylistColumnCount - 1))];
}

QString PlaylistTimeText(int64_t AMs)
{
    // 3599999 ms becomes 3599 s and reads "59:59"; 3600000 ms reads "1:00:00".
    const int64_t s = AMs / 1000;
    if (s < 3600)
        return QString::asprintf("%.2d:%.2d", int(s / 60), int(s % 60));
    return QString::asprintf("%d:%.2d:%.2d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

QString PlaylistDurationText(int64_t AMs)
{
    const TSystemIni *sys = SystemIni();
    // Screen-reader mode is tested first, so the dashes for an empty duration never appear in it.
    if (sys && sys->ScreenReaderMode)
        return FormatDurationMS(AMs, InterfaceString(51), true);
    return AMs <= 0 ? QStringLiteral("\u2013\u2013:\u2013\u2013") : PlaylistTimeText(AMs);
}

const TPlFileType *PlaylistItemFileType(const TPlaylistItem &AItem)
{
    const IPlaybackSettings *s = GetPlaybackSettings();
    const TFileTypesArray *types = s ? s->FileTypes() : nullptr;
    // Indexes 0 and 1 yield null, as do missing settings or an index past the list, so callers
    // must test the result.
    const int i = AItem.GetFileType();
    return types && i >= 2 && i < types->Count() ? types->GetItem(i) : nullptr;
}

QString PlaylistCellText(const TPlaylist &APlaylist, int ARow, int ACol, TPlayback *APlayback)
{
    // The shutdown test comes before the playlist is touched, since a view may still ask for cells
    // while the program closes.
    if (TPlayback::IsShutdown() || ARow < 0 || ARow >= APlaylist.Count())
        return QString();
    const TPlaylistItem &it = *APlaylist.GetPlaylistItem(ARow);
    const TPlaylistEntry &t = it.T;
    // Rows that cannot be played show only their number and, in the three title columns, the
    // entry's name without extension.
    if (!it.Playable()) {
        if (ACol == pcRowNumber)
            return QString::number(ARow + 1);
        if (ACol == pcTrackTitle || ACol == pcTitle || ACol == pcBroadcastTitle)
            return ExtractFileNameNoExt(it.FN, true);
        return QString();
    }
    const bool container = IsContainerRow(it);
    // A container keeps the columns from row number to title, the start time and the listeners;
    // every other column is blank.
    if (container && !(ACol <= pcTitle || ACol == pcStartTime || ACol == pcListeners))
        return QString();
    // The case numbers are positions in GColumns. A column inserted in the middle of that table
    // would shift the meaning of each case after it.
    switch (ACol) {
    case 0:
        return RowNumberText(APlaylist, it, ARow, APlayback);
    case 1:
        return DisplayTitleText(APlaylist, it, APlayback);
    case 2:
        // A container is given a duration of 0, which shows as dashes outside screen-reader mode.
        return PlaylistDurationText(container ? 0 : it.GetDuration());
    case 3:
        return ArtistText(it);
    case 4:
        return TitleText(APlaylist, it, APlayback);
    case 5:
        return t.Album;
    case 6:
        return t.Year;
    case 7:
        return t.Genre;
    case 8:
        return t.Comment;
    case 9:
        return FileNameText(it);
    case 10: {
        // A negative start time means that none has been calculated.
        if (it.StartTime < 0)
            return QString();
        const TProfileStd *p = Profile();
        if (p && p->ForceClock24h)
            return FromTDateTime(it.StartTime).time().toString(QStringLiteral("HH:mm:ss"));
        return LongTime(it.StartTime);
    }
    case 11:
        // The stored intro counts from the start of the file, the shown one from where the track
        // starts playing: an intro at 12000 ms with a start position of 2000 ms reads "00:10".
        return t.Intro >= 0 ? PlaylistTimeText(t.Intro - it.GetTrackStartPos()) : QString();
    case 12:
        // Whatever is cut off the end shortens the outro: an outro of 20000 ms in a track of
        // 240000 ms that ends at 235000 ms reads "00:15".
        return t.Outro >= 0 ? PlaylistTimeText(int64_t(t.Outro) + it.GetTrackEndPos() - t.Duration) : QString();
    case 13:
        // BPM is kept as text, and "-1" in it means unknown.
        return t.BPM == QLatin1String("-1") ? QString() : t.BPM;
    case 14:
        // The text does not carry the rating; it is the same for each row that gets this far.
        return QStringLiteral("*");
    case 15:
        return QString::number(t.PlayCount);
    case 16:
        return FormatStoredDateTime(t.DateLastPlayed);
    case 17:
        return ListenersText(APlaylist, it, ARow);
    case 21:
        return t.TagsList;
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        // Columns 22 to 26 map to fields 0 to 4, so column 24 shows VcField[2].
        return t.VcField[size_t(ACol - 22)];
    case 27:
        return BroadcastTitleText(it);
    case 28:
        return it.HasCustomCrossfade() ? QStringLiteral("\u25CF") : QString();
    case 30:
        // Level 0 means no change and stays blank; 1.5 reads "+1.5dB".
        return t.Level != 0 ? QStringLiteral("%1%2dB").arg(Signed(t.Level)).arg(double(t.Level), 0, 'f', 1)
                            : QString();
    case 31: {
        const TPlFileType *ft = PlaylistItemFileType(it);
        return ft ? ft->Name : QString();
    }
    case 32:
        return t.Publisher;
    case 33:
        return t.AlbumArtist;
    case 34:
        return t.Composer;
    case 35:
        return t.Copyright;
    case 36:
        return t.TrackNumber;
    case 37:
        return t.Lyrics.isEmpty() ? QString() : QStringLiteral("\u2714");
    case 38:
        // The mix point is held in milliseconds and shown in seconds, so 2500 reads "2.50". A
        // negative one is not set.
        return t.MixPoint >= 0 ? QString::number(t.MixPoint / 1000.0, 'f', 2) : QString();
    case 39:
        return t.VoiceIns >= 0 ? QStringLiteral("\u25CF") : QString();
    case 42:
        return it.EventName;
    case 43:
        // An expiry of 0 means that the item does not wait for anything. Otherwise action 1 reads
        // as "Play" and any other value as "Delete".
        if (it.Expires == 0)
            return QString();
        return QStringLiteral("%1 at %2")
            .arg(it.ExpireAction == 1 ? QStringLiteral("Play") : QStringLiteral("Delete"), LongTime(it.Expires));
    case 45:
        return GetGenderName(t.Gender, false);
    default:
        return QString(); // icon columns
    }
}

QString PlaylistCellHint(const TPlaylist &APlaylist, int ARow, int ACol, TPlayback *APlayback)
{
    if (ARow < 0 || ARow >= APlaylist.Count())
        return QString();
    const TPlaylistItem &it = *APlaylist.GetPlaylistItem(ARow);
    // The cell holds just the latest date, while the hint lists the whole history with the age
    // added to its lines.
    if (ACol == pcLastPlayed)
        return AppendAgeToLines(it.T.LastPlayedHistory, InterfaceString(76), InterfaceString(78), InterfaceString(79));
    // Works on a copy, so the tabs that separate the tags stay in the item.
    if (ACol == pcTags)
        return QString(it.T.TagsList).replace(QLatin1Char('\t'), QStringLiteral("  "));
    return PlaylistCellText(APlaylist, ARow, ACol, APlayback);
}

QString PlaylistSearchKey(const QString &AText)
{
    // Both sides of a comparison must come through here: "É" is lowered to "é" and then stripped
    // to "e".
    return RemoveDiacritics(QLocale().toLower(AText));
}

namespace {

bool IsAscii(QStringView S)
{
    return QtPrivate::isAscii(S);
}

// ANeedle in AText made a search key; plain ASCII has no accents to take off, so it is
// compared as it stands (most titles: a search over many rows makes no copies).
bool ContainsKey(QStringView AText, const QString &ANeedle)
{
    if (IsAscii(AText)) {
        // One matcher per needle: a search step asks for the same needle on every row.
        static QString GNeedle;
        static QStringMatcher GMatcher;
        // GNeedle starts out empty and PlaylistItemMatches turns empty needles away, so the first
        // search always builds the matcher.
        if (GNeedle != ANeedle) {
            GNeedle = ANeedle;
            GMatcher = QStringMatcher(ANeedle, Qt::CaseInsensitive);
        }
        return GMatcher.indexIn(AText) >= 0;
    }
    // Text with other characters is folded first, so the needle "beyonce" finds "Beyoncé".
    return PlaylistSearchKey(AText.toString()).contains(ANeedle);
}

// A needle ending in a digit, colon or dash may end in the duration text.
bool MayReachDuration(const QString &ANeedle)
{
    // Needs a needle that is not empty, which PlaylistItemMatches ensures.
    const QChar c = ANeedle.back();
    return c.isDigit() || c == u':' || c == u'\u2013';
}

// Whether ANeedle lies across the join of A and B (neither holds it alone).
bool StraddlesJoin(const QString &A, const QString &B, const QString &ANeedle)
{
    // A match across the join has at least one character on each side, so neither side gives more
    // than the needle's length less one. A needle of one character cannot straddle.
    const qsizetype k = ANeedle.size() - 1;
    if (k <= 0)
        return false;
    // Cutting both sides to k characters leaves each shorter than the needle, and keeps long names
    // cheap to test.
    const QStringView a = QStringView(A).right(qMin(k, A.size()));
    const QStringView b = QStringView(B).left(qMin(k, B.size()));
    if (!IsAscii(a) || !IsAscii(b))
        return PlaylistSearchKey(a.toString() + b.toString()).contains(ANeedle);
    const QStringView n(ANeedle);
    // B must begin with a part of the needle after its first character.
    if (b.isEmpty() || !n.mid(1).contains(b.left(1), Qt::CaseInsensitive))
        return false;
    // Tries each split point. For the needle "xyz1" with A "abxy" and B "z123", i = 2 fits: A ends
    // in "xy" and B begins with "z1".
    for (qsizetype i = 1; i <= k; ++i)
        if (a.endsWith(n.left(i), Qt::CaseInsensitive) && b.startsWith(n.mid(i), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

bool PlaylistItemMatches(const TPlaylistItem &AItem, const QString &ANeedle)
{
    // An empty needle would be found in any text, so it is made to match nothing.
    if (ANeedle.isEmpty())
        return false;
    const QString &t = AItem.TrackTitle;
    const QString &f = AItem.FN;
    // The haystack is title, entry and duration text in one.
    if (ContainsKey(t, ANeedle) || ContainsKey(f, ANeedle) || StraddlesJoin(t, f, ANeedle))
        return true;
    // Leaves before the duration is read and formatted when the needle's last character cannot
    // occur in it.
    if (!MayReachDuration(ANeedle))
        return false;
    const int64_t d = AItem.GetDuration();
    // The plain form is searched even in screen-reader mode, where the cell reads differently.
    const QString dur = d <= 0 ? QStringLiteral("\u2013\u2013:\u2013\u2013") : PlaylistTimeText(d);
    return dur.contains(ANeedle) || StraddlesJoin(f, dur, ANeedle);
}

// ---- TPlaylistModel --------------------------------------------------------------------------

TPlaylistModel::TPlaylistModel(TPlaylist *APlaylist, QObject *AParent)
    : QAbstractTableModel(AParent), FPlaylist(APlaylist), FRows(APlaylist ? APlaylist->Count() : 0)
{
    // Starts with the built-in captions; SetCaption replaces them later by the same index.
    for (int i = 0; i < PlaylistColumnCount; ++i)
        FCaptions << QLatin1String(GColumns[size_t(i)].Caption);
}

TPlaylistItem *TPlaylistModel::Item(int ARow) const
{
    // FRows is what the view was told and Count() is what the playlist holds now. If 10 rows were
    // announced and the list has since shrunk to 7, row 8 yields null until Refresh runs.
    return FPlaylist && ARow >= 0 && ARow < FRows && ARow < FPlaylist->Count() ? FPlaylist->GetPlaylistItem(ARow)
                                                                                : nullptr;
}

void TPlaylistModel::SetPlaylist(TPlaylist *APlaylist)
{
    // The pointer and the count change together between the two reset calls, so a view never sees
    // the new playlist with the old count. The previous playlist is not deleted here.
    beginResetModel();
    FPlaylist = APlaylist;
    FRows = APlaylist ? APlaylist->Count() : 0;
    endResetModel();
}

void TPlaylistModel::SetCaption(int ACol, const QString &ACaption)
{
    // An unchanged caption is not announced, which spares the header a repaint.
    if (ACol >= 0 && ACol < PlaylistColumnCount && FCaptions[ACol] != ACaption) {
        FCaptions[ACol] = ACaption;
        emit headerDataChanged(Qt::Horizontal, ACol, ACol);
    }
}

bool TPlaylistModel::Refresh(bool AForce)
{
    const int n = FPlaylist ? FPlaylist->Count() : 0;
    // A reset makes views drop their selection and current row, so it is kept for a changed count
    // or an explicit demand. Items that only swapped places go through AllChanged.
    if (n != FRows || AForce) {
        beginResetModel();
        FRows = n;
        endResetModel();
        return true;
    }
    AllChanged();
    return false;
}

void TPlaylistModel::RowChanged(int ARow)
{
    if (ARow >= 0 && ARow < FRows)
        emit dataChanged(index(ARow, 0), index(ARow, PlaylistColumnCount - 1));
}

void TPlaylistModel::AllChanged()
{
    // With no rows the last index would be -1 and the announced range invalid.
    if (FRows > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, PlaylistColumnCount - 1));
}

int TPlaylistModel::rowCount(const QModelIndex &AParent) const
{
    // Returns the announced count, not the playlist's own, because a view must hear of a change in
    // rows before it sees one. A cell has no children, hence 0 for a valid parent.
    return AParent.isValid() ? 0 : FRows;
}

int TPlaylistModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : PlaylistColumnCount;
}

QVariant TPlaylistModel::data(const QModelIndex &AIndex, int ARole) const
{
    // An invalid index has row -1 and ends here too. Past this test FPlaylist is known to be set,
    // so it can be dereferenced below.
    if (!Item(AIndex.row()))
        return {};
    if (ARole == Qt::DisplayRole || ARole == Qt::AccessibleTextRole)
        return PlaylistCellText(*FPlaylist, AIndex.row(), AIndex.column(), FPlayback);
    return {};
}

QVariant TPlaylistModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // value() returns an empty string for a section outside the list.
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole)
        return FCaptions.value(ASection);
    return {};
}

Qt::ItemFlags TPlaylistModel::flags(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace vc
