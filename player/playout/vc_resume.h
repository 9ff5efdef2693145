#pragma once
// The resume point: where the main playback was, so that a restarted player goes on
// where it stopped, and the start-up command file "autoexec.ini".
//
// "Profile/resumeplayback.ini" (UTF-16LE with a byte-order mark, CRLF lines):
//   [LastFile]
//   LastFileName=<the item's file, stream credentials removed; empty after a stop>
//   LastFilePos=<ms of the main stream>
//   LastFileIdx=<index in the current playlist, -1 none>
// written whole and at once, then copied to "<file>.bak". Beside it the playlist the main
// playback plays from is saved as "<profile without extension>_<tab>.m3u".
// Everything here runs on the main thread.
#include <QByteArray>
#include <QString>
#include <functional>

class TPlayback;
class TPlaylist;

namespace vc {

class IPlaybackControlLink;

// True once ResumeLastPlayback ran in this process.
bool ResumeStarted();
void SetResumeStarted(bool AValue);

struct TResumePoint
{
    QString LastFileName;
    int LastFilePos = 0;
    int LastFileIdx = -1;
};

// UsrDir() + "Profile/resumeplayback.ini".
QString ResumePlaybackIniFile();
// The profile file with its extension replaced by "_<ATabIdx>.m3u"; empty without a
// profile file.
QString ResumePlaylistFileName(int ATabIdx);

// The file's bytes for a point.
QByteArray ResumePointBytes(const TResumePoint &APoint);
// The stored point; defaults for a missing or unreadable file.
TResumePoint ReadResumePoint(const QString &AFileName);
// Writes the point whole and at once and makes the ".bak" copy. False when the file could
// not be written (the old one stays). A failed copy is written to the main log once, not
// again until a copy succeeds.
bool WriteResumePoint(const QString &AFileName, const TResumePoint &APoint);

// Stores the main playback's point (the file name empty with AEmpty) and saves its
// playlist through ALink (skipped when ALink is null). Does nothing unless a resume ran
// or the system settings' watchdog option is on.
void SetPlaylistResumePoint(TPlayback *AMain, IPlaybackControlLink *ALink, bool AEmpty);

// The main playback's point alone (no playlist save), while it plays: the player's
// one-second timer calls it, so a restart resumes where the last one ended, also when the
// player ends again within seconds. Same conditions as SetPlaylistResumePoint.
void StoreResumePosition(TPlayback *AMain);

// The item to resume: AIdx when it holds AName, else the first item that does, else -1.
// Names are compared exactly, without stream credentials.
int FindResumeItem(TPlaylist &APlaylist, const QString &AName, int AIdx);

// Plays from the stored point in the main playback's current playlist.
void ResumeLastPlayback(TPlayback *AMain);

// A stopped main playback whose playlist came back with played rows (a start, a profile
// load) goes on after the last of them, not from the top.
void ContinueAfterAiredRows(TPlayback *AMain);

// "autoexec.ini" in the data folder: "startplaylist" starts the current playlist from its
// first item (through ALink's play; without a link the main playback plays), and
// "resumeplaylist" runs AResumeProc. The first of them wins. After a restart by the guard
// (AAfterGuardRestart) the resume wins: "startplaylist" runs AResumeProc too, so the
// restart neither plays item 1 from its start nor overwrites the resume point.
void ProcessAutoexecFile(TPlayback *AMain, IPlaybackControlLink *ALink, const std::function<void()> &AResumeProc,
                         bool AAfterGuardRestart = false);

// A line about a restart or a resume: to the main log, and to the start-up log while it is
// open (the restart and the resume are steps of a start; without a main-log service they
// would else reach only the events).
void WriteRestartLog(const QString &AText, int AKind);

} // namespace vc
