#pragma once
// The two browse panels that pick audio files from disk: TFileExplorerFr (a folder box
// over a file list, with quick-access folder buttons) and TFileExplorerTreeFr (one
// folder-and-file tree with a find bar). UseExplorerTree chooses which one the main window
// and the explorer tabs get. Both add the chosen file to the active playlist, pre-listen it
// or open it in Cuebench.
//
// A folder is given to the list only after a worker has found it to be a directory, so a
// missing drive or a hung share never stalls the window; the list's own reading runs on
// the file-system model's thread.
#include "player/playout/vc_programsettings.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QAction;
class QHBoxLayout;
class TSuButtonAcc;
class TSuPanel;
class TProfileStd;
class TSuShellTreeView;

// ---- what both frames do with a file ----
// After the active playlist's first selected row (at the end without one), no broadcast
// title; only with ucEditPlaylist and an active playlist tab.
void ExplorerAddToPlaylist(const QString &AFN);
// The pre-listen window on AFN alone; a failure is shown.
void ExplorerPrelisten(const QString &AFN);
// Cuebench on AFN (ucEditPlaylist), reporting to the main window.
void ExplorerCuebench(const QString &AFN);
// AProfile's OtherListsDoubleClickFunction (without a profile, 1): 0 pre-listen, 1 add,
// else nothing.
void ExplorerDoubleClickFile(const TProfileStd *AProfile, const QString &AFN);
// The file patterns the list shows: each supported extension, then playlists, line inputs
// and shortcuts; matched without regard to case.
QStringList ExplorerNameFilters();
// Answers on the main thread, through AContext (nothing once it is gone), whether APath
// is a directory; the question is asked on a thread of its own.
void ProbeFolder(QObject *AContext, const QString &APath, std::function<void(bool AIsDir)> ADone);

class TFileExplorerFr : public QWidget
{
    Q_OBJECT
public:
    explicit TFileExplorerFr(const vc::IProgramSettings &ASettings, QWidget *AParent = nullptr);
    ~TFileExplorerFr() override;

    void Init();
    void UpdateColors();

    // The folder shown (or being opened).
    QString Folder() const { return FFolder; }
    // Opens AValue; a folder that is not there falls back to "/".
    void SetFolder(const QString &AValue);

    bool ShowQuickAccessFolders() const { return FShowQuickAccessFolders; }
    void SetShowQuickAccessFolders(bool AValue);
    const QStringList &QuickAccessFolders() const { return FQuickAccessFolders; }
    void SetQuickAccessFolders(const QStringList &AValue) { FQuickAccessFolders = AValue; }
    void RebuildQuickAccess();
    // "Add...": a chosen folder is appended (repeats too).
    void AddQuickAccessFolder(const QString &ADir);
    // A "Delete" entry: removed; the bar is rebuilt once the menu has closed.
    void DeleteQuickAccessFolder(int AIndex);

    // The list's selected file ("" for none or a folder).
    QString SelectedFile() const;
    // Selects the row of AName in the shown folder; false when it is not listed (yet).
    bool SelectName(const QString &AName);
    void AddSelected();
    void DoubleClickSelected();
    // True once the shown folder's listing has arrived.
    bool FolderLoaded() const { return FLoaded; }

    QListView *List() const { return JamShellList1; }
    QComboBox *FolderBox() const { return JamShellCombo1; }
    QWidget *QuickBar() const { return pnQuick; }
    QMenu *ListMenu() const { return PopupMenu1; }
    QMenu *QuickMenu() const { return PopupMenu2; }
    QList<TSuButtonAcc *> QuickButtons() const;
    QLabel *QuickHint() const { return FQuickHint; }

signals:
    void FolderShown(const QString &AFolder);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ShowRoot(const QString &AFolder);
    void FillFolderBox();
    void OpenIndex(const class QModelIndex &AIndex);

    const vc::IProgramSettings &FSettings;
    TSuPanel *SuPanel1 = nullptr;
    QComboBox *JamShellCombo1 = nullptr;
    QListView *JamShellList1 = nullptr;
    QFileSystemModel *FModel = nullptr;
    class QSortFilterProxyModel *FSort = nullptr;
    QWidget *pnQuick = nullptr;
    QWidget *pnQuickB = nullptr;
    QHBoxLayout *FQuickLayout = nullptr;
    QLabel *FQuickHint = nullptr;
    TSuButtonAcc *btManageQF = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QMenu *FDeleteMenu = nullptr;
    QAction *ShowQuickAccess1 = nullptr;
    QString FFolder;
    quint64 FProbe = 0;
    bool FLoaded = false;
    bool FShowQuickAccessFolders = false;
    QStringList FQuickAccessFolders;
};

class TFileExplorerTreeFr : public QWidget
{
    Q_OBJECT
public:
    explicit TFileExplorerTreeFr(const vc::IProgramSettings &ASettings, QWidget *AParent = nullptr);

    void Init();
    void UpdateColors();
    void ApplyTreeFont();

    // The selected node's path; while the tree is still opening at a folder, that folder.
    QString Folder() const;
    void SetFolder(const QString &AValue);
    // Opens Dir when it is a folder, else the Desktop level.
    void UpdateTree();
    void Refresh();

    // Find-as-you-type: from the node after the selected one when AFromNext, else from the
    // first; the first visible node whose caption holds AText (any case) is selected.
    bool FindNodeByText(const QString &AText, bool AFromNext);
    void AddSelected();
    void DoubleClickSelected();

    TSuShellTreeView *Tree() const { return SuShellTreeView1; }
    QLineEdit *SearchBar() const { return Edit1; }
    QMenu *TreeMenu() const { return PopupMenu1; }
    // The node's path under the last mouse press.
    const QString &PressedPath() const { return FN; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    const vc::IProgramSettings &FSettings;
    TSuShellTreeView *SuShellTreeView1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *ShowSearchBar1 = nullptr;
    QString FN;
    QString Dir;
};
