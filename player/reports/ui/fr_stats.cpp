/*
 * Draws a listener chart above a table of broadcast outputs and keeps both current with two
 * timers. The table timer rebuilds the rows and the totals under them, while the chart timer turns
 * the chosen period into time bounds and refills Stats, either from the outputs' sample queues or
 * from the statistics database. The chart holds no values of its own: it pulls them from Stats
 * through callbacks, so a change of Stats has to be followed by a new value count and scale.
 * Series 0 is the one that supplies the labels and the CSV rows. Until Init hands over the
 * broadcast settings the table stays empty.
 */
#include "player/reports/ui/fr_stats.h"

#include "controls/suchart.h"
#include "core/broadcastsettings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/urlsafety.h"
#include "playback/reporting.h"
#include "player/broadcast/broadcast_stats.h"
#include "ui/fileutils_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString GSection = QStringLiteral("BroadcastStats.Captions");

// Indexed by the combo box position, in step with GPeriodHours; a new period needs an entry in
// both. The texts are fallbacks for the language file's sPeriod0 to sPeriod7.
const char *const GPeriods[TStatsFr::PeriodCount] = {"1 hour",  "24 hours", "48 hours", "7 days",
                                                     "30 days", "90 days",  "180 days", "365 days"};
// Length of each period in hours, for example 7 days = 7 * 24 = 168. The first entry is not used
// for a query, because index 0 takes the last-hour path.
const int GPeriodHours[TStatsFr::PeriodCount] = {1, 24, 48, 168, 720, 2160, 4320, 8760};

// Colours hold red in the lowest byte; the first is the scheme's series colour.
std::array<TColor, 25> GPalette = {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000, 0x800080, 0x008080, 0x808000,
                                   0xFF00FF, 0x00FF00, 0x000080, 0x800000, 0xC0DCC0, 0xF0CAA6, 0xDCF5F5,
                                   0x20A5DA, 0x32CD32, 0xF0FFF0, 0xCDFAFF, 0xB5E4FF, 0xCDEBFF, 0x008CFF,
                                   0x7280FA, 0x60A4F4, 0x2222B2, 0x7A96E9};

// Column order of the table; the widths and header labels in the constructor follow it. colNone is
// a one-pixel column without a title.
enum TColumn { colNone, colName, colStatus, colListeners, colPeak, colData, colColor, colCount };

// Falls back to the computer's clock when there is no statistics module.
QDateTime StationNow()
{
    return dm_stats ? dm_stats->GetCurrentTime() : QDateTime::currentDateTime();
}

// Drops seconds and milliseconds so that two times within one minute compare equal: 14:05:59 and
// 14:05:02 both become 14:05:00.
QDateTime WholeMinute(const QDateTime &ATime)
{
    const QTime t = ATime.time();
    return QDateTime(ATime.date(), QTime(t.hour(), t.minute()), ATime.timeSpec());
}

} // namespace

