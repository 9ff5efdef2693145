/*
 * Paints a playback bar in layers (background, waveform or spectrum, marks, title, played part)
 * and passes focus and mouse events on to callbacks. Setters store a value and ask for a paint;
 * Render does the drawing for both the widget and RenderFrame. Two layers are cached: the waveform
 * until FRepaintWaveform is set, the title until its look changes. ShowSpectrum supplies the
 * levels, Render moves the falling bars one step per paint, and FSpectrumSettled tells
 * ShowSpectrum when they have come to rest.
 */
#include "player/panels/npbar.h"

#include "core/uihelpers.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

constexpr int StripWidth = 8192;

QColor Colour(TColor AColor, double AOpacity = 1.0)
{
    QColor c = TColorToQColor(AColor);
    c.setAlphaF(float(AOpacity));
    return c;
}

} // namespace

TNowPlayingBar::TNowPlayingBar(QWidget *AParent) : QWidget(AParent)
{
    // Qt does not erase the background for this widget, so Render has to fill the whole area
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    ApplyTitle();
    AdoptAccessibleInterface(this);
}

TNowPlayingBar::~TNowPlayingBar() = default;

// Turns a stream position or length into pixels, cut towards zero: with FLen 200 and width 400, 50
// gives 100. FLen is the divisor and must not be 0, which SetLen sees to.
int TNowPlayingBar::X(int64_t AValue) const { return int(std::trunc(double(AValue) / double(FLen) * width())); }

void TNowPlayingBar::Clear()
{
    FadeOut = MixPoint = Intro = Outro = VOLen = 0;
    VOPos = 0;
    SetTitle(QString());
    setToolTip(QString());
    FRepaintWaveform = true;
    repaint();
}

void TNowPlayingBar::Reset()
{
    Clear();
    std::fill(WF.begin(), WF.end(), int8_t(0));
    std::fill(FFT.begin(), FFT.end(), 0.0f);
    std::fill(FFTPeaks.begin(), FFTPeaks.end(), 0);
    std::fill(FFTFallOff.begin(), FFTFallOff.end(), 0);
    std::fill(FFTPeakStay.begin(), FFTPeakStay.end(), 0);
}

void TNowPlayingBar::SetPos(int64_t AValue)
{
    // A move within one column is dropped and FPos keeps its old value. With FLen 1000 and width
    // 100, going from 50 to 59 stays in column 5 and does nothing; 60 reaches column 6 and is
    // stored. As the comparison is with the stored position, small steps still add up.
    const int a = X(FPos), b = X(AValue);
    if (a == b)
        return;
    FPos = AValue;
    // Only the columns between the old and the new cursor change: the played part and the
    // cursor, never the title or the marks beside them.
    const int from = std::min(a, b) - 1;
    const int to = std::max(a, b) + int(std::ceil(ScalePPI(2))) + 1;
    update(QRect(from, 0, to - from, height()));
}

void TNowPlayingBar::SetLen(int64_t AValue)
{
    // Zero is stored as 1, which keeps X from dividing by zero and which Render takes as "no
    // length": it draws marks and cursor only for FLen > 1.
    const int64_t v = AValue == 0 ? 1 : AValue;
    if (v == FLen)
        return;
    FLen = v;
    update();
}

void TNowPlayingBar::SetTitle(const QString &AValue)
{
    if (AValue == FTitle)
        return;
    FTitle = AValue;
    update();
    ApplyTitle();
}

void TNowPlayingBar::SetAdditionalTitle(const QString &AValue)
{
    // Render paints FTitle only, so this text goes to the accessible name and needs no repaint.
    FAdditionalTitle = AValue;
    ApplyTitle();
}

void TNowPlayingBar::ApplyTitle()
{
    // Label "Now", title "Song" and additional title "Live" give "Now Song. Live". An unchanged
    // result returns early, so screen readers are not told twice.
    QString text;
    if (FTitleLabel)
        text = FTitleLabel->text() + QLatin1Char(' ');
    text += FTitle + QStringLiteral(". ") + FAdditionalTitle;
    const QString old = accessibleName();
    if (old == text)
        return;
    setAccessibleName(text); // announces the new name
    NotifyAccessibleTextChanged(this, old, text);
}

void TNowPlayingBar::SetTitleLabel(QLabel *AValue)
{
    // The label's text is read when ApplyTitle runs; a later change of that text gets into the
    // name only at the next call.
    FTitleLabel = AValue;
    ApplyTitle();
}

void TNowPlayingBar::SetVisMode(TNPVisMode AValue)
{
    FVisMode = AValue;
    FRepaintWaveform = true;
    update();
}

