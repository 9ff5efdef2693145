#include "controls/sulevelgraph.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Full scale as the meter counts it.
constexpr double FullScale = 32768.0;

// How far a gradient has gone to its end colour at ten evenly spaced points.
constexpr double BlendFactors[10] = {0, 0.7, 0.7, 0.8, 0.9, 0.9, 0.9, 1, 1, 1};

double Blend(double AT)
{
    const double x = std::clamp(AT, 0.0, 1.0) * 9.0;
    const int i = std::min(int(x), 8);
    return BlendFactors[i] + (BlendFactors[i + 1] - BlendFactors[i]) * (x - i);
}

// A vertical gradient from ATop to ABottom over the rows ARectTop .. ARectTop + AHeight,
// repeated mirrored outside them, with the blend above. Gives the colour of row AY.
QRgb GradientAt(int AY, int ARectTop, int AHeight, QRgb ATop, QRgb ABottom)
{
    double t = (AY + 0.5 - ARectTop) / std::max(AHeight, 1);
    t = std::fmod(t, 2.0);
    if (t < 0)
        t += 2.0;
    if (t > 1.0)
        t = 2.0 - t;
    const double f = Blend(t);
    const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
    return qRgb(mix(qRed(ATop), qRed(ABottom)), mix(qGreen(ATop), qGreen(ABottom)), mix(qBlue(ATop), qBlue(ABottom)));
}

// Fills the columns AX .. AX + AW - 1 of the rows AY .. AY + AH - 1 with the gradient.
void FillGradient(QImage &AImage, int AX, int AY, int AW, int AH, int ARectTop, int ARectHeight, QRgb ATop,
                  QRgb ABottom)
{
    const int x0 = std::max(AX, 0), x1 = std::min(AX + AW, AImage.width());
    const int y0 = std::max(AY, 0), y1 = std::min(AY + AH, AImage.height());
    for (int y = y0; y < y1; ++y) {
        const QRgb c = GradientAt(y, ARectTop, ARectHeight, ATop, ABottom);
        auto *row = reinterpret_cast<QRgb *>(AImage.scanLine(y));
        std::fill(row + x0, row + std::max(x0, x1), c);
    }
}

// A 1-pixel outline around the pixels AX .. AX + AW and AY .. AY + AH (both ends included).
void Outline(QPainter &APainter, int AX, int AY, int AW, int AH, const QColor &AColor)
{
    APainter.fillRect(AX, AY, AW + 1, 1, AColor);
    APainter.fillRect(AX, AY + AH, AW + 1, 1, AColor);
    APainter.fillRect(AX, AY, 1, AH + 1, AColor);
    APainter.fillRect(AX + AW, AY, 1, AH + 1, AColor);
}

// A 1-pixel row from AX0 to AX1, both ends included, in either direction.
void Row(QPainter &APainter, int AX0, int AX1, int AY, const QColor &AColor)
{
    APainter.fillRect(std::min(AX0, AX1), AY, std::abs(AX1 - AX0) + 1, 1, AColor);
}

} // namespace

TSuLevelGraph2::TSuLevelGraph2(QWidget *AParent) : QWidget(AParent)
{
    // The whole area is painted every time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The scale keeps its own font when the window's font changes.
    QFont f = font();
    f.setResolveMask(QFont::AllPropertiesResolved);
    setFont(f);
}

void TSuLevelGraph2::SetLevelL(float AValue)
{
    const int lev = int(std::lround(double(AValue) * FullScale));
    FLevelL = AValue;
    if (lev == FLeftLev && FSettled && FPending.isEmpty())
        return;
    FLeftLev = lev;
    FSettled = false;
    UpdateBars();
}

void TSuLevelGraph2::SetLevelR(float AValue)
{
    const int lev = int(std::lround(double(AValue) * FullScale));
    FLevelR = AValue;
    if (lev == FRightLev && FSettled && FPending.isEmpty())
        return;
    FRightLev = lev;
    FSettled = false;
    UpdateBars();
}

