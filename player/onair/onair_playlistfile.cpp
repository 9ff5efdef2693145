// The File menu's playlist commands of the main window: new, open, save, save as, the
// recent playlists, export/print, playlist columns, exit and the help file. They act on the
// active playlist tab (a playlist page with its frame); on any other page they do nothing.
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "playback/playlist.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_formcommands.h"
#include "player/mainwindow/vc_trackinsert.h"
#include "player/panels/fr_playlist.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr int RecentCount = 9;

using vc::ActivePlaylistFrame;

TPlaylistTab *ActivePlaylistTab()
{
    TProfileStd *p = Profile();
    const int idx = ::PlaybackControl ? ::PlaybackControl->GetPlaylistIdx() : -1;
    if (!p || !p->PlaylistTabs || idx < 0 || idx >= p->PlaylistTabs->Count())
        return nullptr;
    return p->PlaylistTabs->GetItem(idx);
}

// Writes the frame's playlist with its state file; a failure is told to the user (the
// file on disk stays as it was: the write goes through the atomic save).
bool WritePlaylist(vc::TPlaylistFr &AFrame, const QString &AFileName)
{
    bool ok = false;
    AFrame.SavePlaylist(AFileName, vc::spSaveState | vc::spUseCommonPath, &ok);
    if (!ok)
        MyMessageBox(QStringLiteral("The playlist could not be saved to \"%1\".").arg(AFileName),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    return ok;
}

QString FolderOf(const QString &AFileName)
{
    return QFileInfo(AFileName).absolutePath();
}

} // namespace

