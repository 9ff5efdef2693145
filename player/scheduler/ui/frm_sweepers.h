#pragma once
// The sweeper dialogs: the event's sweeper settings (TFillersFrm) and the global sweeper
// repeat protection (TSweeperRptFrm). Both translate themselves from the language file and
// open the sweeper help topic from "?".
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
struct TSchedule;

namespace vc {

// The help topic of both dialogs.
QString SweeperHelpTopic();

class TSweeperRptFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSweeperRptFrm(QWidget *AParent = nullptr);
    // The four settings from and to the player settings.
    void LoadFromSettings();
    void StoreToSettings();

    QCheckBox *cbNoRptArtist, *cbNoRptTrack;
    QSpinBox *uNoRptArt, *uNoRptTrack;
    // The buttons beside the minutes ("Edit7", "Edit4"): the interval menu drops below.
    QToolButton *btArtInterval, *btTrackInterval;
    // Hidden: the minutes as days, hours and minutes.
    QLabel *lbArtDays, *lbTrackDays;
    QMenu *IntervalMenu(QSpinBox *ATarget);
    QPushButton *btOK, *btCancel, *btHelp;
};

// Shows the repeat dialog modally; OK stores the settings.
void ShowSweeperRepeatDialog(QWidget *AOwner);

class TFillersFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TFillersFrm(QWidget *AParent = nullptr);
    void LoadFromEvent(const TSchedule &AEvent);
    void StoreToEvent(TSchedule &AEvent) const;

    QLabel *lbFillers, *lbFillerAmt, *lbFillerAmtUnit, *lbSweeperMin, *lbSweeperMinUnit;
    QLineEdit *edFillers;
    QToolButton *Button3;
    QCheckBox *chSubfolders, *chAllowMax, *chMultipleSweepers;
    QSpinBox *uFillerAmt, *uSweeperMin;
    // btRepeat may be hidden by a user that keeps no sweeper repeat protection.
    QPushButton *btRepeat, *btOK, *btCancel, *btHelp;
};

} // namespace vc