TSuLevelGraph2::TStep TSuLevelGraph2::NextStep(const TGeometry &AG, int ALev, int ALast) const
{
    const int h = AG.BarHeight;
    const int range = FBottom_dB - FMax_dB;
    double db = FBottom_dB - 1;
    if (ALev > 0)
        db = 20 * std::log10(ALev / FullScale);
    const int lit = range == 0 ? h : h - int(std::lround((db - FMax_dB) * h / range));
    TStep s;
    if (lit >= ALast) {
        s.Last = lit;
    } else {
        s.Last = ALast - AG.FallBack;
        s.Falling = true;
    }
    s.Top = std::max(h - s.Last, 0);
    if (!FSmoothLevel)
        s.Top = s.Top / AG.Step * AG.Step;
    return s;
}

void TSuLevelGraph2::UpdateBars()
{
    // Only the rows between each bar's lit top shown and the one the next paint shows change
    // (and any a paint of another part changed off the screen), unless the whole picture is
    // made again: a new look, or the clip flag about to be set.
    const TGeometry g = Geometry();
    const bool clips = (FLeftLev > FullScale || FRightLev > FullScale) && !FHitTopLevel;
    if (FUnlit.isNull() || FShownTop[0] < 0 || FShownTop[1] < 0 || !(Look() == FLook) || clips ||
        g.BarHeight <= 0 || g.BarWidth <= 0) {
        update();
        return;
    }
    QRegion r = FPending;
    for (int c = 0; c < 2; ++c) {
        const int shown = FShownTop[c];
        const int top = NextStep(g, c == 0 ? FLeftLev : FRightLev, c == 0 ? FFLL : FFRL).Top;
        // An unchanged top still needs the paint that lets a falling bar go on falling.
        const int y0 = g.Margin + std::min({top, shown, g.BarHeight - 1});
        const int y1 = g.Margin + std::min(std::max(top, shown + 1), g.BarHeight);
        r += QRect(c == 0 ? g.LeftX : g.RightX, y0, g.BarWidth, y1 - y0);
    }
    update(r);
}

void TSuLevelGraph2::SetBottom_dB(int AValue)
{
    FBottom_dB = AValue;
    update();
}

void TSuLevelGraph2::SetMax_dB(int AValue)
{
    FMax_dB = AValue;
    update();
}

void TSuLevelGraph2::SetSmoothLevel(bool AValue)
{
    FSmoothLevel = AValue;
    update();
}

void TSuLevelGraph2::SetBackColor(TColor AValue)
{
    FBackColor = AValue;
    update();
}

void TSuLevelGraph2::SetFrameColor(TColor AValue)
{
    FFrameColor = AValue;
    update();
}

void TSuLevelGraph2::SetLevelFrameColor(TColor AValue)
{
    FLevelFrameColor = AValue;
    update();
}

void TSuLevelGraph2::SetFontColor(TColor AValue)
{
    FFontColor = AValue;
    update();
}

void TSuLevelGraph2::SetBackgroundLevelIntensity(int AValue)
{
    FBackgroundLevelIntensity = std::clamp(AValue, 0, 255);
    update();
}

void TSuLevelGraph2::SetHitTopLevel(bool AValue)
{
    FHitTopLevel = AValue;
    update();
}

void TSuLevelGraph2::Reset()
{
    FLeftLev = FRightLev = 0;
    FLevelL = FLevelR = 0;
    FFLL = FFRL = 0;
    FSettled = false;
    update();
}

