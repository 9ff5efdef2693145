/*
 * Implements the on-air window's own widgets: a counter label painted from cached glyphs, the
 * now-playing bar, status panels, a row of three panes with two splitters, and frame lines laid
 * over panels. In the row, a splitter turns a mouse drag into BeginMove, MoveTo and EndMove, while
 * the row alone holds the pane widths and places its children in Arrange. TStatusPanel measures
 * and paints the same segments from BoldRuns. TEventHook and TFrameOutline watch another object
 * through an event filter and are its children, so they are destroyed with it.
 */
#include "player/onair/vc_onairwidgets.h"

#include "player/onair/vc_onairtexts.h"

#include "core/uihelpers.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

#include <cmath>

namespace vc {

TCounterLabel::TCounterLabel(const QString &AText, QWidget *AParent) : QLabel(AText, AParent)
{
    // DrawFromGlyphs demands plain text; under QLabel's default, automatic detection, it would
    // refuse every paint.
    setTextFormat(Qt::PlainText);
}

void TCounterLabel::changeEvent(QEvent *AEvent)
{
    // Cached indexes and advances hold for one font only. The invalid raw font makes the next
    // paint fetch the new one.
    if (AEvent->type() == QEvent::FontChange) {
        FRawFont = QRawFont();
        FGlyphs.clear();
    }
    QLabel::changeEvent(AEvent);
}

void TCounterLabel::paintEvent(QPaintEvent *AEvent)
{
    // The glyph path opens its painter only after its last refusal, so QLabel starts on an
    // untouched widget when it has to take over.
    if (!DrawFromGlyphs())
        QLabel::paintEvent(AEvent);
}

// Places the text character by character from cached advances, without shaping or kerning. Returns
// false with nothing drawn whenever the label uses something this path does not reproduce, such as
// a style sheet, a margin or word wrap.
bool TCounterLabel::DrawFromGlyphs()
{
    const QString t = text();
    if (t.isEmpty() || !styleSheet().isEmpty() || frameWidth() != 0 || margin() != 0 || indent() > 0 ||
        wordWrap() || textFormat() != Qt::PlainText)
        return false;
    if (!FRawFont.isValid()) {
        FRawFont = QRawFont::fromFont(font());
        if (!FRawFont.isValid())
            return false;
    }
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(t.size());
    positions.reserve(t.size());
    qreal x = 0;
    for (const QChar c : t) {
        // The cache is keyed by UTF-16 unit, so a digit is looked up once per font, however often
        // the counter changes.
        auto it = FGlyphs.constFind(c.unicode());
        if (it == FGlyphs.cend()) {
            // Half a surrogate pair is no character by itself; QLabel draws such text.
            if (c.isSurrogate())
                return false;
            const QList<quint32> g = FRawFont.glyphIndexesForString(QString(c));
            if (g.size() != 1 || g[0] == 0)
                return false; // another font would draw it
            const QList<QPointF> a = FRawFont.advancesForGlyphIndexes(g);
            it = FGlyphs.insert(c.unicode(), TGlyph{g[0], a.isEmpty() ? 0 : a[0].x()});
        }
        indexes << it->Index;
        positions << QPointF(x, 0);
        x += it->Advance;
    }
    const QRectF r = contentsRect();
    // Resolves leading and trailing into real left and right, which swap in a right-to-left
    // layout.
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal left = r.left();
    if (a & Qt::AlignRight)
        left = r.right() + 1 - x;
    else if (a & Qt::AlignHCenter)
        left = r.left() + (r.width() - x) / 2;
    const qreal h = FRawFont.ascent() + FRawFont.descent();
    qreal top = r.top();
    if (a & Qt::AlignBottom)
        top = r.bottom() + 1 - h;
    else if (!(a & Qt::AlignTop))
        top = r.top() + (r.height() - h) / 2;
    QGlyphRun run;
    run.setRawFont(FRawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? palette().currentColorGroup() : QPalette::Disabled, foregroundRole()));
    // Glyph positions are relative to the baseline, hence the added ascent. Rounding keeps centred
    // text off half pixels, where it would look blurred.
    p.drawGlyphRun(QPointF(std::round(left), std::round(top + FRawFont.ascent())), run);
    return true;
}

TOnAirBar::TOnAirBar(bool ALabelMode, QWidget *AParent) : TNowPlayingBar(AParent)
{
    SetLabelMode(ALabelMode);
    SetBackColor(QColorToTColor(palette().color(QPalette::Window)));
}

void TOnAirBar::Clear()
{
    SetLen(0);
    SetPos(0);
    MixPoint = FadeOut = Intro = Outro = VOLen = 0;
    VOPos = 0;
    WF.clear();
    InvalidateWaveform();
    update();
}

void TOnAirBar::changeEvent(QEvent *AEvent)
{
    // The bar is given the window colour as a value in the constructor, so it must be handed over
    // again when the palette or style changes.
    if (AEvent->type() == QEvent::PaletteChange || AEvent->type() == QEvent::StyleChange)
        SetBackColor(QColorToTColor(palette().color(QPalette::Window)));
    TNowPlayingBar::changeEvent(AEvent);
}

