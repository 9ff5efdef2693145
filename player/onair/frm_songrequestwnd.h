#pragma once
// The requested-songs window: the song-request frame in a window of its own, one at a time,
// its place kept in the data folder's "windowpos.ini". Escape or "Close" closes it.
#include "player/onair/vc_toolwindow.h"

class TSongRequestFr;
class TSuButtonAcc;

class TSongRequestFrm : public vc::TSingleToolWindow<TSongRequestFrm>
{
public:
    explicit TSongRequestFrm(QWidget *AParent = nullptr);
    // Makes the window without an owner when there is none, then shows it.
    static TSongRequestFrm *ShowSongRequestWindow() { return ShowOne(nullptr, false); }

    TSongRequestFr *SongRequestFr1 = nullptr;
    TSuButtonAcc *Button3 = nullptr;

protected:
    void FormShow() override;
};
