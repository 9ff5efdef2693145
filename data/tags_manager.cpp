/*
 * Reads and saves what is known of a track: the tags in its file, and additional information kept
 * in an APE tag, a side file or a database, depending on the storage kind. ReadTrackInfo takes
 * tags from the database cache or the file and then adds the information; SaveTrackInfo writes the
 * file first and updates the cache after it. The free functions mostly wrap these two, while
 * GetTrackInfoByIds first tries to fetch many tracks at once. InitAdditionalInfoStorage must run
 * before tracks are read or saved, otherwise they raise an exception. Settings, log and database
 * access share GLock.
 */
#include "data/tags_manager.h"

#include "core/boundedread.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/sysutils.h"
#include "data/tags_dbaccess.h"
#include "data/tags_ape.h"
#include "data/tags_id3v1.h"
#include "data/tags_tagger.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

// Guards the storage settings, the editor's options, the log and the database calls. It is
// recursive because functions that hold it call others that take it again, such as ReadTrackInfo
// calling TagLog and GetInfoStreamName.
std::recursive_mutex GLock;
// Saves one at a time, taken before GLock: the file and its cached tags change in the same
// order even while GLock is let go for a long file write.
std::recursive_mutex GSaveLock;
// Set by InitAdditionalInfoStorage; while it is aiNotSet, CheckStorage raises.
TAddInfoStorageType GStorage = TAddInfoStorageType::aiNotSet;
QString GUsrDir;
bool GSkipCacheValidation = false;
TTagEditorParams GParams;
bool GTagLogOn = false;
std::unique_ptr<TLog> GTagLog;
// Guards only the two hooks below. It is not recursive, so a hook is copied under it and called
// after it is released.
std::mutex GHooksLock;
std::function<void(const QString &)> GReporter;
std::function<void(const QString &)> GNotify;

const QString InfoStreamSuffix = QStringLiteral(".vellacastinfo");
const QString SideFileExt = QStringLiteral(".vcdata");

QString Ext(const QString &FN)
{
    return vc::EntryFileExt(FN).toLower();
}

// Expects the lower-case extension with its dot, as Ext returns it.
bool IsApeFamily(const QString &AExt)
{
    return AExt == u".ape" || AExt == u".mpc" || AExt == u".mp+" || AExt == u".mpp";
}

// Names a special entry rather than a plain file (streams, commands, track lists, generated
// and input entries).
bool IsVirtualEntry(const QString &FN)
{
    // Line inputs count as virtual here too; GetTrackInfo lets them through because their texts
    // come from a pseudo file.
    return IsURL(FN) || Ext(FN) == u".command" || IsTrackListEntry(FN) || IsTTSEntry(FN) ||
           IsSayTimeEntry(FN) || IsDTMFEntry(FN) || IsTeaserEntry(FN) || IsContainerEntry(FN) ||
           IsLineInEntry(FN) || IsMicEntry(FN) || IsPauseEntry(FN) || IsBeepEntry(FN) ||
           IsCommentEntry(FN) || IsHourMarkerEntry(FN);
}

QString FolderOf(const QString &FN)
{
    return QFileInfo(FN).absolutePath();
}

// The pseudo file that holds a line input's ID3v1 block.
QString LineInPseudoFile(const QString &FN)
{
    // The line input's index picks the name: 2 gives "line2.in" in the entry's folder. Slot 0 only
    // fills the place so that counting starts at 1.
    static const char *names[] = {"", "line.in", "line2.in", "line3.in"};
    return FolderOf(FN) + '/' + QLatin1String(names[GetLineInIndex(FN)]);
}

// Called by the reading and saving functions once they hold GLock, so the storage kind cannot
// change between this test and its use.
void CheckStorage()
{
    if (GStorage == TAddInfoStorageType::aiNotSet)
        throw Exception(QStringLiteral("AdditionalInfoStorage is not set."));
}