TStatusPanel::TStatusPanel(bool AOwnerDraw, QWidget *AParent) : QLabel(AParent), FOwnerDraw(AOwnerDraw)
{
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("QLabel { background: #E9E7E3; border: 1px solid gray; padding: 0 2px; }"));
}

void TStatusPanel::SetPanelText(const QString &AText)
{
    // An owner-drawn panel never passes its text to QLabel; paintEvent reads it from here.
    FText = AText;
    if (!FOwnerDraw) {
        setText(AText);
        return;
    }
    // The width the bold runs need, so the panel fits its content.
    QFont b = font();
    b.setBold(true);
    int w = 0;
    for (const auto &r : BoldRuns(AText))
        w += QFontMetrics(r.second ? b : font()).horizontalAdvance(r.first);
    // Painting starts 2 pixels from the left edge; the rest of the 8 is room at the right.
    setMinimumWidth(w + 8);
    update();
}

void TStatusPanel::SetImageIndex(int AValue)
{
    if (FImageIndex == AValue)
        return;
    FImageIndex = AValue;
    // The dot drawn in paintEvent covers x from 4 to 13, so 16 keeps the text clear of it; -1
    // restores QLabel's default indent.
    setIndent(AValue >= 0 ? 16 : -1);
    update();
}

void TStatusPanel::paintEvent(QPaintEvent *AEvent)
{
    if (!FOwnerDraw) {
        QLabel::paintEvent(AEvent);
        if (FImageIndex >= 0) {
            static const QColor GImages[3] = {QColor(0x80, 0x80, 0x80), QColor(0x20, 0xA0, 0x20), QColor(0xD0, 0x20, 0x20)};
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // Indexes above 2 share the last colour; negative ones were ruled out by the test
            // above.
            p.setBrush(GImages[std::min(FImageIndex, 2)]);
            p.drawEllipse(QRectF(4, (height() - 9) / 2.0, 9, 9));
        }
        return;
    }
    QPainter p(this);
    const QRect r = rect();
    // QLabel does not paint in this mode, so the background and border of the constructor's style
    // sheet are repeated by hand. Change both together.
    p.fillRect(r, QColor(0xE9, 0xE7, 0xE3));
    p.setPen(Qt::gray);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    QFont normal = font(), bold = font();
    bold.setBold(true);
    int x = r.left() + 2;
    // One baseline, taken from the normal font, serves all segments so that bold and normal text
    // line up. Height 20, font height 14 and ascent 11 give 3 + 11 = 14.
    const int y = r.top() + (r.height() - QFontMetrics(normal).height()) / 2 + QFontMetrics(normal).ascent();
    for (const auto &run : BoldRuns(FText)) {
        p.setFont(run.second ? bold : normal);
        p.drawText(x, y, run.first);
        x += QFontMetrics(p.font()).horizontalAdvance(run.first);
    }
}

void TStatusPanel::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QLabel::mouseReleaseEvent(AEvent);
    // Qt sends press, release, double click, release, so a left double click runs OnClick twice,
    // once on either side of OnDblClick.
    if (AEvent->button() == Qt::LeftButton)
        OnClick();
}

void TStatusPanel::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    QLabel::mouseDoubleClickEvent(AEvent);
    // Reacts to any mouse button, unlike OnClick.
    OnDblClick();
}

TEventHook::TEventHook(QObject *AWatched, QEvent::Type AType, std::function<bool(QEvent *)> AOn)
    : QObject(AWatched), FType(AType), FOn(std::move(AOn))
{
    AWatched->installEventFilter(this);
}

bool TEventHook::eventFilter(QObject *AObj, QEvent *AEvent)
{
    // When FOn returns true the event ends here and the watched object does not get it.
    if (AEvent->type() == FType && FOn(AEvent))
        return true;
    return QObject::eventFilter(AObj, AEvent);
}

// ---- the now-playing row -------------------------------------------------------------------

TRowSplitter::TRowSplitter(TNowPlayingRow &ARow, int AIndex, QWidget *AParent)
    : QWidget(AParent), FRow(ARow), FIndex(AIndex)
{
    setCursor(Qt::SplitHCursor);
}

void TRowSplitter::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    // Global coordinates are needed because the splitter moves during the drag, which would shift
    // local ones under the mouse.
    FStartX = int(AEvent->globalPosition().x());
    // The row may refuse; the moves and the release that follow are then ignored.
    FDragging = FRow.BeginMove(FIndex);
}

void TRowSplitter::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (FDragging)
        FRow.MoveTo(int(AEvent->globalPosition().x()) - FStartX);
}

void TRowSplitter::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (!FDragging || AEvent->button() != Qt::LeftButton)
        return;
    // The final position is applied before EndMove, so OnMoved reports widths that match where the
    // button was released.
    FRow.MoveTo(int(AEvent->globalPosition().x()) - FStartX);
    FDragging = false;
    FRow.EndMove();
}

TNowPlayingRow::TNowPlayingRow(QWidget *AParent) : QWidget(AParent)
{
    Last = new QWidget(this);
    Middle = new QWidget(this);
    Next = new QWidget(this);
    for (int i = 0; i < 2; ++i)
        Splitters[i] = new TRowSplitter(*this, i, this);
}

