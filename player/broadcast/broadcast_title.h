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
// 1 Icecast, 2 Shoutcast 2), iEncoding and iFormat; nullopt when nothing is sent.
std::optional<QByteArray> TitleBytes(int AServerKind, int AEncoding, int AFormat, const QString &ATitle);

} // namespace vc
