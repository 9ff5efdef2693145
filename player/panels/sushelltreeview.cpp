/*
 * Shows folders lazily: expanding a node replaces its children by a placeholder and starts a
 * reading thread, whose list comes back in a function queued on the main thread. There the
 * children are added and the walk towards FPath opens its next node, which starts the next
 * reading. A second thread asks the main thread for a row without an icon, finds an icon name and
 * hands it back. Answers name their item by serial number, so one for a deleted item finds nothing
 * and is dropped. FChanging mutes the expand and collapse handlers during the code's own changes.
 */
#include "player/panels/sushelltreeview.h"

#include "core/formatting.h"
#include "core/mainthread.h"
#include "core/suthread.h"
#include "platform/winapi/thread.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int NodeType = QTreeWidgetItem::UserType + 1;
constexpr int MaxWalkSteps = 21;
// Icon kinds the icon thread resolves.
constexpr int ikFile = 0, ikFolder = 1, ikDesktop = 2, ikVolume = 3, ikHome = 4;

// Counts up across all trees and is raised before use, so the first item gets 1 and 0 is free to
// mean "no item". Numbers are not reused, which is what lets a late answer miss.
std::atomic<quint64> GSerial{0};

// One folder reading at a time in the whole program; a waiter that is stopped leaves
// within 100 ms.
struct TEnumerationLock
{
    // Guards Busy alone and is held for moments; the reading itself runs with Busy set and M free,
    // so that waiters can wake up and look for a stop.
    std::mutex M;
    std::condition_variable Cond;
    bool Busy = false;
};
TEnumerationLock &EnumerationLock()
{
    static TEnumerationLock *l = new TEnumerationLock; // outlives threads still reading at exit
    return *l;
}

std::mutex GGateLock;
std::function<void(const QString &)> &Gate()
{
    static std::function<void(const QString &)> g;
    return g;
}

class TShellNode : public QTreeWidgetItem
{
public:
    explicit TShellNode(std::unique_ptr<TShellItem> AItem) : QTreeWidgetItem(NodeType), Item(std::move(AItem)) {}
    ~TShellNode() override;
    std::unique_ptr<TShellItem> Item;
};

// A name matches as a whole path part: "/dev/shm" is caught by "/dev", while "/devel" is not.
// "/run/media/usb" is caught by "/run" but let through again, as removable volumes are mounted
// there.
bool IsSystemMount(const QString &ARoot)
{
    for (const char *p : {"/proc", "/sys", "/dev", "/etc", "/boot", "/run", "/snap", "/var/lib"})
        if (ARoot == QLatin1String(p) || ARoot.startsWith(QLatin1String(p) + QLatin1Char('/')))
            return !ARoot.startsWith(QStringLiteral("/run/media/"));
    return false;
}

} // namespace

QStringList &ShellTreeExtensions()
{
    static QStringList l;
    return l;
}

// ---- reading a folder ----------------------------------------------------------------------