TSuLevelGraph2::TGeometry TSuLevelGraph2::Geometry() const
{
    TGeometry g;
    g.Margin = ScaleByDPI(5);
    g.Gap = ScaleByDPI(2);
    g.Step = std::max(ScaleByDPI(3), 1);
    g.BarHeight = std::max((height() - 2 * g.Margin) / g.Step * g.Step - ScaleByDPI(1), 0);
    g.BarWidth = std::max(int(std::lround((width() - 2 * g.Margin) / 4.0)), 0);
    g.FallBack = int(std::lround(g.BarHeight / 15.0));
    g.LeftX = g.Margin;
    g.RightX = width() - g.Margin - g.BarWidth;
    return g;
}

QVector<TSuLevelGraph2::TScaleMark> TSuLevelGraph2::ScaleMarks() const
{
    QVector<TScaleMark> marks;
    const int range = std::abs(FBottom_dB - FMax_dB);
    if (range == 0)
        return marks;
    const int t = int(QFontMetrics(font()).height()) + 2;
    double last = 0;
    bool any = false;
    for (int db = FMax_dB; db >= FBottom_dB; --db) {
        if (db != FMax_dB && db > 0)
            continue;
        const double top = std::abs(db - FMax_dB) * double(height() - t) / range + 3;
        if (!any || top > last + 1.5 * t || db == 0) {
            marks.append({std::abs(db), int(std::lround(top))});
            last = top;
            any = true;
        }
    }
    return marks;
}

int TSuLevelGraph2::MarkerY() const
{
    const TGeometry g = Geometry();
    const int range = FBottom_dB - FMax_dB;
    if (range == 0)
        return g.Step;
    return int(std::lround(-double(FMax_dB) * g.BarHeight / range)) / 3 * 3 + ScaleByDPI(3);
}

TSuLevelGraph2::TLook TSuLevelGraph2::Look() const
{
    TLook k;
    k.Size = size();
    k.Dpi = ScaleByDPI(1000);
    k.Bottom = FBottom_dB;
    k.Max = FMax_dB;
    k.Smooth = FSmoothLevel;
    k.Colors = {FBackColor, FFrameColor, FLevelFrameColor, FFontColor};
    k.Intensity = FBackgroundLevelIntensity;
    k.HitTop = FHitTopLevel;
    k.Font = font();
    return k;
}

QImage TSuLevelGraph2::Compose(bool ALit) const
{
    const int W = width(), H = height();
    QImage img(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32);
    img.fill(vc::TColorToQColor(FBackColor));
    const TGeometry g = Geometry();
    const int m = g.Margin, h = g.BarHeight, w = g.BarWidth;
    {
        QPainter p(&img);
        Outline(p, 0, 0, W - ScaleByDPI(1), H - ScaleByDPI(1), vc::TColorToQColor(FFrameColor));
    }
    if (h <= 0 || w <= 0)
        return img; // too small for bars

    // Both bars unlit or both lit to the top; the lines, frames and scale lie over them.
    const int bi = FBackgroundLevelIntensity;
    for (int x : {g.LeftX, g.RightX}) {
        if (ALit)
            FillGradient(img, x, m, w, h, m - 1, h, qRgb(255, 50, 50), qRgb(0, 255, 0));
        else
            FillGradient(img, x, m, w, h, m, h, qRgb(bi, 0, 0), qRgb(0, bi, 0));
    }

    QPainter p(&img);
    const QColor levelFrame = vc::TColorToQColor(FLevelFrameColor);
    if (!FSmoothLevel) {
        const int pitch = 1 + g.Gap;
        const int n = int(std::lround(double(h) / pitch));
        for (int i = 0; i <= n + 3; ++i) {
            const int y = ScaleByDPI(1) + pitch * i;
            if (y > m && y <= h + ScaleByDPI(3)) {
                Row(p, m, m + w, y, levelFrame);
                Row(p, W - m, W - m - w, y, levelFrame);
            }
        }
    }
    Outline(p, m - 1, m - 1, w + 1, h + 1, levelFrame);
    Outline(p, W - m - w - 1, m - 1, w + 1, h + 1, levelFrame);

    // The scale between the bars.
    QFont f = font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    p.setFont(f);
    p.setPen(vc::TColorToQColor(FFontColor));
    const int boxX = m + w - ScaleByDPI(4);
    const int boxW = W - 2 * (m + w) + ScaleByDPI(8);
    for (const TScaleMark &mk : ScaleMarks())
        p.drawText(QRect(boxX, mk.Top, boxW, ScaleByDPI(10)), Qt::AlignCenter | Qt::TextDontClip,
                   QString::number(mk.Value));
    if (FMax_dB > 0) {
        const QColor c = FHitTopLevel ? QColor(255, 0, 0) : QColor(0, 255, 0);
        const int y = MarkerY();
        Row(p, m - 1, m + w, y, c);
        Row(p, W - m, W - m - w - 1, y, c);
    }
    return img;
}

