#pragma once
// Stream titles: each output's own title text, sent by one background thread only to
// the outputs whose title changed, in the form and encoding its server kind expects.
#include "core/playlistentry.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vc {

// Main thread. Sets every output's NewTitle (its custom format applied to AEntry when it
// has one and an entry is given), remembers the entry and wakes the title thread.
void SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry);
// The entry of the last cast title; none when it came without one or none was set.
std::optional<TPlaylistEntry> GetCastTitleEntry();
void SetBroadcastTitle(const QString &ATitle);
QString GetBroadcastTitle();
// Ends the title thread (waits at most about a second).
void StopTitleUpdateThread();

// The bytes a title goes out as for a server kind (0 Shoutcast 1 or own server,
// 1 Icecast, 2 Shoutcast 2, 5 WMA: UTF-16 with its zero), iEncoding and iFormat; nullopt
// when nothing is sent.
std::optional<QByteArray> TitleBytes(int AServerKind, int AEncoding, int AFormat, const QString &ATitle);

// Artwork for the next title pass (a copy; empty clears it). Every Shoutcast 2 output
// gets it with its title.
void SetBroadcastArtwork(const QByteArray &AData);

// The Shoutcast 2 picture metadata for picture bytes: the type (ATypeBase 0x4000 station
// logo, 0x4100 album art, plus the kind: 0 JPEG, 1 PNG, 2 BMP, 3 GIF) and the bytes to
// send. Large pictures go as a 400 x 400 PNG; from 12 MiB on as an empty picture.
struct TArtworkMeta
{
    uint32_t Type = 0;
    QByteArray Data;
};
TArtworkMeta ArtworkMeta(const QByteArray &AData, uint32_t ATypeBase);

} // namespace vc
