#pragma once
// The main window's track-insert commands ("Add file", "Add playlist", "Add tracks from
// playlist", "Add folder"): each asks for its file or folder and inserts into the active
// playlist tab. The window's buttons and menu items call them. Main thread.
#include <QString>
#include <QStringList>

class TForm1;

namespace vc {

class TPlaylistFr;

// The active tab's playlist frame when the user holds the playlist edit right (a refusal
// is shown) and a playlist tab is active; null otherwise.
TPlaylistFr *TrackInsertFrame();

// The chosen audio files (or "line.in") after the selection, in the dialog's order.
void AddFileCommand();
// The chosen playlist file as one entry after the selection.
void InsertPlaylistCommand();
// The entries of the chosen playlist file after the first selected row (appended without a
// selection).
void InsertPlaylistTracksCommand();
// Every supported file below the chosen folder after the selection.
void AddFolderCommand();
// Searches AFolder with the progress window; its result goes to AddDirCallback.
void AddDir(const QString &AFolder);
// Inserts the found files when a playlist tab is still active.
void AddDirCallback(const QStringList &AFiles);

// A filter of the "description|pattern;pattern|..." form as the file dialog's name filters.
QStringList FileDialogFilters(const QString &AFilter);

} // namespace vc
