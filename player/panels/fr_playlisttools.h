#pragma once
// The playlist frame's row tools that stand on their own: which file a row's stored
// information belongs to, renaming a file on disk, the start-time dialog, the column
// chooser (also used by other lists) and the lyrics window. Main thread only.
#include "core/formatting.h" // TDateTime

#include <QDateTime>
#include <QString>

class QTreeView;
class QWidget;
class TPlaylist;
class TPlaylistItem;
class TTrackListBase;

namespace vc {

// The file a row's rating and file type belong to: for a track-list entry the playing
// track when the row is APlaylist's current track and APlaying is that playlist, else the
// track the list would play next; other rows their own file. Empty when nothing is picked.
QString ResolveRowTrackFile(const TPlaylist &APlaylist, const TPlaylistItem *AItem, TTrackListBase *ATrackList,
                            const QString &APlayingFile);

class TPlaylistFr;

// The file pre-listening AFN plays: for a track-list entry the track the list would play
// for it, else (or when the list has none) AFN.
QString PrelistenTrackFile(const QString &AFN, TTrackListBase *ATrackList);

// Moves AOld to ANew on disk, copying and deleting across file systems. Never replaces an
// existing ANew; false (nothing changed) on any failure.
bool RenameTrackFile(const QString &AOld, const QString &ANew);

// The first time the start-time dialog offers: the next full hour after ANow.
QDateTime DefaultStartTime(const QDateTime &ANow);
// What the dialog answers for the chosen time of day: never 0, so midnight is not a cancel.
TDateTime StartTimeAnswer(const QTime &AChosen);
// "Start time": the time of day chosen, 0 when cancelled; AContinuous the check box.
TDateTime ShowSetStartTimeDialog(bool &AContinuous);
// Forgets the remembered time (the next dialog offers the next full hour again).
void ResetRememberedStartTime();

// A column chooser over ATree's header (dialog AName, caption ACaption, language section
// ASection): one row per column in index order, ticked while it shows; true on OK with
// the ticks in AVisible.
bool ShowColumnsChooser(QTreeView *ATree, const QString &AName, const QString &ACaption, const QString &ASection,
                        QList<bool> &AVisible);
// "Select playlist columns" over ATree's header: true when OK changed the visible columns.
bool ShowPlaylistColumnsForm(QTreeView *ATree);
// The log view's chooser ("TReportColumnsFrm"): on OK each column shows exactly when it is
// ticked; nothing else of the columns changes.
bool ShowReportColumnsForm(QTreeView *ATree);
// "Select columns", the same chooser for the other lists.
bool ShowColumnsForm(QTreeView *ATree);
// The chooser itself: its object name, caption and translation section.
bool ShowColumnsDialog(QTreeView *ATree, const QString &AName, const QString &ACaption, const QString &ASection);
// Applies a column chooser's check marks: visible where AVisible is true, then the first
// visible column becomes the main one.
void ApplyColumns(QTreeView *ATree, const QList<bool> &AVisible);

// "Lyrics": a new window owned by AOwner's window (the main window for a frame placed in
// it), shown modelessly; it frees itself when closed and goes with its owner.
void ShowLyrics(const QString &AText, QWidget *AOwner);
// The text with its line breaks made CR LF.
QString NormalizeLyricsBreaks(const QString &AText);

} // namespace vc
