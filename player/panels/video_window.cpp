/*
 * Gives libVLC a window to draw in and manages its full-screen state, place and mouse pointer. The
 * callback set by RegisterAsVideoOutput goes through VideoOutput, which gets the window from
 * GetVideoWindow, applies the settings and answers with a native window id. Full screen is tracked
 * here rather than by Qt's window state: SetFullscreen keeps the windowed place and flags, and
 * ExitFullscreen puts them back. Mouse moves over the form and over the panel both end in
 * FormMouseMove, whose time stamp Timer1Timer compares with the current tick.
 */
#include "player/panels/video_window.h"

#include "audio/video_engine.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace {

// Becomes null by itself when the window is deleted, so GetVideoWindow can test it at any time.
QPointer<TVideoWindowFrm> GVideoWindow;

// Cut to 32 bits, the tick wraps about every 49.7 days; use it only for differences, never to
// compare which of two ticks is larger.
uint32_t SteadyTick()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr uint32_t kPointerIdleMs = 2000;
constexpr int kMoveEventsPerCheck = 10;

} // namespace

TVideoWindowFrm::TVideoWindowFrm(QWidget *AParent) : TFormEx(AParent)
{
    // a top-level window of its own, off the taskbar
    setWindowFlags(Qt::Window | Qt::Tool);
    setWindowTitle(QStringLiteral("Video"));
    resize(640, 360);
    // Called without a check by Timer1Timer and FormMouseMove, so a replacement must not be an
    // empty function.
    TickSource = &SteadyTick;

    Panel1 = new TSuPanel(this);
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setPalette(QPalette(Qt::black));
    Panel1->OnPaint.connect([this](TSuPanel *Sender, QPainter &Canvas) {
        // the picture shown while no video plays
        Canvas.fillRect(Sender->rect(), Qt::black);
        // Stretched to the panel without keeping its proportions: a 400x400 picture fills a
        // 640x360 panel. With no picture the panel stays black.
        if (!Image1.isNull())
            Canvas.drawImage(Sender->rect(), Image1);
    });
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Panel1);

    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetKey(QStringLiteral("Vc.VideoWindow"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TVideoWindowFrm::Timer1Timer);
    Timer1->start();

    // FormCreate
    OldCursor = cursor();
    // Without tracking, Qt sends move events only while a button is held, and a plain move would
    // not bring the pointer back. The panel covers the form, so it needs tracking too.
    setMouseTracking(true);
    Panel1->setMouseTracking(true);
    Panel1->installEventFilter(this);
    // OldCursor must be taken before this call, which replaces the form's cursor with the blank
    // one.
    SetPointerHidden(true);
    FLastCursorMove = 0;
    IsFullscreen = false;
}

TVideoWindowFrm::~TVideoWindowFrm()
{
    // FormDestroy: the full-screen bounds are no place to keep; the windowed one was
    // saved when the window went full screen
    if (!IsFullscreen)
        SuPosSave1->SavePos();
}

void TVideoWindowFrm::SetPointerHidden(bool AHidden)
{
    const QCursor c = AHidden ? QCursor(Qt::BlankCursor) : OldCursor;
    setCursor(c);
    Panel1->setCursor(c);
}

void TVideoWindowFrm::SetFlags(Qt::WindowFlags AFlags)
{
    // Leaving early matters: setWindowFlags hides a visible window, so setting the same flags
    // again would make a playing video flicker.
    if (windowFlags() == AFlags)
        return;
    const bool vis = isVisible();
    setWindowFlags(AFlags);
    if (vis)
        show();
}

void TVideoWindowFrm::SetStayOnTop(bool AValue)
{
    // Remembered even in full screen, where the flag itself stays on; ExitFullscreen then applies
    // the value set last.
    FStayOnTop = AValue;
    // full screen keeps the window on top whatever the setting
    Qt::WindowFlags f = windowFlags();
    f.setFlag(Qt::WindowStaysOnTopHint, AValue || IsFullscreen);
    SetFlags(f);
}

void TVideoWindowFrm::SetFullscreen(int iMonitor)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *scr = nullptr;
    // With two monitors, 0 and 1 pick one directly, while 2 or the -1 from ToggleFullScreenMode
    // takes the monitor under the window's centre. A centre that lies on no monitor falls through
    // to the window's own screen, then to the primary one.
    if (iMonitor >= 0 && iMonitor < screens.size())
        scr = screens[iMonitor];
    else
        scr = QGuiApplication::screenAt(geometry().center());
    if (!scr)
        scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr)
        return;
    // going full screen again (another monitor) keeps the windowed place and style
    if (!IsFullscreen) {
        // Has to run before the flags and geometry below change, or the full-screen bounds would
        // be saved as the windowed place.
        SuPosSave1->SavePos();
        FOldRect = geometry();
        FOldStyle = int64_t(windowFlags().toInt());
    }
    IsFullscreen = true;
    Qt::WindowFlags f = windowFlags();
    f |= Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    SetFlags(f);
    setGeometry(scr->geometry());
    // There is no window handle until the native window has been created.
    if (QWindow *w = windowHandle())
        w->setScreen(scr);
    if (isVisible())
        show();
}

void TVideoWindowFrm::ExitFullscreen()
{
    if (!IsFullscreen)
        return;
    IsFullscreen = false;
    Qt::WindowFlags f = Qt::WindowFlags::fromInt(int(FOldStyle));
    // FOldStyle holds the stay-on-top bit from before full screen; the setting may have changed
    // since, so FStayOnTop overrides it.
    f.setFlag(Qt::WindowStaysOnTopHint, FStayOnTop);
    SetFlags(f);
    setGeometry(FOldRect);
}

void TVideoWindowFrm::ToggleFullScreenMode()
{
    if (IsFullscreen)
        ExitFullscreen();
    else
        SetFullscreen(-1);
}

