#include "player/onair/vc_onairwidgets.h"

#include "player/onair/vc_onairtexts.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

namespace vc {

TOnAirBar::TOnAirBar(bool ALabelMode, QWidget *AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::StrongFocus);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    FLabel = new QLabel(this);
    FLabel->setTextFormat(Qt::PlainText);
    lay->addWidget(FLabel, 1);
    if (!ALabelMode) {
        FProgress = new QProgressBar(this);
        FProgress->setTextVisible(false);
        FProgress->setRange(0, 1);
        lay->addWidget(FProgress, 1);
    }
}

void TOnAirBar::SetTitle(const QString &AValue)
{
    FTitle = AValue;
    FLabel->setText(AValue);
    UpdateAccessibleText();
}

void TOnAirBar::SetAdditionalTitle(const QString &AValue)
{
    FAdditional = AValue;
    UpdateAccessibleText();
}

void TOnAirBar::UpdateAccessibleText()
{
    const QString text = FAdditional.isEmpty() ? FTitle : FTitle + QStringLiteral(". ") + FAdditional;
    if (accessibleName() == text)
        return;
    setAccessibleName(text);
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
}

void TOnAirBar::SetPos(int64_t AValue)
{
    FPos = AValue;
    if (FProgress)
        FProgress->setValue(int(std::min<int64_t>(AValue, FProgress->maximum())));
}

void TOnAirBar::SetLen(int64_t AValue)
{
    FLen = AValue;
    if (FProgress)
        FProgress->setRange(0, int(std::max<int64_t>(1, std::min<int64_t>(AValue, INT32_MAX))));
}

void TOnAirBar::Clear()
{
    SetPos(0);
    SetLen(0);
    MixPoint = FadeOut = Intro = Outro = VOPos = VOLen = 0;
    WF.clear();
}

void TOnAirBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        OnClick();
    OnMouseUp(AEvent->button(), int(AEvent->position().x()));
}

void TOnAirBar::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    OnEnter();
}

TStatusPanel::TStatusPanel(bool AOwnerDraw, QWidget *AParent) : QLabel(AParent), FOwnerDraw(AOwnerDraw)
{
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("QLabel { background: #E9E7E3; border: 1px solid gray; padding: 0 2px; }"));
}

void TStatusPanel::SetPanelText(const QString &AText)
{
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
    setMinimumWidth(w + 8);
    update();
}

void TStatusPanel::SetImageIndex(int AValue)
{
    if (FImageIndex == AValue)
        return;
    FImageIndex = AValue;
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
            p.setBrush(GImages[std::min(FImageIndex, 2)]);
            p.drawEllipse(QRectF(4, (height() - 9) / 2.0, 9, 9));
        }
        return;
    }
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(0xE9, 0xE7, 0xE3));
    p.setPen(Qt::gray);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    QFont normal = font(), bold = font();
    bold.setBold(true);
    int x = r.left() + 2;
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
    if (AEvent->button() == Qt::LeftButton)
        OnClick();
}

void TStatusPanel::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    QLabel::mouseDoubleClickEvent(AEvent);
    OnDblClick();
}

TEventHook::TEventHook(QObject *AWatched, QEvent::Type AType, std::function<bool(QEvent *)> AOn)
    : QObject(AWatched), FType(AType), FOn(std::move(AOn))
{
    AWatched->installEventFilter(this);
}

bool TEventHook::eventFilter(QObject *AObj, QEvent *AEvent)
{
    if (AEvent->type() == FType && FOn(AEvent))
        return true;
    return QObject::eventFilter(AObj, AEvent);
}

} // namespace vc
