/*
 * Builds two HTML reports, the advertisements of every block in the weekly grid and the airings of
 * one advertisement over a range of dates, and shows them in two dialogs with Save and Print. The
 * builders return a whole page as one string, which the dialog keeps in a member. From that member
 * the page goes to a temporary file and the browser, and on a button press to SaveReportAs or
 * PrintReport. The overview is built once, in its window's constructor, while the media plan is
 * built anew at each press of Run. Temporary copies and files the user saves are both written by
 * SaveHtmlFile.
 */
#include "spotwright/ui/sw_reports.h"

#include "controls/formbase.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/translations.h"
#include "spotwright/sw_program.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/sw_grid.h"
#include "ui/uihelpers_widgets.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vc::sw {

namespace {

QString Esc(const QString &AText) { return AText.toHtmlEscaped(); }

// Sunday 1 gives (1 + 5) % 7 + 1 = 7, Monday 2 gives 1 and Saturday 7 gives 6. The name comes in
// the language of the default QLocale.
QString QtDayName(int ADay, QLocale::FormatType AFormat)
{
    // the cells count Sunday 1 .. Saturday 7, Qt Monday 1 .. Sunday 7
    return QLocale().dayName(((ADay + 5) % 7) + 1, AFormat);
}

// Takes the first track only, the same one AdDuration measures, so name and duration in a report
// belong together. Empty for an advertisement without tracks.
QString TrackName(const TAdTrackPar &AAd)
{
    return AAd.AltTracks.isEmpty() ? QString() : ExtractFileNameNoExt(AAd.AltTracks.first(), false);
}

QString WindowPosFileIn(const QString &AFolder) { return AFolder + QStringLiteral("windowpos.ini"); }

void ShowTempWriteError(const QString &AError)
{
    MyMessageBox(QStringLiteral("Unable to save temp file. Error: ") + AError, QStringLiteral("Error"),
                 MB_OK | MB_ICONERROR);
}

// The page's browser (it follows no links and runs no scripts) with its "Save" and "Print"
// buttons below, on the text *AHtml holds when pressed.
QTextBrowser *AddReportBrowser(QWidget *AOwner, QBoxLayout *ALayout, const QString &ASaveCaption, const QString &AExt,
                               const QString *AHtml)
{
    auto *browser = new QTextBrowser(AOwner);
    // Without this a click on a link would make the browser load its target in place of the
    // report.
    browser->setOpenLinks(false);
    ALayout->addWidget(browser, 1);
    auto *buttons = new QHBoxLayout;
    auto *btSave = new QPushButton(ASaveCaption, AOwner);
    auto *btPrint = new QPushButton(QStringLiteral("Print"), AOwner);
    buttons->addStretch(1);
    buttons->addWidget(btSave);
    buttons->addWidget(btPrint);
    ALayout->addLayout(buttons);
    // The lambdas keep the pointer, not a copy of the text, so a report built after this call is
    // the one saved or printed. The string must therefore live as long as the buttons can be
    // pressed; both windows pass one of their own members.
    QObject::connect(btSave, &QPushButton::clicked, AOwner, [AOwner, AHtml, AExt] { SaveReportAs(AOwner, *AHtml, AExt); });
    QObject::connect(btPrint, &QPushButton::clicked, AOwner, [AOwner, AHtml] { PrintReport(AOwner, *AHtml); });
    return browser;
}

} // namespace