TStatsFr::TStatsFr(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("StatsFr"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto *panel2 = vc::Named(new QWidget(this), "Panel2");
    auto *top = new QHBoxLayout(panel2);
    top->setContentsMargins(0, 0, 0, 4);
    cbStatPeriod = vc::Named(new QComboBox(panel2), "cbStatPeriod");
    for (const char *p : GPeriods)
        cbStatPeriod->addItem(QString::fromLatin1(p));
    btSave = vc::Named(new QPushButton(QStringLiteral("Save..."), panel2), "btSave");
    top->addWidget(cbStatPeriod);
    top->addStretch(1);
    top->addWidget(btSave);
    root->addWidget(panel2);

    Panel1 = vc::Named(new QWidget(this), "Panel1");
    auto *mid = new QVBoxLayout(Panel1);
    mid->setContentsMargins(0, 0, 0, 0);
    C = vc::Named(new TSuChart(Panel1), "C");
    C->SetMaxY(15);
    // ALine indexes Stats. A line or point outside it yields -1, the same value that stands for a
    // minute without a sample, so the chart may ask while Stats is shorter than its line count.
    C->OnGetData = [this](int32_t ALine, int32_t AIdx, int32_t &AValue) {
        AValue = -1;
        if (ALine >= 0 && ALine < Stats.size() && AIdx >= 0 && AIdx < Stats[ALine].size())
            AValue = Stats[ALine][AIdx].L;
    };
    // Labels come from series 0 alone, since the series of single outputs carry no dates. Day
    // resolution shows the Date text, hour resolution the hour number.
    C->OnGetLabel = [this](int32_t AIdx, QString &AText) {
        AText = QStringLiteral("Label_") + QString::number(AIdx);
        if (!Stats.isEmpty() && AIdx >= 0 && AIdx < Stats[0].size())
            AText = Resolution == TStatsResolution::srDay ? Stats[0][AIdx].Date : QString::number(Stats[0][AIdx].Hour);
    };
    C->OnGetSeriesColor = [](int32_t ALine, TColor &AColor) { AColor = SeriesColor(ALine); };
    PopupMenu1 = vc::Named(new QMenu(this), "PopupMenu1");
    Showindividualencoders1 = PopupMenu1->addAction(QStringLiteral("Show series for each server"));
    Showindividualencoders1->setObjectName(QStringLiteral("Showindividualencoders1"));
    Showindividualencoders1->setCheckable(true);
    C->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(C, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) { PopupMenu1->popup(C->mapToGlobal(APos)); });
    connect(Showindividualencoders1, &QAction::triggered, this, [this] { Showindividualencoders1Click(); });

    ListView1 = vc::Named(new QTreeWidget(Panel1), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Listeners"),
                                QStringLiteral("Peak Listeners"), QStringLiteral("Data encoded/sent"), QStringLiteral("Color")});
    const int widths[colCount] = {1, 200, 100, 60, 60, 165, 40};
    for (int i = 0; i < colCount; ++i)
        ListView1->setColumnWidth(i, ScaleByDPI(widths[i]));
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
    mid->addWidget(C, 1);
    mid->addWidget(ListView1);
    // The table's height depends on the panel's, so its resize events are watched in eventFilter.
    Panel1->installEventFilter(this);
    root->addWidget(Panel1, 1);

    auto *panel3 = vc::Named(new QWidget(this), "Panel3");
    auto *bottom = new QHBoxLayout(panel3);
    bottom->setContentsMargins(0, 4, 0, 0);
    Label10 = vc::Named(new QLabel(QStringLiteral("Total listeners:"), panel3), "Label10");
    // The peak's own prefix: under the total's it would read as a second total.
    Label3 = vc::Named(new QLabel(QStringLiteral("Peak listeners:"), panel3), "Label3");
    // Both labels stay hidden: they only hold the captions that are put before the numbers in
    // Label2 and lbtotalpeak.
    Label10->setVisible(false);
    Label3->setVisible(false);
    Label2 = vc::Named(new QLabel(panel3), "Label2");
    lbtotalpeak = vc::Named(new QLabel(panel3), "lbtotalpeak");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    lbtotalpeak->setFont(bold);
    btOK = vc::Named(new QPushButton(QStringLiteral("OK"), panel3), "btOK");
    btOK->setVisible(false);
    bottom->addWidget(Label10);
    bottom->addWidget(Label3);
    bottom->addWidget(Label2);
    bottom->addSpacing(ScaleByDPI(16));
    bottom->addWidget(lbtotalpeak);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    root->addWidget(panel3);

    // The activated signal comes only from a user's choice, not from setCurrentIndex;
    // SetStatPeriodIdx therefore calls the handler itself.
    connect(cbStatPeriod, &QComboBox::activated, this, [this] { cbStatPeriodChange(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (FOnButtonClick)
            FOnButtonClick();
    });

    tmrUpdateTable.setInterval(1000);
    connect(&tmrUpdateTable, &QTimer::timeout, this, [this] { tmrUpdateTableTimer(); });
    tmrUpdateTable.start();
    // A short first interval fills the chart soon after construction; the first tick then
    // stretches it to a minute.
    tmrUpdateChart.setInterval(100);
    connect(&tmrUpdateChart, &QTimer::timeout, this, [this] { tmrUpdateChartTimer(); });
    tmrUpdateChart.start();
}

TStatsFr::~TStatsFr() = default;

TColor TStatsFr::SeriesColor(int ALineIdx)
{
    if (ALineIdx >= 0 && ALineIdx < int(GPalette.size()))
        return GPalette[size_t(ALineIdx)];
    return 0x4080FF;
}