void Report(const QString &AText)
{
    // Called on a copy, so a reporter may set a new reporter without blocking itself. The callers
    // in this unit still hold GLock, so a reporter must not wait for another thread that reads or
    // saves tracks.
    std::function<void(const QString &)> r;
    {
        std::lock_guard l(GHooksLock);
        r = GReporter;
    }
    if (r)
        r(AText);
    else
        MyMessageBox(AText, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void Notify(const QString &FN)
{
    // The same copy-then-call pattern as in Report, with the same rule about waiting; without a
    // hook nothing happens.
    std::function<void(const QString &)> n;
    {
        std::lock_guard l(GHooksLock);
        n = GNotify;
    }
    if (n)
        n(FN);
}

// --- the information items ---------------------------------------------------------------

struct TIntItem
{
    const char *Key;
    int32_t TPlaylistEntry::*Field;
};

// SetInfoItems, GetInfoItems and InfoKeys all walk this table, so a time point added here is
// written, read and deleted alike. A missing item is read as -1, which keeps it apart from a
// stored 0.
const TIntItem TimeItems[] = {{"Intro", &TPlaylistEntry::Intro},       {"Outro", &TPlaylistEntry::Outro},
                              {"CueIn", &TPlaylistEntry::CueIn},       {"CueOut", &TPlaylistEntry::CueOut},
                              {"FadeIn", &TPlaylistEntry::FadeIn},     {"FadeOut", &TPlaylistEntry::FadeOut},
                              {"MixPoint", &TPlaylistEntry::MixPoint}, {"HookIn", &TPlaylistEntry::HookIn},
                              {"HookOut", &TPlaylistEntry::HookOut},   {"VoiceIns", &TPlaylistEntry::VoiceIns}};

QString LevelText(double ALevel)
{
    return QString::number(ALevel, 'g', 15); // "." whatever the locale
}

// The items of the record, in the order they are written.
void SetInfoItems(TApeTag &ATag, const TPlaylistEntry &T)
{
    // A key added here also belongs in GetInfoItems, or its value is lost on reading, and in
    // InfoKeys, or it survives a delete.
    ATag.SetText("BPM", T.BPM);
    ATag.SetText("Rating", QString::number(T.Rating));
    ATag.SetText("Gender", QString::number(T.Gender));
    ATag.SetText("Language", T.Language);
    ATag.SetText("VcLastPlayed", T.DateLastPlayed);
    ATag.SetText("VcLastPlayedHistory", T.LastPlayedHistory);
    ATag.SetText("VcDateAdded", T.DateAdded);
    ATag.SetText("PlayCount", QString::number(T.PlayCount));
    for (const TIntItem &i : TimeItems)
        ATag.SetText(i.Key, QString::number(T.*i.Field));
    ATag.SetText("VoiceInsParams", T.VoiceInsParams);
    ATag.SetText("MixStart", QString::number(T.MixStart));
    ATag.SetText("PlaybackLevel", LevelText(T.Level));
    ATag.SetText("VcIdentifier", T.Identifier);
    ATag.SetText("DisableSong", T.DisableSong ? "1" : "0");
    ATag.SetText("StartDate", T.StartDate);
    ATag.SetText("EndDate", T.EndDate);
    ATag.SetText("TagsList", T.TagsList);
    // The keys count from 1 and the array from 0: VcField1 holds element 0.
    for (int i = 0; i < 5; ++i)
        ATag.SetText(QStringLiteral("VcField%1").arg(i + 1), T.VcField[size_t(i)]);
}

// The keys DeleteAddInfo removes from a tag that may also hold other programs' items. The list is
// built once, on first use.
const QStringList &InfoKeys()
{
    static const QStringList keys = [] {
        QStringList k{"BPM", "Rating", "Gender", "Language", "VcLastPlayed", "VcLastPlayedHistory",
                      "VcDateAdded", "PlayCount"};
        for (const TIntItem &i : TimeItems)
            k << i.Key;
        k << "VoiceInsParams" << "MixStart" << "PlaybackLevel" << "VcIdentifier" << "DisableSong"
          << "StartDate" << "EndDate" << "TagsList";
        for (int i = 1; i <= 5; ++i)
            k << QStringLiteral("VcField%1").arg(i);
        return k;
    }();
    return keys;
}

// Gives the default for a missing item and for text that is no whole number: " 12 " gives 12,
// while "abc" or an empty text gives ADefault.
int32_t IntItem(const TApeTag &ATag, const char *AKey, int32_t ADefault)
{
    if (!ATag.Has(AKey))
        return ADefault;
    bool ok = false;
    const int v = ATag.Text(AKey).trimmed().toInt(&ok);
    return ok ? v : ADefault;
}

void GetInfoItems(const TApeTag &ATag, TPlaylistEntry &T)
{
    // Each information field is assigned, so an empty tag resets them to empty text, 0 or -1 and
    // does not leave old values standing.
    T.BPM = ATag.Text("BPM");
    T.Rating = IntItem(ATag, "Rating", 0);
    T.Gender = IntItem(ATag, "Gender", 0);
    T.Language = ATag.Text("Language");
    T.DateLastPlayed = ATag.Text("VcLastPlayed");
    T.LastPlayedHistory = ATag.Text("VcLastPlayedHistory");
    T.DateAdded = ATag.Text("VcDateAdded");
    T.PlayCount = IntItem(ATag, "PlayCount", 0);
    for (const TIntItem &i : TimeItems)
        T.*i.Field = IntItem(ATag, i.Key, -1);
    T.VoiceInsParams = ATag.Text("VoiceInsParams");
    T.MixStart = IntItem(ATag, "MixStart", -1);
    bool ok = false;
    const double level = ATag.Text("PlaybackLevel").trimmed().toDouble(&ok);
    T.Level = ok ? level : 0;
    T.Identifier = ATag.Text("VcIdentifier");
    // Only the exact text "1" disables a track; a missing item leaves it enabled.
    T.DisableSong = ATag.Text("DisableSong") == u"1";
    T.StartDate = ATag.Text("StartDate");
    T.EndDate = ATag.Text("EndDate");
    T.TagsList = ATag.Text("TagsList");
    for (int i = 0; i < 5; ++i)
        T.VcField[size_t(i)] = ATag.Text(QStringLiteral("VcField%1").arg(i + 1));
    // The track's own tags come first: ReadTrackInfo fills the gains from them before this runs,
    // and only an empty gain is taken from the information tag.
    if (T.ReplayGain_T.isEmpty())
        T.ReplayGain_T = ATag.Text("REPLAYGAIN_TRACK_GAIN");
    if (T.ReplayGain_A.isEmpty())
        T.ReplayGain_A = ATag.Text("REPLAYGAIN_ALBUM_GAIN");
}

// --- reading tags -------------------------------------------------------------------------

void CopyFromTagger(const TTagger &G, TPlaylistEntry &T)
{
    // The six texts up to the comment are trimmed; the fields after them are taken over as the
    // tagger gives them.
    T.Title = G.FTitle.trimmed();
    T.Artist = G.FArtist.trimmed();
    T.Album = G.FAlbum.trimmed();
    T.Year = G.FYear.trimmed();
    T.Genre = G.FGenre.trimmed();
    T.Comment = G.FComment.trimmed();
    T.TrackNumber = G.FTrackNumber;
    T.Publisher = G.FPublisher;
    T.AlbumArtist = G.FAlbumArtist;
    T.Lyrics = G.FLyrics;
    T.Composer = G.FComposer;
    T.Copyright = G.FCopyright;
    T.BPM_Tag = G.FBPM;
    T.ReplayGain_T = G.FReplayGain_T;
    T.ReplayGain_A = G.FReplayGain_A;
}

// Carries fewer fields than CopyFromTagger: lyrics, the tag's BPM and both replay gains are not
// handed over, so changing them in the entry does not reach the file this way.
void CopyToTagger(const TPlaylistEntry &T, TTagger &G)
{
    G.FTitle = T.Title;
    G.FArtist = T.Artist;
    G.FGenre = T.Genre;
    G.FComment = T.Comment;
    G.FAlbum = T.Album;
    G.FYear = T.Year;
    G.FTrackNumber = T.TrackNumber;
    G.FPublisher = T.Publisher;
    G.FAlbumArtist = T.AlbumArtist;
    G.FComposer = T.Composer;
    G.FCopyright = T.Copyright;
}

void AppendArtwork(QIODevice *AArtwork, const QByteArray &APicture)
{
    // A null device means the caller wants no picture. An empty picture writes nothing, so the
    // device's size still tells ReadTrackInfo whether to search the folder.
    if (!AArtwork || APicture.isEmpty())
        return;
    AArtwork->seek(AArtwork->size());
    AArtwork->write(APicture);
}

// APE, Musepack: the file's own APE tag. Always a success; without a tag the fields stay.
void ReadApeFamilyTags(const QString &FN, TPlaylistEntry &T, QIODevice *AArtwork)
{
    TApeTag tag;
    if (!ReadApeTag(FN, tag))
        return;
    T.Title = tag.Text("Title").trimmed();
    T.Artist = tag.Text("Artist").trimmed();
    T.Album = tag.Text("Album").trimmed();
    T.Year = tag.Text("Year").trimmed();
    T.Comment = tag.Text("Comment").trimmed();
    T.Genre = tag.Text("Genre").trimmed();
    T.ReplayGain_T = tag.Text("REPLAYGAIN_TRACK_GAIN");
    T.ReplayGain_A = tag.Text("REPLAYGAIN_ALBUM_GAIN");
    if (AArtwork) {
        // The item's value is a file name, a zero byte and then the picture. For "cover.jpg" the
        // zero is at offset 9 and the picture starts at 10; a value without a zero byte gives no
        // picture.
        const QByteArray cover = tag.Value("Cover Art (Front)");
        const qsizetype z = cover.indexOf('\0');
        if (z >= 0)
            AppendArtwork(AArtwork, cover.mid(z + 1));
    }
}

// --- artwork from the folder ----------------------------------------------------------------

void LoadArtworkFromFolder(const QString &FN, QIODevice *AArtwork)
{
    TagLog(QStringLiteral("Loading artwork from folder"));
    const QFileInfo fi(FN);
    const QString folder = fi.absolutePath();
    const QString trackName = fi.completeBaseName() + QStringLiteral(".jpg");
    const QString folderName = QFileInfo(folder).fileName();
    QString chosen;
    if (GParams.ReadCoverFromFolder && !IsURL(FN)) {
        // Picture files only: an exact set of extensions.
        static const QStringList pictureExts = {"jpg", "png", "gif"};
        // The rank of the best file so far; a better kind replaces a weaker one whatever the
        // listing order. With "cover.jpg" and "folder.jpg" present, the first sets rank 3 and the
        // second then wins with 4. Among several files of rank 3 the first by name stays.
        int rank = 0;
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &e : entries) {
            const QString name = e.fileName();
            if (name.compare(trackName, Qt::CaseInsensitive) == 0) {
                // A picture named after the track beats all ranks, so the search ends here:
                // "song.jpg" for "song.mp3".
                chosen = e.filePath();
                break;
            }
            if (name.compare(QLatin1String("albumartsmall.jpg"), Qt::CaseInsensitive) == 0) {
                chosen = e.filePath();
                rank = 6;
            } else if (name.compare(folderName, Qt::CaseInsensitive) == 0) {
                if (rank < 5) {
                    chosen = e.filePath();
                    rank = 5;
                }
            } else if (name.compare(QLatin1String("folder.jpg"), Qt::CaseInsensitive) == 0) {
                if (rank < 4) {
                    chosen = e.filePath();
                    rank = 4;
                }
            } else if ((name.contains(QLatin1String("cover")) || name.contains(QLatin1String("front"))) &&
                       pictureExts.contains(e.suffix().toLower()) && name.contains('.')) {
                if (rank < 3) {
                    chosen = e.filePath();
                    rank = 3;
                }
            }
        }
    }
    if (chosen.isEmpty() && !GParams.NoCoverFN.isEmpty() && QFileInfo::exists(GParams.NoCoverFN))
        chosen = GParams.NoCoverFN;
    TagLog(QStringLiteral("Artwork fn: %1").arg(chosen));
    if (chosen.isEmpty())
        return;
    QByteArray bytes;
    // The read is bounded by MaxArtworkBytes. When it fails the artwork stays empty, and no other
    // file is tried.
    if (!vc::ReadRegularFileOk(chosen, vc::MaxArtworkBytes, bytes))
        return;
    // ReadTrackInfo calls this only while the device is empty, so writing from the start
    // overwrites nothing.
    AArtwork->seek(0);
    AArtwork->write(bytes);
    TagLog(QStringLiteral("Artwork sz: %1").arg(AArtwork->size()));
}

// --- additional information -------------------------------------------------------------------

bool ReadAddInfoFile(const QString &ATarget, TPlaylistEntry &T, bool AMissingIsEmpty)
{
    TApeTag tag;
    // On failure T is left as it was, because the items are taken over only from a tag that was
    // read.
    if (!ReadApeTag(ATarget, tag, nullptr, AMissingIsEmpty))
        return false;
    GetInfoItems(tag, T);
    return true;
}

// Fetches the information from the database row or from the tag or side file, depending on the
// storage kind and AFromDB. What is read from a file is copied into the database, which is what
// lets a later call with AFromDB answer without opening the file. Line inputs have no such
// information.
bool ReadAddInfo(const QString &FN, int64_t ATrackId, TPlaylistEntry &T, bool AFromDB)
{
    if (IsLineInEntry(FN))
        return false;
    if (AFromDB || GStorage == TAddInfoStorageType::aiSQLite || GStorage == TAddInfoStorageType::aiMySQL) {
        return vc::tagdb::GetTrackParams(ATrackId, T);
    }
    bool ok = false;
    if (GStorage == TAddInfoStorageType::aiAPE) {
        // In this storage kind a video's information lives only in the database, so it is found
        // with AFromDB and not here.
        if (IsVideoFile(FN))
            return false;
        const QString target = GetInfoStreamName(FN);
        if (target != FN && Ext(FN) == u".flac" && !QFileInfo::exists(target)) {
            // A FLAC file that still carries the information in its own APE tag: the tag
            // moves into the side file, and only then leaves the FLAC file.
            TApeTag tag;
            TApeLayout layout;
            // Only a tag that is present and has items is moved; otherwise the missing side file
            // simply reads as no information.
            if (ReadApeTag(FN, tag, nullptr, false, &layout) && layout.Present && !tag.Items.isEmpty()) {
                // Reading the items and setting them again writes the full set of keys in their
                // normal form; other programs' items stay in the tag and move along with it.
                GetInfoItems(tag, T);
                SetInfoItems(tag, T);
                QString error;
                ok = WriteApeTag(target, tag, &error);
                // Failing to clear the FLAC file is reported but does not change the result, since
                // the information is already in the side file. From then on the side file exists,
                // so this branch is not entered again for the track.
                if (ok && !WriteApeTag(FN, TApeTag(), &error))
                    Report(QStringLiteral("Unable to store additional track information. Error: %1 File name: %2")
                               .arg(error, FN));
            } else {
                ok = ReadAddInfoFile(target, T, true);
            }
        } else {
            // A side file may not have been written yet and then counts as empty; the track file
            // itself gets no such allowance.
            ok = ReadAddInfoFile(target, T, target != FN);
        }
    } else if (GStorage == TAddInfoStorageType::aiFile || GStorage == TAddInfoStorageType::aiFileSubdir) {
        ok = ReadAddInfoFile(GetSideFileName(FN, GStorage), T, true);
    }
    if (ok)
        vc::tagdb::SetTrackParams(ATrackId, T);
    return ok;
}

// Writes the information items into the tag at ATarget; every failure is reported.
bool WriteInfoItems(const QString &ATarget, const TPlaylistEntry &T, bool ASideFile, bool AMissingIsEmpty)
{
    TApeTag tag;
    QString error;
    // The existing tag is read first, because WriteApeTag is given the whole tag and not just the
    // changed items.
    bool ok = ReadApeTag(ATarget, tag, &error, AMissingIsEmpty);
    if (ok) {
        // What another program wrote into the tag stays; only our keys change.
        SetInfoItems(tag, T);
        // Records which track the side file belongs to. The name comes from T.Filename, which
        // StoreAddInfo sets to the file being saved.
        if (ASideFile)
            tag.SetText("BASEFN", QFileInfo(T.Filename).fileName().toLower());
        ok = WriteApeTag(ATarget, tag, &error);
    } else {
        // A tag that cannot be read is not replaced, since that would lose whatever it holds.
        error = QStringLiteral("The existing tag cannot be read (%1); it was left as it is.").arg(error);
    }
    if (!ok) {
        // A later success does not clear the flag here.
        TagManager().FAddInfoErrorFlag = true;
        Report(QStringLiteral("Unable to store additional track information. Error: %1 File name: %2")
                   .arg(error, ATarget));
    }
    return ok;
}

// Writes the information where the storage kind keeps it and then into the database in every case.
// The result is true only when both worked. Line inputs and names without an existing file, such
// as streams, are turned down at once.
bool StoreAddInfo(const QString &FN, int64_t ATrackId, const TPlaylistEntry &T)
{
    if (IsLineInEntry(FN) || !QFileInfo::exists(FN))
        return false;
    // A copy, because the entry may carry another file name than the one it is saved under.
    TPlaylistEntry rec = T;
    rec.Filename = FN;
    // Stored means stored where the storage kind keeps it: the database copy alone is not.
    bool written = true;
    if (GStorage == TAddInfoStorageType::aiAPE) {
        // A video gets no APE tag; written stays true and the database row is its only store.
        if (!IsVideoFile(FN)) {
            const QString target = GetInfoStreamName(FN);
            written = WriteInfoItems(target, rec, false, target != FN);
        }
    } else if (GStorage == TAddInfoStorageType::aiFile || GStorage == TAddInfoStorageType::aiFileSubdir) {
        const QString side = GetSideFileName(FN, GStorage);
        // The folder is made on first use, since writing the side file does not depend on an
        // earlier save.
        if (GStorage == TAddInfoStorageType::aiFileSubdir)
            QDir().mkpath(QFileInfo(side).absolutePath());
        written = WriteInfoItems(side, rec, true, true);
    }
    // The database is updated and the hook called even when the file part failed; the caller
    // learns of that only through the result.
    const bool stored = vc::tagdb::SetTrackParams(ATrackId, rec);
    Notify(FN);
    return stored && written;
}

bool DeleteAddInfo(const QString &FN)
{
    if (IsLineInEntry(FN))
        return false;
    bool stored = false;
    switch (GStorage) {
    case TAddInfoStorageType::aiAPE:
        if (!IsVideoFile(FN)) {
            const QString target = GetInfoStreamName(FN);
            TApeTag tag;
            QString error;
            // Only this program's keys leave the tag; the tag is written back with whatever else
            // it held.
            if (ReadApeTag(target, tag, &error, target != FN)) {
                for (const QString &k : InfoKeys())
                    tag.Remove(k);
                tag.Remove("TrackLen");
                stored = WriteApeTag(target, tag, &error);
            }
            if (!stored)
                Report(QStringLiteral("Unable to store additional track information. Error: %1 File name: %2")
                           .arg(error, target));
        }
        // The database copy goes as well, or a read with rfAddInfoFromDB would still return the
        // deleted information.
        vc::tagdb::DelTrackParams(FN);
        break;
    case TAddInfoStorageType::aiSQLite:
    case TAddInfoStorageType::aiMySQL:
        stored = vc::tagdb::DelTrackParams(FN);
        break;
    case TAddInfoStorageType::aiFile:
    case TAddInfoStorageType::aiFileSubdir:
        QFile::remove(GetSideFileName(FN, GStorage));
        vc::tagdb::DelTrackParams(FN);
        break;
    case TAddInfoStorageType::aiNotSet:
        break;
    }
    return stored;
}

// -1 means the caller has no id, and it is then looked up by file name.
int64_t LookUpTrackId(const QString &FN, int64_t ATrackId)
{
    if (ATrackId != -1)
        return ATrackId;
    return vc::tagdb::GetTrackId(FN, true);
}

} // namespace

