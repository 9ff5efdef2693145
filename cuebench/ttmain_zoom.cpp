// The track editor's zoom: the waveform and its time ruler as wide as the zoom makes them,
// scrolled sideways in their own area.
#include "cuebench/ttmain.h"

#include "controls/audiopaint.h"
#include "cuebench/cb_ruler.h"
#include "cuebench/cb_widgets.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace vc::cuebench;

namespace {

// Read at the moment of the click or menu choice; with Ctrl down, zooming goes straight to its
// limit.
bool CtrlHeld()
{
    return QApplication::keyboardModifiers() & Qt::ControlModifier;
}

} // namespace

// Puts the waveform and ruler in one panel, so they scroll together and share a width. Waveform
// must exist already; it is moved into the panel here.
QWidget *TForm2::CreateWaveArea(QWidget *AParent)
{
    auto *area = new QWidget(AParent);
    auto *l = new QVBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    sbWave = Named(new QScrollArea(area), "sbWave");
    // ApplyZoom sets the panel's size itself; a resizable widget would be fitted to the viewport
    // instead.
    sbWave->setWidgetResizable(false);
    sbWave->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbWave->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sbWave->setFrameShape(QFrame::NoFrame);
    sbWave->setMinimumHeight(ScaleByDPI(200));
    pnWave = Named(new QWidget, "pnWave");
    auto *wl = new QVBoxLayout(pnWave);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(0);
    Waveform->setParent(pnWave);
    Waveform->setMinimumHeight(ScaleByDPI(120));
    wl->addWidget(Waveform, 1);
    Ruler = Named(new TTimeRuler(pnWave), "Ruler");
    Ruler->Zoom = FZoom;
    // Read by the ruler through callbacks, so it needs no copy of the cursor. -1 means there is no
    // track to show one for.
    Ruler->CursorX = [this]() -> int64_t { return Waveform->BytesInSecond > 0 ? Waveform->GetCursorPosPx() : -1; };
    Ruler->CursorMs = [this]() -> int64_t {
        return Waveform->BytesInSecond > 0 ? Waveform->CursorPos() * 1000 / Waveform->BytesInSecond : 0;
    };
    wl->addWidget(Ruler);
    sbWave->setWidget(pnWave);
    sbWave->viewport()->installEventFilter(this);
    Waveform->installEventFilter(this); // the wheel zooms

    auto *zoomIn = new QAction(QStringLiteral("Zoom In (Ctrl+Plus)"), Waveform);
    auto *zoomOut = new QAction(QStringLiteral("Zoom Out (Ctrl+-)"), Waveform);
    auto *fit = new QAction(QStringLiteral("Fit to Width (Ctrl+*)"), Waveform);
    connect(zoomIn, &QAction::triggered, this, [this] { ZoomIn(CtrlHeld()); });
    connect(zoomOut, &QAction::triggered, this, [this] { ZoomOut(CtrlHeld()); });
    connect(fit, &QAction::triggered, this, &TForm2::FitZoom);
    Waveform->addActions({zoomIn, zoomOut, fit});
    Waveform->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *buttons = new QHBoxLayout;
    btnZoomIn = NewButton(area, "btnZoomIn", QStringLiteral("+"));
    btnZoomOut = NewButton(area, "btnZoomOut", QStringLiteral("-"));
    for (QPushButton *b : {btnZoomIn, btnZoomOut}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(ScaleByDPI(28));
    }
    btnZoomIn->setToolTip(zoomIn->text());
    btnZoomOut->setToolTip(zoomOut->text());
    connect(btnZoomIn, &QPushButton::clicked, this, [this] { ZoomIn(CtrlHeld()); });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] { ZoomOut(CtrlHeld()); });
    buttons->addStretch();
    buttons->addWidget(btnZoomOut);
    buttons->addWidget(btnZoomIn);
    l->addWidget(sbWave, 1);
    l->addLayout(buttons);
    return area;
}

// One step is 5 percent. The upper limit depends on the track's length in seconds, hence the
// return without a byte rate.
void TForm2::ZoomIn(bool AMost)
{
    const int64_t bps = Waveform->BytesInSecond;
    if (bps <= 0)
        return;
    ApplyZoom(AMost ? MaxZoom(double(Waveform->FileLen) / double(bps)) : FZoom * 1.05);
}

void TForm2::ZoomOut(bool AMost)
{
    if (AMost)
        FitZoom();
    else
        ApplyZoom(FZoom / 1.05);
}

// Zoom is pixels per second: a viewport of 1000 pixels and a track of 200 seconds give 5.
// ApplyZoom may still clamp the result.
void TForm2::FitZoom()
{
    const int64_t bps = Waveform->BytesInSecond;
    if (bps <= 0 || Waveform->FileLen <= 0)
        return;
    ApplyZoom(sbWave->viewport()->width() / (double(Waveform->FileLen) / double(bps)));
}

// The one place that changes FZoom in this zoom code; it keeps the ruler's copy, the panel's width
// and the scroll position in step with it.
void TForm2::ApplyZoom(double AZoom)
{
    const int64_t bps = Waveform->BytesInSecond;
    if (bps <= 0 || Waveform->FileLen <= 0)
        return;
    const double lenSec = double(Waveform->FileLen) / double(bps);
    const double z = ClampZoom(AZoom, lenSec);
    const int w = int(std::trunc(lenSec * z));
    // The width is compared too, because a track of another length needs a new width even at the
    // same zoom.
    if (z == FZoom && pnWave->width() == w)
        return;
    QScrollBar *h = sbWave->horizontalScrollBar();
    // Read before the resize, which changes the scroll bar's range and possibly its value.
    const int oldValue = h->value(), oldMax = h->maximum();
    const int64_t oldX = Waveform->GetCursorPosPx();
    const bool cursorShown = oldX >= oldValue && oldX <= oldValue + sbWave->viewport()->width();
    FZoom = z;
    Ruler->Zoom = z;
    // Holds back drawing until the scroll position fits the new width, so no state in between
    // flashes up.
    sbWave->setUpdatesEnabled(false);
    pnWave->resize(w, sbWave->viewport()->height());
    // A cursor in view keeps its distance from the left edge. At x 600 with scroll 500 that is
    // 100; if the cursor lies a quarter into a new width of 4000, the scroll becomes 1000 - 100 =
    // 900. Otherwise the scroll keeps its share of the range: 300 of 1000 becomes 660 of 2200.
    if (cursorShown)
        h->setValue(int(Waveform->CursorPos() * w / Waveform->FileLen - (oldX - oldValue)));
    else
        h->setValue(oldMax > 0 ? int(int64_t(oldValue) * h->maximum() / oldMax) : 0);
    sbWave->setUpdatesEnabled(true);
    Waveform->NeedRepaint();
    Ruler->update();
}