void TNowPlayingRow::SetSplitterWidth(int AValue)
{
    FSplitterWidth = std::max(0, AValue);
    Arrange();
}

void TNowPlayingRow::SetWidths(int ALast, int ANext)
{
    FLast = std::max(0, ALast);
    FNext = std::max(0, ANext);
    Arrange();
}

void TNowPlayingRow::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    Arrange();
}

void TNowPlayingRow::Arrange()
{
    const int h = height();
    // The side panes keep their widths and the middle takes the rest: 1000 free with 200 and 300
    // leaves 500. If they need more than there is, the middle gets 0 and the right pane runs past
    // the edge.
    const int mid = std::max(0, FreeWidth() - FLast - FNext);
    int x = 0;
    Last->setGeometry(x, 0, FLast, h);
    x += FLast;
    Splitters[0]->setGeometry(x, 0, FSplitterWidth, h);
    x += FSplitterWidth;
    Middle->setGeometry(x, 0, mid, h);
    x += mid;
    Splitters[1]->setGeometry(x, 0, FSplitterWidth, h);
    x += FSplitterWidth;
    Next->setGeometry(x, 0, FNext, h);
    OnArranged();
}

bool TNowPlayingRow::BeginMove(int AIndex)
{
    // Without an AllowMove callback, moving is allowed.
    if (AIndex < 0 || AIndex > 1 || (AllowMove && !AllowMove()))
        return false;
    FMoving = AIndex;
    // MoveTo receives the distance from the press, not from the last move, so the width at the
    // press must stay fixed during the drag.
    FStartWidth = AIndex == 0 ? FLast : FNext;
    return true;
}

void TNowPlayingRow::MoveTo(int ADelta)
{
    if (FMoving < 0)
        return;
    // The pane the splitter resizes and the middle both keep MinSize; with no room for
    // both the splitter stays.
    const int other = FMoving == 0 ? FNext : FLast;
    const int most = FreeWidth() - other - MinSize;
    // Besides keeping the minimum, this protects std::clamp below, whose behaviour is undefined
    // when the lower bound exceeds the upper.
    if (most < MinSize)
        return;
    // Moving right widens the left pane but narrows the right one, hence the sign. With 1000 free,
    // the other pane at 300 and a MinSize of 50, the limit is 650, so a start of 200 moved by 600
    // stops there.
    const int w = std::clamp(FStartWidth + (FMoving == 0 ? ADelta : -ADelta), MinSize, most);
    if (FMoving == 0)
        FLast = w;
    else
        FNext = w;
    Arrange();
}

void TNowPlayingRow::EndMove()
{
    if (FMoving < 0)
        return;
    // A negative index means that no drag is running; it is cleared before OnMoved, so MoveTo
    // calls made from that callback do nothing.
    FMoving = -1;
    OnMoved();
}

// ---- frame lines -----------------------------------------------------------------------------

namespace {
// Of finds a panel's outline by this name, so nobody has to keep a pointer to it.
const char *const GOutlineName = "vcFrameOutline";
}

TFrameOutline::TFrameOutline(QWidget *APanel) : QWidget(APanel)
{
    setObjectName(QLatin1String(GOutlineName));
    // The outline covers the whole panel; without this it would swallow the clicks meant for the
    // controls beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    APanel->installEventFilter(this);
    // The filter reports later resizes only, so the current size is taken here.
    setGeometry(APanel->rect());
}

TFrameOutline *TFrameOutline::Of(QWidget *APanel)
{
    // Searching direct children only keeps the outline of a nested panel from being taken for this
    // one's.
    return APanel ? APanel->findChild<TFrameOutline *>(QLatin1String(GOutlineName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Creates the outline on the first call and reuses it afterwards, so a panel repeatedly set this
// way keeps one outline with the latest colour and shape. A null panel gives null.
TFrameOutline *TFrameOutline::Set(QWidget *APanel, TColor AColor, bool ABottomOnly)
{
    if (!APanel)
        return nullptr;
    TFrameOutline *o = Of(APanel);
    if (!o)
        o = new TFrameOutline(APanel);
    o->FColor = AColor;
    o->FBottomOnly = ABottomOnly;
    o->raise();
    // A child added to a panel already on screen stays hidden until it is shown.
    o->show();
    o->update();
    return o;
}

bool TFrameOutline::eventFilter(QObject *AObj, QEvent *AEvent)
{
    // Over the panel's own children, at its size.
    if (AEvent->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget *>(AObj)->rect());
    else if (AEvent->type() == QEvent::ChildAdded)
        raise();
    // The filter only watches; the panel still receives its events.
    return QWidget::eventFilter(AObj, AEvent);
}

void TFrameOutline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // On a panel of 100 by 40 the full frame is drawn as 99 by 39, whose line covers pixels 0 to
    // 99 and 0 to 39.
    p.setPen(TColorToQColor(FColor));
    // The last row and column of the panel (a drawn rectangle covers one pixel more).
    if (FBottomOnly)
        p.drawLine(rect().bottomLeft(), rect().bottomRight());
    else
        p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace vc
