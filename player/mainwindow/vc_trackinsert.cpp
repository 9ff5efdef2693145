/*
 * Runs the commands that put files, playlists or whole folders into the active playlist tab. Each
 * command first asks TrackInsertFrame for the frame, which also checks the edit right, then shows
 * a modal dialog. The frame pointer is not kept across that dialog: the file commands fetch it
 * again, and the folder search looks it up in AddDirCallback. An empty list stands for Cancel
 * throughout, so nothing is inserted then.
 */
#include "player/mainwindow/vc_trackinsert.h"

#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/m3u.h"
#include "playback/playlist.h"
#include "player/mainwindow/plmain.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_progress.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

namespace vc {

namespace {

// "line.in" names the line input, not a file on disk: the dialog takes it as typed.
class TOpenDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        // With the existing-file modes set in AskForFiles, QFileDialog::accept refuses a name that
        // is not on disk. Only a selection made up entirely of line input names skips that check;
        // one ordinary file among them sends the whole selection through it.
        const QStringList files = selectedFiles();
        if (!files.isEmpty() &&
            std::all_of(files.begin(), files.end(), [](const QString &f) { return GetLineInIndex(f) == 1; }))
            QDialog::accept();
        else
            QFileDialog::accept();
    }
};

// The main window's open dialogs: the files chosen, none on Cancel.
QStringList AskForFiles(const QString &AFilter, const QString &ADefaultSuffix, bool AMany)
{
    TOpenDialog d(QApplication::activeWindow());
    d.setFileMode(AMany ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    d.setNameFilters(FileDialogFilters(AFilter));
    d.setDefaultSuffix(ADefaultSuffix);
    if (d.exec() != QDialog::Accepted)
        return {};
    return d.selectedFiles();
}

QStringList AskForPlaylist()
{
    return AskForFiles(QStringLiteral("M3U Playlist|*.m3u;*.m3u8"), QStringLiteral("m3u"), false);
}

// Where an insertion after the selection goes: after the first selected row, else -1.
int PositionAfterSelection(const TPlaylistFr &AFrame)
{
    const std::vector<int> sel = AFrame.SelectedRows(1);
    // With rows 4 and 7 selected and listed in that order, the result is 5.
    return sel.empty() ? -1 : sel.front() + 1;
}

} // namespace

QStringList FileDialogFilters(const QString &AFilter)
{
    const QStringList parts = AFilter.split(u'|');
    QStringList filters;
    // Descriptions and patterns alternate, so the step is two: "M3U Playlist|*.m3u;*.m3u8" gives
    // "M3U Playlist (*.m3u *.m3u8)". A last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters;
}

TPlaylistFr *TrackInsertFrame()
{
    VC_ASSERT_MAIN_THREAD();
    // The right is tested before the tab, so a user without it gets the refusal even when no
    // playlist is active.
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return nullptr;
    if (!::PlaybackControl || ::PlaybackControl->GetPlaylistIdx() == -1)
        return nullptr;
    return dynamic_cast<TPlaylistFr *>(::PlaybackControl->PlaylistFr());
}

void AddFileCommand()
{
    TPlaylistFr *fr = TrackInsertFrame();
    if (!fr)
        return;
    const QStringList files = AskForFiles(GetAudioFileFilter() + QStringLiteral("|Line Input (line.in)|line.in"),
                                          QStringLiteral("mp3"), true);
    // The dialog's modal loop may have closed the tab.
    fr = TrackInsertFrame();
    if (fr && !files.isEmpty())
        fr->InsertAfterSelected(files, QString());
}

void InsertPlaylistCommand()
{
    if (!TrackInsertFrame())
        return;
    const QStringList files = AskForPlaylist();
    // The whole file goes in as one item here; InsertPlaylistTracksCommand unpacks it instead.
    if (TPlaylistFr *fr = TrackInsertFrame(); fr && !files.isEmpty())
        fr->InsertAfterSelected(files.constFirst(), QString());
}

void InsertPlaylistTracksCommand()
{
    if (!TrackInsertFrame())
        return;
    const QStringList files = AskForPlaylist();
    TPlaylistFr *fr = TrackInsertFrame();
    if (!fr || files.isEmpty())
        return;
    TPlaylistAddParams p;
    p.Position = PositionAfterSelection(*fr);
    // A negative result means the list could not be loaded; zero inserted tracks is no error.
    if (fr->Playlist()->InsertTracks(files.constFirst(), p) < 0)
        ShowErrorMessage(QStringLiteral("Unable to load playlist ") + files.constFirst());
}

void AddFolderCommand()
{
    if (!TrackInsertFrame())
        return;
    QString dir;
    if (SelectFolder(dir))
        AddDir(dir);
}

void AddDir(const QString &AFolder)
{
    SearchDirWithProgress(InterfaceString(44), AFolder, [](QStringList AList) { AddDirCallback(AList); });
}

void AddDirCallback(const QStringList &AFiles)
{
    // The active tab may have changed while the search ran, so it is checked anew.
    if (!::PlaybackControl || ::PlaybackControl->GetPlaylistIdx() == -1 || AFiles.isEmpty())
        return;
    if (auto *fr = dynamic_cast<TPlaylistFr *>(::PlaybackControl->PlaylistFr()))
        fr->InsertAfterSelected(AFiles, QString());
}

} // namespace vc
