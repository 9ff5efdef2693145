#pragma once
// A playlist frame's files: the playlist written as M3U (with its ".state" side file), and
// the printable page made from the HTML template.
#include <QString>

class TPlaylist;

namespace vc {

// The folder every row's entry lies in or below, with its trailing "/"; empty when the
// rows share none or there are no rows.
QString GetCommonPath(const TPlaylist &APlaylist);

// SavePlaylist of the frame: flags 1 state file, 2 names relative to the file's folder,
// 4 UTF-8 even for ".m3u", 8 only the rows after the current track. With an empty AFN
// the text is the result and nothing is written; else the result is empty (a failed
// write has been reported) and AOk, when given, says whether the file was written.
QString SavePlaylistRows(const TPlaylist &APlaylist, const QString &AFN, int AFlags, bool *AOk = nullptr);

// The print page: the template's head, one line per row of its item block (between
// "<!--PLAYLISTITEMSTART-->" and "<!--PLAYLISTITEMEND-->") with the row's values put in,
// and its tail. Every value put in is HTML escaped and never searched for macros again.
// False when a marker is missing.
bool BuildPrintPage(const TPlaylist &APlaylist, const QString &ATemplate, QString &APage);

// Writes the page for APlaylist from the data folder's "Templates/PrintPlaylist.htm" to
// its "Temp/Playlist.htm" and opens the print window on it. Errors are shown in a box.
void PrintPlaylistPage(const TPlaylist &APlaylist);

} // namespace vc
