#pragma once
// The voice-track recorder's window: Record, Stop, Play, the edits, Save as FLAC in the
// voice-track folder and Insert into the receiver's playlist. It stays on top.
#include "platform/winapi/ipc_window.h"
#include "voxtaker/vt_recorder.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TAudio;
class TAudioPaint;
class TSuLevelGraph2;
class TTBar;

namespace vc::voxtaker {

class TForm6 : public QWidget
{
    Q_OBJECT
public:
    // AArgs: the command line after the program name (the receiver's window).
    explicit TForm6(const QStringList &AArgs, QWidget *AParent = nullptr);
    ~TForm6() override;

    TTake &Take() { return FTake; }
    TRecorder &Recorder() { return *FRecorder; }
    HWND Receiver() const { return FPlayerWnd; }
    // The window the process's reports go to.
    HWND ReportWnd() const { return FWnd; }
    bool RecordingSaved() const { return FRecordingSaved; }
    QString SavedFile() const { return FSavedFile; }
    // The file the save dialog gives for the proposed path; empty: cancelled. Tests set it.
    std::function<QString(const QString &AProposed)> ChooseFile;

    void bRecClick();
    void bStopClick();
    void bPlayClick();
    bool Save();
    void Insert();
    void RefreshWaveform();
    void Edit(int AOp); // 0 undo, 1 delete before, 2 delete after, 3 normalize
    void SetGain(int ADb);

    QPushButton *bRec, *bStop, *bPlay, *Button5, *Button4, *Button1, *Button2, *Button6;
    QLabel *Label1, *lbcmgain;
    TAudioPaint *AP;
    TSuLevelGraph2 *LV;
    TTBar *Gain;
    QMenu *PopupMenu1;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;

private:
    void FirstShow();
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void OnErrorMsg(const QString &AText);
    void Timer1Timer();
    void Timer2Timer();
    void ShowLevels(double ALeft, double ARight);
    TTake FTake;
    std::unique_ptr<TAudio> FAudio;
    std::unique_ptr<TRecorder> FRecorder;
    HWND FPlayerWnd = 0;
    HWND FWnd = 0;
    bool FRecordingSaved = false;
    bool FShown = false;
    int FTimer2Ticks = 0;
    QString FSavedFile;
    QTimer *Timer1, *Timer2;
};

} // namespace vc::voxtaker
