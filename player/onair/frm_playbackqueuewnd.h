#pragma once
// The playback-queue window: the queue frame over the main playback in a window above the
// main window, one at a time, its place kept in the profile's ".notespos" file. "Close" and
// Escape close it; its frame leaves the queue's refresh list with it (the queue's change
// event stays: the queue tabs' frames follow it too).
#include "player/onair/vc_toolwindow.h"

class QPushButton;
class TPlaybackQueueFr;

class TPlaybackQueueFrm : public vc::TSingleToolWindow<TPlaybackQueueFrm>
{
public:
    explicit TPlaybackQueueFrm(QWidget *AParent = nullptr);
    // Makes the window above AMainWindow when there is none; shows it and brings it forward.
    static TPlaybackQueueFrm *ShowPlaybackQueueWindow(QWidget *AMainWindow) { return ShowOne(AMainWindow, true); }

    TPlaybackQueueFr *PlaybackQueueFr1 = nullptr;
    QPushButton *btClose = nullptr;

protected:
    void FormShow() override;
};