// Fills AColumns with seven lists, one per grid column from left to right, and returns the same
// blocks as a page. Whatever AColumns held before is dropped. Grid cell (c, r) ends up in
// AColumns[c - 1][r - 1], as header row 0 and header column 0 are left out.
QString BuildOverview(const TScheduleGridModel &AGrid, std::vector<std::vector<TOverviewBlock>> &AColumns)
{
    QStringList lines;
    // Only a profile other than the default one is named here; the media plan names the default
    // one too.
    if (!IsDefaultProfile())
        lines << QStringLiteral("<b>Profile: %1</b><br /><br />").arg(Esc(QFileInfo(GetCurrentSettingsFileName()).completeBaseName()));
    const TSpotwrightIni *s = Settings();
    AColumns.assign(7, {});
    for (int c = 1; c < 8; ++c)
        for (int r = 1; r < AGrid.RowCount(); ++r) {
            const TCellData *cell = AGrid.Cell(c, r);
            TOverviewBlock b;
            // The day comes from the cell and not from the column number, because the column order
            // depends on the day the week starts with.
            b.Title = QStringLiteral("%1 %2").arg(QtDayName(cell->D, QLocale::ShortFormat),
                                                  QString::asprintf("%.2d:%.2d", cell->H, cell->M));
            QStringList html{QStringLiteral("<table style=\"width:400px;\">"),
                             QStringLiteral("<tr><th colspan=\"2\">%1</th></tr>").arg(Esc(b.Title))};
            // Asks for the block by its hour, minute and weekday, so the list shows what the block
            // would play and not just the marks of the advertisement now open in the grid.
            const QList<TAdTrackPar *> ads = CreateBlockTester(cell->H, cell->M, cell->D)->GetAds();
            int64_t total = 0;
            for (const TAdTrackPar *ad : ads) {
                if (ad->AltTracks.isEmpty())
                    continue;
                const int64_t d = AdDuration(*ad);
                const QString n = TrackName(*ad), t = FormatAdDuration(d);
                // The item stays plain text for the tree, while the table row below needs the name
                // escaped. Both values go into one arg call, which replaces them in a single pass,
                // so a track name containing "%2" is left as it is.
                b.Items << QStringLiteral("%1 (%2)").arg(n, t);
                html << QStringLiteral("<tr><td>%1</td><td style=\"width:60px;\">%2</td></tr>").arg(Esc(n), t);
                total += d;
            }
            b.Listed = int(ads.size());
            // A limit of 0 or less switches its check off. The seconds are widened to 64 bits
            // before they become milliseconds, so a large limit cannot overflow.
            b.Warn = (s->WarnBlockSec > 0 && int64_t(s->WarnBlockSec) * 1000 < total) ||
                     (s->WarnAdsCnt > 0 && s->WarnAdsCnt < b.Listed);
            b.Total = QStringLiteral("Total: ") + FormatAdDuration(total);
            html << QStringLiteral("<tr><td colspan=\"2\"><span class=\"%1\"><b>%2:</b> %3</span></td></tr>")
                        .arg(b.Warn ? QStringLiteral("warn") : QStringLiteral("nowarn"), QStringLiteral("Total"),
                             FormatAdDuration(total))
                 << QStringLiteral("</table><br />");
            // A block without advertisements is left out of the page but still gets its entry in
            // AColumns, which keeps the row positions there complete.
            if (b.Listed > 0)
                lines << html;
            AColumns[c - 1].push_back(b);
        }
    QString page = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Spotwright</title><style>body {font-family: tahoma; "
        "font-size:9pt;} table, th, td {border:1px solid #aaa; border-collapse: collapse;}th, td {padding: 5px; "
        "font-size:9pt; text-align: left; } .warn { color: red; } .nowarn {}</style></head><body>");
    for (const QString &l : lines)
        page += l + u'\n';
    return page + QStringLiteral("</body></html>");
}

