#pragma once
// The repeat-protection rules as controls: four rules, each a switch and a minute counter
// (0..20160) with an interval menu and a days/hours label, "Check last played tag" and
// "Multiple Artists". Used by the track-list rules dialog, the track-list preset dialog
// and the song-request rules dialog.
#include <QWidget>

class QCheckBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;
class TRepeatProtection;
class TSuButtonAcc;

class TfrRepeatProtection : public QWidget
{
    Q_OBJECT
public:
    explicit TfrRepeatProtection(QWidget *AParent = nullptr);

    // Translates the frame and keeps ARepeat (not owned; null: the caller fills the
    // controls itself); a given rule set is shown at once.
    void Init(TRepeatProtection *ARepeat);
    void UpdateUI();
    // The controls back into the rule set.
    void UpdateItem();
    // Refreshes the four days/hours labels.
    void FinishInit();

    // One rule's controls.
    struct TRule
    {
        QCheckBox *Check;
        QSpinBox *Counter;
        QToolButton *Drop;
        QLabel *Unit;
        QLabel *Days;
    };
    TRule Rules[4]; // artist, track, album, track title
    QCheckBox *chCheckLastPlayed;
    TSuButtonAcc *btMultipleArtists;
    QMenu *pmInterval;

    // The minutes of the interval menu's entries, in its order.
    static const int IntervalMinutes[10];
    // Their captions ("1 hour" ... "1 week").
    static QString IntervalCaption(int AIndex);

private:
    void ChooseInterval(int AMinutes);

    TRepeatProtection *FRepeat = nullptr;
    QSpinBox *FMenuCounter = nullptr; // the counter whose menu is open
};