// Keeps the settings pointer for the table timer, the last-hour chart and the edit dialog, so the
// object must outlive their use of it. Captions are translated before the first table update
// because the totals are composed from them.
void TStatsFr::Init(const QString &ALangFile, TBroadcastSettings *ASettings, TEncoderFrmInit ASecondaryFormInit)
{
    FLangFile = ALangFile;
    FSettings = ASettings;
    FSecondaryFormInit = std::move(ASecondaryFormInit);
    TranslateComponent(this, ALangFile, GSection, QStringLiteral("Caption"), false);
    const TSuMemIniFile ini(ALangFile);
    // The present text is passed as the default, so a key absent from the language file leaves the
    // caption as it is.
    for (int i = 0; i < PeriodCount; ++i)
        cbStatPeriod->setItemText(i, ini.ReadString(GSection, QStringLiteral("sPeriod%1").arg(i), cbStatPeriod->itemText(i)));
    QTreeWidgetItem *header = ListView1->headerItem();
    // Skips the untitled column, hence the shift by one: colName, column 1, reads sColumn0.
    for (int i = 1; i < colCount; ++i)
        header->setText(i, ini.ReadString(GSection, QStringLiteral("sColumn%1").arg(i - 1), header->text(i)));
    tmrUpdateTableTimer();
    SetChartColors();
}

// Picks light or dark chart colours by the luminance of the window colour, which must be set on
// the chart first because the test reads it back. It also changes the first palette entry, which
// is shared by all instances of this frame. The colours follow a later palette change only when
// this is called again.
void TStatsFr::SetChartColors()
{
    C->SetColor(vc::QColorToTColor(palette().color(QPalette::Window)));
    if (ColorLuminance(C->Color()) > 100) {
        C->SetBackColor(0xFEFEFE);
        C->SetLineColor(0xE6E6E6);
        C->SetFrameColor(0x1E1E1E);
        C->SetFontColor(vc::QColorToTColor(palette().color(QPalette::WindowText)));
        GPalette[0] = 0x0000FF;
    } else {
        C->SetBackColor(0x0E0E0E);
        C->SetLineColor(0x464646);
        C->SetFrameColor(0x808080);
        C->SetFontColor(0xCCCCCC);
        GPalette[0] = 0x4080FF;
    }
}

// An index out of range, such as one from stored settings, selects the first period.
void TStatsFr::SetStatPeriodIdx(int AValue)
{
    if (AValue < 0 || AValue >= PeriodCount)
        AValue = 0;
    cbStatPeriod->setCurrentIndex(AValue);
    cbStatPeriodChange();
}

// An empty function hides the OK button again.
void TStatsFr::SetOnButtonClick(std::function<void()> AValue)
{
    FOnButtonClick = std::move(AValue);
    btOK->setVisible(bool(FOnButtonClick));
}

void TStatsFr::cbStatPeriodChange()
{
    FStatPeriodIdx = cbStatPeriod->currentIndex();
    tmrUpdateChartTimer();
}

// Index 0 means the last hour, read from memory. Indexes 1 and 2 (24 and 48 hours) give hourly
// points, longer periods daily ones. The start is counted back from the station's time: index 3
// gives 168 * 3600 = 604800 seconds earlier.
void TStatsFr::ApplyPeriod()
{
    StatTo = StationNow();
    if (FStatPeriodIdx <= 0 || FStatPeriodIdx >= PeriodCount) {
        HourStats = true;
        // Makes the label callback show the Date text, where BuildLastHour puts the minute as
        // hh:mm.
        Resolution = TStatsResolution::srDay;
    } else {
        HourStats = false;
        Resolution = FStatPeriodIdx <= 2 ? TStatsResolution::srHour : TStatsResolution::srDay;
        StatFrom = StatTo.addSecs(-qint64(GPeriodHours[FStatPeriodIdx]) * 3600);
    }
    C->update();
}

