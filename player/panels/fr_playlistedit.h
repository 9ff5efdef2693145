#pragma once
// What other lists put on a drag so the playlist frame can tell them apart. Each source
// puts its rows under its own type; the frame reads the names it needs from it.
//
//   auto *d = new QMimeData;
//   d->setData(vc::MimePlaylistRows, vc::EncodeDropNames({"/music/a.mp3"}));
#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace vc {

// Entry texts of other playlists' selected rows, one per line (UTF-8).
inline constexpr char MimePlaylistRows[] = "application/x-vellacast-playlist-rows";
// File names of selected search results, one per line.
inline constexpr char MimeSearchResults[] = "application/x-vellacast-search-results";
// Selected scheduler events: a JSON array of {"FileName": text, "DoNotMarkAsScheduled": bool}.
inline constexpr char MimeSchedulerEvents[] = "application/x-vellacast-scheduler-events";
// The file name of the first selected log entry.
inline constexpr char MimeLogEntry[] = "application/x-vellacast-log-entry";
// The file (or command text) of a cart button's item.
inline constexpr char MimeCartItem[] = "application/x-vellacast-cart-item";
// Paths of the folder tree's selected folders, one per line.
inline constexpr char MimeFolderTree[] = "application/x-vellacast-folders";

QByteArray EncodeDropNames(const QStringList &ANames);
QStringList DecodeDropNames(const QByteArray &AData);

struct TDroppedEvent
{
    QString FileName;
    bool DoNotMarkAsScheduled = false;
};
QByteArray EncodeDroppedEvents(const QList<TDroppedEvent> &AEvents);
QList<TDroppedEvent> DecodeDroppedEvents(const QByteArray &AData);

// Sorts by folder without regard to case, then by name in number-aware order ("track2"
// before "track10").
void SortDroppedFiles(QStringList &AFiles);

} // namespace vc
