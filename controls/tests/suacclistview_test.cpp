// The report window's accessible lists and pickers as a screen reader reaches them.
#include "controls/suacclistview.h"
#include "controls/sudatetimepicker.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(SuAccListView, EmptyListWithLabelOrName)
{
    QWidget form;
    auto *label = new QLabel(QStringLiteral("Available fields"), &form);
    auto *list = new TSuAccListView(&form);
    list->setAccessibleName(QStringLiteral("Fallback"));
    // Qt keeps the interface in its own cache and owns it, so the test never deletes it.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->role(), QAccessible::List);
    // The plain number is checked as well as the name, since it is what the role is passed on as;
    // 33 is a list, and 34 below a list item.
    EXPECT_EQ(int(a->role()), 33);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Fallback"));
    // The label wins over the accessible name. The interface was fetched earlier and still gives
    // the new text, so names are looked up when asked for.
    list->SetAssociateLabel(label);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Available fields"));
    EXPECT_EQ(a->child(0), nullptr);
    EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
}

TEST(SuAccListView, RowsAreNamedItemsAndTheSelectionIsTheirState)
{
    QWidget form;
    auto *list = new TSuAccListView(&form);
    for (const char *c : {"Title", "Artist", "Length"})
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(c), QStringLiteral("key")}));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
    ASSERT_EQ(a->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *row = a->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(int(row->role()), 34);
        EXPECT_EQ(row->text(QAccessible::Name), list->RowCaption(i));
        // Child, index and parent have to agree, or a reader walking the tree would lose its
        // place.
        EXPECT_EQ(a->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), a);
        EXPECT_FALSE(row->state().selected) << i;
        EXPECT_TRUE(row->text(QAccessible::Value).isEmpty());
    }
    EXPECT_EQ(a->child(3), nullptr); // one past the last row
    EXPECT_EQ(list->SelectedRow(), -1);
    list->topLevelItem(1)->setSelected(true);
    // The state is read from the list at the time of the call; nothing has to be refreshed after
    // the selection changed.
    EXPECT_TRUE(a->child(1)->state().selected);
    EXPECT_FALSE(a->child(0)->state().selected);
    EXPECT_EQ(list->SelectedRow(), 1);
    // A row removed: its interface stops being valid and the count follows.
    QAccessibleInterface *last = a->child(2);
    // takeTopLevelItem hands the item to the caller, who must delete it. The interface outlives
    // its row, so isValid has to answer without touching the deleted item.
    delete list->takeTopLevelItem(2);
    EXPECT_EQ(a->childCount(), 2);
    EXPECT_FALSE(last->isValid());
}

TEST(SuDateTimePicker, AnswersAsTheEditDoes)
{
    QWidget form;
    auto *label = new QLabel(QStringLiteral("Start date"), &form);
    auto *p = new TSuDateTimePicker(&form);
    // A fixed format keeps the expected text independent of the machine's locale.
    p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    p->setDate(QDate(2024, 3, 1));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(p);
    ASSERT_NE(a, nullptr);
    p->setAccessibleName(QStringLiteral("Picker"));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Picker"));
    p->SetAssociateLabel(label);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Start date"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("2024-03-01"));
    // The picker presents itself as one element, without its inner edit as a child.
    EXPECT_EQ(a->childCount(), 0);
    // Its text is read through the text interface, the new date once it changed.
    QAccessibleTextInterface *t = a->textInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(0, t->characterCount()), QStringLiteral("2024-03-01"));
    // The text interface fetched before the change is used again, so it must read the current text
    // and not a copy.
    p->setDate(QDate(2024, 3, 2));
    EXPECT_EQ(t->text(0, t->characterCount()), QStringLiteral("2024-03-02"));
}

} // namespace
