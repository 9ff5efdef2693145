#pragma once
// The library building job of the "makelibrary" command: one named library of the track
// database made to mirror folders (with their sub-folders), single files and M3U
// playlists, each track optionally analysed on the way.
//
//   RunMakeLibraryCommand("<normalize:-16;skip|bpm>Rock|/music/rock|/lists/best.m3u8");
//   ...
//   WaitForLibraryUpdates();   // at the program's end: stops and joins every job
//
// Each job runs on a thread of its own at lower priority, is listed among the scheduler's
// running events and writes one line to the main log when it ends: 'makelibrary "Rock"
// complete.' or, when it failed, 'makelibrary "Rock" failed: <reason>' as an error.
#include "playback/commands.h"

#include <QString>
#include <QStringList>

namespace vc {

// The grammar (TMakeLibraryParams, ParseMakeLibraryCommand) is the command language's:
// playback/commands.h.

// Starts a job (main thread). A command without a source is refused with the warning
// "[W1] makelibrary command: no source specified": it would empty the library. False when
// no job was started.
bool RunMakeLibraryCommand(const QString &AArgs);
// Jobs whose work is running.
int LibraryUpdateCount();
// Stops every job and waits for it (main thread); each one's end is logged.
void WaitForLibraryUpdates();

} // namespace vc
