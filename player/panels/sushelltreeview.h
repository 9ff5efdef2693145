#pragma once
// A folder-and-file tree rooted at a "Desktop" node whose items are the file system's
// root, the home folder and the mounted volumes. It shows folders and the files whose
// extension is in ShellTreeExtensions().
//
// Nothing here touches a disk on the main thread: every expansion reads its folder anew
// on a "ShEnum" thread (one reading at a time in the whole program, so a slow share is
// not hit twice), icons are chosen by extension on the tree's "ShellTreeThrd" thread for
// the rows on screen, and opening the tree at a path walks down one finished reading at a
// time (at most 21 steps). Nodes and items change on the main thread only.
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class TSuShellTreeEnumThread;
class TSuShellTreeUpdateThread;
class TSuShellTreeView;

// The accepted file extensions: lower case, without dot. The owner fills them at start.
// Main thread; each reading takes its own copy.
QStringList &ShellTreeExtensions();

// One entry of a folder reading.
struct TEnumListItem
{
    QString Path;
    QString DisplayName;
    bool IsFolder = false;
};
using TEnumList = std::vector<TEnumListItem>;

// What a node shows: one per node, owned by it (the "..." placeholder has none).
class TShellItem
{
public:
    TShellItem(TSuShellTreeView *ATree, const QString &ADisplayName, const QString &APath, bool AIsFolder,
               bool AIsRoot);
    // A reading still running for the item is told to forget it and stopped.
    ~TShellItem();
    TShellItem(const TShellItem &) = delete;
    TShellItem &operator=(const TShellItem &) = delete;

    const QString &DisplayName() const { return FDisplayName; }
    // Empty for the Desktop item.
    const QString &Path() const { return FPath; }
    bool IsFolder() const { return FIsFolder; }
    bool IsRoot() const { return FIsRoot; }
    bool IconKnown() const { return FIconKnown; }
    quint64 Serial() const { return FSerial; }
    TSuShellTreeView *Tree() const { return FTree; }
    QTreeWidgetItem *TreeNode() const { return FTreeNode; }

    // Starts the reading of the item's folder into ARoot (null: the tree's root level);
    // nothing while one runs.
    void StartEnumThread(QTreeWidgetItem *ARoot);
    bool IsEnumThreadRunning() const { return FEnumThrd != nullptr; }

private:
    friend class TSuShellTreeView;
    friend class TSuShellTreeEnumThread;
    TSuShellTreeView *FTree;
    QString FDisplayName;
    QString FPath;
    bool FIsFolder;
    bool FIsRoot;
    bool FIconKnown = false;
    quint64 FSerial;
    QTreeWidgetItem *FTreeNode = nullptr;
    TSuShellTreeEnumThread *FEnumThrd = nullptr;
};

class TSuShellTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TSuShellTreeView(QWidget *AParent = nullptr);
    // The icon thread is stopped in the background; the nodes go first.
    ~TSuShellTreeView() override;

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue);

    // Rebuilds the tree from the Desktop node and, when APath is not empty, opens it at
    // APath, one level per finished reading. Nothing is selected here.
    void InitTree(const QString &APath);
    // The selected node (the current one when it is selected or a placeholder).
    QTreeWidgetItem *SelectedNode() const;
    // The selected node's path; empty with nothing or a placeholder selected.
    QString SelectedPath() const;
    // SelectedPath when it is a folder, else its folder with a trailing "/". Asks the
    // disk, so a caller that must not block probes it off the main thread.
    QString SelectedFolder() const;

    // The node's item; null for a placeholder or no node.
    static TShellItem *ItemOf(const QTreeWidgetItem *ANode);
    // False for no node and for a node whose folder is still being read; otherwise the
    // node's children become the placeholder and its reading starts.
    bool CanExpand(QTreeWidgetItem *ANode);

    // Steps of the current walk towards a path (0 after InitTree).
    int PathInitCnt() const { return FPathInitCnt; }
    // The path the walk still has to open; empty when none.
    const QString &PendingPath() const { return FPath; }
    // Readings of this tree still running.
    int RunningEnumerations() const { return FRunning; }

    // Tests hold a reading back here: called on the reading's thread, holding the
    // program-wide reading lock, before the folder is read.
    static void SetEnumerationGate(std::function<void(const QString &APath)> AGate);

    // A node is being deleted (the walk forgets it).
    void NodeGone(QTreeWidgetItem *ANode);

signals:
    // A reading's children were added (or dropped because their node had gone).
    void EnumerationDone();

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    friend class TShellItem;
    friend class TSuShellTreeEnumThread;
    friend class TSuShellTreeUpdateThread;

    void OnItemExpanded(QTreeWidgetItem *ANode);
    void OnItemCollapsed(QTreeWidgetItem *ANode);
    void ResetChildren(QTreeWidgetItem *ANode);
    QTreeWidgetItem *NewNode(std::unique_ptr<TShellItem> AItem);
    static QTreeWidgetItem *NewPlaceholder();
    // A reading's result for the node of the item AParentSerial (dropped when it is gone).
    void ShellEnumDone(quint64 AParentSerial, TEnumList AList);
    void AddChildren(QTreeWidgetItem *AParent, const TEnumList &AList);
    void ExpandPathStep();
    bool PathOpensBelow(const QString &AItemPath) const;
    void WakeIcons();
    // The icon thread's two calls on the main thread.
    bool NextIconItem(quint64 &ASerial, QString &APath, int &AKind);
    void ApplyIcon(quint64 ASerial, const QString &AIconName, int AKind);

    int FItemHeight = 21;
    QString FPath;
    QTreeWidgetItem *FNextExpandNode = nullptr;
    int FPathInitCnt = 0;
    int FRunning = 0;
    bool FChanging = false;
    bool FDestroying = false;
    QHash<quint64, TShellItem *> FItems;
    QHash<QString, QIcon> FIconCache;
    TSuShellTreeUpdateThread *FUpdateThrd = nullptr;
};