class TSuShellTreeEnumThread : public TSuThread
{
public:
    // Takes copies of the path, the root flag and the extension list on the main thread, so
    // Execute does not have to touch the item, which may be deleted meanwhile.
    TSuShellTreeEnumThread(TShellItem *AItem, TSuShellTreeView *ATree, quint64 AParentSerial)
        : TSuThread(true), FShellItem(AItem), FTree(ATree), FParentSerial(AParentSerial), FPath(AItem->Path()),
          FIsRoot(AItem->IsRoot()), FExtFilter(ShellTreeExtensions())
    {
    }
    ~TSuShellTreeEnumThread() override { TerminateAndWait(); }
    // Main thread only: cleared when the item goes.
    TShellItem *FShellItem;

protected:
    // Each way through ends in one call of Finish, a stopped or failed reading too, because the
    // queued function is what lowers the tree's counter and deletes this object.
    void Execute() override
    {
        SetThreadName(QStringLiteral("ShEnum"));
        TEnumerationLock &lock = EnumerationLock();
        {
            std::unique_lock g(lock.M);
            while (lock.Busy && !Terminated())
                lock.Cond.wait_for(g, std::chrono::milliseconds(100));
            if (Terminated()) {
                Finish({});
                return;
            }
            lock.Busy = true;
        }
        TEnumList list;
        try {
            {
                std::function<void(const QString &)> gate;
                {
                    std::lock_guard g(GGateLock);
                    gate = Gate();
                }
                if (gate)
                    gate(FPath);
            }
            if (!Terminated())
                list = FIsRoot ? EnumerateDesktop() : Enumerate();
        } catch (...) {
            // What was read so far is lost with the failure; the node shows no children.
        }
        {
            // Reached after an exception as well, thanks to the catch above; with Busy left set,
            // later readings in the program would wait until they were stopped.
            std::lock_guard g(lock.M);
            lock.Busy = false;
        }
        lock.Cond.notify_all();
        Finish(std::move(list));
    }

private:
    // Folders pass whatever their name, links to folders included. For files the part after the
    // last dot counts, in lower case: "Live.Set.MP3" gives "mp3", and a name without a dot is
    // refused.
    bool Accept(const QFileInfo &AInfo, bool &AIsFolder) const
    {
        AIsFolder = AInfo.isDir();
        if (AIsFolder)
            return true;
        const QString name = AInfo.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        const QString ext = name.mid(dot + 1).toLower();
        return ext.size() <= 20 && FExtFilter.contains(ext);
    }

    TEnumList Enumerate() const
    {
        TEnumList list;
        QDirIterator it(FPath, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (!Terminated() && it.hasNext()) {
            const QFileInfo fi = it.nextFileInfo();
            bool folder = false;
            if (Accept(fi, folder))
                list.push_back({QDir::cleanPath(fi.filePath()), fi.fileName(), folder});
        }
        return list;
    }

    // The file system's root first, then home and the volumes, so that the walk takes the
    // most specific of them (the last one whose path begins the target).
    TEnumList EnumerateDesktop() const
    {
        TEnumList list;
        list.push_back({QStringLiteral("/"), QStringLiteral("/"), true});
        const QString home = QDir::cleanPath(QDir::homePath());
        if (home != QLatin1String("/"))
            list.push_back({home, QStringLiteral("Home"), true});
        for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
            if (Terminated())
                break;
            const QString root = QDir::cleanPath(v.rootPath());
            if (!v.isValid() || !v.isReady() || root == QLatin1String("/") || root == home || IsSystemMount(root) ||
                !QFileInfo(root).isDir())
                continue;
            const QString name = v.displayName().isEmpty() ? root : v.displayName();
            list.push_back({root, name, true});
        }
        return list;
    }

    // On the main thread: the item forgets the thread in every case; a live reading's
    // result goes to the tree, then the walk takes its next step.
    void Finish(TEnumList AList)
    {
        // Noted here and asked again on the main thread, since a stop may arrive between queueing
        // the function and its run.
        const bool terminated = Terminated();
        auto done = [thr = this, tree = FTree, serial = FParentSerial, terminated, list = std::move(AList)]() mutable {
            if (thr->FShellItem && thr->FShellItem->FEnumThrd == thr)
                thr->FShellItem->FEnumThrd = nullptr;
            const bool live = thr->FShellItem && !terminated && !thr->Terminated();
            if (tree) {
                // Lowered for dropped readings too, to match the increment in StartEnumThread; the
                // signal below then finds the count already right.
                tree->FRunning--;
                if (live) {
                    // ShellEnumDone sets FNextExpandNode, which ExpandPathStep then uses up, so
                    // the order matters.
                    tree->ShellEnumDone(serial, std::move(list));
                    tree->ExpandPathStep();
                }
                emit tree->EnumerationDone();
            }
            delete thr; // waits for the last lines of Execute
        };
        try {
            QueueInMainThread(std::move(done));
        } catch (...) {
            // The program is going down: the thread object is left to the process's end.
        }
    }

    QPointer<TSuShellTreeView> FTree;
    const quint64 FParentSerial;
    const QString FPath;
    const bool FIsRoot;
    const QStringList FExtFilter;
};