void TNowPlayingBar::SetLabelMode(bool AValue)
{
    FLabelMode = AValue;
    update();
}

void TNowPlayingBar::SetBackColor(TColor AValue)
{
    FBackColor = AValue;
    // The back colour is filled into the cached waveform picture, so that has to be built again;
    // the frame colour is not part of it.
    FRepaintWaveform = true;
    update();
}

void TNowPlayingBar::SetFrameColor(TColor AValue)
{
    FFrameColor = AValue;
    update();
}

void TNowPlayingBar::SetWaveformColor(TColor AValue)
{
    FWaveformColor = AValue;
    FRepaintWaveform = true;
    update();
}

void TNowPlayingBar::SetSpectrumColor(TColor AValue)
{
    FSpectrumColor = AValue;
    update();
}

void TNowPlayingBar::SetTextShadowColor(TColor AValue)
{
    FTextShadowColor = AValue;
    update();
}

void TNowPlayingBar::SetTextWhiteAlpha(int AValue)
{
    FTextWhiteAlpha = std::clamp(AValue, 0, 255);
    update();
}

// Each column shows the largest stored peak of its own fractional share of WF, so the
// whole array is drawn whatever its length against the width.
void TNowPlayingBar::RenderWaveform()
{
    const int w = width() - 2, h = height() - 2;
    // Cleared before the checks, so an early return leaves a null image, which Render does not
    // draw.
    FWaveformBmp = QImage();
    if (w <= 0 || h <= 0 || WF.empty())
        return;
    ++FWaveformBuilds;
    const int mid = h / 2;
    // LevelChange is in decibels: 6 gives a factor of about 2, 0 leaves the peaks as they are.
    const double gain = std::pow(10.0, LevelChange / 20.0);
    // Uses the multiplier that Render has set just before.
    const int margin = int(std::lround(6 * FCurPPIMultiplier));
    const size_t len = WF.size();
    FWaveformBmp = QImage(w, h, QImage::Format_RGB32);
    FWaveformBmp.fill(TColorToQColor(FBackColor));
    QPainter p(&FWaveformBmp);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(TColorToQColor(FWaveformColor));
    p.setBrush(TColorToQColor(FWaveformColor));
    // A wide bar is drawn as several polygons of at most StripWidth columns; each begins and ends
    // on the middle line so that it closes there.
    for (int left = 0; left < w; left += StripWidth) {
        const int right = std::min(w, left + StripWidth);
        QPolygonF upper;
        upper << QPointF(left, mid);
        for (int c = left; c < right; ++c) {
            // With 10 values on 4 columns, column 1 takes values 2 to 4. With 2 values on 4
            // columns, column 0 would get an empty range 0..0, so the end is raised to from + 1.
            // Capping from at len - 1 keeps the clamp's bounds in order.
            size_t from = size_t(double(c) * double(len) / w);
            size_t to = size_t(double(c + 1) * double(len) / w);
            from = std::min(from, len - 1);
            to = std::clamp(to, from + 1, len);
            int peak = 0;
            for (size_t j = from; j < to; ++j)
                peak = std::max(peak, std::abs(int(WF[j])));
            // For h 106, margin 6, gain 1 and a peak of 127 this is 50, so the upper edge is at 53
            // - 50 = 3. A positive LevelChange can exceed the height, hence the clamp below.
            const int amp = int(std::trunc(peak * gain / 127.0 * (h - margin) / 2.0));
            upper << QPointF(c, std::clamp(mid - amp, 0, h));
        }
        upper << QPointF(right - 1, mid);
        p.drawPolygon(upper);
        // The lower half is the upper one mirrored within the height: 3 becomes 103 for h 106.
        QPolygonF lower = upper;
        for (QPointF &pt : lower)
            pt.setY(h - pt.y());
        p.drawPolygon(lower);
    }
}

QImage TNowPlayingBar::RenderFrame()
{
    // At least 1 x 1, since a QImage without area cannot be painted on. Rendering here also moves
    // the spectrum bars one step, as a paint does.
    QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    QPainter p(&img);
    Render(p);
    return img;
}