QImage TSuLevelGraph2::Render()
{
    const TGeometry g = Geometry();
    const int m = g.Margin, h = g.BarHeight, w = g.BarWidth;
    const bool bars = h > 0 && w > 0;
    if (bars && (FLeftLev > FullScale || FRightLev > FullScale))
        FHitTopLevel = true;
    // The unlit and the fully lit picture are made again only when the look changes; a
    // paint copies each bar's changed rows from one of them.
    const TLook look = Look();
    if (!(look == FLook) || FUnlit.isNull()) {
        FLook = look;
        FUnlit = Compose(false);
        FLit = bars ? Compose(true) : FUnlit;
        FImage = FUnlit.copy();
        FShownTop[0] = FShownTop[1] = -1;
        FChanged = FImage.rect();
    }
    if (!bars) {
        FSettled = false;
        return FImage;
    }

    bool settled = true;
    const auto channel = [&](int ALev, int &ALast, int AX, int &AShownTop) {
        const TStep step = NextStep(g, ALev, ALast);
        ALast = step.Last;
        settled = settled && !step.Falling;
        const int top = step.Top;
        if (top == AShownTop)
            return;
        // Rows above the lit top from the unlit picture, the rest from the lit one; only
        // those between the old top and the new one differ.
        const int from = AShownTop < 0 ? 0 : std::min(AShownTop, top);
        const int to = AShownTop < 0 ? h : std::min(std::max(AShownTop, top), h);
        const int x0 = std::max(AX, 0), x1 = std::min(AX + w, FImage.width());
        const int y0 = std::max(m + from, 0), y1 = std::min(m + to, FImage.height());
        for (int y = y0; y < y1 && x1 > x0; ++y) {
            const QImage &src = y < m + top ? FUnlit : FLit;
            std::memcpy(reinterpret_cast<QRgb *>(FImage.scanLine(y)) + x0,
                        reinterpret_cast<const QRgb *>(src.constScanLine(y)) + x0, size_t(x1 - x0) * sizeof(QRgb));
        }
        FChanged += QRect(x0, y0, x1 - x0, y1 - y0);
        AShownTop = top;
    };
    channel(FLeftLev, FFLL, g.LeftX, FShownTop[0]);
    channel(FRightLev, FFRL, g.RightX, FShownTop[1]);
    FSettled = settled;
    return FImage;
}

void TSuLevelGraph2::paintEvent(QPaintEvent *AEvent)
{
    FChanged = QRegion();
    const QImage img = Render();
    QPainter p(this);
    const QRect r = AEvent->rect();
    p.drawImage(r.topLeft(), img, r);
    // Rows this paint changed outside its region go with the next one.
    FPending = (FPending + FChanged) - AEvent->region();
}

void TSuLevelGraph2::mousePressEvent(QMouseEvent *AEvent)
{
    FPressed = AEvent->button() == Qt::LeftButton;
    QWidget::mousePressEvent(AEvent);
}

void TSuLevelGraph2::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
    FPressed = false;
    if (click)
        OnClick(this);
    QWidget::mouseReleaseEvent(AEvent);
}