// ---- icons ---------------------------------------------------------------------------------

class TSuShellTreeUpdateThread : public TSuThread
{
public:
    explicit TSuShellTreeUpdateThread(TSuShellTreeView *ATree) : TSuThread(true), L(ATree) {}
    ~TSuShellTreeUpdateThread() override { TerminateAndWait(); }
    TEvent &Event() { return FEvent; }

protected:
    // Sleeps on the event, then serves rows one by one until NextIconItem has none left. Each row
    // costs two visits to the main thread, one to fetch it and one to set the icon, with the
    // lookup of the icon name between them on this thread.
    void Execute() override
    {
        SetThreadName(QStringLiteral("ShellTreeThrd"));
        QMimeDatabase mimes;
        auto stop = [this] { return Terminated(); };
        while (!Terminated()) {
            FEvent.WaitFor(-1);
            while (!Terminated()) {
                quint64 serial = 0;
                QString path;
                int kind = ikFile;
                bool got = false;
                // L is only touched on the main thread, and only before the tree's
                // destructor has stopped this thread.
                if (!RunInMainThreadUnless([&] { got = !Terminated() && L->NextIconItem(serial, path, kind); }, stop) ||
                    !got)
                    break;
                QString name;
                switch (kind) {
                case ikFolder: name = QStringLiteral("folder"); break;
                case ikDesktop: name = QStringLiteral("user-desktop"); break;
                case ikVolume: name = QStringLiteral("drive-harddisk"); break;
                case ikHome: name = QStringLiteral("user-home"); break;
                default: name = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).iconName(); break;
                }
                if (!RunInMainThreadUnless([&] { if (!Terminated()) L->ApplyIcon(serial, name, kind); }, stop))
                    break;
            }
        }
    }

private:
    TSuShellTreeView *L;
    TEvent FEvent;
};

// ---- items ---------------------------------------------------------------------------------

TShellItem::TShellItem(TSuShellTreeView *ATree, const QString &ADisplayName, const QString &APath, bool AIsFolder,
                       bool AIsRoot)
    : FTree(ATree), FDisplayName(ADisplayName), FPath(APath), FIsFolder(AIsFolder), FIsRoot(AIsRoot),
      FSerial(++GSerial)
{
    FTree->FItems.insert(FSerial, this);
}

TShellItem::~TShellItem()
{
    // Cuts the link and asks for a stop without waiting, so that the main thread does not hang on
    // a slow disk. The thread object lives on until its queued function deletes it.
    if (FEnumThrd) {
        FEnumThrd->FShellItem = nullptr;
        FEnumThrd->Terminate();
        FEnumThrd = nullptr;
    }
    FTree->FItems.remove(FSerial);
}

void TShellItem::StartEnumThread(QTreeWidgetItem *ARoot)
{
    if (FEnumThrd)
        return;
    const TShellItem *parent = TSuShellTreeView::ItemOf(ARoot);
    auto *t = new TSuShellTreeEnumThread(this, FTree, parent ? parent->Serial() : 0);
    // Link and counter are set before the start and undone if it throws; the caller gets the
    // exception and the item can be read again later.
    FEnumThrd = t;
    FTree->FRunning++;
    try {
        t->Start();
    } catch (...) {
        FEnumThrd = nullptr;
        FTree->FRunning--;
        delete t;
        throw;
    }
}

TShellNode::~TShellNode()
{
    if (Item)
        Item->Tree()->NodeGone(this);
}

// ---- the tree ------------------------------------------------------------------------------

TSuShellTreeView::TSuShellTreeView(QWidget *AParent) : QTreeWidget(AParent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemExpanded, this, &TSuShellTreeView::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TSuShellTreeView::OnItemCollapsed);
    SetItemHeight(21);
    FUpdateThrd = new TSuShellTreeUpdateThread(this);
    FUpdateThrd->Start();
}