// --- public ----------------------------------------------------------------------------------

void TDatabaseParams::Init()
{
    Host.clear();
    User.clear();
    Pass.clear();
    Database.clear();
    DBPath.clear();
}

// One manager for the whole program, made on first use; C++ makes that first construction
// thread-safe.
TTagManager &TagManager()
{
    static TTagManager manager;
    return manager;
}

// Takes the extension with its dot, in any case. ".ogg" is not listed, so callers test for it
// separately, and the APE and Musepack types go through ReadApeFamilyTags instead.
bool IsTagLibType(const QString &AExt)
{
    static const QStringList types = {".mp3", ".tta", ".wav", ".wave", ".wma", ".flac", ".m4a",
                                      ".m4b", ".m4p", ".mp4", ".dff", ".dsf", ".opus"};
    return types.contains(AExt.toLower());
}

// "/music/song.wav" gives "/music/.song.wav.vellacastinfo". The full name is kept, so song.wav and
// song.flac in one folder do not share a side file.
QString GetInfoStreamSideFileName(const QString &FN)
{
    const QFileInfo fi(FN);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + InfoStreamSuffix;
}

// Tells where the APE storage kind keeps a track's information. Getting FN itself back means the
// track's own tag, and callers compare the two to tell the cases apart. For FLAC the answer
// follows ApeForFlac, so changing that option changes where the information is looked for.
QString GetInfoStreamName(const QString &FN)
{
    const QString e = Ext(FN);
    std::lock_guard lock(GLock);
    if (e == u".wav" || e == u".wave" || e == u".dff" || e == u".dsf" || (e == u".flac" && !GParams.ApeForFlac))
        return GetInfoStreamSideFileName(FN);
    return FN;
}

