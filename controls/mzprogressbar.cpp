#include "controls/mzprogressbar.h"

#include "core/utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

TMZProgressBar::TMZProgressBar(QWidget *AParent) : QWidget(AParent) {}

uint32_t TMZProgressBar::Now() const { return FClock ? FClock() : uint32_t(GetTickCountMS()); }

void TMZProgressBar::SetProgressColor(TColor AValue)
{
    FProgressColor = AValue;
    update();
}

void TMZProgressBar::SetBackColor(TColor AValue)
{
    FBackColor = AValue;
    update();
}

void TMZProgressBar::SetFrameColor(TColor AValue)
{
    FFrameColor = AValue;
    update();
}

void TMZProgressBar::SetFrameSize(int AValue)
{
    FFrameSize = AValue;
    update();
}

void TMZProgressBar::SetProgressColorEnd(TColor AValue)
{
    FProgressColorEnd = AValue;
    update();
}

void TMZProgressBar::SetMax(int64_t AValue)
{
    FMax = AValue == 0 ? 1 : AValue;
    if (FMax == 1)
        delete Timer.data();
    update();
}

void TMZProgressBar::SetPos(int64_t AValue)
{
    const int64_t v = std::min(AValue, FMax);
    const bool changed = v != FPos;
    FPos = v;
    if (changed && OnPosChange)
        OnPosChange(this);
    update();
}

void TMZProgressBar::GotoMax()
{
    delete Timer.data();
    Timer = new QTimer(this);
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, &TMZProgressBar::TimerTick);
    Timer->start();
    GTC_Start = Now();
    FPauseAmt = 0;
    FPaused = false;
    FPauseSt = 0;
}

void TMZProgressBar::TimerTick()
{
    if (FPaused)
        return;
    SetPos(int64_t(uint32_t(Now() - GTC_Start - FPauseAmt)));
    if (FPos >= FMax && Timer)
        Timer->stop();
}

void TMZProgressBar::Pause()
{
    FPaused = true;
    FPauseSt = Now();
}

void TMZProgressBar::Unpause()
{
    FPaused = false;
    if (FPauseSt != 0)
        FPauseAmt += Now() - FPauseSt;
    FPauseSt = 0;
}

QRect TMZProgressBar::FrameRect() const
{
    const int w = width() - 1, h = height() - 1;
    return QRect(0, 0, w - FFrameSize, h - FFrameSize);
}

QRect TMZProgressBar::BarRect() const
{
    const int w = width() - 1, h = height() - 1;
    const double room = double(FMax) * (w - FFrameSize);
    const int a = room == 0 ? 0 : int(std::trunc(double(FPos) / double(FMax) * (w - FFrameSize)));
    return QRect(FFrameSize, FFrameSize, a - FFrameSize, h - 2 * FFrameSize);
}

void TMZProgressBar::paintEvent(QPaintEvent *)
{
    const int w = width() - 1, h = height() - 1;
    if (w <= 0 || h <= 0)
        return;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(vc::TColorToQColor(FBackColor & 0xFFFFFF));
    {
        QPainter p(&img);
        QPen pen(vc::TColorToQColor(FFrameColor & 0xFFFFFF));
        pen.setWidth(FFrameSize);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(FrameRect());
        const QRect bar = BarRect();
        if (bar.width() > 0 && bar.height() > 0)
            p.fillRect(bar, vc::TColorToQColor(FProgressColor & 0xFFFFFF));
    }
    QPainter(this).drawImage(QRect(0, 0, w, h), img);
}

void TMZProgressBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick)
        OnClick(this);
}
