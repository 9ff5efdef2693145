/*
 * Answers Qt's accessibility queries for a flat list and a date picker with interfaces of its own.
 * The constructor of either widget makes sure one factory is installed; Qt calls it when an
 * interface is wanted, and it picks the class by the widget's type. The interfaces read the widget
 * live, and the list's one hands out row objects by index. In the other direction the widgets
 * raise events when the current row, the selection or the date changes; the row index in an event
 * is the one child() takes.
 */
#include "controls/suacclistview.h"

#include "controls/sudatetimepicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <mutex>

namespace {

class TAccListView;

// One row of the list: no object of its own, read live from the list by its index.
class TAccListRow : public QAccessibleInterface
{
public:
    TAccListRow(TSuAccListView *AList, int ARow) : FList(AList), FRow(ARow) {}

    // A row stands for a position, not for an item: with 3 rows left the object for row 3 is
    // invalid, and it turns valid again once a fourth row exists. The QPointer becomes null when
    // the list is destroyed, so a row that outlives its list is invalid too.
    bool isValid() const override { return FList && FRow < FList->RowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FList ? FList->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FList.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Name && FList)
            return FList->RowCaption(FRow);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = FList->visualItemRect(FList->topLevelItem(FRow));
        // The item's rectangle is in viewport coordinates; mapping it from the list itself would
        // be off by the header's height.
        return QRect(FList->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const QTreeWidgetItem *it = FList->topLevelItem(FRow);
        s.selected = it->isSelected();
        s.focused = FList->hasFocus() && FList->currentItem() == it;
        return s;
    }

private:
    QPointer<TSuAccListView> FList;
    int FRow;
};

class TAccListView : public QAccessibleWidget
{
public:
    explicit TAccListView(TSuAccListView *AList) : QAccessibleWidget(AList, QAccessible::List) {}
    ~TAccListView() override
    {
        // Rows have no QObject whose destruction would make Qt drop them, so they are released
        // here by id.
        for (QAccessible::Id id : std::as_const(FRows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return List()->RowCount(); }
    QAccessibleInterface *child(int AIndex) const override
    {
        if (AIndex < 0 || AIndex >= childCount())
            return nullptr;
        // A row is built on its first request and the same object is returned from then on. The
        // range check comes first, so a kept row past the end is not handed out after the list
        // shrinks.
        auto it = FRows.constFind(AIndex);
        if (it != FRows.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *row = new TAccListRow(List(), AIndex);
        FRows.insert(AIndex, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    // Searches the rows child() has already built. One whose index now lies past the end gives -1,
    // in step with child().
    int indexOfChild(const QAccessibleInterface *AChild) const override
    {
        for (auto it = FRows.constBegin(); it != FRows.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == AChild)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface *childAt(int AX, int AY) const override
    {
        const QPoint p = List()->viewport()->mapFromGlobal(QPoint(AX, AY));
        const QTreeWidgetItem *it = List()->itemAt(p);
        return it ? child(List()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(it))) : nullptr;
    }
    QString text(QAccessible::Text AText) const override
    {
        switch (AText) {
        case QAccessible::Name: return vc::EditFamilyName(List(), *List());
        case QAccessible::Description: return List()->AccessibleDescription();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    // The widget's own actions: a reader may move the focus to the list.

private:
    TSuAccListView *List() const { return static_cast<TSuAccListView *>(widget()); }
    mutable QHash<int, QAccessible::Id> FRows;
};

class TAccDatePicker : public QAccessibleWidget, public vc::TReadOnlyText
{
public:
    explicit TAccDatePicker(TSuDateTimePicker *APicker) : QAccessibleWidget(APicker, QAccessible::EditableText) {}

    // The date or hour as shown is read through the text interface too.
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        // The void pointer loses its type, so it must be made from the text interface base; with
        // two base classes that part may lie at another address than the object.
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(AType);
    }
    using QAccessibleWidget::text;

    // The spin box's inner line edit is kept out of the tree, so a reader meets the picker as one
    // field.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text AText) const override
    {
        const auto *p = static_cast<TSuDateTimePicker *>(widget());
        switch (AText) {
        case QAccessible::Name: return vc::EditFamilyName(p, *p);
        case QAccessible::Description: return p->accessibleDescription();
        case QAccessible::Value: return p->text();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override {}

protected:
    QString Shown() const override { return static_cast<TSuDateTimePicker *>(widget())->text(); }
};

QAccessibleInterface *ReportControlsFactory(const QString &, QObject *AObject)
{
    if (auto *w = qobject_cast<TSuAccListView *>(AObject))
        return new TAccListView(w);
    if (auto *w = qobject_cast<TSuDateTimePicker *>(AObject))
        return new TAccDatePicker(w);
    return nullptr;
}

} // namespace

namespace vc {

void InstallReportAccessibleControls()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&ReportControlsFactory); });
}

} // namespace vc

TSuAccListView::TSuAccListView(QWidget *AParent) : QTreeWidget(AParent)
{
    // Qt keeps the interface it first creates for a widget, so the factory has to be there before
    // anyone asks for one.
    vc::InstallReportAccessibleControls();
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(2);
    header()->setStretchLastSection(true);
}

void TSuAccListView::SetAccessibleDescription(const QString &AValue)
{
    // Stored before the Qt setter, which raises a change event: a reader that asks at once gets
    // the new text from this field.
    FAccessibleDescription = AValue;
    setAccessibleDescription(AValue);
}

QString TSuAccListView::RowCaption(int ARow) const
{
    const QTreeWidgetItem *it = topLevelItem(ARow);
    return it ? it->text(0) : QString();
}

int TSuAccListView::SelectedRow() const
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    return sel.isEmpty() ? -1 : indexOfTopLevelItem(sel.first());
}

void TSuAccListView::currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious)
{
    // Skips QTreeView's own version, which would send its event as well. The repaint for a focus
    // frame across all columns is therefore done here.
    QAbstractItemView::currentChanged(ACurrent, APrevious);
    if (allColumnsShowFocus())
        viewport()->update();
    // Without the keyboard focus no event goes out, so a change made by the program does not pull
    // the reader to this list.
    if (!ACurrent.isValid() || !hasFocus())
        return;
    QAccessibleEvent ev(this, QAccessible::Focus);
    ev.setChild(ACurrent.row());
    QAccessible::updateAccessibility(&ev);
}

void TSuAccListView::selectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected)
{
    QAbstractItemView::selectionChanged(ASelected, ADeselected);
    // Selecting row 3 yields an index for each of the two columns, (3,0) and (3,1); keeping column
    // 0 gives one event for the row.
    const auto rows = [](const QItemSelection &ASel) {
        QList<int> r;
        for (const QModelIndex &i : ASel.indexes())
            if (i.column() == 0 && !r.contains(i.row()))
                r << i.row();
        return r;
    };
    for (int row : rows(ASelected)) {
        QAccessibleEvent ev(this, QAccessible::SelectionAdd);
        ev.setChild(row);
        QAccessible::updateAccessibility(&ev);
    }
    for (int row : rows(ADeselected)) {
        QAccessibleEvent ev(this, QAccessible::SelectionRemove);
        ev.setChild(row);
        QAccessible::updateAccessibility(&ev);
    }
}

TSuDateTimePicker::TSuDateTimePicker(QWidget *AParent) : QDateTimeEdit(AParent)
{
    vc::InstallReportAccessibleControls();
    // A changed date or hour is read out as the spin box's was.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // FSpoken still holds the previous text while the notice is sent and is replaced
        // afterwards; in the other order the new text would be reported as the old one too.
        const QString now = text();
        vc::NotifyAccessibleTextChanged(this, FSpoken, now);
        FSpoken = now;
    });
}