// "/music/song.mp3" gives "/music/song.mp3.vcdata", or "/music/.vcdata/song.mp3.vcdata" for the
// subfolder kind.
QString GetSideFileName(const QString &FN, TAddInfoStorageType AStorage)
{
    const QFileInfo fi(FN);
    if (AStorage == TAddInfoStorageType::aiFileSubdir)
        return fi.absolutePath() + QStringLiteral("/.vcdata/") + fi.fileName() + SideFileExt;
    return FN + SideFileExt;
}

// Must run before tracks are read or saved. The database is set up before it is connected, and
// both happen under GLock, so no read sees a half-changed storage.
void InitAdditionalInfoStorage(TAddInfoStorageType AStorage, const TDatabaseParams &AParams)
{
    std::lock_guard lock(GLock);
    GUsrDir = AParams.UsrDir;
    // File names are appended directly to the folder, so it must end in a slash; an empty folder
    // stays empty.
    if (!GUsrDir.isEmpty() && !GUsrDir.endsWith('/'))
        GUsrDir += '/';
    GStorage = AStorage;
    GSkipCacheValidation = AParams.SkipCacheValidation;
    vc::tagdb::Setup(GUsrDir, AParams.SkipCacheValidation, AParams.SQLiteIgnoreAccents);
    switch (AStorage) {
    // The tag and side-file kinds open SQLite too, because tags are cached and the information
    // copied there.
    case TAddInfoStorageType::aiAPE:
    case TAddInfoStorageType::aiSQLite:
    case TAddInfoStorageType::aiFile:
    case TAddInfoStorageType::aiFileSubdir:
        vc::tagdb::ConnectSQLite(AParams.DBPath);
        break;
    case TAddInfoStorageType::aiMySQL:
        vc::tagdb::ConnectMySQL(AParams.Host, AParams.User, AParams.Pass, AParams.Database);
        break;
    case TAddInfoStorageType::aiNotSet:
        break;
    }
    // The "taglog" file switches logging on and is looked for only here; creating it later has no
    // effect until the storage is set up again.
    GTagLogOn = !GUsrDir.isEmpty() && QFileInfo::exists(GUsrDir + QStringLiteral("taglog"));
}