// Returns the hour and minute of each mark that falls on ADay's weekday and inside the
// advertisement's period, in order of time. An inactive advertisement has no airings. Two marks
// with the same time would both be returned and counted.
QList<QPair<int, int>> AiringsOn(const TAdTrackPar &AAd, const QDate &ADay)
{
    QList<QPair<int, int>> times;
    if (!AAd.Active)
        return times;
    const int w = ADay.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
    // Day and limits are put on one scale of seconds, so date and hour are compared in one step.
    // DayNumber must count from the same day as the advertisement's Start and End2.
    const qint64 day = DayNumber(ADay);
    const qint64 startLimit = AAd.Start * 86400 + qint64(AAd.StartH) * 3600;
    // The end hour counts in full: with EndH 17 the limit is 17:59:59, so a block at 17:59 still
    // airs and one at 18:00 does not. The start limit is the full hour itself, so with StartH 9 a
    // block at 09:00 airs.
    const qint64 endLimit = AAd.End2 * 86400 + qint64(AAd.EndH) * 3600 + 59 * 60 + 59;
    const TMarks *marks = AAd.GetMarks();
    for (int i = 0; i < marks->Count(); ++i) {
        const TMarkItem *m = marks->GetItem(i);
        if (m->Day != w)
            continue;
        const qint64 t = day * 86400 + qint64(m->Hour) * 3600 + qint64(m->Minute) * 60;
        // Each limit holds only when its own flag is set, so a period may be open at either end.
        if (AAd.IsStart && t < startLimit)
            continue;
        if (AAd.IsEnd && t > endLimit)
            continue;
        times.append({m->Hour, m->Minute});
    }
    // The marks need not be stored in order of time. The key is minutes since midnight, for
    // example 9:30 is 570 and comes before 10:00 at 600.
    std::sort(times.begin(), times.end(),
              [](const auto &A, const auto &B) { return A.first * 60 + A.second < B.first * 60 + B.second; });
    return times;
}

// Writes one table row per day with airings, then the sum over the whole range. The headings come
// from AWords so that the window can pass translated ones; dates and day names follow the default
// QLocale.
QString BuildMediaPlan(const TAdTrackPar &AAd, const QDate &AFrom, const QDate &ATo, const TMediaPlanWords &AWords)
{
    const QLocale loc;
    // Read once here, as AdDuration opens the track's file. If it gives 0, the airings are still
    // counted and only the durations show as dashes.
    const int64_t duration = AdDuration(AAd);
    QStringList lines;
    lines << QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Spotwright</title><style>body {font-family: tahoma; "
        "font-size:9pt;} table, th, td {border:1px solid #aaa; border-collapse: collapse;} th, td {padding: 5px; "
        "font-size:9pt;}</style></head><body>");
    // The default profile has no file name worth showing, so the name from the settings stands in,
    // or "(Default)" when that is empty.
    QString profile;
    if (IsDefaultProfile())
        profile = Settings()->ProfileReportName.isEmpty() ? QStringLiteral("(Default)") : Settings()->ProfileReportName;
    else
        profile = QFileInfo(GetCurrentSettingsFileName()).completeBaseName();
    lines << QStringLiteral("<b>Profile: %1</b><br /><br />").arg(Esc(profile));
    lines << QStringLiteral("<b>%1</b> (%2)<br /><br />").arg(Esc(TrackName(AAd)), FormatAdDuration(duration));
    lines << QStringLiteral("%1: %2 - %3<br /><br />")
                 .arg(Esc(AWords.DateRange), loc.toString(AFrom, QLocale::LongFormat),
                      loc.toString(ATo, QLocale::LongFormat));
    lines << QStringLiteral("<table>")
          << QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th><th>Ad breaks</th></tr>")
                 .arg(Esc(AWords.Date), Esc(AWords.WeekDay), Esc(AWords.Impressions), Esc(AWords.Duration));
    int totalCount = 0;
    // Both ends are included: the 1st to the 31st gives 30 + 1 = 31 days, and equal dates give
    // one. With the end before the start the number is 0 or less, the loop does not run and the
    // plan has no rows and a total of 0.
    const qint64 days = AFrom.daysTo(ATo) + 1;
    for (qint64 i = 0; i < days; ++i) {
        const QDate d = AFrom.addDays(i);
        const auto times = AiringsOn(AAd, d);
        if (times.isEmpty())
            continue;
        QStringList t;
        for (const auto &p : times)
            t << QString::asprintf("%.2d:%.2d", p.first, p.second);
        totalCount += int(times.size());
        // The duration is that of the whole day: three airings of a 30 second track give 01:30.
        // The arg calls fill the lowest free place numbers in turn, so their order must follow the
        // columns.
        lines << QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>")
                     .arg(loc.toString(d, QLocale::ShortFormat), loc.dayName(d.dayOfWeek(), QLocale::LongFormat))
                     .arg(times.size())
                     .arg(FormatAdDuration(int64_t(times.size()) * duration), t.join(u' '));
    }
    lines << QStringLiteral("</table><br />");
    lines << QStringLiteral("<b>%1</b>: %2 (%3)")
                 .arg(Esc(AWords.Total))
                 .arg(totalCount)
                 .arg(FormatAdDuration(int64_t(totalCount) * duration));
    lines << QStringLiteral("</body></html>");
    QString page;
    for (const QString &l : lines)
        page += l + u'\n';
    return page;
}

