#pragma once
// The events overview's filter dialog: groups, action text and name text; OK stores them in
// the profile (EOFilterGroupsType ...), where the next analysis reads them.
//
//   TEventFilterFrm f(this);
//   f.exec();
//
// Main thread only.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vc {

class TEventFilterFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEventFilterFrm(QWidget *AParent = nullptr);

    // Lists the events' groups (colour tags cut off, case ignored), checking the names of
    // ASaved (TAB-separated).
    void FillGroups(const QString &ASaved);

    QRadioButton *rbAll;
    QRadioButton *rbSelect;
    QListWidget *ListView1;
    QCheckBox *chFilterAction;
    QLineEdit *edFilterAction;
    QCheckBox *chFilterName;
    QLineEdit *edFilterName;
    QPushButton *Button1;
    QPushButton *Button2;

public slots:
    void accept() override;
};

} // namespace vc