void TNowPlayingBar::Render(QPainter &p)
{
    const int W = width(), H = height();
    const double dpi = logicalDpiX();
    FCurPPIMultiplier = dpi > 0 ? dpi / 96.0 : 1.0;
    if (FCurPPIMultiplier == 0)
        FCurPPIMultiplier = 1;
    // Dropped in every mode, so leaving visWave frees the picture at the next paint; the isNull
    // test below builds it again on return, although the flag is cleared by then.
    if (FRepaintWaveform)
        FWaveformBmp = QImage();
    const QSize size(std::max(W, 1), std::max(H, 1));
    p.fillRect(0, 0, W, H, TColorToQColor(FBackColor));
    p.setPen(TColorToQColor(FFrameColor));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    p.setPen(Qt::NoPen);
    const bool marks = FLen > 1;
    // Intro is measured from the left edge, Outro from the right. Over the waveform they are drawn
    // at 0.65 so that it shows through.
    const auto zones = [&](double AOpacity) {
        if (!marks)
            return;
        if (Intro > 0)
            p.fillRect(QRectF(1, 1, X(Intro), H - 2), Colour(0xAAAAFF, AOpacity));
        if (Outro > 0) {
            const int a = X(FLen - Outro);
            p.fillRect(QRectF(a, 1, W - a - 1, H - 2), Colour(0xAAAAFF, AOpacity));
        }
    };
    if (!FLabelMode) {
        if (FVisMode != TNPVisMode::visWave) {
            zones(1.0);
        } else {
            if (FRepaintWaveform || FWaveformBmp.isNull())
                RenderWaveform();
            if (!FWaveformBmp.isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(1, 1, FWaveformBmp);
            }
            zones(0.65);
        }
        if (FVisMode == TNPVisMode::visSpectrum) {
            const int h = H - 1;
            const QColor c = Colour(FSpectrumColor, 128 / 255.0);
            // The shortest of the four arrays sets the count, so none is read past its end.
            const size_t n = std::min({FFT.size(), FFTPeaks.size(), FFTFallOff.size(), FFTPeakStay.size()});
            bool settled = true;
            for (size_t i = 0; i < n; ++i) {
                const double x = std::max(1.0, i * ScalePPI(5) + ScalePPI(1));
                if (x > W - 2)
                    break;
                // The factor 20 makes a level of about 0.05 fill the height; silence still counts
                // as 1.
                const int v = std::clamp(int(std::trunc(FFT[i] * h * 20)), 1, std::max(1, h));
                // A new or equal high restarts the hold. When the level drops, the peak line stays
                // for 8 paints at 96 dpi, then sinks 2 pixels per paint; once below the level it
                // is put back on it.
                if (v >= FFTPeaks[i]) {
                    FFTPeaks[i] = v;
                    FFTPeakStay[i] = int(std::trunc(ScalePPI(8)));
                } else if (FFTPeakStay[i] > 0) {
                    --FFTPeakStay[i];
                    settled = false;
                } else {
                    FFTPeaks[i] -= 2;
                    settled = false;
                }
                if (v >= FFTFallOff[i]) {
                    FFTFallOff[i] = v;
                } else {
                    FFTFallOff[i] -= 7;
                    settled = false;
                }
                int top = h - FFTFallOff[i];
                if (top == 0)
                    top = 1;
                if (top < h - 1)
                    p.fillRect(QRectF(x, top, ScalePPI(4), h - top), c);
                const int y = h - FFTPeaks[i];
                if (y > 0 && y < h - 1) {
                    p.setPen(QPen(c, ScalePPI(1)));
                    p.drawLine(QPointF(x, y), QPointF(x + ScalePPI(3), y));
                    p.setPen(Qt::NoPen);
                }
            }
            // True only when no drawn bar was falling or holding. The steps count paints, not
            // time, so more frequent painting makes the bars fall faster.
            FSpectrumSettled = settled;
        }
        if (marks) {
            if (FadeOut > 0) {
                // FadeOut and MixPoint are distances from the end, hence the subtraction from W;
                // VOPos counts from the start.
                const int a = X(FadeOut);
                p.fillRect(QRectF(W - a, 1, a - 1, H - 2), Colour(0xFF4848, 150 / 255.0));
            }
            if (MixPoint > 0) {
                const int a = X(MixPoint);
                p.setPen(QPen(QColor(Qt::red), ScalePPI(1)));
                p.drawLine(QPointF(W - a, 1), QPointF(W - a, H - 1));
                p.setPen(Qt::NoPen);
            }
            if (VOPos >= 0 && VOLen > 0) {
                const int a = std::max(1, X(VOPos));
                const int b = std::max(2, X(VOLen));
                p.fillRect(QRectF(a, 1, b - 1, H - 2), Colour(0xC600C6, 120 / 255.0));
            }
        }
    }
    const auto positionMarks = [&] {
        if (!marks)
            return;
        const int b = X(FPos);
        if (!HidePlayedFill)
            p.fillRect(QRectF(1, 1, b - 1, H - 2), Colour(PlayedFillColor, 150 / 255.0));
        p.fillRect(QRectF(b, 1, ScalePPI(2), H - 2), Colour(PlayedPosColor));
    };
    const auto title = [&] {
        if (FTitle.isEmpty())
            return;
        const QColor shadow = Colour(FTextShadowColor, FTextWhiteAlpha / 255.0);
        const QColor pen = palette().color(QPalette::WindowText);
        // Holds what the title picture depends on. Any further input to the drawing below has to
        // be added to it, or the old picture stays on screen.
        const TTitleLook look{FTitle, size, font(), shadow.rgba(), pen.rgba(), FTextWhiteAlpha};
        if (!(look == FTitleLook) || FTitleImage.isNull()) {
            FTitleLook = look;
            FTitleImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
            FTitleImage.fill(Qt::transparent);
            QPainter t(&FTitleImage);
            t.setFont(font());
            t.setRenderHint(QPainter::TextAntialiasing);
            const QRectF r = QRectF(rect()).adjusted(6, 4, -6, -4);
            const int flags = Qt::AlignCenter | Qt::TextWordWrap;
            if (FTextWhiteAlpha > 0) {
                t.setPen(shadow);
                // Four copies shifted diagonally form a soft outline behind the text.
                for (double dx : {-0.8, 0.8})
                    for (double dy : {-0.8, 0.8})
                        t.drawText(r.translated(dx, dy), flags, FTitle);
            }
            t.setPen(pen);
            t.drawText(r, flags, FTitle);
            // Only the text's box is laid over each frame, not the whole transparent picture.
            FTitleRect = t.boundingRect(r, flags, FTitle).toAlignedRect().adjusted(-2, -2, 2, 2) &
                         FTitleImage.rect();
        }
        p.drawImage(FTitleRect.topLeft(), FTitleImage, FTitleRect);
    };
    // With TitleOnTop the played part lies under the title; otherwise it tints the text. Label
    // mode leaves the position marks out.
    if (TitleOnTop && !FLabelMode) {
        positionMarks();
        title();
    } else {
        title();
        if (!FLabelMode)
            positionMarks();
    }
    FRepaintWaveform = false;
}

