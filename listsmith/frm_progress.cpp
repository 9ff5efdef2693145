/*
 * Runs the single window that shows how far a playlist generation has come, and mirrors its
 * progress on the desktop's launcher entry. ShowGenerationProgress creates the window and disables
 * the main form; SetProgress then feeds the bar, the label and the launcher, while a timer renews
 * the elapsed time. Stop merely raises the abort flag, so the window stays until
 * CloseGenerationProgress is called. That call is the way out: closeEvent refuses any close that
 * did not come through CloseWindow, and it gives the main form back to the user.
 */
#include "listsmith/frm_progress.h"

#include "controls/suaccessible.h"
#include "generator/gen_model.h"
#include "ui/interfacestrings_widgets.h"

#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vc::ls {

namespace {

// The window deletes itself after closing; QPointer then turns null by itself, so
// GenerationProgress never returns a dangling pointer.
QPointer<TProgressFrm> gProgress;

// Counts from its own first call, so just differences between two readings mean anything. Changes
// to the system time do not affect it.
qint64 SteadyMs()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

} // namespace

TProgressFrm::TProgressFrm(QWidget *AParent) : TFormEx(AParent), TickCount(&SteadyMs)
{
    setObjectName(QStringLiteral("ProgressFrm"));
    setWindowTitle(QStringLiteral("Generating playlist..."));
    // No close box: the window goes when the generation ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *root = new QVBoxLayout(this);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // The bar counts whole percents, while SetProgress receives tenths and divides.
    pbProgress->setRange(0, 100);
    pbProgress->setTextVisible(false);
    root->addWidget(pbProgress);
    auto *row = new QHBoxLayout;
    lbPercent = new QLabel(QStringLiteral("..."), this);
    lbPercent->setObjectName(QStringLiteral("lbPercent"));
    lbElapsed = new QLabel(this);
    lbElapsed->setObjectName(QStringLiteral("lbElapsed"));
    btStop = new TSuButtonAcc(QStringLiteral("Stop"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    row->addWidget(lbPercent);
    row->addStretch();
    row->addWidget(lbElapsed);
    row->addWidget(btStop);
    root->addLayout(row);
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TProgressFrm::UpdateElapsed);
    // Every loop of the engine polls the flag; the window stays until the run ends.
    connect(btStop, &QPushButton::clicked, this, [] { SetGenAbort(true); });
}

// ST has to be set before UpdateElapsed, which measures from it. Showing the window again restarts
// the count.
void TProgressFrm::showEvent(QShowEvent *AEvent)
{
    ST = TickCount();
    ApplyDefaultFormFont(this);
    UpdateElapsed();
    Timer->start();
    TFormEx::showEvent(AEvent);
}

void TProgressFrm::UpdateElapsed()
{
    const qint64 now = TickCount();
    // No time has passed since showEvent took ST, so dashes stand in for the time.
    if (now == ST) {
        lbElapsed->setText(QStringLiteral("\u2013\u2013:\u2013\u2013"));
        return;
    }
    // Whole seconds, rounded down. 3,725,000 ms gives 3725 s, shown as 1:02:05; below an hour the
    // hours are left out, so 3599 s is 59:59.
    const qint64 s = (now - ST) / 1000;
    if (s < 3600)
        lbElapsed->setText(QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0')));
    else
        lbElapsed->setText(QStringLiteral("%1:%2:%3")
                               .arg(s / 3600)
                               .arg(s % 3600 / 60, 2, 10, QLatin1Char('0'))
                               .arg(s % 60, 2, 10, QLatin1Char('0')));
}

// 456 sets the bar to 45 and the label to 45.6%. The launcher gets the bar's value, so the bar
// must be set first.
void TProgressFrm::SetProgress(int ATenths)
{
    const int v = std::clamp(ATenths, 0, 1000);
    pbProgress->setValue(v / 10);
    lbPercent->setText(QStringLiteral("%1%").arg(v / 10.0, 0, 'f', 1));
    SetTaskbarProgress(MainForm, TBPF_NORMAL, pbProgress->value(), pbProgress->maximum());
}

// The flag must be up before close(), or closeEvent would ignore the request.
void TProgressFrm::CloseWindow()
{
    FClosing = true;
    close();
}

void TProgressFrm::closeEvent(QCloseEvent *AEvent)
{
    if (!FClosing) {
        AEvent->ignore();
        return;
    }
    Timer->stop();
    // MainForm is a plain pointer, so the main form must outlive this window.
    if (MainForm)
        MainForm->setEnabled(true);
    TFormEx::closeEvent(AEvent);
}

void TProgressFrm::reject()
{
    // Escape does not close it either.
    if (FClosing)
        TFormEx::reject();
}

void SetTaskbarProgress(QWidget * /*AWindow*/, int AState, int ACompleted, int ATotal)
{
    // The launcher entry belongs to the program, not to one window. Without a session bus
    // address no desktop listens (and none is started for it).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QVariantMap props;
    // The entry knows only shown or hidden, so an indeterminate state hides the bar, and error or
    // paused look like normal.
    if (AState != -1)
        props.insert(QStringLiteral("progress-visible"), AState != TBPF_NOPROGRESS && AState != TBPF_INDETERMINATE);
    // A fraction from 0 to 1: 45 of 100 is sent as 0.45. A total of 0 is left out, which also
    // avoids the division.
    if (ACompleted != -1 && ATotal > 0)
        props.insert(QStringLiteral("progress"), std::clamp(double(ACompleted) / ATotal, 0.0, 1.0));
    if (props.isEmpty())
        return;
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/com/vellacast/Listsmith"),
                                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                QStringLiteral("Update"));
    m << QStringLiteral("application://Listsmith.desktop") << props;
    // A signal has no reply, so nothing waits for the desktop here.
    bus.send(m);
}

// An earlier window is closed first: its closeEvent enables its main form, which would undo the
// disabling below if it came later.
TProgressFrm *ShowGenerationProgress(QWidget *AMainForm)
{
    CloseGenerationProgress();
    auto *f = new TProgressFrm;
    f->MainForm = AMainForm;
    f->pbProgress->setValue(0);
    f->lbPercent->setText(QStringLiteral("..."));
    gProgress = f;
    f->show();
    if (AMainForm)
        AMainForm->setEnabled(false);
    SetTaskbarProgress(AMainForm, TBPF_INDETERMINATE, -1, 0);
    return f;
}

void CloseGenerationProgress()
{
    if (!gProgress)
        return;
    TProgressFrm *f = gProgress;
    // Cleared before closing, so GenerationProgress already returns null while closeEvent runs.
    gProgress = nullptr;
    SetTaskbarProgress(f->MainForm, TBPF_NOPROGRESS, -1, 0);
    f->CloseWindow();
}

TProgressFrm *GenerationProgress() { return gProgress; }

} // namespace vc::ls
