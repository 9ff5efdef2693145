#pragma once
// The sweeper dialogs: the event's sweeper settings (TFillersFrm) and the global sweeper
// repeat protection (TSweeperRptFrm).
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
struct TSchedule;

namespace vc {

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
    QToolButton *btArtInterval, *btTrackInterval;
    QMenu *IntervalMenu(QSpinBox *ATarget);
    QPushButton *btOK, *btCancel;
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

    QLineEdit *edFillers;
    QToolButton *Button3;
    QCheckBox *chSubfolders, *chAllowMax, *chMultipleSweepers;
    QSpinBox *uFillerAmt, *uSweeperMin;
    QPushButton *btRepeat, *btOK, *btCancel;
};

} // namespace vc
