#pragma once
// ID3v1 blocks: the name of a line input lives in a 128-byte ID3v1 block at the end of a
// pseudo file of the input's name ("line.in", "line2.in", "line3.in") in the entry's
// folder. Text fields are Windows-1252; a shorter text ends with a zero byte, a text of
// full length has none. No track number is written (plain ID3v1).
#include "core/playlistentry.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct TID3v1Block
{
    char Header[3]; // "TAG"
    char Title[30];
    char Artist[30];
    char Album[30];
    char Year[4];
    char Comment[30];
    uint8_t Genre; // index into the genre table; 255 none
};
static_assert(sizeof(TID3v1Block) == 128, "ID3v1 layout");

// The 148 genres of index 0 ("Blues") to 147 ("Synthpop"), as the published list spells them.
const QStringList &ID3v1Genres();

// Zero-fills the block; when the file holds at least 128 bytes its last 128 are read.
// True when they start with "TAG".
bool ReadID3v1Block(const QString &FN, TID3v1Block &Block);
// Puts the block at the end of the file: replaces an old block, appends a new one, or (for
// a block without "TAG") removes the old block. The file is rewritten through a temporary
// copy. Message boxes (caption "TagEdit") for a missing file and a read-only file that
// cannot be made writable; false for those and for any other failure.
bool WriteID3v1Block(const QString &FN, const TID3v1Block &Block);
// Title, artist, album, year and comment into the entry (trimmed); a known genre index
// sets Genre, any other leaves it.
void ID3v1ToEntry(const TID3v1Block &Block, TPlaylistEntry &T);
// A block with "TAG" and the entry's texts (cut to their fields) and genre index (255 when
// the genre is not in the table).
void EntryToID3v1(const TPlaylistEntry &T, TID3v1Block &Block);
