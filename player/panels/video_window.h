#pragma once
// The one video window of the process: libVLC draws the main video into its panel and a
// secondary (overlay) video into the window itself. Shows a default picture while no
// video plays, hides the mouse pointer while it rests, and goes full screen on a chosen
// monitor.
#include "controls/formbase.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>

class TPlayerIni;

class TVideoWindowFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TVideoWindowFrm(QWidget *AParent = nullptr);
    ~TVideoWindowFrm() override;

    // An index outside the monitors means the monitor nearest to the window.
    void SetFullscreen(int iMonitor);
    void ExitFullscreen();
    void ToggleFullScreenMode();

    const QString &DefaultImage() const { return FDefaultImage; }
    // Loads the picture when the name changes; an empty name clears it. A picture that
    // cannot be loaded is reported and the previous one is dropped.
    void SetDefaultImage(const QString &AValue);

    // X11 window ids: the panel (main video) and the window itself (secondary video).
    uint64_t MainHandle();
    uint64_t SecondaryHandle();

    // Before a video plays: shown when bShowVideoWindow or bVideoGoFullscreen (hidden
    // otherwise), full screen on iVideoMonitorNum with bVideoGoFullscreen, stay-on-top
    // with bVideoWindowAlwaysTop.
    void ApplyPlayerSettings(const TPlayerIni &AIni);

    // Makes the window libVLC's output: each video created afterwards asks for the
    // window (created when needed, settings of PlayerIni() applied) and draws into it.
    static void RegisterAsVideoOutput();
    // What the registered output answers: the window (created when needed) with AIni's
    // settings applied (none: as it is), and the id of its panel or, for a secondary
    // video, of the window itself. 0 without a widget application.
    static uint64_t VideoOutput(bool ASecondary, const TPlayerIni *AIni);

    bool IsFullscreen = false;
    bool StayOnTop() const { return FStayOnTop; }

    TSuPanel *Panel1 = nullptr;
    QImage Image1;
    TSuPosSave *SuPosSave1 = nullptr;
    QTimer *Timer1 = nullptr;

    // The millisecond tick the pointer timing uses (a steady clock unless replaced).
    std::function<uint32_t()> TickSource;

public slots:
    // Hides the pointer once the last recorded move is more than 2000 ms old.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormMouseMove();
    void SetPointerHidden(bool AHidden);
    // Changes window flags, keeping the window visible when it was.
    void SetFlags(Qt::WindowFlags AFlags);
    void SetStayOnTop(bool AValue);

    int32_t FSkip = 0;
    QCursor OldCursor;
    uint32_t FLastCursorMove = 0;
    int64_t FOldStyle = 0;
    QRect FOldRect;
    QString FDefaultImage;
    bool FStayOnTop = false;
    bool FPosRestored = false;
};

// The process's video window: created (deleted when the application quits) when ACreate
// and not there yet; null otherwise.
TVideoWindowFrm *GetVideoWindow(bool ACreate);

// The window's taskbar button. Our windows carry the tool-window type to stay off the
// taskbar; a window that is not ours is left alone.
void AddTaskbarButton(QWidget *AHwnd);
void RemoveTaskbarButton(QWidget *AHwnd);