void DoneAdditionalInfoStorage()
{
    std::lock_guard lock(GLock);
    // The database is closed before the storage kind is cleared; later reads and saves raise until
    // InitAdditionalInfoStorage runs again.
    vc::tagdb::Done();
    GTagLog.reset();
    GTagLogOn = false;
    GStorage = TAddInfoStorageType::aiNotSet;
}

TAddInfoStorageType GetAdditionalInfoStorage()
{
    std::lock_guard lock(GLock);
    return GStorage;
}

QString GetLastDatabaseError()
{
    std::lock_guard lock(GLock);
    return vc::tagdb::LastError();
}

void SetTagEditorParams(const TTagEditorParams &P)
{
    std::lock_guard lock(GLock);
    GParams = P;
}

TTagEditorParams GetTagEditorParams()
{
    std::lock_guard lock(GLock);
    return GParams;
}

// Returns null when no picture is set or it cannot be read. Otherwise the caller owns an open
// buffer positioned at its start. The options are copied first, so GLock is not held while the
// file is read.
std::unique_ptr<QBuffer> LoadNoCoverPicture()
{
    const QString fn = GetTagEditorParams().NoCoverFN;
    if (fn.isEmpty())
        return nullptr;
    QByteArray bytes;
    if (!vc::ReadRegularFileOk(fn, vc::MaxArtworkBytes, bytes))
        return nullptr;
    auto b = std::make_unique<QBuffer>();
    b->setData(bytes);
    b->open(QIODevice::ReadWrite);
    return b;
}

