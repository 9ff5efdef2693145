/*
 * Offers two file browsers, a flat folder list and a tree, that share the same actions: add to the
 * playlist, pre-listen and open the track editor. Choosing a folder is asynchronous in both: the
 * path is stored at once, a worker thread checks that it is a folder, and the answer is used on
 * the main thread only if no other choice came in between. The list frame puts a sorting proxy
 * over a file system model, so view indexes must be mapped before the model is asked about them.
 * The tree frame keeps the clicked path apart from the selection, and its commands differ in which
 * of the two they use.
 */
#include "player/panels/fr_fileexplorer.h"

#include "controls/formbase.h"
#include "controls/suaccessible.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/suthread.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "platform/winapi/ipc_window.h"
#include "playback/m3u.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/sushelltreeview.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using vc::TColorToQColor;
using vc::TPlaylistFr;

namespace {

// Only Shift, Ctrl and Alt are looked at, so Ins on the numeric pad, which Qt marks with a keypad
// flag, counts as plain too.
bool PlainInsert(const QKeyEvent *AKey)
{
    const Qt::KeyboardModifiers mods =
        AKey->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return AKey->key() == Qt::Key_Insert && mods == Qt::NoModifier;
}

void SetBaseColor(std::initializer_list<QWidget *> AWidgets, TColor AColor)
{
    for (QWidget *w : AWidgets) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, TColorToQColor(AColor));
        w->setPalette(pal);
    }
}

bool IsShortcut(const QString &AFN)
{
    return AFN.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive);
}

// "*.[mM][pP]3": the model's wildcards are case-sensitive here.
QString AnyCasePattern(const QString &AExt)
{
    QString p = QStringLiteral("*.");
    for (const QChar c : AExt) {
        // A character whose two cases are equal, such as a digit, stays as it is: "m3u8" gives
        // "*.[mM]3[uU]8". The extension must come without its dot, since the prefix already has
        // one.
        if (c.toLower() != c.toUpper())
            p += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            p += c;
    }
    return p;
}

// The tree's drag carries the selected items as file addresses, as the playlists take them.
class TDragTree : public TSuShellTreeView
{
public:
    using TSuShellTreeView::TSuShellTreeView;

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    // Items without a path are left out. If none remains the result is null, and Qt then starts no
    // drag. Otherwise Qt takes over the returned object.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &AItems) const override
    {
        QList<QUrl> urls;
        for (const QTreeWidgetItem *n : AItems)
            if (const TShellItem *i = ItemOf(n); i && !i->Path().isEmpty())
                urls << QUrl::fromLocalFile(i->Path());
        if (urls.isEmpty())
            return nullptr;
        auto *d = new QMimeData;
        d->setUrls(urls);
        return d;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }
};

// Folders first, then the natural order of the names ("track2" before "track10"); the
// parent entry leads.
class TExplorerSortModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Needs a QFileSystemModel as its source, because the cast is unchecked. The tests run from
    // strongest to weakest: the parent entry, then folder against file, then the name. This puts
    // folders first only in ascending order, which the list frame sets.
    bool lessThan(const QModelIndex &A, const QModelIndex &B) const override
    {
        const auto *m = static_cast<const QFileSystemModel *>(sourceModel());
        const QString na = m->fileName(A), nb = m->fileName(B);
        if ((na == QLatin1String("..")) != (nb == QLatin1String("..")))
            return na == QLatin1String("..");
        const bool da = m->isDir(A), db = m->isDir(B);
        if (da != db)
            return da;
        return CompareStrLogical(na, nb) < 0;
    }
};