void TVideoWindowFrm::SetDefaultImage(const QString &AValue)
{
    if (AValue == FDefaultImage)
        return;
    // Stored before loading, so a picture that fails is reported once and not again for each call
    // with the same name. A file changed on disk under the same name is not read again either.
    FDefaultImage = AValue;
    Image1 = QImage();
    if (!AValue.isEmpty()) {
        QImageReader r(AValue);
        Image1 = r.read();
        if (Image1.isNull())
            MyMessageBox(QStringLiteral("Error loading default image for video: ") + r.errorString(),
                         QStringLiteral("Error"), MB_ICONERROR);
    }
    Panel1->update();
}

// Asking for winId() gives the panel a native window of its own; as a plain child widget it would
// otherwise have none to draw into.
uint64_t TVideoWindowFrm::MainHandle() { return uint64_t(Panel1->winId()); }

uint64_t TVideoWindowFrm::SecondaryHandle() { return uint64_t(winId()); }

void TVideoWindowFrm::ApplyPlayerSettings(const TPlayerIni &AIni)
{
    SetStayOnTop(AIni.bVideoWindowAlwaysTop);
    // Comes before show(), so that a first show finds IsFullscreen set and does not move the
    // window to its saved windowed place. Without bVideoGoFullscreen the current state is kept: a
    // window already in full screen is not taken out of it.
    if (AIni.bVideoGoFullscreen)
        SetFullscreen(AIni.iVideoMonitorNum);
    if (AIni.bShowVideoWindow || AIni.bVideoGoFullscreen)
        show();
    else
        hide();
}

void TVideoWindowFrm::RegisterAsVideoOutput()
{
    // PlayerIni() is asked on each call, so settings changed between two videos take effect with
    // the next one.
    TPlaybackEngineVideoVLC::SetVideoOutputProvider(
        [](bool ASecondary) { return VideoOutput(ASecondary, PlayerIni()); });
}

uint64_t TVideoWindowFrm::VideoOutput(bool ASecondary, const TPlayerIni *AIni)
{
    TVideoWindowFrm *w = GetVideoWindow(true);
    if (!w)
        return 0;
    // Settings go first, so that the id is read once the window has its final flags and place.
    if (AIni)
        w->ApplyPlayerSettings(*AIni);
    return ASecondary ? w->SecondaryHandle() : w->MainHandle();
}

void TVideoWindowFrm::Timer1Timer()
{
    // Unsigned subtraction survives the wrap of the tick: a move at 4294966796 checked at tick 500
    // gives 1000, not over the limit, so the pointer stays.
    if (uint32_t(TickSource() - FLastCursorMove) > kPointerIdleMs)
        SetPointerHidden(true);
}

void TVideoWindowFrm::FormMouseMove()
{
    // Nine events are only counted and the tenth shows the pointer, so a small knock of the mouse
    // leaves it hidden. The count is not reset by a pause.
    if (++FSkip < kMoveEventsPerCheck)
        return;
    FSkip = 0;
    FLastCursorMove = TickSource();
    SetPointerHidden(false);
}

void TVideoWindowFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // First show only; later shows leave the window where it was moved to. An ini file name set
    // beforehand is kept.
    if (!FPosRestored) {
        FPosRestored = true;
        if (SuPosSave1->IniFileName().isEmpty())
            SuPosSave1->SetIniFileName(TSuPosSave::DefaultIniFileName());
        if (!IsFullscreen) {
            SuPosSave1->RestorePos();
            EnsureFormOnScreen(this);
        } else {
            SuPosSave1->CanWrite = true;
        }
    }
    if (!windowFlags().testFlag(Qt::Tool)) {
        // flags cannot change inside the show itself
        QPointer<TVideoWindowFrm> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                RemoveTaskbarButton(self);
        });
    }
}

void TVideoWindowFrm::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        ToggleFullScreenMode();
        AEvent->accept();
        return;
    default:
        // not the dialog's keys: Escape must not close the video window
        QWidget::keyPressEvent(AEvent);
    }
}

void TVideoWindowFrm::mouseMoveEvent(QMouseEvent *AEvent)
{
    FormMouseMove();
    TFormEx::mouseMoveEvent(AEvent);
}

void TVideoWindowFrm::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    ToggleFullScreenMode();
    AEvent->accept();
}

bool TVideoWindowFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == Panel1) {
        if (AEvent->type() == QEvent::MouseMove) {
            // counted here only: it would reach the form as well
            FormMouseMove();
            return true;
        } else if (AEvent->type() == QEvent::MouseButtonDblClick) {
            // Consumed here, because passed on to the form it would toggle a second time and undo
            // this one.
            ToggleFullScreenMode();
            return true;
        }
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

TVideoWindowFrm *GetVideoWindow(bool ACreate)
{
    // Needs a widget application; without one the result stays null and VideoOutput answers 0.
    if (!GVideoWindow && ACreate && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        GVideoWindow = new TVideoWindowFrm();
        // owned by the application: gone before the application object is
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, GVideoWindow.data(),
                         [] { delete GVideoWindow.data(); });
    }
    return GVideoWindow.data();
}

void AddTaskbarButton(QWidget *AHwnd)
{
    if (!AHwnd || !AHwnd->isWindow())
        return;
    const bool vis = AHwnd->isVisible();
    AHwnd->setWindowFlag(Qt::Tool, false);
    if (vis)
        AHwnd->show();
}

void RemoveTaskbarButton(QWidget *AHwnd)
{
    if (!AHwnd || !AHwnd->isWindow())
        return;
    const bool vis = AHwnd->isVisible();
    AHwnd->setWindowFlag(Qt::Tool, true);
    if (vis)
        AHwnd->show();
}
