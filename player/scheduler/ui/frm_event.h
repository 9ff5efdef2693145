#pragma once
// The event editor: one scheduler event read into the controls, kept consistent while the
// user works and written back on OK. The editor works on its own copy: what the sweeper and
// artwork dialogs choose, and a "Save as new" clone, reach the caller only through OK.
// Main thread only.
#include "controls/formbase.h"
#include "core/schedule.h"

#include <QDialog>
#include <QTime>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace vc {

// The result of the last confirmed start-time dialog while an editor is open.
struct TStartTimeEditDataRec
{
    bool Valid = false;
    QString Hours, Minutes, Seconds, AddTime;
};
TStartTimeEditDataRec &TStartTimeEditData();

// An action another window hands over for the next event the editor opens; used once.
QString &PendingEventAction();

// Lays the seven day boxes (Sunday first) out in one row from the left of the first, Monday
// first where the week starts on Monday; tab order follows, after ATabBefore.
void ArrangeDayCheckBoxes(const std::array<QCheckBox *, 7> &ABoxes, QWidget *ATabBefore, double AScale);
void ArrangeDayCheckBoxes(const std::array<QCheckBox *, 7> &ABoxes, QWidget *ATabBefore, double AScale,
                          bool AMondayFirst);
// "Media Files, Playlists (line.in *.m3u *.m3u8 *.mp3 ...)".
QString MediaOpenFilter();
void SetMediaOpenFilter(QFileDialog *ADialog);
// The locale's short date format with the year shown as asterisks.
QString GetEveryYearDateFormat();
QString EveryYearDateFormat(const QString &AShortFormat);
// Pops the menu up at the bottom-left corner of the control.
void PopupMenuBelowControl(QWidget *AControl, QMenu *AMenu);
// Custom colours kept as "ColorA=BBGGRR" lines, into the colour dialog and out of it.
void LoadColorDialogCustomColors(const QStringList &ALines, bool ATrim);
QStringList ColorDialogCustomColors();

// Time of day of a day number and back.
QTime FracToTime(double AFrac);
double TimeToFrac(const QTime &ATime);

// The tag written behind a group name: "[#Red]" for a named colour, else "[##00BBGGRR]".
QString GroupColorTag(TColor AColor);

class TEventFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TEventFrm(QWidget *AParent = nullptr);
    ~TEventFrm() override;

    // The caller's event (the clone after "Save as new", then owned by this form until the
    // caller takes it with TakeNewEvent).
    TSchedule *EditItem = nullptr;
    bool IsNew = false;
    bool DeleteItem = false;
    bool SaveAsNew = false;
    bool FHours = true;
    bool noupd = false;
    QString TmpFilename;

    // After OK with SaveAsNew: the new event for the caller's list.
    std::unique_ptr<TSchedule> TakeNewEvent();

    void LoadEvent();
    // The controls into AEvent (EditItem when null).
    void StoreEvent(TSchedule *AEvent = nullptr);
    void UpdateActionControls(const QString &AAction);
    void UpdateEditButton();
    void UpdateRepeats();
    void UpdateLastRepeatLabel();
    void SetInsertControlsEnabled(bool AEnabled);
    void TranslateEventForm();
    // The text the action box's handlers pass on.
    QString CurrentAction() const;

    // Commands of the buttons (callable from tests).
    void DeleteEventClicked();
    void SaveAsNewClicked();
    bool SetDefaultClicked();
    void ChangeGroupColor();
    void ChangeColor(bool ABackground);
    void ResetColors();
    void OpenHoursDialog();
    void OpenFillersDialog();
    void OpenArtworkPicker();
    void OpenActionsDialog();
    void OpenWizard();
    void EditAction();
    void SelectFile();
    // Where "Set default" writes: "Presets/DefaultEvent.sdl" in the data folder.
    static QString DefaultEventFileName();

    // Controls named as the form names them.
    QCheckBox *chEnabledEvent;
    QComboBox *_file;
    QLineEdit *edMultipleActns;
    QPushButton *Button4, *BitBtn1, *BitBtn3, *btEdit;
    QDateEdit *_date;
    QTimeEdit *_time;
    QCheckBox *Label1;
    QToolButton *btDate;
    QMenu *pmDate;
    QAction *Everyyear1;
    QCheckBox *rightnow, *cbAbove;
    QLabel *lbInsertPosition, *lbInsertType, *lbAboveAirDetails;
    QComboBox *cbInsertPosition, *cbInsertType;
    QLabel *Label3, *Label13;
    QSlider *tbgain;
    QCheckBox *chDoNotActionWhenStop, *chSetArtwork, *chPausePlaylist, *cbShuffle;
    QPushButton *btSetArtwork;
    QCheckBox *cbRepeat;
    QSpinBox *nbRepeatPer;
    QLabel *Label4, *Label6, *Label10, *lbRepeatFriendly, *imgRptWarning, *imgRptError;
    QMenu *pmInterval;
    QCheckBox *Label7;
    QSpinBox *nbRepeatCnt;
    QComboBox *cbExpires;
    QDateEdit *DateDel;
    QCheckBox *DateDelCheck; // the check box of DateDel
    QTimeEdit *TimeDel;
    QToolButton *btExpDate;
    QMenu *pmExpDate;
    QAction *Everyyear2;
    QLineEdit *edTaskName;
    QCheckBox *GroupBox1;
    std::array<QCheckBox *, 7> cb{};
    QCheckBox *cb_all;
    QCheckBox *chWeeks;
    std::array<QCheckBox *, 5> chw{};
    QRadioButton *Label2, *rbHours;
    QPushButton *Button5;
    QCheckBox *chMaxTimeWaitOn;
    QSpinBox *uMaxTimeWaitMin, *uMaxTimeWaitSec;
    QLabel *Label9;
    QComboBox *cbWaitAction;
    QCheckBox *chTaskNameIsTitle, *chDTMF;
    QLineEdit *edDTMF, *edEndDTMF;
    QCheckBox *chEndDTMF, *chDTMFOnly, *chDoNotRunIfHaveScheduled, *chStartEarlier;
    QLabel *Panel1;
    QMenu *PopupMenu1;
    QComboBox *edGroupName;
    QCheckBox *chOverrideRelay, *chFillers;
    QPushButton *btFillers;
    QCheckBox *chDurationLimit;
    QSpinBox *nbDurationLimit;
    QPushButton *Button1, *Button2, *Button3, *Button6, *Button7, *btDefault;

    TColor SampleFont() const { return FFont; }
    TColor SampleBack() const { return FBack; }
    void SetSampleColors(TColor AFont, TColor ABack);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    void StartTimeClicked();
    void RepeatClicked();
    void ExpiresChanged();
    void DateDelChecked();
    void EveryYearChanged(QDateEdit *ADate, QAction *AItem);
    void AllDaysClicked();
    void DayClicked();
    void DurationLimitClicked();
    void DTMFClicked();
    void FillersClicked();
    void DateChecked();
    void WeeksClicked();
    void DaysOfWeekClicked();
    void ActionTextChanged();
    bool ConfirmPastExpiry();

    // The copy being edited: what the sweeper dialog and the artwork picker choose waits
    // here until OK.
    TSchedule &Work();
    std::unique_ptr<TSchedule> FWork;
    std::unique_ptr<TSchedule> FClone;
    TColor FFont = clWindowText, FBack = clWindow;
    bool FDayTag = false;
    bool FUpdatingAction = false;
    QString FDefaultDateFormat;
};

} // namespace vc