// "Add to playlist (Ins)", "Refresh", a separator, "Prelisten" and "Cuebench..." on the
// file AFile names.
void AddExplorerActions(QMenu *AMenu, QObject *AContext, std::function<void()> AAdd, std::function<void()> ARefresh,
                        std::function<QString()> AFile)
{
    auto item = [&](const char *AName, const QString &AText, std::function<void()> AFn) {
        QAction *a = AMenu->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        // AContext bounds the connection: once it is destroyed, the action can no longer call a
        // function that captured it.
        QObject::connect(a, &QAction::triggered, AContext, std::move(AFn));
    };
    item("Addtoplaylist1", QStringLiteral("Add to playlist (Ins)"), std::move(AAdd));
    item("Refresh1", QStringLiteral("Refresh"), std::move(ARefresh));
    AMenu->addSeparator();
    // AFile is called when the action is triggered and not when the menu is built, so the action
    // gets the file that is chosen at that moment.
    item("Prelisten1", QStringLiteral("Prelisten"), [AFile] { ExplorerPrelisten(AFile()); });
    item("Cuebench1", QStringLiteral("Cuebench..."), [AFile] { ExplorerCuebench(AFile()); });
}

} // namespace

// ---- shared actions ------------------------------------------------------------------------

void ExplorerAddToPlaylist(const QString &AFN)
{
    if (AFN.isEmpty() || !UAC::HasPerm(ucEditPlaylist, true))
        return;
    // Index -1 means that no playlist is there to receive the file, and the call ends without a
    // message.
    if (!::PlaybackControl || ::PlaybackControl->GetPlaylistIdx() == -1)
        return;
    // The control hands out a general pointer, and the cast gives null if it is not a playlist
    // frame; nothing is added then.
    if (auto *fr = dynamic_cast<TPlaylistFr *>(::PlaybackControl->PlaylistFr()))
        fr->InsertAfterSelected(AFN, QString());
}

void ExplorerPrelisten(const QString &AFN)
{
    if (AFN.isEmpty())
        return;
    // Called from menu and double-click handlers, and Qt does not support exceptions that leave a
    // slot. An Exception is therefore caught here and shown as a message.
    try {
        ShowPrelisten(AFN, nullptr);
    } catch (const Exception &E) {
        ShowErrorMessage(E.Message());
    }
}

void ExplorerCuebench(const QString &AFN)
{
    if (AFN.isEmpty() || !UAC::HasPerm(ucEditPlaylist, true))
        return;
    LaunchCuebench(AFN, FindOwnWindow(QStringLiteral("TForm1")));
}

// Setting 0 pre-listens and 1 adds to the playlist; other values do nothing. Without a profile it
// acts as 1.
void ExplorerDoubleClickFile(const TProfileStd *AProfile, const QString &AFN)
{
    const int f = AProfile ? AProfile->OtherListsDoubleClickFunction : 1;
    if (f == 0)
        ExplorerPrelisten(AFN);
    else if (f == 1)
        ExplorerAddToPlaylist(AFN);
}

QStringList ExplorerNameFilters()
{
    QStringList f;
    for (const QString &e : SupportedExtensions())
        f << AnyCasePattern(e);
    // Playlists and shortcuts are listed beside the playable types, although SupportedExtensions
    // need not name them.
    for (const char *e : {"m3u", "m3u8", "in", "lnk"})
        f << AnyCasePattern(QLatin1String(e));
    return f;
}

// Asks in a worker thread whether APath is a folder, since the question can block for a long time
// on a network drive that does not answer. ADone gets the result on the main thread. It is not
// called at all if AContext has been deleted by then or the call cannot be queued, so callers must
// not wait for it. An empty path gives false.
void ProbeFolder(QObject *AContext, const QString &APath, std::function<void(bool)> ADone)
{
    QPointer<QObject> ctx(AContext);
    TThread *t = TSuThread::CreateAnonymousThread(
        [ctx, APath, done = std::move(ADone)] {
            const bool dir = !APath.isEmpty() && QFileInfo(APath).isDir();
            try {
                QueueInMainThread([ctx, dir, done] {
                    // Tested inside the queued call and not in the worker: widgets are deleted on
                    // the main thread, so here the object cannot vanish between the test and the
                    // call.
                    if (ctx)
                        done(dir);
                });
            } catch (...) {
                // No main loop any more: nobody waits for the answer.
            }
        },
        QStringLiteral("FolderProbe"), false);
    t->Start();
}

