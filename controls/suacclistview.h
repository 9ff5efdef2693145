#pragma once
// The accessible field list and date picker of the report window. The list is named after
// its associated label (even an empty one), else its accessibleName; it is a List whose
// rows are ListItem children named by their first column, a selected row carrying the
// selected state. The picker answers as the accessible edit does (suaccessible.h).
#include "controls/suaccessible.h"

#include <QTreeWidget>

namespace vc {
// Registers the interfaces of TSuAccListView and TSuDateTimePicker with Qt (once).
void InstallReportAccessibleControls();
} // namespace vc

class TSuAccListView : public QTreeWidget, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuAccListView(QWidget *AParent = nullptr);

    const QString &AccessibleDescription() const { return FAccessibleDescription; }
    void SetAccessibleDescription(const QString &AValue);
    // The row's caption (its first column); empty for a row that is not there.
    QString RowCaption(int ARow) const;
    int RowCount() const { return topLevelItemCount(); }
    // The highlighted row, -1 when none.
    int SelectedRow() const;

protected:
    // The reader's events name the row (its index among the list's rows); the tree view's
    // own count the header and every column, so they named another row or none.
    void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override;
    void selectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected) override;

private:
    QString FAccessibleDescription;
};
