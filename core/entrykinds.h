#pragma once
// What a playlist entry is, read from its text alone. Playlists store no kind field:
// every program recognises streams, inputs, pauses, speech, teasers, track lists and
// the rest from the entry text with these routines, so all programs agree.
#include "core/playlistentry.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

// --- Recognisers -------------------------------------------------------------------
bool IsURL(const QString &S);               // http://, https://, ftp://, mms:// (any case)
int32_t GetLineInIndex(const QString &S);   // 1 line.in, 2 line2.in, 3 line3.in, else 0
bool IsLineInEntry(const QString &S);
bool IsMicEntry(const QString &S);          // file name is exactly "mic.in"
bool IsM3UFile(const QString &S);           // .m3u / .m3u8
bool IsVideoFile(const QString &S);
bool IsPodcastEntry(const QString &S);      // address, "podcast", parameter
bool IsBeepEntry(const QString &S);         // "beep."
bool IsPauseEntry(const QString &S);        // "pause " (the blank is required)
bool IsCDATrack(const QString &S);          // .cda
bool IsTeaserEntry(const QString &S);       // "teaser="
bool IsContainerEntry(const QString &S);    // "container="
bool IsCommentEntry(const QString &S);      // ends with ".comment"
bool IsHourMarkerEntry(const QString &S);   // ends with ".hourmarker"
bool IsTrackListEntry(const QString &S);    // source*F or source*FF, optionally |preset
bool IsDTMFEntry(const QString &S);         // "dtmf="
bool IsTTSEntry(const QString &S);          // "tts="
bool IsSayTimeEntry(const QString &S);      // "saytime="

// --- Entry parsers -----------------------------------------------------------------
// "pause 5" is five minutes, "pause #30" thirty seconds; 0 when there is no valid number.
int32_t GetPauseDuration(const QString &S);
// The address part of a stream entry (the text before its last blank, trimmed). With
// AHideCredentials the whole entry is returned with "user:password@" removed.
QString GetStreamURL(const QString &S, bool AHideCredentials);
// The tones after "dtmf=", upper case.
QString GetDTMFSequence(const QString &S);
// "tts=Voice;" up to and including the first ";", or the first four characters.
QString GetTTSHeader(const QString &S);

// Decides whether a text-to-speech entry may read the file at ACanonicalPath aloud
// (links already resolved). The data folder's file-access check is meant to be passed.
using TTTSFileCheck = std::function<bool(const QString &ACanonicalPath)>;

// True when the body of a "tts=" entry names a file instead of holding the words.
bool IsTTSBodyFile(const QString &ABody);
// The file a "tts=" entry reads (body with its date and time macros expanded for ATime),
// or empty when the entry speaks its own text.
QString GetTTSFilePath(const QString &S, const QDateTime &ATime);
// Makes a "tts=" entry ready to be spoken: macros expanded for ATime; a body that names a
// file is replaced by the file's text, but only when AAllowFile accepts the file (no check
// given: no file is read). A file that is refused, missing, too large or not text leaves
// the body empty, and AError (when given) says why.
void ResolveTTSEntry(QString &S, const QDateTime &ATime, const TTTSFileCheck &AAllowFile = {},
                     QString *AError = nullptr);

int32_t GetTrackListFlags(const QString &S);
QString GetTrackListSource(const QString &S);
QString GetTrackListPreset(const QString &S);

// --- File-name helpers -------------------------------------------------------------
// The file name without folder (unless KeepPath) and extension; streams come back unchanged.
QString ExtractFileNameNoExt(const QString &S, bool KeepPath);
// Artist and title from a file name ("Artist - Title.mp3"); a stream gives its address.
void SplitArtistTitle(const QString &S, QString &Artist, QString &Title);
// Artist and Entry.Title for display; for a stream from AStreamTitle or the address.
// With AHideURL the address is never shown: FileName and the title become AHiddenName.
void FillArtistTitleFromFileName(QString &FileName, QString &Artist, TPlaylistEntry &Entry,
                                 const QString &AStreamTitle, bool AHideURL,
                                 const QString &AHiddenName);

namespace vc {
// Artist and title split from a song title as a whole ("AC/DC - Mr. Big"): no folder or
// extension is taken off. Stream titles are split this way.
void SplitArtistTitleText(const QString &AText, QString &Artist, QString &Title);
// The file-name part of an entry (after the last "/" or "\", or a drive "X:").
QString EntryFileNamePart(const QString &S);
// The extension of an entry with its dot, as written; empty when it has none.
QString EntryFileExt(const QString &S);
} // namespace vc