TSuShellTreeView::~TSuShellTreeView()
{
    FDestroying = true;
    // Stop first, then wake: woken the other way round, the thread could find no stop and go back
    // to sleep.
    FUpdateThrd->Terminate();
    FUpdateThrd->Event().SetEvent();
    TerminateThreadBackground(FUpdateThrd, 0);
    FUpdateThrd = nullptr;
    // Must not be left to QTreeWidget's destructor: deleting nodes and items still uses
    // FNextExpandNode and FItems, which are gone by then.
    clear();
}

void TSuShellTreeView::SetItemHeight(int AValue)
{
    FItemHeight = AValue;
    setStyleSheet(AValue > 0 ? QStringLiteral("QTreeView::item { height: %1px; }").arg(AValue) : QString());
}

TShellItem *TSuShellTreeView::ItemOf(const QTreeWidgetItem *ANode)
{
    // The type test makes the cast below valid; the placeholder, a plain QTreeWidgetItem, fails it
    // and yields null.
    if (!ANode || ANode->type() != NodeType)
        return nullptr;
    return static_cast<const TShellNode *>(ANode)->Item.get();
}

QTreeWidgetItem *TSuShellTreeView::NewNode(std::unique_ptr<TShellItem> AItem)
{
    TShellItem *item = AItem.get();
    auto *node = new TShellNode(std::move(AItem));
    item->FTreeNode = node;
    node->setText(0, item->DisplayName());
    node->setToolTip(0, item->Path());
    // The placeholder gives an unread folder its expand arrow.
    if (item->IsFolder())
        node->addChild(NewPlaceholder());
    return node;
}

QTreeWidgetItem *TSuShellTreeView::NewPlaceholder()
{
    auto *p = new QTreeWidgetItem;
    p->setText(0, QStringLiteral("..."));
    return p;
}

void TSuShellTreeView::NodeGone(QTreeWidgetItem *ANode)
{
    if (FNextExpandNode == ANode)
        FNextExpandNode = nullptr;
}

void TSuShellTreeView::InitTree(const QString &APath)
{
    FPathInitCnt = 0;
    // Deleting the old items stops their readings; results of theirs that are still queued are
    // then dropped.
    clear();
    // Cleaned like the paths of the entries, since the walk compares the two as text:
    // "/music//live/" becomes "/music/live".
    FPath = APath.isEmpty() ? QString() : QDir::cleanPath(APath);
    auto item = std::make_unique<TShellItem>(this, QStringLiteral("Desktop"), QString(), true, true);
    TShellItem *root = item.get();
    QTreeWidgetItem *node = NewNode(std::move(item));
    FChanging = true;
    addTopLevelItem(node);
    FChanging = false;
    FNextExpandNode = nullptr;
    root->StartEnumThread(node);
    WakeIcons();
}

QTreeWidgetItem *TSuShellTreeView::SelectedNode() const
{
    // The current node stands for the selection, a placeholder too; else the first
    // selected one.
    QTreeWidgetItem *node = currentItem();
    if (!node || (!node->isSelected() && ItemOf(node))) {
        const QList<QTreeWidgetItem *> sel = selectedItems();
        node = sel.isEmpty() ? nullptr : sel.constFirst();
    }
    return node;
}

QString TSuShellTreeView::SelectedPath() const
{
    QTreeWidgetItem *node = SelectedNode();
    const TShellItem *item = ItemOf(node);
    return item ? item->Path() : QString();
}