// Returns false when writing throws an Exception, with its message in AError unless that is null.
// On success AError is left untouched.
bool SaveHtmlFile(const QString &AFileName, const QString &AHtml, QString *AError)
{
    try {
        // The Temp folder the windows write to may not exist yet, so the path is created first.
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        // The leading three bytes are the UTF-8 byte order mark, which lets a program opening the
        // file tell its encoding without reading the meta tag.
        WriteFileAtomically(AFileName, QByteArray("\xEF\xBB\xBF") + AHtml.toUtf8());
        return true;
    } catch (const Exception &E) {
        if (AError)
            *AError = E.Message();
        return false;
    }
}

void SaveReportAs(QWidget *AParent, const QString &AHtml, const QString &AExt)
{
    const QString f = QFileDialog::getSaveFileName(AParent, QString(), QString(), QStringLiteral("HTML (*.%1)").arg(AExt));
    // An empty name means the dialog was cancelled.
    if (f.isEmpty())
        return;
    // The extension is added only when the name has none: "plan" becomes "plan.html", while
    // "plan.txt" stays as typed.
    const QString name = QFileInfo(f).suffix().isEmpty() ? f + u'.' + AExt : f;
    QString error;
    if (!SaveHtmlFile(name, AHtml, &error))
        MyMessageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void PrintReport(QWidget *AParent, const QString &AHtml)
{
    // The media plan window has no report until Run is pressed, and Print then does nothing.
    if (AHtml.isEmpty())
        return;
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, AParent);
    // The preview asks for the pages again whenever its printer settings change, so the document
    // is laid out anew for the printer it passes. Capturing AHtml by reference works because exec
    // returns only after the preview is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&AHtml](QPrinter *APrinter) {
        QTextDocument doc;
        doc.setHtml(AHtml);
        doc.print(APrinter);
    });
    preview.exec();
}

// ---- the overview window ---------------------------------------------------------------------

