#pragma once
// The now-playing export: on every track start, title change and stop, the now-playing
// text (XML, plain titles or the user's template) goes to a file, by FTP (with the
// track's picture) and into the user's HTTP requests or programs. Pictures of the playing,
// next and recently played tracks are saved as files. All file and network work runs on
// worker threads; the calls below never wait for it.
//
//   vc::ExportNowPlaying(entry, &next, &prev, false);   // main thread
//
// The TRACK element of TrackToXMLElement is the one XML form of a track: the remote API
// and the main log use it as well.
#include "core/playlistentry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vc {

// TrackToXMLElement flags.
constexpr int txStarted = 1;  // STARTED, the station clock
constexpr int txLyrics = 2;   // LYRICS
constexpr int txCast = 4;     // CASTTITLE, LISTENERS, SHOWNAME
constexpr int txFileType = 8; // FILETYPE_IDX, FILETYPE_NAME

QString TrackToXMLElement(const TPlaylistEntry &AEntry, int AFlags, const QString &ACastTitle);

struct TLastExportData
{
    TPlaylistEntry T;
    TPlaylistEntry PrevT;
    TPlaylistEntry NextT;
};

// One export (main thread). ANext and APrev may be null. The result is always empty.
QString ExportNowPlaying(const TPlaylistEntry &ACurrent, const TPlaylistEntry *ANext, const TPlaylistEntry *APrev,
                         bool AStopped);
TLastExportData GetLastExportData();
// Sends request AIndex of the settings' HTTP requests once, enabled or not (main thread).
void TestHTTPRequest(int AIndex);

// The pictures of the export (main thread). Empty bytes stand for "no picture".
class TExportData
{
public:
    void SetCurrentArtwork(const QByteArray &APicture);
    void SetStoredCurrentArtwork(const QByteArray &APicture) { FCurrentTrackPicture = APicture; }
    void SetNextArtwork(const QByteArray &APicture) { FNextArtwork = APicture; }
    const QByteArray &CurrentArtwork() const { return FExportPicture; }
    const QByteArray &StoredCurrentArtwork() const { return FCurrentTrackPicture; }
    const QByteArray &NextArtwork() const { return FNextArtwork; }
    int64_t ArtworkTS() const { return FArtworkTS; }
    int LastPlayedId() const { return FLastPlayedId; }

    // The playing track's picture, resized, saved to its file (or the file deleted when
    // there is none); empty when artwork export is off or nothing came out.
    QByteArray DoExportCurrent();
    QByteArray DoExportNext();
    void DoExportPlayed(const QByteArray &APicture, int AId);
    // Keeps the 20 highest-numbered recent pictures (all gone with ARemoveAll).
    void CleanupArtworkRecent(bool ARemoveAll);
    // Uploads the picture as the next track's picture when FTP export is on.
    void UploadArtwork(const QByteArray &APicture);

private:
    QByteArray ExportOne(const QByteArray &APicture, const QString &ASetting, const QString &ATarget,
                         const QString &AInvalidText, bool ANext);

    QByteArray FExportPicture;
    QByteArray FCurrentTrackPicture;
    QByteArray FNextArtwork;
    int64_t FArtworkTS = 0;
    int FLastPlayedId = 0;
};

TExportData &ExportData();

// What the playout provides (unset: nothing).
// The cast title of the track that will play next.
void SetNextTrackCastTitleFunction(std::function<QString()> AFunction);
// The main playback's playing entry (for the request test).
void SetPlayingEntryFunction(std::function<std::optional<TPlaylistEntry>()> AFunction);
// The last played song request: its file, the listener's message and its tick.
struct TPlayedSongRequest
{
    QString FN;
    QString Msg;
    int64_t TS = 0;
};
void SetLastSongRequestFunction(std::function<TPlayedSongRequest()> AFunction);
bool HasNextTrackCastTitleFunction();
bool HasPlayingEntryFunction();
bool HasLastSongRequestFunction();

// The pieces of a request, for the request threads and their tests.
struct TRequestValues
{
    TPlaylistEntry Entry;
    QString CastTitle;
    QString XML;
    QString RequestMsg;
    QByteArray Picture;
};
// One pass over AText: the title, date and weather macros of the entry and "%casttitle",
// "%xmldata", "%requestedmsg" and "%artwork"; with AURLEncode every value put in is
// encoded as a URL query value. A value is never searched for macros again.
QString ExpandRequestMacros(const QString &AText, const TRequestValues &AValues, bool AURLEncode);
// The program and arguments of a "run " request: the text after "run " split like a
// command line first, the macros expanded inside each argument.
QStringList BuildRunRequestArgs(const QString &AURL, const TRequestValues &AValues);
// The file the export writes its text to (empty: none).
QString NowPlayingTarget();

} // namespace vc
