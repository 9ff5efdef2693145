#pragma once
// The track record manager: the one reader and writer of a track's record (TPlaylistEntry)
// for every program. Tags come from the tag library (directly or through the helper), from
// an APE tag (APE, Musepack) or from an ID3v1 block (line inputs); the station's own
// per-track information (cue and mix points, rating, custom fields, tags list, ...) lives
// where the storage setting says, and the track database always keeps a copy and caches
// the tags.
//
//   InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, params);   // at start-up
//   TPlaylistEntry t;
//   GetTrackInfo("/music/a.mp3", t, rfAddInfo, nullptr);
//   t.CueIn = 1200;
//   SaveTrackInfo("/music/a.mp3", t, sfTagsAndInfo);
//
// Where "the file's alternate stream" is asked for (storage aiAPE for WAV, DSD and FLAC
// files), the information goes into a hidden side file beside the track,
// ".<file name>.vellacastinfo", holding one APE tag.
//
// Every read and save holds one lock for its whole duration, so track records are read
// and written one at a time in the process. Lock order: this lock, then the tag library's
// (and within it the helper's) or the database module's.
#include "core/playlistentry.h"
#include "core/services.h"

#include <QFlags>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QIODevice;

// Read flags, added together.
constexpr int rfAddInfo = 1;        // the additional information too
constexpr int rfAddInfoOnly = 2;    // the additional information, no tags
constexpr int rfNoReset = 4;        // keep what the record holds before reading
constexpr int rfAddInfoFromDB = 0x20; // the additional information from the database, whatever the storage
// GetTrackInfoByIds: the records read together hold only what a playlist's rules look at
// (TdmSQLite::GetTrackRecords with ARuleFields); one read on its own is whole.
constexpr int rfRuleFields = 0x40;

// Save flags.
constexpr int sfTags = 0;           // tags only
constexpr int sfTagsAndInfo = 1;    // tags and additional information
constexpr int sfInfoOnly = 2;       // additional information only
constexpr int sfDeleteInfo = 8;     // delete the additional information (no tags)
constexpr int sfReportErrors = 0x10; // added to 0 or 1: failures in message boxes

enum class TTagEditResultItem : unsigned { trTag = 1, trAdd = 2, trLength = 4 };
Q_DECLARE_FLAGS(TTagEditResult, TTagEditResultItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTagEditResult)

struct TTagEditorParams
{
    QString NoCoverFN;              // picture for tracks without artwork
    bool ApeForFlac = false;        // FLAC files keep the information in an APE tag inside
    bool ReadCoverFromFolder = false;
    bool KeepModifiedTime = false;  // restore the file's modification time after writing
};

struct TDatabaseParams
{
    QString Host, User, Pass, Database; // MySQL
    QString DBPath;                     // SQLite file
    QString UsrDir;                     // the data folder
    bool SkipCacheValidation = false;
    bool SQLiteIgnoreAccents = false;
    void Init(); // clears the five connection texts
};

// Opens the storage: remembers the data folder, storage type and cache switch, makes the
// database module when there is none and connects it (SQLite for aiAPE, aiSQLite, aiFile,
// aiFileSubdir; MySQL for aiMySQL; none for aiNotSet). A file "taglog" in the data folder
// switches the tag log ("Log/tagedit.log") on.
void InitAdditionalInfoStorage(TAddInfoStorageType AStorage, const TDatabaseParams &AParams);
// Closes the storage (the program's shutdown): the logs, and the database module.
void DoneAdditionalInfoStorage();
TAddInfoStorageType GetAdditionalInfoStorage();
// The last error the track database reported.
QString GetLastDatabaseError();

void SetTagEditorParams(const TTagEditorParams &P);
TTagEditorParams GetTagEditorParams();
// A new stream holding the no-cover picture; null when there is none or it cannot be read.
std::unique_ptr<QBuffer> LoadNoCoverPicture();

// Reads FN's record. With an artwork stream, the picture (from the tags, else from the
// folder, else the no-cover picture) is written into it. Special entries (streams,
// commands, ...) only get Filename.
TTagEditResult GetTrackInfo(const QString &FN, TPlaylistEntry &Entry, int Flags, QIODevice *Artwork);
// The same for Entry.Filename with a known database id.
TTagEditResult GetTrackInfoById(int64_t TrackId, TPlaylistEntry &Entry, int Flags, QIODevice *Artwork);
// GetTrackInfoById of many records at once with the flags rfAddInfo | rfNoReset |
// rfAddInfoFromDB (a list's screen): records whose tags the cache holds are read together,
// the others one by one. AEntries[i] (Filename set) belongs to ATrackIds[i]; the answer holds
// what GetTrackInfoById gives each.
std::vector<TTagEditResult> GetListTrackInfo(const std::vector<int64_t> &ATrackIds,
                                             const std::vector<TPlaylistEntry *> &AEntries);
// GetTrackInfoById of many records at once with any flags but an artwork: where the
// additional information comes from the database, records whose tags the cache holds are
// read together (a statement for 200 of them), the others one by one.
std::vector<TTagEditResult> GetTrackInfoByIds(const std::vector<int64_t> &ATrackIds,
                                              const std::vector<TPlaylistEntry *> &AEntries, int Flags);
// Saves FN's record; true when the tags were written.
bool SaveTrackInfo(const QString &FN, const TPlaylistEntry &Entry, int Flags);
// "%s %dkbps %.1fkHz" for a file whose type has tags; empty otherwise.
QString GetTrackAudioInfoText(const QString &FN);
// A line of the tag log, when it is on.
void TagLog(const QString &AText);

// Who hears of failures the user must know about (additional information that could not
// be stored, a year that was not written). The player passes its event-log report; by
// default a message box captioned "Error". Called with the manager's lock held, from any
// thread: it must hand the text on and never wait for another thread.
void SetTrackInfoErrorReporter(std::function<void(const QString &AText)> AReporter);
// Called with the file name after every store of additional information (none by default);
// the same rule as for the reporter holds.
void SetAdditionalInfoNotify(std::function<void(const QString &AFileName)> ANotify);

// The places of a track's information.
// The hidden side file standing in for the file's alternate stream (aiAPE).
QString GetInfoStreamSideFileName(const QString &FN);
// Where aiAPE puts FN's information: the side file for WAV, DSD and (unless ApeForFlac)
// FLAC files, else FN itself.
QString GetInfoStreamName(const QString &FN);
// The side file of aiFile ("<FN>.vcdata") or aiFileSubdir ("<folder>/.vcdata/<name>.vcdata").
QString GetSideFileName(const QString &FN, TAddInfoStorageType AStorage);
// Extensions whose tags the tag library reads (".mp3", ".flac", ...), lower case.
bool IsTagLibType(const QString &AExt);

class TTagManager
{
public:
    TTagEditResult ReadTrackInfo(const QString &FN, int64_t ATrackId, TPlaylistEntry &T, int AFlags,
                                 QIODevice *AArtwork);
    // 1: tags written; plus 2: additional information stored.
    int SaveTrackInfo(const QString &FN, int64_t ATrackId, const TPlaylistEntry &T, int AFlags);

    bool FAddInfoErrorFlag = false; // a storage error has been reported in this process
};

// The manager of the process.
TTagManager &TagManager();