// Also called directly when the period changes. The steps depend on their order: the period
// decides the source, the source fills Stats, and the value count and scale are taken from Stats.
// Fake data skips the refill and keeps its own series.
void TStatsFr::tmrUpdateChartTimer()
{
    ApplyPeriod();
    if (!FFakeData) {
        if (HourStats) {
            BuildLastHour();
        } else {
            Stats.clear();
            if (dm_stats)
                Stats.append(dm_stats->GetStats(dm_stats->CreateStatsSQL(StatFrom, StatTo, Resolution)));
            else
                Stats.append(TStatsData());
            C->SetLineCount(1);
        }
    }
    C->FValueCount = Stats.isEmpty() ? 0 : int(Stats[0].size());
    AdjustScale();
    // Setting the interval of a running timer restarts it, so the next refresh comes a full minute
    // after this one, even when a change of period caused it.
    tmrUpdateChart.setInterval(60000);
}

// Adds 20% headroom and goes up to the next multiple of 25, strictly above the padded value. 100
// gives 120, then 120 - 20 + 25 = 125; 125 gives 150, then 175; 0 gives 25.
int32_t TStatsFr::ScaleFor(int32_t AMax)
{
    const int32_t v = int32_t(std::lround(AMax * 1.2));
    return v - v % 25 + 25;
}

void TStatsFr::AdjustScale()
{
    // Starting at 0 keeps the -1 gaps and an empty Stats from producing a negative scale.
    int32_t m = 0;
    for (const TStatsData &s : Stats)
        for (const TStatsDataItem &i : s)
            m = std::max(m, i.L);
    C->SetMaxY(ScaleFor(m));
    C->update();
}

// Gives every output 60 one-minute slots, slot 59 being the current minute and slot 0 the one 59
// minutes earlier, then adds them up into the total series.
void TStatsFr::BuildLastHour()
{
    const bool each = Showindividualencoders1->isChecked();
    // The samples carry the time of the clock that stamped them: the minutes are counted
    // back on that clock, and the labels name each point's own minute on the station clock.
    const QDateTime sampleNow = WholeMinute(vc::StatsClockNow());
    const QDateTime stationNow = WholeMinute(StationNow());
    QList<std::array<int32_t, 60>> outputs;
    {
        // Held while the outputs and their queues are read; the summing below works on the copied
        // values without it.
        TBroadcastLock lock;
        const int n = FSettings ? FSettings->BOutputs->Count() : 0;
        C->SetLineCount(each ? n + 1 : 1);
        for (int k = 0; k < n; ++k) {
            const TSuQueue<TBOListeners> &q = FSettings->BOutputs->Items(k)->Q;
            std::array<int32_t, 60> values;
            // -1 marks a minute without a sample, as distinct from a sample of 0 listeners.
            values.fill(-1);
            const int count = q.Size() > 0 ? q.Count() : 0;
            // Searches backwards from the newest sample and resumes at the last match, which
            // relies on the queue being in time order. With samples at 10:00 and 10:02 and the
            // clock at 10:02, the second fills slot 59, 10:01 finds nothing and leaves the
            // position alone, and the first fills slot 57. Of several samples in one minute the
            // newest counts.
            int from = count - 1;
            for (int j = 0; j < 60; ++j) {
                const QDateTime minute = sampleNow.addSecs(-60 * j);
                for (int s = from; s >= 0; --s)
                    if (WholeMinute(vc::FromTDateTime(q.Items(s).TS)) == minute) {
                        values[size_t(59 - j)] = q.Items(s).L;
                        from = s;
                        break;
                    }
                // The previous minute's count stands for the current one until it is read.
                if (j == 0 && values[59] < 0 && count > 0
                    && WholeMinute(vc::FromTDateTime(q.Items(count - 1).TS)) == sampleNow.addSecs(-60))
                    values[59] = q.Items(count - 1).L;
            }
            outputs.append(values);
        }
    }
    QList<TStatsData> all;
    TStatsData total;
    for (int p = 0; p < 60; ++p) {
        TStatsDataItem it;
        // The total stays -1 only if no output has a sample for the minute. The max below lifts -1
        // to 0 before adding: gaps plus 7 give 7, not 6.
        it.L = -1;
        for (const auto &o : outputs)
            if (o[size_t(p)] >= 0)
                it.L = std::max(it.L, 0) + o[size_t(p)];
        it.Date = stationNow.addSecs(-60 * (59 - p)).toString(QStringLiteral("hh:mm"));
        total.append(it);
    }
    all.append(total);
    for (const auto &o : outputs) {
        TStatsData s;
        for (int p = 0; p < 60; ++p) {
            TStatsDataItem it;
            it.L = o[size_t(p)];
            s.append(it);
        }
        all.append(s);
    }
    // The line count set above decides what is kept: the total alone, or the total followed by one
    // series per output.
    Stats = all.mid(0, std::max(C->LineCount(), 1));
    C->update();
}

