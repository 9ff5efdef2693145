#pragma once
// The steps of the advertisement import (vc_remoteads.cpp), reachable on their own for the
// tests: the import folders, the rewriting of the event file and of the playlists, and the
// bounds an uploaded archive must keep.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vc {

// What an archive may hold; larger ones are refused before anything is written.
struct TAdsImportLimits
{
    int MaxEntries = 10000;
    int64_t MaxTotalBytes = int64_t(4) << 30; // all entries unpacked
    // Unpacked size over packed size, checked for every entry and for the whole archive
    // above RatioFloorBytes (audio hardly packs; a zip bomb packs a thousandfold).
    int64_t MaxRatio = 100;
    int64_t RatioFloorBytes = 1 << 20;
};
TAdsImportLimits &AdsImportLimits();

// ABase + "AdsRemote/NN/" for the smallest NN (two digits at least) not taken yet, made
// with its parents. Raises Exception when no folder can be made.
QString NewAdsRemoteFolder(const QString &ABase);

// A file name moved into AFolder: AFolder (with a trailing "/") and the name's file-name
// part (after its last "/", "\" or drive ":").
QString MoveIntoFolder(const QString &AFileName, const QString &AFolder);

// Points every "FileName" of the event file into AFolder and rewrites the playlists it
// names there. Command texts ("adsupdate", "next 0") and addresses stay as they are. The
// file keeps its encoding (UTF-8 with a byte-order mark, else Windows-1252). Raises
// Exception when a file cannot be read or written.
void RebaseEventsFile(const QString &AFileName, const QString &AFolder);

// Rewrites a playlist so that its files point into AFolder: "#EXTM3U" first, "#EXTINF"
// lines kept, containers keep their name and files; addresses and special entries stay.
// A missing playlist is made with the header line only. ".m3u8" in UTF-8 with a
// byte-order mark, other names in Windows-1252 (UTF-8 with a mark when a character does
// not fit). Raises Exception when the playlist cannot be read or written.
void RebasePlaylistFile(const QString &AFileName, const QString &AFolder);

// The files the player still uses (main thread): the items of every playlist tab, of the
// current playlist, the play queue and the playing engines, the containers' files and
// the events' action lines.
QStringList PlayerFileReferences();

// The import folders under AParent that none of AReferences points into, except AKeep.
QStringList UnusedAdsFolders(const QString &AParent, const QString &AKeep, const QStringList &AReferences);

} // namespace vc
