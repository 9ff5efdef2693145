#pragma once
// Playlist files: extended M3U (".m3u", ANSI code page) and M3U8 (UTF-8) with the
// player's special entries (streams, inputs, pauses, commands, comments, hour markers,
// containers, track lists, speech, time announcements, tones, teasers, beeps).
//
//   TPlaylistEntryArr entries;
//   if (int rc = LoadM3UFile("/lists/Morning.m3u8", entries); rc < 0)
//       ReportPlaybackError(vc::M3UErrorText(rc, "/lists/Morning.m3u8"));
//
// A playlist whose file could not be read (too large, unreadable, bytes that are not
// text in its encoding) is remembered, and SaveM3UFile refuses to write over it: an
// unreadable playlist stays as it was on disk.
#include "core/playlistentry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class TTextEncoding { Ansi, UTF8 };

// LoadTextFile and LoadM3U results.
constexpr int M3U_OK = 0;
constexpr int M3U_TOO_LARGE = -1;    // larger than 20 MiB
constexpr int M3U_NOT_FOUND = -2;
constexpr int M3U_READ_ERROR = -3;   // cannot be opened or read
constexpr int M3U_DECODE_ERROR = -4; // the bytes are not text in the file's encoding
constexpr int M3U_NOT_TEXT = -5;     // the bytes are another kind of file's, not text at all

constexpr qint64 MaxPlaylistFileSize = 20971520;

// Reads a whole text file (a regular file of at most 20 MiB) into lines. A byte-order
// mark decides the encoding; without one UTF-8 for ".m3u8" files and with a UTF-8
// default; otherwise UTF-8 when the bytes are valid UTF-8, else the ANSI code page. NUL
// characters become U+0014.
int LoadTextFile(const QString &FileName, TTextEncoding DefaultEncoding, QStringList &Lines);
// Parses a playlist file (or, with IsText, the playlist text itself). On success Entries
// is replaced; on an error (a negative code) it is left untouched.
int LoadM3U(const QString &Source, TPlaylistEntryArr &Entries, bool IsText);
int LoadM3UFile(const QString &FN, TPlaylistEntryArr &Entries);
// One entry for every supported file directly in the folder, sorted by name.
int LoadFolderEntries(const QString &Folder, TPlaylistEntryArr &Entries);
// The sum of the "#EXTINF:" seconds of a playlist file; 0 without the "#EXTM3U" header.
int GetM3UDuration(const QString &FN);
// Kept for callers: files without a byte-order mark are read as UTF-8 whenever their bytes
// are valid UTF-8 (".m3u8" files always), else in the ANSI code page, whichever is set.
void EnableM3UUtf8Default();
void DisableM3UUtf8Default();

bool IsRelativePlaylistPath(const QString &S);
// A local path ("/…") without "." and ".." parts and doubled slashes, so that one file has
// one name in playlists, reports and play counts; links are not resolved. Anything else
// (addresses, special entries) is returned as it is.
QString CleanPlaylistPath(const QString &APath);
// Resolves a relative path line against the playlist file's folder; a line starting
// with "\" or "/" is put under the root. Windows separators in it become "/"; the result is
// cleaned as CleanPlaylistPath does.
void MakeAbsolutePlaylistPath(QString &S, const QString &PlaylistFN);

bool IsSpecialM3UEntry(const QString &S);
// Entries that are never resolved as relative paths.
bool IsNonFileM3UEntry(const QString &S);
// True when a playlist name is not a plain file.
bool IsVirtualEntry(const QString &S);
// True for entries that play without an audio file of their own.
bool IsGeneratedEntry(const QString &S);

// Supported extensions: the audio list, the video list and "cmd". Ext is given with its
// dot; case does not matter.
void InitSupportedExtensions();
const QStringList &SupportedExtensions();
bool IsSupportedExtension(const QString &Ext);
bool HasExtensionIn(const QString &Ext, const QStringList &List);
// "wav/mp3/...|*.wav;*.mp3;..."
QString GetAudioFileFilter();
// Folder-listing filter: the file's extension is supported.
bool IsSupportedEntryFile(const QString &APath);

// ---- writing ------------------------------------------------------------------------

// One item as written: "#EXTINF:<Seconds>,<Title>" and the path line <Name>.
struct TM3UWriteEntry
{
    QString Name;
    int32_t Seconds = 0;
    QString Title;
};

// The file text ("#EXTM3U", then two lines per item, each line ending in CR LF). With
// ARelative the path lines are relative to APlaylistFN's folder when every item lies
// below it.
QString MakeM3UText(const QList<TM3UWriteEntry> &AEntries, const QString &APlaylistFN, bool ARelative);

namespace vc {

// The folder, with its trailing "/", that every name begins with (compared exactly, as
// POSIX paths are); empty when they share none or there are no names.
QString CommonFolderOf(const QStringList &ANames);

// Writes the text as the file AFileName, whole and at once. ".m3u" files are written in
// the ANSI code page without a byte-order mark when every character fits, otherwise (and
// for every other extension, or with AForceUTF8) as UTF-8 with a byte-order mark.
// Refuses to write over a playlist whose load failed. False and the reason in AError.
bool SaveM3UFile(const QString &AFileName, const QString &AText, bool AForceUTF8, QString *AError = nullptr);
// The bytes SaveM3UFile writes.
QByteArray EncodeM3UText(const QString &AFileName, const QString &AText, bool AForceUTF8);

// A readable text for a negative LoadM3U result.
QString M3UErrorText(int ACode, const QString &AFileName);
// Whether the last load of this playlist file failed (so it must not be saved over).
bool IsPlaylistLoadFailed(const QString &AFileName);
// Forgets a failed load (the user chose to replace the file).
void ClearPlaylistLoadFailed(const QString &AFileName);

} // namespace vc