// ---- the list frame ------------------------------------------------------------------------

TFileExplorerFr::TFileExplorerFr(const vc::IProgramSettings &ASettings, QWidget *AParent)
    : QWidget(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("FileExplorerFr"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    pnQuick = new QWidget(this);
    pnQuick->setObjectName(QStringLiteral("pnQuick"));
    auto *q = new QHBoxLayout(pnQuick);
    q->setContentsMargins(0, 0, 0, 0);
    pnQuickB = new QWidget(pnQuick);
    pnQuickB->setObjectName(QStringLiteral("pnQuickB"));
    FQuickLayout = new QHBoxLayout(pnQuickB);
    FQuickLayout->setContentsMargins(0, 0, 0, 0);
    FQuickLayout->setSpacing(2);
    FQuickHint = new QLabel(QStringLiteral("Use the \"...\" button to add quick access folders"), pnQuickB);
    FQuickHint->setObjectName(QStringLiteral("pnQuickBHint"));
    FQuickLayout->addWidget(FQuickHint);
    // The stretch stays the last entry of this layout; RebuildQuickAccess relies on that when it
    // inserts buttons in front of it.
    FQuickLayout->addStretch(1);
    q->addWidget(pnQuickB, 1);
    btManageQF = new TSuButtonAcc(QStringLiteral("..."), pnQuick);
    btManageQF->setObjectName(QStringLiteral("btManageQF"));
    btManageQF->setAccessibleName(QStringLiteral("Quick access folders"));
    q->addWidget(btManageQF);
    pnQuick->hide();
    outer->addWidget(pnQuick);

    SuPanel1 = new TSuPanel(this);
    SuPanel1->setObjectName(QStringLiteral("SuPanel1"));
    auto *inner = new QVBoxLayout(SuPanel1);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(2);
    JamShellCombo1 = new QComboBox(SuPanel1);
    JamShellCombo1->setObjectName(QStringLiteral("JamShellCombo1"));
    JamShellCombo1->setEditable(true);
    // Without this, Return would add the typed text to the box as an entry that has no path stored
    // with it.
    JamShellCombo1->setInsertPolicy(QComboBox::NoInsert);
    JamShellCombo1->setAccessibleName(QStringLiteral("Folder"));
    inner->addWidget(JamShellCombo1);
    JamShellList1 = new QListView(SuPanel1);
    JamShellList1->setObjectName(QStringLiteral("JamShellList1"));
    JamShellList1->setAccessibleName(QStringLiteral("Files"));
    JamShellList1->setSelectionMode(QAbstractItemView::SingleSelection);
    JamShellList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JamShellList1->setContextMenuPolicy(Qt::CustomContextMenu);
    JamShellList1->setDragEnabled(true);
    inner->addWidget(JamShellList1, 1);
    outer->addWidget(SuPanel1, 1);

    FModel = new QFileSystemModel(this);
    FModel->setReadOnly(true);
    // AllDirs exempts folders from the name filters, so they stay visible though they match no
    // extension. NoDot hides only "."; the ".." entry remains as the way to the parent.
    FModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDot);
    // Files that do not match are hidden instead of being shown greyed out.
    FModel->setNameFilterDisables(false);
    FSort = new TExplorerSortModel(this);
    FSort->setSourceModel(FModel);
    // The model reads folders in the background and delivers rows bit by bit, so the proxy has to
    // keep sorting as they arrive.
    FSort->setDynamicSortFilter(true);
    FSort->sort(0, Qt::AscendingOrder);
    JamShellList1->setModel(FSort);
    JamShellList1->installEventFilter(this);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &APath) {
        // The signal can also come for a folder that the user has left in the meantime; only the
        // current one counts. Both paths are cleaned so that "/srv/music/" equals "/srv/music".
        if (QDir::cleanPath(APath) == QDir::cleanPath(FFolder)) {
            FLoaded = true;
            emit FolderShown(FFolder);
        }
    });
    connect(JamShellList1, &QListView::doubleClicked, this, [this](const QModelIndex &) { DoubleClickSelected(); });
    // The shown text is an indented short name; the full path is kept in the entry's data.
    connect(JamShellCombo1, &QComboBox::activated, this,
            [this](int AIndex) { SetFolder(JamShellCombo1->itemData(AIndex).toString()); });
    connect(JamShellCombo1->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SetFolder(JamShellCombo1->lineEdit()->text().trimmed()); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ShowQuickAccess1 = PopupMenu1->addAction(QStringLiteral("Show quick access folders"));
    ShowQuickAccess1->setObjectName(QStringLiteral("Showquickaccessfolders1"));
    ShowQuickAccess1->setCheckable(true);
    connect(ShowQuickAccess1, &QAction::triggered, this, [this](bool) { SetShowQuickAccessFolders(!FShowQuickAccessFolders); });
    PopupMenu1->addSeparator();
    // Refresh chooses the same folder again, which repeats the check, so a folder that has
    // disappeared leads back to the root.
    AddExplorerActions(PopupMenu1, this, [this] { AddSelected(); }, [this] { SetFolder(FFolder); },
                       [this] { return SelectedFile(); });
    PopupMenu1->addSeparator();
    connect(JamShellList1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenu1->popup(JamShellList1->viewport()->mapToGlobal(APos)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    QAction *addQ = PopupMenu2->addAction(QStringLiteral("Add..."));
    addQ->setObjectName(QStringLiteral("Add1"));
    connect(addQ, &QAction::triggered, this, [this] {
        // The folder dialog starts at the current folder and returns its choice in the same
        // variable; a cancelled dialog adds nothing.
        QString dir = FFolder;
        if (SelectFolder(dir))
            AddQuickAccessFolder(dir);
    });
    FDeleteMenu = PopupMenu2->addMenu(QStringLiteral("Delete"));
    FDeleteMenu->setObjectName(QStringLiteral("Delete1"));
    connect(btManageQF, &QPushButton::clicked, this, [this] { PopupMenuBelow(btManageQF, PopupMenu2); });
    RebuildQuickAccess();
}

TFileExplorerFr::~TFileExplorerFr() = default;

void TFileExplorerFr::Init()
{
    TranslateForm(this, QStringLiteral("Form1.MenuItems"), false);
    // Until Init has run the model has no name filters and would list every file, so it belongs
    // before the first SetFolder.
    FModel->setNameFilters(ExplorerNameFilters());
    UpdateColors();
}

void TFileExplorerFr::UpdateColors()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    SetBaseColor({JamShellList1, JamShellCombo1}, p->ListsColor);
    SuPanel1->SetFrameColor(p->FrameColor);
}

// Stores the folder at once, so FFolder already gives the new choice while the check is still
// running. An empty value means the root.
void TFileExplorerFr::SetFolder(const QString &AValue)
{
    const QString wanted = AValue.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(AValue);
    FFolder = wanted;
    FLoaded = false;
    // Numbers the requests so that only the newest answer counts. Choosing "/a" takes number 1 and
    // "/b" number 2; if the answer for "/a" comes late, 1 differs from 2 and it is ignored.
    const quint64 probe = ++FProbe;
    ProbeFolder(this, wanted, [this, probe, wanted](bool AIsDir) {
        if (probe != FProbe)
            return; // a later choice won
        // A path that is missing or is no folder shows the root instead, and ShowRoot then
        // replaces FFolder as well.
        ShowRoot(AIsDir ? wanted : QStringLiteral("/"));
    });
}

void TFileExplorerFr::ShowRoot(const QString &AFolder)
{
    FFolder = AFolder;
    FLoaded = false;
    const QModelIndex root = FModel->setRootPath(AFolder);
    // The view works with proxy indexes, so the model's root has to be translated before it is
    // set.
    JamShellList1->setRootIndex(FSort->mapFromSource(root));
    FillFolderBox();
    // A folder read before arrives from the model's cache without a new signal.
    if (FModel->rowCount(root) > 0 && !FModel->canFetchMore(root)) {
        FLoaded = true;
        emit FolderShown(FFolder);
    }
}

// Lists the current folder's ancestors from the root down, each indented by its depth.
// "/srv/music" gives "/", " srv" and "  music", with the last one current.
void TFileExplorerFr::FillFolderBox()
{
    const QSignalBlocker block(JamShellCombo1);
    JamShellCombo1->clear();
    QStringList chain;
    for (QString d = FFolder; !d.isEmpty();) {
        chain.prepend(d);
        if (d == QLatin1String("/"))
            break;
        const QString up = QFileInfo(d).path();
        // A path that is its own parent ends the walk; a relative one ends at "." this way, where
        // the test for "/" would never be met.
        if (up == d)
            break;
        d = up;
    }
    for (int i = 0; i < chain.size(); ++i) {
        const QString &d = chain[i];
        const QString name = d == QLatin1String("/") ? d : QFileInfo(d).fileName();
        JamShellCombo1->addItem(QString(i, QLatin1Char(' ')) + name, d);
    }
    const QString home = QDir::homePath();
    // Home is offered only if it is not already in the chain. It is added after the chain, so the
    // index computed below still points to the current folder.
    if (!chain.contains(home))
        JamShellCombo1->addItem(QStringLiteral("Home"), home);
    JamShellCombo1->setCurrentIndex(int(chain.size()) - 1);
    // Comes after setCurrentIndex, which writes the indented short name into the edit field; the
    // field should hold the full path.
    JamShellCombo1->setEditText(FFolder);
}

// The single place that changes this setting: it keeps the field, the panel's visibility and the
// menu mark together. The menu action calls it with the opposite of the field, not with its own
// mark.
void TFileExplorerFr::SetShowQuickAccessFolders(bool AValue)
{
    FShowQuickAccessFolders = AValue;
    pnQuick->setVisible(AValue);
    {
        const QSignalBlocker block(ShowQuickAccess1);
        ShowQuickAccess1->setChecked(AValue);
    }
    if (AValue)
        RebuildQuickAccess();
}

QList<TSuButtonAcc *> TFileExplorerFr::QuickButtons() const
{
    // Only direct children of pnQuickB are taken. The "..." button is of the same type but belongs
    // to pnQuick, so a rebuild does not delete it.
    return pnQuickB->findChildren<TSuButtonAcc *>(QString(), Qt::FindDirectChildrenOnly);
}

// Deletes all folder buttons and Delete entries and creates them again from FQuickAccessFolders.
// Buttons and menu actions know their folder by index alone, so every change of the list needs a
// rebuild.
void TFileExplorerFr::RebuildQuickAccess()
{
    const int minW = ScaleByDPI(75), maxW = ScaleByDPI(150);
    const QFontMetrics fm(font());
    qDeleteAll(QuickButtons());
    FDeleteMenu->clear();
    for (int i = 0; i < FQuickAccessFolders.size(); ++i) {
        const QString &f = FQuickAccessFolders[i];
        // Cleaning removes a trailing slash, which would otherwise give an empty name:
        // "/srv/music/" becomes "music". The root has no name even then and shows its path.
        QString caption = QFileInfo(QDir::cleanPath(f)).fileName();
        if (caption.isEmpty())
            caption = f;
        auto *b = new TSuButtonAcc(caption, pnQuickB);
        b->setProperty("Tag", i);
        // The width follows the caption with some space around it, held between 75 and 150 units
        // before scaling; the tooltip gives the full path when a long caption does not fit.
        b->setFixedWidth(std::clamp(fm.horizontalAdvance(caption) + ScaleByDPI(12), minW, maxW));
        b->setToolTip(f);
        FQuickLayout->insertWidget(FQuickLayout->count() - 1, b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // After a deletion the old buttons live on until the queued rebuild. With three
            // folders and one removed, the third button still holds index 2 while the list has two
            // entries, so its click does nothing.
            if (i < FQuickAccessFolders.size())
                SetFolder(FQuickAccessFolders[i]);
        });
        QAction *del = FDeleteMenu->addAction(caption);
        del->setData(i);
        connect(del, &QAction::triggered, this, [this, i] { DeleteQuickAccessFolder(i); });
    }
    FQuickHint->setVisible(FQuickAccessFolders.isEmpty());
}

