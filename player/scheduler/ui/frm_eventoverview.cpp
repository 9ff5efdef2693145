/*
 * Shows one day's events as a chart and steers the analysis behind it. Choosing a day or pressing
 * Analyze leads to StartAnalysis, which hands the date to the TEventOverview object; its progress
 * signals come back to ProgressBegin, Progress and ProgressEnd, which lock and unlock the
 * controls. The chart widget keeps no events itself: it passes painting to that object and mouse
 * events to the form, which asks the object what lies under the pointer. Clicks and double clicks
 * reach the event list through hooks set from outside.
 */
#include "player/scheduler/ui/frm_eventoverview.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "player/scheduler/ui/frm_eventfilter.h"
#include "player/scheduler/vc_scheduletiming.h"
#include "ui/fileutils_widgets.h"
#include "ui/interfacestrings_widgets.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace vc {

namespace {
const QString GSection = QStringLiteral("Eventoverview.Captions");
constexpr int ChartWidth = 2000;
enum { DayToday = 0, DayTomorrow = 1, DayCustom = 2 };

// Becomes null by itself when the window is destroyed, for instance along with its owner, so
// ShowEventOverview then creates a new one.
QPointer<TEventOverviewFrm> GOverview;

template <class T>
T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}

// The scheduler's time decides which day is today, not a direct look at the system date.
QDate StationToday()
{
    return FromTDateTime(GetSchedulerTime()).date();
}
} // namespace

TEventOverviewHooks &EventOverviewHooks()
{
    // Created on the first call and shared from then on; callers assign the hooks through the
    // returned reference.
    static TEventOverviewHooks h;
    return h;
}

// ---- chart --------------------------------------------------------------------------------

TEventChart::TEventChart(TEventOverviewFrm *AForm, QWidget *AParent) : QWidget(AParent), FForm(AForm)
{
    setObjectName(QStringLiteral("PaintBox1"));
    // Without tracking, Qt sends move events only while a button is held, and the hover text would
    // not follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so PaintTo has to cover the whole
    // rectangle it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TEventChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FForm->Events().PaintTo(p, rect());
}

void TEventChart::resizeEvent(QResizeEvent *AEvent)
{
    // PaintTo draws to the widget's rectangle, so the event object is told of the change before
    // the next paint.
    FForm->Events().NeedRepaint();
    QWidget::resizeEvent(AEvent);
}

void TEventChart::mouseMoveEvent(QMouseEvent *AEvent)
{
    FForm->ChartMouseMove(AEvent->position().toPoint());
}

void TEventChart::leaveEvent(QEvent *)
{
    FForm->ChartMouseLeave();
}

void TEventChart::mouseReleaseEvent(QMouseEvent *AEvent)
{
    FForm->ChartMouseUp(AEvent->position().toPoint());
}

void TEventChart::mouseDoubleClickEvent(QMouseEvent *)
{
    FForm->ChartDoubleClick();
}

// ---- window -------------------------------------------------------------------------------

