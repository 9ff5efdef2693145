#pragma once
// Container entries: several files packed into one playlist entry that plays as one item.
// The whole container lives in the entry text, so it survives in playlist files:
//   "container=" ["<" encoded properties ">"] encoded file | encoded file | ...
// with every part URL form encoded (urlencoding.h).
//
//   QString c = MakeContainerText({"/music/a b.mp3", "/music/c.mp3"});
//   SetContainerProp(c, 0, "Morning Show");
#include <QString>
#include <QStringList>

class TPlaylist;

// "container=" and the encoded names joined by "|"; "container=" for no files.
QString MakeContainerText(const QStringList &Files);
// The same for the file names of a playlist's items, in order.
QString MakeContainerFromPlaylist(const TPlaylist &Playlist);
// The decoded file names; empty when the list is empty. Raises EURLDecodeError for a
// malformed name.
QStringList GetContainerFiles(const QString &Text);
// The decoded first name (the whole list when it has no "|"). Raises like GetContainerFiles.
QString GetContainerFirstFile(const QString &Text);
// Inserts every file of the container as an item of its own at Position (-1: append),
// in one update of the playlist. The number of parts of the file list; -1 when the entry
// is malformed, which is reported and inserts nothing.
int InsertContainerTracks(const QString &Text, TPlaylist &Playlist, int Position, bool Scheduled);
// The decoded, trimmed property lines; empty without a property block. Raises
// EURLDecodeError for a malformed block.
QStringList GetContainerProps(const QString &Text);
// 0 "name", 1 "color"; anything else an empty text.
QString ContainerPropName(int Index);
QString GetContainerProp(const QString &Text, int Index);
// Sets (or, with an empty value, removes) a property and rebuilds the text.
void SetContainerProp(QString &Text, int Index, const QString &Value);
// The property block in the part before the first "|": APos (from 0) and ALen of
// "<...>"; APos -1 and ALen 0 when there is none (or its ">" is missing).
void FindContainerProps(const QString &Text, int &APos, int &ALen);
// Removes the "container=" prefix and a property block that follows it.
void StripContainerHeader(QString &Text);

namespace vc {
// GetContainerFiles without raising, for playout: a malformed entry is a failed item.
// False and the reason in AError (when given).
bool TryGetContainerFiles(const QString &Text, QStringList &AFiles, QString *AError = nullptr);
} // namespace vc
