#pragma once
// A flat progress bar (frame, background, filled bar) that can also run by itself against
// the clock: GotoMax fills it in real time, one position per millisecond, until it reaches
// Max, with pause and resume.
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

class TSuProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit TSuProgressBar(QWidget *AParent = nullptr);

    TColor ProgressColor() const { return FProgressColor; }
    void SetProgressColor(TColor AValue);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor AValue);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue);
    int FrameSize() const { return FFrameSize; }
    void SetFrameSize(int AValue);
    TColor ProgressColorEnd() const { return FProgressColorEnd; }
    void SetProgressColorEnd(TColor AValue);
    int64_t Max() const { return FMax; }
    // 0 becomes 1; a maximum of 1 stops timed progress.
    void SetMax(int64_t AValue);
    int64_t Pos() const { return FPos; }
    // Limited to Max from above; OnPosChange fires when the stored value changes.
    void SetPos(int64_t AValue);

    // Timed progress from now on, one position per millisecond.
    void GotoMax();
    void Pause();
    void Unpause();
    bool Paused() const { return FPaused; }
    bool TimedProgressRunning() const { return Timer && Timer->isActive(); }
    // One tick of timed progress (the timer calls it every 50 ms).
    void TimerTick();
    // The millisecond clock timed progress reads (the system's tick count unless set).
    void SetClock(std::function<uint32_t()> AClock) { FClock = std::move(AClock); }

    // Where the frame and the bar are drawn.
    QRect FrameRect() const;
    QRect BarRect() const;

    vc::SignalOf<void(QObject *Sender)> OnPosChange;
    vc::SignalOf<void(QObject *Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    uint32_t Now() const;

    TColor FProgressColor = 0x008000;
    TColor FBackColor = 0xFFFFFF;
    TColor FFrameColor = 0x000000;
    int FFrameSize = 0;
    TColor FProgressColorEnd = 0x0000FF;
    int64_t FMax = 100;
    int64_t FPos = 0;
    uint32_t GTC_Start = 0;
    uint32_t FPauseSt = 0;
    bool FPaused = false;
    uint32_t FPauseAmt = 0;
    QPointer<QTimer> Timer;
    std::function<uint32_t()> FClock;
};
