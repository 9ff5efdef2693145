#pragma once
// Aids for screen-reader users: reaching a window's text lines with the Tab key, and
// sorting a list from a menu instead of by clicking its column headers.
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QTreeView;
class QWidget;

class TAcc
{
public:
    TAcc() = delete;
    // Makes every accessible static text of the window a tab stop. Texts inside frames
    // (widgets of the program's own classes that hold their own controls) are left alone;
    // only the window's own containers are entered. Tab order stays as designed.
    static void Enable(QWidget *AForm);
};

// Fills ASortItem (a "Sort" submenu) with one entry per visible column of ATree's header,
// in column order: text = the column's header text, data = the column index (the "Tag";
// hidden columns get no entry, so positions need not match). Every entry runs AHandler
// with itself; AItemOwner owns the entries. Earlier entries are removed and freed, and
// the submenu is made visible.
void FillSortMenu(QTreeView *ATree, QMenu *ASortItem, const std::function<void(QAction *)> &AHandler,
                  QObject *AItemOwner);