void TFileExplorerFr::AddQuickAccessFolder(const QString &ADir)
{
    if (ADir.isEmpty())
        return;
    FQuickAccessFolders << ADir;
    RebuildQuickAccess();
}

// Runs inside the triggered signal of an action that belongs to FDeleteMenu. A rebuild clears that
// menu and would delete the action while it is still sending the signal.
void TFileExplorerFr::DeleteQuickAccessFolder(int AIndex)
{
    if (AIndex < 0 || AIndex >= FQuickAccessFolders.size())
        return;
    FQuickAccessFolders.removeAt(AIndex);
    // The menu that called us is still open: rebuild once it has gone.
    QMetaObject::invokeMethod(this, [this] { RebuildQuickAccess(); }, Qt::QueuedConnection);
}

QString TFileExplorerFr::SelectedFile() const
{
    const QModelIndex v = JamShellList1->currentIndex();
    // The current index can outlive the selection, so both are tested: a row that merely has the
    // focus is not a chosen file.
    if (!v.isValid() || !JamShellList1->selectionModel()->isSelected(v))
        return QString();
    const QModelIndex i = FSort->mapToSource(v);
    // Folders, the parent entry among them, give an empty string, which the shared actions treat
    // as nothing to do.
    return FModel->isDir(i) ? QString() : FModel->filePath(i);
}

