#pragma once
// The start times of an event that does not start once a day: an hour grid with minutes
// and a second (THoursFrm, page 0), or a list of custom start times (page 1), each edited
// in TTimeFrm through EditTimeItem. Main thread only.
#include "controls/formbase.h"
#include "core/schedule.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace vc {

class THoursFrm : public QDialog
{
    Q_OBJECT
public:
    explicit THoursFrm(QWidget *AParent = nullptr);

    // The 24-character hours string of the hour boxes ("1" ticked).
    QString GetStringFromControls() const;
    // Ticks hour k for each "1" among the first 24 characters; never unticks.
    void SetControlsFromString(const QString &AHours);
    // Shows page 0 (hour grid) or 1 (custom times).
    void ShowPage(int AIndex);
    // Lines of lTime, one per custom time.
    void RefillTimeList();
    static QString TimeItemText(const TTimeArrayItem &AItem);

    TScheduleTimeArray FTimeArr;

    QRadioButton *rbHours, *rbMultiple;
    QStackedWidget *Pages;
    std::array<QCheckBox *, 24> HourBoxes{};
    QCheckBox *CheckBox25; // "All"
    QLineEdit *edMinutes;
    QSpinBox *nbSecond;
    QListWidget *lTime;
    QPushButton *btAdd, *btEdit, *btDelete, *btClear, *Button1, *Button2;

    void AddItem();
    void EditSelected();
    void DeleteSelected();
    void ClearItems();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
};

class TTimeFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TTimeFrm(QWidget *AParent = nullptr);
    const TTimeArrayItem &Item() const { return FItem; }
    void SetItem(const TTimeArrayItem &AItem);

    QTimeEdit *_time;
    QCheckBox *GroupBox1; // "Days of week:"
    std::array<QCheckBox *, 7> cb{};
    QCheckBox *cb_all;
    QPushButton *Button1, *Button2;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void UpdateDayControls();
    TTimeArrayItem FItem;
    bool FUpdating = false;
};

// Shows TTimeFrm on AItem; true and the edited item after OK.
bool EditTimeItem(QWidget *AOwner, TTimeArrayItem &AItem);

} // namespace vc
