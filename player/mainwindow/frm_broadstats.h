#pragma once
// The broadcasting statistics window: the listener-statistics frame in a window of its
// own, one at a time, with its place kept in the profile's ".notespos" file and its period
// and column widths in the profile. Ctrl+Alt+F fills it with demonstration data.
#include <QPointer>
#include <QWidget>

class TStatsFr;
class TSuPosSave;

class TBroadStatsFrm : public QWidget
{
public:
    explicit TBroadStatsFrm(QWidget *AParent = nullptr);

    // Brings the one window to the front, or makes and shows it (above AMainWindow).
    static TBroadStatsFrm *ShowBroadStatsWindow(QWidget *AMainWindow);
    static TBroadStatsFrm *Instance();

    TStatsFr *Stats = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void FormShow();
    TSuPosSave *SuPosSave1 = nullptr;
    bool FShown = false;
};
