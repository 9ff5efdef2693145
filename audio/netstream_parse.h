#pragma once
// What a network stream's metadata, headers and feeds say: titles, station names, cover
// addresses and podcast episodes.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vc {

// The title of a Shoutcast metadata block: the text between "StreamTitle='" and the
// "';" that closes it (a ";" inside the title is kept). UTF-8, or the 8-bit code page when
// not valid UTF-8. False (and an empty title) without "StreamTitle=".
bool ParseIcyStreamTitle(const QByteArray &AMeta, QString &ATitle);
// Artist + " - " + title from Ogg comments ("name=value" lines); the title alone without
// an artist.
QString OggCommentsTitle(const QList<QByteArray> &AComments);
// The station name from ICY/HTTP header lines (icy-name, else icy-description, else
// AFallback), trimmed.
QString StationNameFromHeaders(const QList<QByteArray> &AHeaders, const QString &AFallback);
// True when a header line after the first names a Shoutcast v2 server.
bool IsShoutcastV2(const QList<QByteArray> &AHeaders);
// The cover address of a Shoutcast v2 stream entry; empty when it has none.
QString ShoutcastArtworkURL(const QString &AEntry);
// Where to fetch the cover of a stream whose Shoutcast metadata block is AMeta: only a
// block that carries a "StreamTitle=" from a Shoutcast v2 server (named in the HTTP or
// ICY header lines) has one; empty otherwise.
QString ShoutcastArtworkProbe(const QByteArray &AMeta, const QList<QByteArray> &AHttp, const QList<QByteArray> &AIcy,
                              const QString &AEntry);
// Splits a "line\0line\0\0" tag block.
QList<QByteArray> SplitTagBlock(const char *ABlock);

// The newest episode of a feed text: its enclosure address (only http/https addresses
// count), the channel title and the episode title. Empty without a usable episode.
QString PodcastEpisodeFromFeed(const QByteArray &AFeed, QString &AChannelTitle, QString &AItemTitle,
                               bool ATodayOnly, const QDate &AToday = QDate::currentDate());

} // namespace vc

// Downloads the feed (AUrl may end with " podcast") and picks its newest episode.
QString GetPodcastEpisodeURL(const QString &AUrl, QString &AChannelTitle, QString &AItemTitle, bool ATodayOnly);