QString TSuShellTreeView::SelectedFolder() const
{
    QTreeWidgetItem *node = SelectedNode();
    const TShellItem *item = ItemOf(node);
    if (!item || item->Path().isEmpty())
        return QString();
    if (item->IsFolder())
        return item->Path();
    // "/music/a.mp3" gives "/music/"; for a file in the root the path is already "/" and gets no
    // second slash. A folder's own path is returned above without one added.
    QString dir = QFileInfo(item->Path()).path();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void TSuShellTreeView::ResetChildren(QTreeWidgetItem *ANode)
{
    const bool was = FChanging;
    FChanging = true;
    qDeleteAll(ANode->takeChildren());
    ANode->addChild(NewPlaceholder());
    FChanging = was;
}

bool TSuShellTreeView::CanExpand(QTreeWidgetItem *ANode)
{
    if (!ANode)
        return false;
    TShellItem *item = ItemOf(ANode);
    // A node collapsed and opened again before its reading ends is turned down here, so that the
    // same folder is not read twice at once.
    if (item && item->IsEnumThreadRunning())
        return false;
    ResetChildren(ANode);
    if (item && item->IsFolder())
        item->StartEnumThread(ANode);
    WakeIcons();
    return true;
}

void TSuShellTreeView::OnItemExpanded(QTreeWidgetItem *ANode)
{
    if (FChanging)
        return;
    if (!CanExpand(ANode)) {
        FChanging = true;
        ANode->setExpanded(false);
        FChanging = false;
    }
}

void TSuShellTreeView::OnItemCollapsed(QTreeWidgetItem *ANode)
{
    if (!FChanging && ItemOf(ANode))
        ResetChildren(ANode);
}

void TSuShellTreeView::ShellEnumDone(quint64 AParentSerial, TEnumList AList)
{
    TShellItem *parentItem = FItems.value(AParentSerial);
    QTreeWidgetItem *parent = parentItem ? parentItem->TreeNode() : nullptr;
    if (!parent)
        return;
    AddChildren(parent, AList);
    if (parentItem->IsRoot() && !parent->isExpanded()) {
        // Muted, because OnItemExpanded would throw the new children away and read again.
        FChanging = true;
        parent->setExpanded(true);
        FChanging = false;
    }
    // With a viewport of 420 pixels and rows of 21 there is room for 20: a list of 30 puts the
    // parent at the top, one of 15 scrolls just far enough to show its last child.
    const int rows = FItemHeight > 0 ? viewport()->height() / FItemHeight : 0;
    if (FItemHeight > 0 && rows < int(AList.size()))
        scrollToItem(parent, QAbstractItemView::PositionAtTop);
    else if (parent->childCount() > 0)
        scrollToItem(parent->child(parent->childCount() - 1));
}

bool TSuShellTreeView::PathOpensBelow(const QString &AItemPath) const
{
    if (AItemPath.isEmpty())
        return true;
    if (FPath == AItemPath)
        return true;
    // The slash keeps "/music" from matching "/musicals/a", and the root "/" is not doubled.
    const QString prefix = AItemPath.endsWith(QLatin1Char('/')) ? AItemPath : AItemPath + QLatin1Char('/');
    return FPath.startsWith(prefix);
}

void TSuShellTreeView::AddChildren(QTreeWidgetItem *AParent, const TEnumList &AList)
{
    const TShellItem *parentItem = ItemOf(AParent);
    TEnumList list = AList;
    // The Desktop's items keep their order; a folder's children: folders first, then the
    // natural order of their paths ("track2" before "track10").
    if (!parentItem || !parentItem->IsRoot())
        std::stable_sort(list.begin(), list.end(), [](const TEnumListItem &A, const TEnumListItem &B) {
            if (A.IsFolder != B.IsFolder)
                return A.IsFolder;
            return CompareStrLogical(A.Path, B.Path) < 0;
        });
    setUpdatesEnabled(false);
    const bool was = FChanging;
    FChanging = true;
    FNextExpandNode = nullptr;
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const TEnumListItem &e = list[i];
        QTreeWidgetItem *node = NewNode(std::make_unique<TShellItem>(this, e.DisplayName, e.Path, e.IsFolder, false));
        // The last match wins. For FPath "/home/u/Music" on the Desktop, "/" matches first and a
        // home folder "/home/u" then replaces it, which saves the steps from the root down.
        if (!FPath.isEmpty() && (!e.Path.isEmpty() || i == 0) && PathOpensBelow(e.Path))
            FNextExpandNode = node;
        nodes << node;
    }
    // The placeholder has no item, which is how it is known here. An empty folder is left with no
    // child and so loses its arrow.
    if (AParent->childCount() > 0 && !ItemOf(AParent->child(0)))
        delete AParent->takeChild(0);
    AParent->addChildren(nodes);
    FChanging = was;
    setUpdatesEnabled(true);
    WakeIcons();
}