void TStatsFr::Showindividualencoders1Click()
{
    // The last-hour view alone has separate series. In other periods the check mark has no
    // immediate effect, but BuildLastHour reads it when that view returns.
    if (!HourStats || FFakeData)
        return;
    BuildLastHour();
    C->FValueCount = Stats.isEmpty() ? 0 : int(Stats[0].size());
    AdjustScale();
}

// Rebuilds every row from scratch, so scroll position and selection are saved before clear() and
// put back afterwards. Rows are in the order of the outputs, which ListView1DblClick relies on.
void TStatsFr::tmrUpdateTableTimer()
{
    if (!FSettings)
        return;
    FSettings->UpdateEncoderStatus();
    int total = 0;
    // Prevents flicker during the rebuild; each path past this point has to enable updates again.
    ListView1->setUpdatesEnabled(false);
    {
        TBroadcastLock lock;
        const int topRow = ListView1->verticalScrollBar()->value();
        const int selected = ListView1->currentIndex().isValid() ? ListView1->currentIndex().row() : -1;
        ListView1->clear();
        const int n = FSettings->BOutputs->Count();
        const bool darkWindow = ColorLuminance(vc::QColorToTColor(ListView1->palette().color(QPalette::Base))) < 100;
        for (int i = 0; i < n; ++i) {
            const TBroadcastOutput *o = FSettings->BOutputs->Items(i);
            // The tree owns the row and clear() deletes it, so no row pointer may be kept across
            // updates.
            auto *row = new QTreeWidgetItem(ListView1);
            // Addresses are shown without their user and password.
            const QString server = StripUrlCredentials(o->sServer);
            if (!o->sDisplayName.trimmed().isEmpty()) {
                row->setText(colName, QStringLiteral("%1. %2").arg(i + 1).arg(o->sDisplayName));
            } else {
                const QString format = o->IsWMA() ? QStringLiteral("WMA") : GetEncoderName(o->iFormat, FSettings->CustomEncoders);
                const QString bitrate = o->iFormat == 4 ? QString() : QStringLiteral("%1k").arg(o->iBitrate);
                // The three texts are replaced in one pass, so a percent sequence in the server
                // address is not taken for a placeholder.
                row->setText(colName, QStringLiteral("%1. %2 %3 (%4)").arg(i + 1).arg(format, bitrate, server));
            }
            row->setText(colStatus, o->StatusText());
            if (o->Status == QLatin1String("idle"))
                row->setForeground(colStatus, Qt::red);
            else if (o->Status == QLatin1String("active"))
                row->setForeground(colStatus, vc::TColorToQColor(darkWindow ? ScaleColor(0x008000, -0.5) : 0x008000));
            // An error text replaces the count in this column only; the output's Listeners() still
            // goes into the total.
            row->setText(colListeners, o->StatsError.isEmpty() ? QString::number(o->Listeners()) : o->StatsError);
            row->setText(colPeak, QString::number(o->PeakListeners()));
            row->setText(colColor, QStringLiteral("\u2022"));
            QFont dot = row->font(colColor);
            dot.setPointSize(14);
            row->setFont(colColor, dot);
            row->setForeground(colColor, vc::TColorToQColor(SeriesColor(i + 1)));
            total += o->Listeners();
        }
        // The selection is restored by row number and dropped if there are now fewer outputs.
        if (selected >= 0 && selected < n)
            ListView1->setCurrentItem(ListView1->topLevelItem(selected));
        ListView1->verticalScrollBar()->setValue(topRow);
    }
    ListView1->setUpdatesEnabled(true);
    Label2->setText(Label10->text() + QStringLiteral("  ") + QString::number(total));
    // The peak only rises here, and is updated before its label is written so that the label shows
    // the new value.
    if (vc::GetPeakListeners() < total)
        vc::SetPeakListeners(total);
    vc::SetTotalListeners(total);
    lbtotalpeak->setText(Label3->text() + QStringLiteral("  ") + QString::number(vc::GetPeakListeners()));
}

