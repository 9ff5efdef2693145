#include "controls/suprogressbar.h"

#include "core/utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

TSuProgressBar::TSuProgressBar(QWidget *AParent) : QWidget(AParent) {}

uint32_t TSuProgressBar::Now() const { return FClock ? FClock() : uint32_t(GetTickCountMS()); }

void TSuProgressBar::SetProgressColor(TColor AValue)
{
    FProgressColor = AValue;
    update();
}

void TSuProgressBar::SetBackColor(TColor AValue)
{
    FBackColor = AValue;
    update();
}

void TSuProgressBar::SetFrameColor(TColor AValue)
{
    FFrameColor = AValue;
    update();
}

void TSuProgressBar::SetFrameSize(int AValue)
{
    FFrameSize = AValue;
    update();
}

void TSuProgressBar::SetProgressColorEnd(TColor AValue)
{
    FProgressColorEnd = AValue;
    update();
}

void TSuProgressBar::SetMax(int64_t AValue)
{
    FMax = AValue == 0 ? 1 : AValue;
    if (FMax == 1)
        delete Timer.data();
    update();
}

void TSuProgressBar::SetPos(int64_t AValue)
{
    const int64_t v = std::min(AValue, FMax);
    const bool changed = v != FPos;
    FPos = v;
    if (changed)
        OnPosChange(this);
    update();
}

void TSuProgressBar::GotoMax()
{
    delete Timer.data();
    Timer = new QTimer(this);
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, &TSuProgressBar::TimerTick);
    Timer->start();
    GTC_Start = Now();
    FPauseAmt = 0;
    FPaused = false;
    FPauseSt = 0;
}

void TSuProgressBar::TimerTick()
{
    if (FPaused)
        return;
    SetPos(int64_t(uint32_t(Now() - GTC_Start - FPauseAmt)));
    if (FPos >= FMax && Timer)
        Timer->stop();
}

void TSuProgressBar::Pause()
{
    FPaused = true;
    FPauseSt = Now();
}

void TSuProgressBar::Unpause()
{
    FPaused = false;
    if (FPauseSt != 0)
        FPauseAmt += Now() - FPauseSt;
    FPauseSt = 0;
}

QRect TSuProgressBar::FrameRect() const
{
    const int w = width() - 1, h = height() - 1;
    return QRect(0, 0, w - FFrameSize, h - FFrameSize);
}

QRect TSuProgressBar::BarRect() const
{
    const int w = width() - 1, h = height() - 1;
    const double room = double(FMax) * (w - FFrameSize);
    const int a = room == 0 ? 0 : int(std::trunc(double(FPos) / double(FMax) * (w - FFrameSize)));
    return QRect(FFrameSize, FFrameSize, a - FFrameSize, h - 2 * FFrameSize);
}

void TSuProgressBar::paintEvent(QPaintEvent *)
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

void TSuProgressBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        OnClick(this);
}
