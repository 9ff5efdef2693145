#pragma once
// Saving a playlist as an M3U file, optionally with its ".state" side file.
//
//   QString err;
//   SavePlaylistFile(pl, "/lists/Morning.m3u8", psSaveState | psUseCommonPath);
#include "playback/m3u.h"

#include <QFlags>
#include <QString>

class TPlaylist;
class TPlaylistItem;

enum TPlaylistSaveFlag : uint8_t {
    psSaveState = 1 << 0,     // also write "<file>.state"
    psUseCommonPath = 1 << 1, // paths relative to the file's folder when all items lie below it
    psForceUTF8 = 1 << 2,     // UTF-8 even for ".m3u"
};
Q_DECLARE_FLAGS(TPlaylistSaveFlags, TPlaylistSaveFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlaylistSaveFlags)

// How one item is written: its playing seconds and the title of its "#EXTINF:" line (the
// broadcast title; for a pause entry its text; nothing for a stream; else the display title).
TM3UWriteEntry M3UWriteEntryOf(const TPlaylistItem &AItem);

// Writes items AFrom .. AFrom+ACount-1 (ACount -1: to the end) of the playlist, each file
// whole and at once. A failure is reported as "Error saving playlist [<class>] <message>"
// and gives false; a playlist whose load failed is never written over. AText receives the
// playlist text.
bool SavePlaylistFile(const TPlaylist &APlaylist, const QString &AFileName, TPlaylistSaveFlags AFlags,
                      QString *AText = nullptr, int AFrom = 0, int ACount = -1);