void TStatsFr::ListView1DblClick()
{
    QTreeWidgetItem *cur = ListView1->currentItem();
    if (!cur || !FSettings)
        return;
    TEncoderEditFrm dlg(this);
    // The row number serves as the output's index. It is taken before exec(), whose event loop
    // lets the table timer delete the row that cur points to.
    dlg.Idx = ListView1->indexOfTopLevelItem(cur);
    dlg.BroadcastSettings = FSettings;
    dlg.LangFilePath = FLangFile;
    dlg.LangFileSect = QStringLiteral("Settings.Captions");
    dlg.InitFunction = FSecondaryFormInit;
    if (dlg.exec() == QDialog::Accepted)
        tmrUpdateTableTimer();
}

// Writes series 0 only, with gaps as 0. Returns false when there is nothing to save or when
// writing fails, in which case the error has already been shown.
bool TStatsFr::SaveCSV(const QString &AFileName)
{
    if (Stats.isEmpty())
        return false;
    QString text = QStringLiteral("Hour/Time,Date,Listeners\r\n");
    const QString today = StationNow().toString(QStringLiteral("yyyy-MM-dd"));
    for (const TStatsDataItem &i : Stats[0]) {
        const int32_t l = std::max(i.L, 0);
        // In the last-hour view Date holds hh:mm and goes into the first column. Otherwise the
        // hour goes there, padded to two digits: 7 becomes 07.
        if (HourStats)
            text += QStringLiteral("%1,%2,%3\r\n").arg(i.Date, today).arg(l);
        else
            text += QStringLiteral("%1,%2,%3\r\n").arg(i.Hour, 2, 10, QLatin1Char('0')).arg(i.Date).arg(l);
    }
    try {
        // The leading bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding.
        vc::WriteFileAtomically(AFileName, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    } catch (const Exception &E) {
        ShowErrorMessage(E.Message());
        return false;
    }
    return true;
}

void TStatsFr::btSaveClick()
{
    const QString fn = AskCsvSaveFileName(this);
    // An empty name means that no file was chosen.
    if (!fn.isEmpty())
        SaveCSV(fn);
}

// Fills the chart with 40 random points from 50 to 57, one per minute up to now. The table timer
// is stopped first, as its next tick would overwrite the labels and the first row. The shared peak
// value is replaced too, not just its label.
void TStatsFr::CreateFakeData()
{
    tmrUpdateTable.stop();
    TStatsData s;
    const QDateTime now = QDateTime::currentDateTime();
    int32_t peak = 0;
    for (int p = 0; p < 40; ++p) {
        TStatsDataItem it;
        it.L = 50 + int32_t(QRandomGenerator::global()->bounded(8));
        it.Date = QLocale().toString(now.addSecs(-60 * (39 - p)).time(), QLocale::LongFormat);
        peak = std::max(peak, it.L);
        s.append(it);
    }
    Stats = {s};
    C->SetLineCount(1);
    vc::SetPeakListeners(peak);
    lbtotalpeak->setText(Label3->text() + QStringLiteral("  ") + QString::number(peak));
    Label2->setText(Label10->text() + QStringLiteral("  ") + QString::number(s.last().L));
    if (QTreeWidgetItem *first = ListView1->topLevelItem(0)) {
        first->setText(colStatus, QString::number(s.last().L));
        first->setText(colListeners, QString::number(peak));
    }
    C->FValueCount = 40;
    // Must be set before the chart update below, which would otherwise replace the points with
    // real statistics.
    FFakeData = true;
    tmrUpdateChartTimer();
}

void TStatsFr::FrameResize()
{
    // The table takes half the panel but at least 80 scaled pixels; the chart, having the stretch,
    // gets the rest.
    ListView1->setFixedHeight(std::max(Panel1->height() / 2, ScaleByDPI(80)));
}

bool TStatsFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == Panel1 && AEvent->type() == QEvent::Resize)
        FrameResize();
    // The event is only observed and goes on to the panel as usual.
    return QWidget::eventFilter(AWatched, AEvent);
}