void TagLog(const QString &AText)
{
    std::lock_guard lock(GLock);
    if (!GTagLogOn)
        return;
    // The log is opened with the first line written, so nothing is created while logging is off.
    if (!GTagLog)
        GTagLog = std::make_unique<TLog>(GUsrDir + QStringLiteral("Log/tagedit.log"), 1, QStringConverter::Utf8);
    GTagLog->Log(AText, true);
}

// An empty function brings back the message box.
void SetTrackInfoErrorReporter(std::function<void(const QString &)> AReporter)
{
    std::lock_guard l(GHooksLock);
    GReporter = std::move(AReporter);
}

void SetAdditionalInfoNotify(std::function<void(const QString &)> ANotify)
{
    std::lock_guard l(GHooksLock);
    GNotify = std::move(ANotify);
}

// Fills T in two steps, tags and then additional information, and returns which parts were found.
// The order matters: GetInfoItems takes a replay gain only where the tags left it empty.
// rfAddInfoOnly skips the first step. A missing file gives an empty result, with T already reset
// unless rfNoReset is set, and with its file name filled in.
TTagEditResult TTagManager::ReadTrackInfo(const QString &FN, int64_t ATrackId, TPlaylistEntry &T, int AFlags,
                                          QIODevice *AArtwork)
{
    std::lock_guard lock(GLock);
    CheckStorage();
    TTagEditResult result;
    if (!(AFlags & rfNoReset))
        T = TPlaylistEntry::Empty();
    T.Filename = FN;
    const bool lineIn = IsLineInEntry(FN);
    // Skipping cache validation also skips this look at the disk. A line input has no file of its
    // own name, so it is let through.
    if (!GSkipCacheValidation && !lineIn && !QFileInfo::exists(FN))
        return result;
    const int64_t id = LookUpTrackId(FN, ATrackId);
    T.TrackId = id;
    const QString e = Ext(FN);
    bool cached = false;
    bool ok = false;
    if (!(AFlags & rfAddInfoOnly)) {
        // A request for artwork goes to the file, because the cache lookup has no picture to give.
        if (vc::tagdb::HaveDatabase() && !AArtwork) {
            bool length = false;
            vc::tagdb::CacheGet(FN, id, T, cached, length);
            if (length)
                result |= TTagEditResultItem::trLength;
        }
        if (cached) {
            ok = true;
        } else if (lineIn) {
            TID3v1Block block;
            ok = ReadID3v1Block(LineInPseudoFile(FN), block);
            if (ok)
                ID3v1ToEntry(block, T);
        } else if (IsTagLibType(e) || e == u".ogg") {
            TTagLibTagger tagger;
            // The picture is asked for only when there is a device to take it.
            tagger.FNeedPicture = AArtwork != nullptr;
            ok = tagger.ReadFromFile(FN);
            // A file can be read successfully without holding a tag. The fields then stay as they
            // were, and the read still counts as trTag.
            if (tagger.FExists) {
                CopyFromTagger(tagger, T);
                AppendArtwork(AArtwork, tagger.Picture());
            }
        } else if (IsApeFamily(e)) {
            ReadApeFamilyTags(FN, T, AArtwork);
            ok = true;
        }
        if (ok)
            result |= TTagEditResultItem::trTag;
        // A failed read is not cached, so the next call tries the file again.
        if (!cached && ok)
            vc::tagdb::CacheSetTag(FN, id, T);
        if (AArtwork)
            TagLog(QStringLiteral("Artwork PS: %1 SZ: %2")
                       .arg(quintptr(AArtwork), 0, 16)
                       .arg(AArtwork->size()));
        // The folder is searched only when the device is still empty, so a caller has to pass an
        // empty one to get this fallback.
        if (AArtwork && AArtwork->size() == 0 && !IsURL(FN))
            LoadArtworkFromFolder(FN, AArtwork);
    }
    if (AFlags & (rfAddInfo | rfAddInfoOnly)) {
        if (ReadAddInfo(FN, id, T, AFlags & rfAddInfoFromDB))
            result |= TTagEditResultItem::trAdd;
    }
    return result;
}

