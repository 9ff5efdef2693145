#pragma once
// The requested-songs window: the song-request frame in a window of its own, one at a time,
// its place kept in the data folder's "windowpos.ini". Escape or "Close" closes it.
#include <QWidget>

class TSongRequestFr;
class TSuButtonAcc;
class TSuPosSave;

class TSongRequestFrm : public QWidget
{
public:
    explicit TSongRequestFrm(QWidget *AParent = nullptr);
    // Makes the one window when there is none, then shows it.
    static TSongRequestFrm *ShowSongRequestWindow(QWidget *AMainWindow);
    static TSongRequestFrm *Instance();

    TSongRequestFr *SongRequestFr1 = nullptr;
    TSuButtonAcc *Button3 = nullptr;
    TSuPosSave *SuPosSave1 = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    bool FShown = false;
};
