/*
 * Shows a picture in a frameless window of its own, scaled to fit the height of the screen. GView
 * tracks the one open view and GLastClose the time the last one was destroyed; ShowCoverView uses
 * both to replace an open view or to ignore a request that follows a close too soon.
 */
#include "player/panels/frm_coverview.h"

#include "core/utils.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <cmath>

namespace vc {

namespace {
QPointer<TCoverViewFrm> GView;
// Far in the past, so that the first request passes the 300 ms test even when the tick count is
// near zero.
int64_t GLastClose = -1000000;
} // namespace

QSize CoverViewSize(QSize APicture, int AWorkAreaHeight)
{
    // A 2000 x 1500 picture on a work area 1040 high gets h = 990 and w = 2000 * 990 / 1500 =
    // 1320.
    int w = APicture.width();
    int h = APicture.height();
    if (AWorkAreaHeight < h)
        h = AWorkAreaHeight - 50;
    if (APicture.height() != 0)
        w = int(std::lround(double(APicture.width()) * h / APicture.height()));
    return {w, h};
}

TCoverViewFrm::TCoverViewFrm(const QImage &APicture) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("CoverViewFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget *main = QApplication::activeWindow();
    QScreen *scr = main ? main->screen() : QGuiApplication::primaryScreen();
    const int avail = scr ? scr->availableGeometry().height() : APicture.height();
    const QSize sz = CoverViewSize(APicture.size(), avail);
    if (!sz.isEmpty())
        B = APicture.scaled(sz, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A null picture leaves B empty and gives a window of one pixel.
    resize(sz.isEmpty() ? QSize(1, 1) : sz);
    const QRect around = main ? main->frameGeometry() : (scr ? scr->availableGeometry() : QRect());
    if (around.isValid())
        move(around.center() - rect().center());
}

TCoverViewFrm::~TCoverViewFrm()
{
    GLastClose = GetTickCountMS();
}

void TCoverViewFrm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, B);
    p.setPen(palette().color(QPalette::Mid));
    // The outline is drawn one pixel beyond the rectangle's width and height, so without the -1
    // its right and bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TCoverViewFrm::mousePressEvent(QMouseEvent *)
{
    close();
}

void TCoverViewFrm::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // ActivationChange comes on gaining the focus as well, hence the test for the inactive state.
    if (AEvent->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

void ShowCoverView(const QImage &APicture)
{
    if (GetTickCountMS() - GLastClose < 300)
        return;
    if (GView)
        GView->close();
    GView = new TCoverViewFrm(APicture);
    GView->show();
    GView->activateWindow();
}

TCoverViewFrm *OpenCoverView()
{
    return GView.data();
}

} // namespace vc