void TForm1::CreatePlaylistCommands()
{
    QMenuBar *bar = menuBar();
    QAction *first = bar->actions().isEmpty() ? nullptr : bar->actions().constFirst();
    const auto topMenu = [&](const char *AName, const QString &ATitle) {
        auto *m = new QMenu(ATitle, bar);
        m->setObjectName(QLatin1String(AName));
        bar->insertMenu(first, m);
        return m;
    };
    const auto item = [this](QMenu *AIn, const char *AName, const QString &ACaption, const QKeySequence &AKey,
                             void (TForm1::*AHandler)()) { return vc::AddFormMenuItem(*this, AIn, AName, ACaption, AKey, AHandler); };

    // File.
    mFile = topMenu("File1", QStringLiteral("File"));
    aNew = item(mFile, "aNew", QStringLiteral("New playlist"), QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::aNewExecute);
    aOpen = item(mFile, "aOpen", QStringLiteral("Open playlist..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                 &TForm1::aOpenExecute);
    aSave = item(mFile, "aSave", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::aSaveExecute);
    aSaveAs = item(mFile, "aSaveAs", QStringLiteral("Save as..."), QKeySequence(), &TForm1::aSaveAsExecute);
    mFile->addSeparator();
    Print1 = item(mFile, "Print1", QStringLiteral("Export/Print..."), QKeySequence(), &TForm1::Print1Click);
    mFile->addSeparator()->setObjectName(QStringLiteral("N18"));
    for (int i = 0; i < RecentCount; ++i) {
        QAction *a = mFile->addAction(QString::number(i + 1));
        a->setObjectName(QStringLiteral("h%1").arg(i + 1));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, a] { h9Click(a); });
        hRecent[i] = a;
    }
    mFile->addSeparator()->setObjectName(QStringLiteral("N19"));
    N20 = item(mFile, "N20", QStringLiteral("Exit"), QKeySequence(), &TForm1::N20Click);

    // Edit: the clipboard actions of the tool bar and the frame's own operations.
    mEdit = topMenu("Edit1", QStringLiteral("Edit"));
    const std::pair<QAction *, QList<QKeySequence>> clip[] = {
        {aEditUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {aEditCut, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {aEditCopy, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {aEditPaste, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    };
    for (const auto &[action, keys] : clip) {
        if (!action)
            continue;
        action->setShortcuts(keys);
        mEdit->addAction(action);
        if (action == aEditUndo)
            mEdit->addSeparator();
    }
    aEditDel = item(mEdit, "aEditDel", QStringLiteral("Delete"), QKeySequence(), &TForm1::aEditDelExecute);
    aEditDelAll = item(mEdit, "aEditDelAll", QStringLiteral("Delete all"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                       &TForm1::aEditDelAllExecute);
    aEditCrop = item(mEdit, "CropSelected1", QStringLiteral("Crop Selected"), QKeySequence(), &TForm1::aEditCropExecute);
    mEdit->addSeparator();
    N37 = item(mEdit, "N37", QStringLiteral("Select all"), QKeySequence(Qt::CTRL | Qt::Key_A), &TForm1::N37Click);
    // The enabled states follow the focus at once, not only on the next refresh.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateEditActions(); });
    connect(mEdit, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });

    CreatePlaylistMenu(topMenu("Playlist1", QStringLiteral("Playlist")));
    CreateToolCommands();
    CreateUserCommands();
    CreateBackupCommands();
    CreateHelpCommands();
    RightAlignMenuItems();

    // View and Help.
    for (QMenu *m : bar->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        if (m->title() == QLatin1String("View")) {
            m->addSeparator();
            Playlistcolumns1 = item(m, "Playlistcolumns1", QStringLiteral("Playlist columns..."), QKeySequence(),
                                    &TForm1::Playlistcolumns1Click);
            ShowVideoWindow1 = item(m, "ShowVideoWindow1", QStringLiteral("Show Video Window"), QKeySequence(),
                                    &TForm1::ShowVideoWindow1Click);
        } else if (m->objectName() == QLatin1String("mHelp")) {
            auto *a = new QAction(QStringLiteral("Contents"), m);
            a->setObjectName(QStringLiteral("aHelpContent"));
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
            connect(a, &QAction::triggered, this, [this] { aHelpContentExecute(); });
            m->insertAction(m->actions().isEmpty() ? nullptr : m->actions().constFirst(), a);
            aHelpContent = a;
        }
    }
}

void TForm1::RightAlignMenuItems()
{
    QMenuBar *bar = menuBar();
    auto *corner = qobject_cast<QMenuBar *>(bar->cornerWidget(Qt::TopRightCorner));
    if (!corner) {
        corner = new QMenuBar(bar);
        corner->setObjectName(QStringLiteral("mbRight"));
        corner->setNativeMenuBar(false);
        bar->setCornerWidget(corner, Qt::TopRightCorner);
    }
    // The actions keep their parent (the main bar), so their names and translations stay.
    for (QAction *a : {User2, bar->findChild<QAction *>(QStringLiteral("NewVersionAvailable1"))}) {
        if (!a || corner->actions().contains(a))
            continue;
        bar->removeAction(a);
        corner->addAction(a);
        // The bar sizes its corner only when the corner is set, shown or hidden: a new
        // caption (the user after a login, the update notice) sets it again, once the
        // corner has measured its new caption.
        connect(a, &QAction::changed, corner, [bar, corner] {
            QMetaObject::invokeMethod(
                bar, [bar, corner] { bar->setCornerWidget(corner, Qt::TopRightCorner); }, Qt::QueuedConnection);
        });
    }
}

// ---- new, open, save ------------------------------------------------------------------------

void TForm1::aNewExecute()
{
    VC_ASSERT_MAIN_THREAD();
    if (!ActivePlaylistFrame() || !UAC::HasPerm(ucEditPlaylist, true))
        return;
    const TPlaylistTab *tab = ActivePlaylistTab();
    QString question = InterfaceString(1);
    if (tab && !tab->FileName.isEmpty())
        question += QStringLiteral(" (%1)").arg(tab->FileName);
    const int answer = MyMessageBox(question, QStringLiteral("Vellacast"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES && answer != IDNO)
        return;
    if (answer == IDYES && !SaveActivePlaylist())
        return;
    // The question's modal loop may have left the playlist page.
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    TPlaylistTab *active = ActivePlaylistTab();
    if (!fr || !active)
        return;
    // A New by mistake can be undone.
    fr->Playlist()->AddUndo();
    fr->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
    active->FileName.clear();
    MarkProfileChanged();
    UpdateStatusPanels();
    ShowFocusedTrackInfo(false);
}

QString TForm1::AskOpenPlaylist(const QString &AFolder)
{
    QFileDialog d(this, QStringLiteral("Open playlist"), AFolder);
    d.setObjectName(QStringLiteral("OpenDialog1"));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilters(vc::FileDialogFilters(QStringLiteral("M3U Playlist|*.m3u;*.m3u8")));
    d.setDefaultSuffix(QStringLiteral("m3u"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().constFirst();
}

QString TForm1::AskSavePlaylist(const QString &AFolder, const QString &AName)
{
    QFileDialog d(this, QStringLiteral("Save as"), AFolder);
    d.setObjectName(QStringLiteral("SaveDialog2"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = vc::FileDialogFilters(QStringLiteral("M3U Playlist (UTF-8)|*.m3u8|M3U Playlist|*.m3u"));
    d.setNameFilters(filters);
    d.setDefaultSuffix(QStringLiteral("m3u8"));
    // The plain filter gives a name without an extension ".m3u" (written in the ANSI code page).
    connect(&d, &QFileDialog::filterSelected, &d, [&d, filters](const QString &AFilter) {
        d.setDefaultSuffix(AFilter == filters.value(1) ? QStringLiteral("m3u") : QStringLiteral("m3u8"));
    });
    if (!AName.isEmpty())
        d.selectFile(AName);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().constFirst();
}

void TForm1::aOpenExecute()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *prof = Profile();
    if (!prof || !ActivePlaylistFrame() || !UAC::HasPerm(ucEditPlaylist, true))
        return;
    const QString fn = AskOpenPlaylist(prof->PlaylistSavePath);
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    if (!fn.isEmpty() && fr) {
        // The frame reads the whole file before it clears anything: a file that cannot be
        // read leaves the playlist, maybe the one on air, and the tab's file as they were.
        if (fr->LoadFromPlaylist(fn, {}, true, false, false)) {
            AddPlaylistHistory(fn);
            if (PlayerIni()->OpenPlaylistChangeTabFilename)
                if (TPlaylistTab *tab = ActivePlaylistTab())
                    tab->FileName = fn;
        } else {
            MyMessageBox(QStringLiteral("Failed to load playlist."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        }
        prof->PlaylistSavePath = FolderOf(fn);
        MarkProfileChanged();
        ShowFocusedTrackInfo(false);
    }
    UpdateStatusPanels();
}

void TForm1::h9Click(QAction *AItem)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *prof = Profile();
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    if (!prof || !fr || !AItem || !UAC::HasPerm(ucPlayback, true))
        return;
    // The item's name gives its entry, not its caption (which a language file may change).
    const int n = AItem->objectName().mid(1).toInt();
    if (n < 1 || n > prof->PlaylistHistory.size())
        return;
    const QString fn = prof->PlaylistHistory.at(n - 1);
    if (fr->LoadFromPlaylist(fn, {}, true, false, false)) {
        // Only a file that loaded becomes the tab's file: a later Save never empties it.
        if (TPlaylistTab *tab = ActivePlaylistTab()) {
            tab->FileName = fn;
            MarkProfileChanged();
        }
    } else {
        MyMessageBox(QStringLiteral("Failed to load playlist."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
    UpdateStatusPanels();
}

void TForm1::AddPlaylistHistory(const QString &AFileName)
{
    TProfileStd *prof = Profile();
    if (!prof)
        return;
    QStringList &h = prof->PlaylistHistory;
    // File names compare exactly: "/lists/A.m3u8" and "/lists/a.m3u8" are two files.
    if (!h.contains(AFileName, Qt::CaseSensitive))
        h.insert(0, AFileName);
    while (h.size() > RecentCount)
        h.removeAt(RecentCount);
    MarkProfileChanged();
    UpdateRecentMenu();
}

void TForm1::UpdateRecentMenu()
{
    const TProfileStd *prof = Profile();
    const qsizetype count = prof ? std::min<qsizetype>(prof->PlaylistHistory.size(), RecentCount) : 0;
    for (int i = 0; i < RecentCount; ++i) {
        if (!hRecent[i])
            continue;
        // A shorter list (another profile) hides the items it has no entry for.
        hRecent[i]->setVisible(i < count);
        if (i < count)
            hRecent[i]->setText(QStringLiteral("%1. %2").arg(i + 1).arg(prof->PlaylistHistory.at(i)));
    }
}

void TForm1::aSaveExecute()
{
    SaveActivePlaylist();
}

bool TForm1::SaveActivePlaylist()
{
    VC_ASSERT_MAIN_THREAD();
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    const TPlaylistTab *tab = ActivePlaylistTab();
    if (!fr || !tab)
        return false;
    if (tab->FileName.isEmpty())
        return SaveActivePlaylistAs();
    const bool ok = WritePlaylist(*fr, tab->FileName);
    UpdateStatusPanels();
    return ok;
}

void TForm1::aSaveAsExecute()
{
    SaveActivePlaylistAs();
}

bool TForm1::SaveActivePlaylistAs()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *prof = Profile();
    if (!prof || !ActivePlaylistFrame() || !ActivePlaylistTab())
        return false;
    const QString current = ActivePlaylistTab()->FileName;
    const QString fn = current.isEmpty() ? AskSavePlaylist(prof->PlaylistSavePath, QString())
                                         : AskSavePlaylist(FolderOf(current), QFileInfo(current).fileName());
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    TPlaylistTab *tab = ActivePlaylistTab();
    if (fn.isEmpty() || !fr || !tab) {
        UpdateStatusPanels();
        return false;
    }
    const bool ok = WritePlaylist(*fr, fn);
    // A file that was not written does not become the tab's file.
    if (ok)
        tab->FileName = fn;
    prof->PlaylistSavePath = FolderOf(fn);
    MarkProfileChanged();
    UpdateStatusPanels();
    return ok;
}

// ---- the other File, View and Help commands ------------------------------------------------

void TForm1::Print1Click()
{
    if (vc::TPlaylistFr *fr = ActivePlaylistFrame())
        fr->PrintPlaylist();
}

void TForm1::Playlistcolumns1Click()
{
    if (vc::TPlaylistFr *fr = ActivePlaylistFrame())
        fr->Columns1Click();
    else
        MyMessageBox(QStringLiteral("Playlist tab is not active."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TForm1::N20Click()
{
    if (!UAC::HasPerm(ucClose, true))
        return;
    CloseReason = 2;
    close();
}

void TForm1::aHelpContentExecute()
{
    ShowHelpFile(GetHelpFileName());
}