TEventOverviewFrm::TEventOverviewFrm(QWidget *AParent) : TFormEx(AParent), FEvents(std::make_unique<TEventOverview>())
{
    setObjectName(QStringLiteral("EventOverviewFrm"));
    setWindowTitle(QStringLiteral("Events"));
    setModal(false);
    resize(794, 253);
    setMinimumSize(794, 253);

    lbShowEvents = Named(new QLabel(QStringLiteral("Show events for"), this), "lbShowEvents");
    cbDay = Named(new QComboBox(this), "cbDay");
    cbDay->addItems({QStringLiteral("Today"), QStringLiteral("Tomorrow"), QStringLiteral("Custom date")});
    lbShowEvents->setBuddy(cbDay);
    dpDate = Named(new QDateEdit(this), "dpDate");
    dpDate->setCalendarPopup(true);
    SelectSectionOnClick(dpDate);
    btFilters = Named(new QPushButton(QStringLiteral("Filters..."), this), "btFilters");
    btAnalyze = Named(new QPushButton(QStringLiteral("Analyze"), this), "btAnalyze");
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    btStop = Named(new QPushButton(QStringLiteral("Stop"), this), "btStop");
    btStop->hide();
    btExport = Named(new QPushButton(QStringLiteral("Export..."), this), "btExport");
    btHelp = Named(new QPushButton(QStringLiteral("?"), this), "btHelp");
    ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PaintBox1 = new TEventChart(this, ScrollBox1);
    ScrollBox1->setWidget(PaintBox1);
    lbEvent = Named(new QLabel(this), "lbEvent");
    lbEvent->setTextFormat(Qt::PlainText);
    lbEvent->setMinimumWidth(1);
    // The label's text has no say in the layout's width, so a long event name cannot widen the
    // window; ChartMouseMove shortens it to the width available.
    lbEvent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Button1 = Named(new QPushButton(QStringLiteral("Close"), this), "Button1");
    Button1->setDefault(true);
    // Dialog buttons are auto-default in Qt and would take Enter over from Close while focused.
    for (QPushButton *b : {btFilters, btAnalyze, btStop, btExport, btHelp})
        b->setAutoDefault(false);

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(lbShowEvents);
    top->addWidget(cbDay);
    top->addWidget(dpDate);
    top->addWidget(btFilters);
    top->addWidget(btAnalyze);
    top->addWidget(ProgressBar1, 1);
    top->addWidget(btStop);
    top->addStretch();
    top->addWidget(btExport);
    top->addWidget(btHelp);
    root->addLayout(top);
    root->addWidget(ScrollBox1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbEvent, 1);
    bottom->addWidget(Button1);
    root->addLayout(bottom);

    // The activated signal comes only from a choice by the user, so the setCurrentIndex call in
    // showEvent starts no analysis. Choosing the same entry again does start one.
    connect(cbDay, &QComboBox::activated, this, [this] { cbDayChange(); });
    // A date picked in the calendar or typed and confirmed analyses that day.
    connect(dpDate, &QDateEdit::editingFinished, this, [this] {
        // This signal also comes when the editor merely loses focus, which can happen when it is
        // disabled. The date comparison keeps the day analysed last from being run again.
        if (dpDate->isEnabled() && dpDate->date() != FromTDateTime(FEvents->LastDate()).date())
            StartAnalysis();
    });
    // There is no date comparison here, so clicking the day already shown analyses it again.
    connect(dpDate->calendarWidget(), &QCalendarWidget::clicked, this, [this] { StartAnalysis(); });
    connect(btAnalyze, &QPushButton::clicked, this, [this] { StartAnalysis(); });
    connect(btStop, &QPushButton::clicked, this, [this] { FEvents->Stop(); });
    connect(btExport, &QPushButton::clicked, this, [this] { Export(); });
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/events-overview.htm")); });
    connect(btFilters, &QPushButton::clicked, this, [this] {
        TEventFilterFrm f(this);
        f.exec();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { close(); });

    FEvents->OnProgressBegin.connect(this, [this] { ProgressBegin(); });
    FEvents->OnProgress.connect(this, [this] { Progress(); });
    FEvents->OnProgressEnd.connect(this, [this] { ProgressEnd(); });
}

TEventOverviewFrm::~TEventOverviewFrm()
{
    // Stops the analysis while FEvents and the widgets its progress handlers use still exist;
    // members go after this body, child widgets later still in the QWidget destructor.
    FEvents->Stop();
}

void TEventOverviewFrm::showEvent(QShowEvent *AEvent)
{
    ApplyDefaultFormFont(this);
    TranslateForm(this, GSection, false);
    const TIniFile lang(GetLangFileName(), TIniFile::TQuotes::Raw);
    // The keys are p0, p1 and p2, in the order of the Day constants. The present text is the
    // fallback, so a missing key leaves the entry as it is.
    for (int i = 0; i < cbDay->count(); ++i)
        cbDay->setItemText(i, lang.ReadString(GSection, QStringLiteral("p%1").arg(i), cbDay->itemText(i)));
    // While no analysis runs, each show puts the controls back to Today. Nothing is analysed here,
    // so the chart keeps its last result.
    if (FEvents->Done()) {
        cbDay->setCurrentIndex(DayToday);
        SetDate(StationToday());
        dpDate->setEnabled(false);
    }
    TFormEx::showEvent(AEvent);
    // Queued, so it runs after this show event has been handled, and is dropped if the window is
    // destroyed first. A viewport narrower than ChartWidth then scrolls; a wider one stretches the
    // chart.
    QMetaObject::invokeMethod(
        this,
        [this] {
            lbEvent->clear();
            PaintBox1->setMinimumWidth(ChartWidth);
        },
        Qt::QueuedConnection);
}

void TEventOverviewFrm::closeEvent(QCloseEvent *AEvent)
{
    // Only hidden: the result stays for the next opening.
    FEvents->Stop();
    AEvent->accept();
    hide();
}

// Escape ends up here. Going through close makes closeEvent run, which stops the analysis.
// QDialog's own closeEvent calls reject, so closeEvent must not pass the event on to the base
// class.
void TEventOverviewFrm::reject()
{
    close();
}

void TEventOverviewFrm::SetDate(const QDate &ADate)
{
    // Signals are blocked until the end of this method, so a date set by code is not taken for one
    // entered by the user.
    const QSignalBlocker block(dpDate);
    dpDate->setDate(ADate);
}

void TEventOverviewFrm::StartAnalysis()
{
    VC_ASSERT_MAIN_THREAD();
    // A request made during a running analysis is dropped, not queued.
    if (!FEvents->Done())
        return;
    FEvents->DoProcessDay(ToTDateTime(dpDate->date()));
}

void TEventOverviewFrm::cbDayChange()
{
    dpDate->setEnabled(false);
    switch (cbDay->currentIndex()) {
    case DayToday:
        SetDate(StationToday());
        StartAnalysis();
        break;
    case DayTomorrow:
        SetDate(StationToday().addDays(1));
        StartAnalysis();
        break;
    default:
        // A custom date only unlocks the editor; the analysis waits for a picked or confirmed
        // date, or for Analyze.
        dpDate->setEnabled(true);
        break;
    }
}

void TEventOverviewFrm::ProgressBegin()
{
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    btStop->show();
    cbDay->setEnabled(false);
    btAnalyze->setEnabled(false);
    dpDate->setEnabled(false);
    PaintBox1->update();
}

void TEventOverviewFrm::Progress()
{
    const int64_t max = FEvents->ProgressMax();
    // A maximum of 0 shows 0 percent instead of dividing by zero. Otherwise the value is rounded:
    // 2 of 3 gives 66.67, shown as 67.
    ProgressBar1->setValue(max == 0 ? 0 : int(std::lround(double(FEvents->ProgressCur()) / double(max) * 100.0)));
}

void TEventOverviewFrm::ProgressEnd()
{
    ProgressBar1->hide();
    btStop->hide();
    cbDay->setEnabled(true);
    btAnalyze->setEnabled(true);
    // The editor was locked by ProgressBegin and is released only for a custom date; Today and
    // Tomorrow keep it locked.
    dpDate->setEnabled(cbDay->currentIndex() == DayCustom);
    FEvents->NeedRepaint();
    PaintBox1->update();
}

void TEventOverviewFrm::ChartMouseMove(const QPoint &APos)
{
    // The index -1 stands for no event, the same value ChartMouseLeave passes to clear the
    // highlight.
    int idx = -1;
    const TEventOverview::TEventLstItem item = FEvents->FindEventXY(APos.x(), APos.y(), idx);
    FEvents->SetHoverItem(idx);
    QString text;
    if (!item.IsNull())
        text = TEventOverview::TimeText(item.Time) + QLatin1Char(' ') +
               FEvents->GetEventDisplayName(FEvents->CopyOf(item));
    // Shortened in the middle, as a long path would be; the tip holds it whole.
    lbEvent->setText(lbEvent->fontMetrics().elidedText(text, Qt::ElideMiddle, lbEvent->width()));
    lbEvent->setToolTip(text);
    PaintBox1->update();
}

void TEventOverviewFrm::ChartMouseLeave()
{
    FEvents->SetHoverItem(-1);
    PaintBox1->update();
}

void TEventOverviewFrm::ChartMouseUp(const QPoint &APos)
{
    // Cleared first, so a click on empty space, or one the list does not accept, leaves no earlier
    // event for a double click to open.
    FLastClickEvent = {};
    int idx = -1;
    const TEventOverview::TEventLstItem item = FEvents->FindEventXY(APos.x(), APos.y(), idx);
    if (item.IsNull())
        return;
    const auto &select = EventOverviewHooks().SelectEventInFrame;
    if (select && select(item.Id))
        FLastClickEvent = item;
}

// Qt sends press, release, double click, release. The first release has thus already run
// ChartMouseUp and set FLastClickEvent, which is the event edited here.
void TEventOverviewFrm::ChartDoubleClick()
{
    const auto &edit = EventOverviewHooks().EditEventById;
    if (!FLastClickEvent.IsNull() && edit)
        edit(FLastClickEvent.Id);
}

void TEventOverviewFrm::Export()
{
    const QString fn = AskCsvSaveFileName(this);
    if (!fn.isEmpty())
        FEvents->ExportCSV(fn);
}

TEventOverviewFrm *ShowEventOverview(QWidget *AOwner)
{
    VC_ASSERT_MAIN_THREAD();
    // AOwner counts only when the window is created; later calls reuse the existing window with
    // its first owner.
    if (!GOverview)
        GOverview = new TEventOverviewFrm(AOwner);
    GOverview->show();
    GOverview->raise();
    GOverview->activateWindow();
    return GOverview;
}

} // namespace vc