TAdsOverviewFrm::TAdsOverviewFrm(const TScheduleGridModel &AGrid, QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("AdsOverviewFrm"));
    setWindowTitle(QStringLiteral("Ads Overview"));
    resize(1000, 600);
    Pages = new QTabWidget(this);
    auto *overview = new QWidget(Pages);
    auto *grid = new QGridLayout(overview);
    std::vector<std::vector<TOverviewBlock>> columns;
    // The grid is read only here and no reference to it is kept, so later changes to the schedule
    // do not show in an open window.
    HtmlReport = BuildOverview(AGrid, columns);
    for (int c = 0; c < 7; ++c) {
        auto *t = new QTreeWidget(overview);
        t->setHeaderHidden(true);
        Trees[c] = t;
        grid->addWidget(t, 0, c);
        grid->setColumnStretch(c, 1);
        for (const TOverviewBlock &b : columns[size_t(c)]) {
            if (b.Items.isEmpty())
                continue; // nothing but the total
            auto *node = new QTreeWidgetItem(t, {b.Title});
            QFont f = node->font(0);
            f.setBold(true);
            node->setFont(0, f);
            for (const QString &i : b.Items)
                new QTreeWidgetItem(node, {i});
            auto *total = new QTreeWidgetItem(node, {b.Total});
            // Red stands for the same warning that gives the total the "warn" class in the page.
            total->setForeground(0, b.Warn ? QColor(Qt::red) : QColor(Qt::gray));
            node->setExpanded(true);
        }
        if (t->topLevelItemCount() > 0)
            t->scrollToItem(t->topLevelItem(0));
    }
    Pages->addTab(overview, QStringLiteral("Overview"));
    auto *print = new QWidget(Pages);
    auto *lp = new QVBoxLayout(print);
    Browser = AddReportBrowser(print, lp, QStringLiteral("Save"), QStringLiteral("htm"), &HtmlReport);
    Pages->addTab(print, QStringLiteral("Print"));
    connect(Pages, &QTabWidget::currentChanged, this, [this](int APage) {
        // Page 1 is the Print page by the order of the addTab calls; a tab put before it would
        // need this number changed.
        if (APage == 1)
            ShowPrintPage();
    });
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Pages);
    FPos = new TSuPosSave(this);
    FPos->SetIniFileName(WindowPosFileIn(SettingsFolder()));
    FPos->SetKey(QStringLiteral("Ads.AdsOverwiew"));
}

// Saving here covers every way the window can be closed. The body runs before the QDialog part is
// destroyed, so the window's geometry can still be read.
TAdsOverviewFrm::~TAdsOverviewFrm() { FPos->SavePos(); }

// A failed temporary copy is only reported. The browser is filled from memory and shows the report
// either way.
void TAdsOverviewFrm::ShowPrintPage()
{
    QString error;
    if (!SaveHtmlFile(SettingsFolder() + QStringLiteral("Temp/ads2_tmp.htm"), HtmlReport, &error))
        ShowTempWriteError(error);
    Browser->setHtml(HtmlReport);
}

void TAdsOverviewFrm::showEvent(QShowEvent *AEvent)
{
    // The position is restored before the screen check, so that the check applies to the restored
    // place, and both come before the base class handles the show.
    FPos->RestorePos();
    EnsureFormOnScreen(this);
    QDialog::showEvent(AEvent);
}

// ---- the media plan window -------------------------------------------------------------------