void TNowPlayingBar::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || !isVisible())
        return;
    // Straight onto the widget, clipped to what changed.
    QPainter p(this);
    Render(p);
    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void TNowPlayingBar::resizeEvent(QResizeEvent *AEvent)
{
    FRepaintWaveform = true;
    QWidget::resizeEvent(AEvent);
}

void TNowPlayingBar::changeEvent(QEvent *AEvent)
{
    // The font is part of the title's look, so a plain update is enough to redraw the text.
    if (AEvent->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(AEvent);
}

void TNowPlayingBar::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    // Painted at once, so the focus frame is drawn before OnEnter runs.
    repaint();
    OnEnter();
}

void TNowPlayingBar::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    repaint();
}

void TNowPlayingBar::mousePressEvent(QMouseEvent *AEvent)
{
    QWidget::mousePressEvent(AEvent);
    OnMouseDown(AEvent->button(), int(AEvent->position().x()));
}

void TNowPlayingBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    // After a press Qt sends the release here even when the pointer has left the bar, so only one
    // inside counts as a click. OnClick comes before OnMouseUp.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        OnClick();
    OnMouseUp(AEvent->button(), int(AEvent->position().x()));
}

void TNowPlayingBar::mouseMoveEvent(QMouseEvent *AEvent)
{
    QWidget::mouseMoveEvent(AEvent);
    OnMouseMove(int(AEvent->position().x()));
}

void ShowSpectrum(TNowPlayingBar &ABar, const std::vector<float> &AFFT)
{
    if (ABar.VisMode() != TNPVisMode::visSpectrum)
        return;
    const size_t n = std::min<size_t>(AFFT.size(), 512);
    // Silence, or any spectrum that stays as it is, paints nothing once the bars are at rest.
    bool same = ABar.SpectrumSettled() && ABar.FFT.size() == n;
    // The four arrays are kept at one length; added entries start at 0.
    ABar.FFT.resize(n);
    ABar.FFTPeaks.resize(n, 0);
    ABar.FFTFallOff.resize(n, 0);
    ABar.FFTPeakStay.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const float v = std::clamp(AFFT[i], 0.0f, 5.0f);
        // Compared before the old level is overwritten. Equal levels still lead to a paint while
        // bars are falling, because same starts from SpectrumSettled.
        same = same && ABar.FFT[i] == v;
        ABar.FFT[i] = v;
    }
    if (!same)
        ABar.update();
}

} // namespace vc