// Takes one step per live reading. With home at "/home/u" and FPath "/home/u/Music", the Desktop's
// result opens Home, whose result opens Music, which is then selected as the end of the walk.
void TSuShellTreeView::ExpandPathStep()
{
    if (FPath.isEmpty() || FPathInitCnt >= MaxWalkSteps)
        return;
    ++FPathInitCnt;
    QTreeWidgetItem *node = FNextExpandNode;
    if (!node) {
        FPath.clear();
        return;
    }
    FNextExpandNode = nullptr;
    const TShellItem *item = ItemOf(node);
    if (!item)
        return;
    // Opening a closed node reaches CanExpand through OnItemExpanded; one already open sends no
    // signal, so CanExpand is called directly to read it.
    if (!node->isExpanded())
        node->setExpanded(true);
    else if (!CanExpand(node))
        return;
    WakeIcons();
    if (item->Path() == FPath) {
        // Leaves this node both current and the sole selected one, as SelectedNode prefers.
        // Clearing FPath turns later calls of this method into no-ops.
        setCurrentItem(node);
        clearSelection();
        node->setSelected(true);
        scrollToItem(node);
        FPath.clear();
    }
}

void TSuShellTreeView::WakeIcons()
{
    if (FUpdateThrd && !FDestroying)
        FUpdateThrd->Event().SetEvent();
}

void TSuShellTreeView::paintEvent(QPaintEvent *AEvent)
{
    QTreeWidget::paintEvent(AEvent);
    WakeIcons();
}

bool TSuShellTreeView::NextIconItem(quint64 &ASerial, QString &APath, int &AKind)
{
    if (FDestroying || FItemHeight <= 0 || topLevelItemCount() == 0)
        return false;
    QTreeWidgetItem *node = itemAt(QPoint(1, 1));
    if (!node)
        node = topLevelItem(0);
    // Covers about two screens: 420 pixels at 21 per row give 2 * 420 / 21 + 1 = 41, so rows 0 to
    // 41 are looked at.
    const int rows = qRound(2.0 * viewport()->height() / FItemHeight) + 1;
    for (int i = 0; node && i <= rows; ++i, node = itemBelow(node)) {
        const TShellItem *item = ItemOf(node);
        if (!item || item->IconKnown())
            continue;
        ASerial = item->Serial();
        APath = item->Path();
        if (item->IsRoot())
            AKind = ikDesktop;
        else if (item->IsFolder() && node->parent() && ItemOf(node->parent())->IsRoot())
            AKind = item->Path() == QDir::cleanPath(QDir::homePath()) ? ikHome : ikVolume;
        else
            AKind = item->IsFolder() ? ikFolder : ikFile;
        return true;
    }
    return false;
}

void TSuShellTreeView::ApplyIcon(quint64 ASerial, const QString &AIconName, int AKind)
{
    TShellItem *item = FItems.value(ASerial);
    if (FDestroying || !item || !item->TreeNode())
        return;
    // Marked even if the icon turns out empty; otherwise NextIconItem would hand out the same row
    // again and again.
    item->FIconKnown = true;
    // Files of one type share an icon name and thus one cached icon. The fallback of the first row
    // that brought the name is kept for the later ones.
    auto it = FIconCache.find(AIconName);
    if (it == FIconCache.end()) {
        static const QFileIconProvider provider;
        const QAbstractFileIconProvider::IconType fallback =
            AKind == ikFolder || AKind == ikHome   ? QAbstractFileIconProvider::Folder
            : AKind == ikVolume                     ? QAbstractFileIconProvider::Drive
            : AKind == ikDesktop                    ? QAbstractFileIconProvider::Desktop
                                                    : QAbstractFileIconProvider::File;
        it = FIconCache.insert(AIconName, QIcon::fromTheme(AIconName, provider.icon(fallback)));
    }
    item->TreeNode()->setIcon(0, *it);
}

void TSuShellTreeView::SetEnumerationGate(std::function<void(const QString &)> AGate)
{
    std::lock_guard g(GGateLock);
    Gate() = std::move(AGate);
}