TMediaPlanFrm::TMediaPlanFrm(TAdTrackPar *AAd, QWidget *AParent) : QDialog(AParent), A(AAd)
{
    setObjectName(QStringLiteral("MediaPlanFrm"));
    setWindowTitle(QStringLiteral("Impressions"));
    resize(700, 600);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    dtStart = new QDateEdit(this);
    dtEnd = new QDateEdit(this);
    dtStart->setCalendarPopup(true);
    dtEnd->setCalendarPopup(true);
    top->addWidget(new QLabel(QStringLiteral("Start date"), this));
    top->addWidget(dtStart);
    top->addWidget(new QLabel(QStringLiteral("End date"), this));
    top->addWidget(dtEnd);
    auto *btThis = new QPushButton(QStringLiteral("This month"), this);
    auto *btNext = new QPushButton(QStringLiteral("Next month"), this);
    auto *btRun = new QPushButton(QStringLiteral("Run"), this);
    QFont bold = btRun->font();
    bold.setBold(true);
    btRun->setFont(bold);
    top->addWidget(btThis);
    top->addWidget(btNext);
    top->addWidget(btRun);
    top->addStretch(1);
    outer->addLayout(top);
    connect(btThis, &QPushButton::clicked, this, [this] { ThisMonth(0); });
    connect(btNext, &QPushButton::clicked, this, [this] { ThisMonth(1); });
    connect(btRun, &QPushButton::clicked, this, &TMediaPlanFrm::GenerateReport);
    Browser = AddReportBrowser(this, outer, QStringLiteral("Save..."), QStringLiteral("html"), &FReportHtml);
    // The report's words are kept in hidden labels so that TranslateComponent can replace them
    // like other captions. They start with the defaults of TMediaPlanWords. GenerateReport finds
    // them by object name, so the names here and there must match.
    const TMediaPlanWords words;
    for (const auto &[name, text] : std::initializer_list<std::pair<const char *, QString>>{
             {"sDateRange", words.DateRange}, {"sDate", words.Date}, {"sWeekDay", words.WeekDay},
             {"sImpressions", words.Impressions}, {"sDuration", words.Duration}, {"sTotal", words.Total}}) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
    }
    // Has to come after the labels and buttons are created, since it works on the components the
    // window has by now.
    TranslateComponent(this, LanguageFileName(), QStringLiteral("Ads.Mediaplan.Captions"), QStringLiteral("Caption"), false);
    // An advertisement limited at both ends offers its own period; with one limit or none the
    // current month is offered. Start and End2 count days from 30 December 1899, so 45292 is 1
    // January 2024.
    if (A && A->IsStart && A->IsEnd) {
        dtStart->setDate(QDate(1899, 12, 30).addDays(A->Start));
        dtEnd->setDate(QDate(1899, 12, 30).addDays(A->End2));
    } else
        ThisMonth(0);
    FPos = new TSuPosSave(this);
    FPos->SetIniFileName(WindowPosFileIn(GetDataFolder()));
    FPos->SetKey(QStringLiteral("Ads.AdsMediaplan"));
    FPos->RestorePos();
    EnsureFormOnScreen(this);
}

TMediaPlanFrm::~TMediaPlanFrm() { FPos->SavePos(); }

// Sets both date fields to the first and last day of a month, 0 for the current one and 1 for the
// next. Going to the first of the following month and back one day gives the right length: 1
// February 2024 leads to 1 March and then 29 February.
void TMediaPlanFrm::ThisMonth(int AMonthsAhead)
{
    // addMonths shortens a day the target month lacks, so 31 January plus one month stays in
    // February.
    const QDate today = NowInTimeZone().date().addMonths(AMonthsAhead);
    const QDate first(today.year(), today.month(), 1);
    dtStart->setDate(first);
    dtEnd->setDate(first.addMonths(1).addDays(-1));
}

void TMediaPlanFrm::GenerateReport()
{
    const auto word = [this](const char *AName) {
        // The labels are direct children of the window, so the search need not go deeper. A label
        // that is not found gives an empty heading.
        const QLabel *l = findChild<QLabel *>(QString::fromLatin1(AName), Qt::FindDirectChildrenOnly);
        return l ? l->text() : QString();
    };
    TMediaPlanWords words;
    words.DateRange = word("sDateRange");
    words.Date = word("sDate");
    words.WeekDay = word("sWeekDay");
    words.Impressions = word("sImpressions");
    words.Duration = word("sDuration");
    words.Total = word("sTotal");
    // Stored in the member before anything else, as Save and Print read it there. Changing the
    // dates afterwards has no effect on the report until Run is pressed again.
    FReportHtml = BuildMediaPlan(*A, dtStart->date(), dtEnd->date(), words);
    QString error;
    if (!SaveHtmlFile(GetDataFolder() + QStringLiteral("Temp/ads1.htm"), FReportHtml, &error))
        ShowTempWriteError(error);
    Browser->setHtml(FReportHtml);
}

// Runs the window modally and does nothing without an advertisement. The window keeps the pointer
// and reads through it at each Run, so the advertisement must stay alive until exec returns.
void ShowMediaPlan(TAdTrackPar *AAd, QWidget *AParent)
{
    if (!AAd)
        return;
    TMediaPlanFrm f(AAd, AParent);
    f.exec();
}

} // namespace vc::sw