// Looks for an exact name, case included, among the rows loaded so far. Rows arrive in the
// background, so a call before FolderShown can miss a file that exists.
bool TFileExplorerFr::SelectName(const QString &AName)
{
    const QModelIndex root = JamShellList1->rootIndex();
    for (int r = 0; r < FSort->rowCount(root); ++r) {
        const QModelIndex i = FSort->index(r, 0, root);
        if (FModel->fileName(FSort->mapToSource(i)) == AName) {
            JamShellList1->setCurrentIndex(i);
            JamShellList1->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return false;
}

void TFileExplorerFr::AddSelected()
{
    ExplorerAddToPlaylist(SelectedFile());
}

void TFileExplorerFr::DoubleClickSelected()
{
    const QModelIndex i = JamShellList1->currentIndex();
    if (!i.isValid() || !JamShellList1->selectionModel()->isSelected(i))
        return;
    OpenIndex(FSort->mapToSource(i));
}

// Expects an index of the file system model, not of the view; callers map it first.
void TFileExplorerFr::OpenIndex(const QModelIndex &AIndex)
{
    const QString path = FModel->filePath(AIndex);
    if (FModel->fileName(AIndex) == QLatin1String("..")) {
        // The parent is worked out from FFolder and not from the entry's own path: "/srv/music"
        // leads to "/srv", and the root stays the root.
        SetFolder(QFileInfo(FFolder).path());
        return;
    }
    if (FModel->isDir(AIndex)) {
        SetFolder(path);
        return;
    }
    // A desktop shortcut has no default command here.
    if (IsShortcut(path))
        return;
    ExplorerDoubleClickFile(FSettings.LoadedProfile(), path);
}

bool TFileExplorerFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == JamShellList1 && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if (k->key() == Qt::Key_Insert) {
            if (PlainInsert(k))
                AddSelected();
            // Ins is consumed with modifiers too, though only the plain key adds the file; the
            // list view never sees it.
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            DoubleClickSelected();
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// ---- the tree frame ------------------------------------------------------------------------

TFileExplorerTreeFr::TFileExplorerTreeFr(const vc::IProgramSettings &ASettings, QWidget *AParent)
    : QWidget(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("FileExplorerTreeFr"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    SuShellTreeView1 = new TDragTree(this);
    SuShellTreeView1->setObjectName(QStringLiteral("SuShellTreeView1"));
    SuShellTreeView1->setAccessibleName(QStringLiteral("Folders and files"));
    SuShellTreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SuShellTreeView1->setIndentation(19);
    SuShellTreeView1->setDragEnabled(true);
    SuShellTreeView1->setDragDropMode(QAbstractItemView::DragOnly);
    SuShellTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    SuShellTreeView1->installEventFilter(this);
    // Mouse presses arrive at the viewport and keys at the tree itself, so the filter has to be
    // installed on both.
    SuShellTreeView1->viewport()->installEventFilter(this);
    l->addWidget(SuShellTreeView1, 1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Find in tree"));
    Edit1->installEventFilter(this);
    l->addWidget(Edit1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Pre-listen and the track editor use FN, the path under the last mouse press, whereas adding
    // goes by the selected node.
    AddExplorerActions(PopupMenu1, this, [this] { AddSelected(); }, [this] { Refresh(); }, [this] { return FN; });
    PopupMenu1->addSeparator();
    ShowSearchBar1 = PopupMenu1->addAction(QStringLiteral("Show search bar"));
    ShowSearchBar1->setObjectName(QStringLiteral("Showsearchbar1"));
    ShowSearchBar1->setCheckable(true);
    ShowSearchBar1->setVisible(false);
    // toggled also fires when code changes the mark, so restoring the setting with setChecked
    // shows or hides the search box as well, and writes the value back to the profile.
    connect(ShowSearchBar1, &QAction::toggled, this, [this](bool AOn) {
        Edit1->setVisible(AOn);
        if (TProfileStd *p = FSettings.LoadedProfile())
            p->ExplorerSearchBar = AOn;
    });
    connect(SuShellTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenu1->popup(SuShellTreeView1->viewport()->mapToGlobal(APos)); });
    connect(SuShellTreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int) { DoubleClickSelected(); });
}

void TFileExplorerTreeFr::Init()
{
    TranslateForm(this, QStringLiteral("Form1.MenuItems"), false);
    UpdateColors();
    ApplyTreeFont();
}

void TFileExplorerTreeFr::UpdateColors()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    SetBaseColor({SuShellTreeView1, Edit1}, p->ListsColor);
}

void TFileExplorerTreeFr::ApplyTreeFont()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    const QFont f = p->MainFont->ToQFont();
    SuShellTreeView1->setFont(f);
    // The row height is derived from the font, so it has to be set again whenever the font
    // changes.
    SuShellTreeView1->SetItemHeight(QFontMetrics(f).height() + ScaleByDPI(5));
}

// A path that the tree is still working towards comes first, then the selected one, then the last
// one set. Asked right after SetFolder, it does not report an old position once the tree has a
// pending path.
QString TFileExplorerTreeFr::Folder() const
{
    if (!SuShellTreeView1->PendingPath().isEmpty())
        return SuShellTreeView1->PendingPath();
    const QString s = SuShellTreeView1->SelectedPath();
    return s.isEmpty() ? Dir : s;
}

void TFileExplorerTreeFr::SetFolder(const QString &AValue)
{
    Dir = AValue;
    UpdateTree();
}

// Opens the tree at Dir. An empty Dir, or one that turns out to be no folder, opens the tree
// without a start path; Dir itself keeps its value.
void TFileExplorerTreeFr::UpdateTree()
{
    ApplyTreeFont();
    const QString dir = Dir;
    if (dir.isEmpty()) {
        SuShellTreeView1->InitTree(QString());
        return;
    }
    ProbeFolder(this, dir, [this, dir](bool AIsDir) {
        // Dir may have changed while the worker was busy; an answer for an earlier path is
        // ignored.
        if (dir == Dir)
            SuShellTreeView1->InitTree(AIsDir ? dir : QString());
    });
}

void TFileExplorerTreeFr::Refresh()
{
    SuShellTreeView1->InitTree(SuShellTreeView1->SelectedPath());
}

// Selects the next node whose text contains AText, ignoring case. It walks down the visible rows,
// so nodes inside a collapsed parent are not found. It stops at the end without starting again
// from the top, and then the selection stays as it was.
bool TFileExplorerTreeFr::FindNodeByText(const QString &AText, bool AFromNext)
{
    if (AText.isEmpty() || SuShellTreeView1->topLevelItemCount() == 0)
        return false;
    // Absolute node order, counting only nodes not hidden in a collapsed parent.
    QTreeWidgetItem *start = SuShellTreeView1->topLevelItem(0);
    if (AFromNext) {
        const QList<QTreeWidgetItem *> sel = SuShellTreeView1->selectedItems();
        // Starts below the selected node, or the same match would be found again. If that node is
        // the last visible one, start is null and the loop does not run.
        if (!sel.isEmpty())
            start = SuShellTreeView1->itemBelow(sel.constFirst());
    }
    for (QTreeWidgetItem *n = start; n; n = SuShellTreeView1->itemBelow(n)) {
        // Nodes without a shell item behind them are passed over, even if their text matches.
        if (!TSuShellTreeView::ItemOf(n) || !n->text(0).contains(AText, Qt::CaseInsensitive))
            continue;
        // The tree allows several selected nodes, so the old selection is cleared to leave the
        // match as the only one.
        SuShellTreeView1->clearSelection();
        SuShellTreeView1->setCurrentItem(n);
        n->setSelected(true);
        SuShellTreeView1->scrollToItem(n);
        return true;
    }
    return false;
}

void TFileExplorerTreeFr::AddSelected()
{
    const TShellItem *item = TSuShellTreeView::ItemOf(SuShellTreeView1->SelectedNode());
    // Folders are never added, not even with Ins or a double click; only a single file with a path
    // goes on.
    if (!item || item->IsFolder() || item->Path().isEmpty())
        return;
    // A desktop shortcut cannot be followed here, and is no track.
    if (IsShortcut(item->Path()))
        return;
    ExplorerAddToPlaylist(item->Path());
}

// Pre-listen takes the path stored by the mouse press that belongs to the double click; adding
// goes through the selected node and so through the folder and shortcut tests in AddSelected.
void TFileExplorerTreeFr::DoubleClickSelected()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    const int f = p ? p->OtherListsDoubleClickFunction : 1;
    if (f == 0)
        ExplorerPrelisten(FN);
    else if (f == 1)
        AddSelected();
}

bool TFileExplorerTreeFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == SuShellTreeView1 && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if (k->key() == Qt::Key_Insert) {
            if (PlainInsert(k))
                AddSelected();
            return true;
        }
    } else if (AWatched == SuShellTreeView1->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        // The filter runs before the tree handles the press, for any mouse button, so FN is
        // already up to date when the context menu or the double click needs it.
        const auto *m = static_cast<QMouseEvent *>(AEvent);
        if (const TShellItem *i = TSuShellTreeView::ItemOf(SuShellTreeView1->itemAt(m->position().toPoint())))
            FN = i->Path();
    } else if (AWatched == Edit1) {
        // On release the edit field already contains the typed character. Typing "jazz" searches
        // from the top after each key; Enter then moves on to the next match below.
        if (AEvent->type() == QEvent::KeyRelease) {
            const auto *k = static_cast<QKeyEvent *>(AEvent);
            FindNodeByText(Edit1->text(), k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
        } else if (AEvent->type() == QEvent::MouseButtonPress) {
            Edit1->clear();
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
