#pragma once
// Remote playlists (.pls and .m3u) met when opening a station's address: telling
// them from a stream, and reading their entries. Only absolute http and https
// entries are ever taken, so a playlist from the network cannot make the player
// open a local file or another protocol.
#include <QByteArray>
#include <QList>

namespace vc::net {

// True when an address is an absolute http:// or https:// URL with a host.
bool isNetworkUrl(const QByteArray &url);

// True when a response is a .pls or .m3u playlist rather than audio, by its
// Content-Type or, failing that, by the extension of the address's path.
// HLS (.m3u8, application/vnd.apple.mpegurl) is not a playlist in this sense.
bool looksLikePlaylist(const QByteArray &contentType, const QByteArray &url);

enum class PlaylistKind { Pls, M3u, Hls };

struct PlaylistEntries {
    PlaylistKind kind = PlaylistKind::M3u;
    QList<QByteArray> entries;    // in play order, network addresses only
    int refused = 0;              // entries dropped for not being http/https
};

// Reads a playlist body: PLS ("FileN=" keys, in N order) when it has a "[playlist]"
// section or FileN keys, else M3U (one address per line, "#" lines are comments).
// A body with "#EXT-X-" tags is reported as Hls with no entries.
PlaylistEntries parseRemotePlaylist(const QByteArray &body);

} // namespace vc::net