// Returns bits: 1 when the tags were written, 2 when the information was stored or deleted, 3 for
// both. The time is noted first, then tags, cache and information are written, and the time is put
// back last.
int TTagManager::SaveTrackInfo(const QString &FN, int64_t ATrackId, const TPlaylistEntry &T, int AFlags)
{
    std::lock_guard saving(GSaveLock);
    std::unique_lock lock(GLock);
    CheckStorage();
    // Taken before anything is written; it stays invalid when the option is off, which skips the
    // restoring below.
    const QDateTime modified = GParams.KeepModifiedTime ? GetFileModifiedTime(FN) : QDateTime();
    const QString e = Ext(FN);
    const bool lineIn = IsLineInEntry(FN);
    const bool supported = IsTagLibType(e) || e == u".ogg" || lineIn;
    const int64_t id = LookUpTrackId(FN, ATrackId);
    int result = 0;
    // The reporting flag is removed so that the rest can be compared with the single actions.
    const int action = AFlags & ~sfReportErrors;
    if (action != sfInfoOnly && action != sfDeleteInfo) {
        bool written = false;
        if (IsTagLibType(e) || e == u".ogg") {
            TTagLibTagger tagger;
            CopyToTagger(T, tagger);
            // Rewriting a big file takes long: reads of other tracks go on meanwhile.
            lock.unlock();
            // GSaveLock is still held, so no other save can start in this gap, but a read can, and
            // it may find the cache not yet updated.
            written = tagger.SaveToFile(FN);
            // Taken again before the log, the reporter, the cache and GStorage are used.
            lock.lock();
            // A notice is passed on whether or not the write succeeded.
            if (!tagger.SaveNotice().isEmpty()) {
                TagLog(tagger.SaveNotice());
                Report(tagger.SaveNotice());
            }
        } else if (lineIn) {
            TID3v1Block block;
            EntryToID3v1(T, block);
            written = WriteID3v1Block(LineInPseudoFile(FN), block);
        }
        // The cache changes only after the file did, so a failed write does not leave it holding
        // tags the file lacks.
        if (written) {
            result |= 1;
            vc::tagdb::CacheSetTag(FN, id, T);
        }
    }
    bool stored = false;
    if (action == sfTagsAndInfo || action == sfInfoOnly)
        stored = StoreAddInfo(FN, id, T);
    else if (action == sfDeleteInfo)
        stored = DeleteAddInfo(FN);
    if (stored)
        result |= 2;
    // Only changes that can touch the track file itself count: written tags, or information in the
    // APE storage kind. Side files and database rows leave its time alone.
    if (modified.isValid() && ((result & 1) || (stored && GStorage == TAddInfoStorageType::aiAPE))) {
        QFile f(FN);
        // Qt sets a file's time only through an open file; when it cannot be opened the new time
        // stays.
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    // Asked for only when tags were to be written; failures to store information in a tag or side
    // file are reported where they happen.
    if ((AFlags & sfReportErrors) && (action == sfTags || action == sfTagsAndInfo)) {
        if (!supported)
            MyMessageBox(QStringLiteral("Saving tags for this type of file is not supported."),
                         QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        else if (!(result & 1))
            MyMessageBox(QStringLiteral("An error occured while saving tag information."),
                         QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
    return result;
}

TTagEditResult GetTrackInfo(const QString &FN, TPlaylistEntry &Entry, int Flags, QIODevice *Artwork)
{
    // Answered without the storage, so streams, commands and similar entries can be asked for even
    // before it is set up. Only the file name is filled in.
    if (IsVirtualEntry(FN) && !IsLineInEntry(FN)) {
        if (!(Flags & rfNoReset))
            Entry = TPlaylistEntry::Empty();
        Entry.Filename = FN;
        return {};
    }
    return TagManager().ReadTrackInfo(FN, -1, Entry, Flags, Artwork);
}

TTagEditResult GetTrackInfoById(int64_t TrackId, TPlaylistEntry &Entry, int Flags, QIODevice *Artwork)
{
    // A copy, because ReadTrackInfo takes the name by reference and its reset of Entry would clear
    // it.
    const QString fn = Entry.Filename;
    return TagManager().ReadTrackInfo(fn, TrackId, Entry, Flags, Artwork);
}

// Fills many entries with one database query where possible and reads the rest one by one. Both
// lists must have the same length, and the results stand in the order of AEntries.
std::vector<TTagEditResult> GetTrackInfoByIds(const std::vector<int64_t> &ATrackIds,
                                              const std::vector<TPlaylistEntry *> &AEntries, int Flags)
{
    std::vector<TTagEditResult> results(AEntries.size());
    // Held over the whole list; ReadTrackInfo takes it again for each leftover track, which the
    // recursive lock allows.
    std::lock_guard lock(GLock);
    CheckStorage();
    // Read together: tracks with an id, when their additional information comes from the
    // database; the others, and every track whose tags the cache does not hold as fresh, go
    // the one-track way. A file that is gone has no fresh cache row (its time is 0), so it
    // needs no look of its own here.
    const bool together = (Flags & rfAddInfo) && !(Flags & rfAddInfoOnly) &&
                          ((Flags & rfAddInfoFromDB) || GStorage == TAddInfoStorageType::aiSQLite ||
                           GStorage == TAddInfoStorageType::aiMySQL);
    std::vector<TTrackRecord> records;
    // Maps a record back to its entry. If entry 1 of four is a line input, this holds 0, 2, 3, and
    // record 1 belongs to entry 2.
    std::vector<size_t> of;
    for (size_t i = 0; i < AEntries.size() && together; ++i) {
        const QString &fn = AEntries[i]->Filename;
        // A negative id cannot be asked for in the query; ReadTrackInfo looks up -1 by name later.
        if (ATrackIds[i] < 0 || IsLineInEntry(fn))
            continue;
        TTrackRecord &r = records.emplace_back();
        r.TrackId = ATrackIds[i];
        // With rfNoReset the record starts from the entry's present values, so fields the query
        // does not fill survive the move back.
        if (Flags & rfNoReset)
            r.Entry = *AEntries[i];
        else
            r.Entry.Filename = fn;
        of.push_back(i);
    }
    std::vector<bool> done(AEntries.size(), false);
    // When the query fails no entry is marked done, and the loop below reads them all singly.
    if (!records.empty() && vc::tagdb::GetTrackRecords(records, (Flags & rfRuleFields) != 0)) {
        for (size_t k = 0; k < records.size(); ++k) {
            TTrackRecord &r = records[k];
            // Without fresh tags the record is dropped and its entry is still untouched for the
            // single read.
            if (!r.Found || !r.Tag)
                continue;
            const size_t i = of[k];
            r.Entry.TrackId = r.TrackId;
            *AEntries[i] = std::move(r.Entry);
            results[i] = TTagEditResultItem::trTag | TTagEditResultItem::trAdd;
            if (r.Length)
                results[i] |= TTagEditResultItem::trLength;
            done[i] = true;
        }
    }
    for (size_t i = 0; i < AEntries.size(); ++i)
        if (!done[i]) {
            const QString fn = AEntries[i]->Filename; // a reset clears the record's own
            results[i] = TagManager().ReadTrackInfo(fn, ATrackIds[i], *AEntries[i], Flags, nullptr);
        }
    return results;
}

std::vector<TTagEditResult> GetListTrackInfo(const std::vector<int64_t> &ATrackIds,
                                             const std::vector<TPlaylistEntry *> &AEntries)
{
    // Takes the information from the database for every storage kind and keeps what the entries
    // already hold, so a list loads without opening each track's side file.
    return GetTrackInfoByIds(ATrackIds, AEntries, rfAddInfo | rfNoReset | rfAddInfoFromDB);
}

// Answers for the tags alone: the information's bit 2 is dropped, so a caller who needs it uses
// the manager's method.
bool SaveTrackInfo(const QString &FN, const TPlaylistEntry &Entry, int Flags)
{
    return (TagManager().SaveTrackInfo(FN, -1, Entry, Flags) & 1) != 0;
}

QString GetTrackAudioInfoText(const QString &FN)
{
    // Held while the file is examined, so other tag reads wait. A missing file or a type that is
    // not read here gives an empty text.
    std::lock_guard lock(GLock);
    CheckStorage();
    const QString e = Ext(FN);
    if (!QFileInfo::exists(FN) && !IsLineInEntry(FN))
        return {};
    if (!(IsTagLibType(e) || e == u".ogg" || IsApeFamily(e)))
        return {};
    return GetAudioInfoText(FN);
}
