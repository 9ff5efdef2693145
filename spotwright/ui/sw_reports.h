#pragma once
// The two reports of the advertisement scheduler: the week overview (every block with what
// it would play) and the media plan (one advertisement's airings day by day), as HTML
// pages shown in a text browser, saved and printed.
#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QDateEdit;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class TAdTrackPar;
class TSuPosSave;

namespace vc::sw {

class TScheduleGridModel;

struct TOverviewBlock
{
    QString Title;      // "<short day> hh:mm"
    QStringList Items;  // "<track name> (<duration>)"
    QString Total;      // "Total: <duration>"
    bool Warn = false;
    int Listed = 0;     // advertisements the block tester listed (with or without tracks)
};

// The week overview over the grid's blocks: AColumns gets one list of blocks per weekday
// column; the whole HTML page is returned.
QString BuildOverview(const TScheduleGridModel &AGrid, std::vector<std::vector<TOverviewBlock>> &AColumns);
// The words of the media plan (the window's hidden labels, so the language file's).
struct TMediaPlanWords
{
    QString DateRange = QStringLiteral("Date range"), Date = QStringLiteral("Date"), WeekDay = QStringLiteral("Week day"),
            Impressions = QStringLiteral("Impressions"), Duration = QStringLiteral("Duration"), Total = QStringLiteral("Total");
};
// One advertisement's media plan from AFrom to ATo (whole days).
QString BuildMediaPlan(const TAdTrackPar &AAd, const QDate &AFrom, const QDate &ATo,
                       const TMediaPlanWords &AWords = TMediaPlanWords());
// The airing times of the advertisement on one day, sorted; none when it is inactive.
QList<QPair<int, int>> AiringsOn(const TAdTrackPar &AAd, const QDate &ADay);
// Writes the page as UTF-8 with a byte-order mark, whole and at once; false and why.
bool SaveHtmlFile(const QString &AFileName, const QString &AHtml, QString *AError);

// "Ads Overview": seven trees and the printable page.
class TAdsOverviewFrm : public QDialog
{
    Q_OBJECT
public:
    TAdsOverviewFrm(const TScheduleGridModel &AGrid, QWidget *AParent = nullptr);
    ~TAdsOverviewFrm() override;
    QString HtmlReport;
    QTreeWidget *Trees[7] = {};
    QTabWidget *Pages = nullptr;
    QTextBrowser *Browser = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ShowPrintPage();
    TSuPosSave *FPos = nullptr;
};

// "Impressions": the media plan of one advertisement.
class TMediaPlanFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TMediaPlanFrm(TAdTrackPar *AAd, QWidget *AParent = nullptr);
    ~TMediaPlanFrm() override;
    void ThisMonth(int AMonthsAhead);
    void GenerateReport();
    TAdTrackPar *A;
    QString FReportHtml;
    QDateEdit *dtStart = nullptr, *dtEnd = nullptr;
    QTextBrowser *Browser = nullptr;

private:
    TSuPosSave *FPos = nullptr;
};

void ShowMediaPlan(TAdTrackPar *AAd, QWidget *AParent);
// Save and Print of both windows.
void SaveReportAs(QWidget *AParent, const QString &AHtml, const QString &AExt);
void PrintReport(QWidget *AParent, const QString &AHtml);

} // namespace vc::sw
