#pragma once
// The playback-queue window: the queue frame over the main playback in a window above the
// main window, one at a time, its place kept in the profile's ".notespos" file.
#include <QWidget>

class QPushButton;
class TPlaybackQueueFr;
class TSuPosSave;

class TPlaybackQueueFrm : public QWidget
{
public:
    explicit TPlaybackQueueFrm(QWidget *AParent = nullptr);
    // Makes the one window when there is none; shows it and brings it to the front.
    static TPlaybackQueueFrm *ShowPlaybackQueueWindow(QWidget *AMainWindow);
    static TPlaybackQueueFrm *Instance();

    TPlaybackQueueFr *PlaybackQueueFr1 = nullptr;
    QPushButton *btClose = nullptr;
    TSuPosSave *SuPosSave1 = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    bool FShown = false;
};
