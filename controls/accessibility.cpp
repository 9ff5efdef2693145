/*
 * Turns the static texts of a form into tab stops and rebuilds a sort menu from a tree's visible
 * columns. The first walks the child widgets recursively, going down only into containers it knows
 * by class name. The second empties the menu before filling it, so it can be called again whenever
 * the columns change.
 */
#include "controls/accessibility.h"

#include "controls/suaccessible.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

namespace {

// The window's own containers: Qt's classes and the suite's panels and pages. Any other
// class is a frame with controls of its own.
bool IsOwnContainer(const QWidget *AWidget)
{
    // This is the most derived class that has its own meta-object, so a subclass of TSuPanel with
    // its own Q_OBJECT doesn't match and counts as a frame.
    const char *cn = AWidget->metaObject()->className();
    if (cn[0] == 'Q')
        return true;
    static const char *const Containers[] = {"TSuPanel", "TSuPageControl", "TSuPageControl2", "TMyTabSheet2"};
    for (const char *c : Containers)
        if (qstrcmp(cn, c) == 0)
            return true;
    return false;
}

void EnableIn(QWidget *AParent)
{
    for (QObject *o : AParent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        if (auto *st = qobject_cast<TSuStaticText *>(w))
            st->SetTabStop(true);
        else if (IsOwnContainer(w))
            EnableIn(w);
    }
}

} // namespace

void TAcc::Enable(QWidget *AForm)
{
    if (AForm)
        EnableIn(AForm);
}

void FillSortMenu(QTreeView *ATree, QMenu *ASortItem, const std::function<void(QAction *)> &AHandler,
                  QObject *AItemOwner)
{
    if (!ASortItem)
        return;
    ASortItem->menuAction()->setVisible(true);
    const QList<QAction *> old = ASortItem->actions();
    // Entries may belong to AItemOwner instead of the menu, so removing them wouldn't free them.
    for (QAction *a : old) {
        ASortItem->removeAction(a);
        delete a;
    }
    if (!ATree || !ATree->model())
        return;
    const QAbstractItemModel *model = ATree->model();
    const QHeaderView *header = ATree->header();
    for (int col = 0; col < model->columnCount(); ++col) {
        // With column 1 of three hidden, the entries carry 0 and 2.
        if (header->isSectionHidden(col))
            continue;
        auto *a = new QAction(model->headerData(col, Qt::Horizontal).toString(), AItemOwner ? AItemOwner : ASortItem);
        a->setData(col);
        if (AHandler)
            QObject::connect(a, &QAction::triggered, a, [a, AHandler] { AHandler(a); });
        ASortItem->addAction(a);
    }
}
