#pragma once
// The report's pages and files. The page design is fixed: A4 with 10 mm margins, a header
// row of column captions on every page, one row of framed cells per report row (every
// cell of a row as tall as its tallest), the summary after the last row, and a footer with
// the period on the left and "Page N of M" on the right; one endless page when not split.
// Lengths are in 1/96 inch.
//
//   TReportPages pages(report, true);
//   pages.Paint(painter, [&] { return writer.newPage(); });
//   ExportReport(report, TExportKind::ekCsv, "/tmp/r.csv", &error);
#include "logvista/lv_report.h"

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

namespace vc::lv {

enum class TExportKind { ekPdf = 0, ekRtf = 1, ekText = 2, ekCsv = 3, ekHtml = 4 };

// "pdf", "rtf", "txt", "csv", "html".
QString ExportExtension(TExportKind AKind);

constexpr double RowHeight = 18.9;
constexpr double BandHeight = 22.7; // summary and footer

// The report laid out on pages.
class TReportPages
{
public:
    // AWrap: long texts wrap inside their cells (off, each cell shows one line).
    TReportPages(const TReport &AReport, bool AWrap);

    int PageCount() const { return int(FPages.size()); }
    // The page's size and margins: A4 (or, when not split, as tall as the whole report).
    QPageLayout PageLayout() const;
    // Paints every page; ANewPage starts the next one (false: stop).
    void Paint(QPainter &APainter, const std::function<bool()> &ANewPage) const;
    // The rows on page APage (0-based) and whether the summary is on it.
    struct TPage
    {
        size_t FirstRow = 0;
        size_t RowCount = 0;
        bool Summary = false;
    };
    const std::vector<TPage> &Pages() const { return FPages; }
    static QFont CellFont(bool ABold);
    static QFont PageFont();

private:
    double CellHeight(const QString &AText, double AWidth, const QFont &AFont) const;
    double HeaderHeight() const;
    void PaintPage(QPainter &APainter, size_t APage) const;
    void PaintRow(QPainter &APainter, double ATop, double AHeight, const QStringList &ATexts, bool AHeader) const;

    const TReport &FReport;
    bool FWrap;
    double FPageHeight = 0; // printable height
    double FHeaderHeight = 0;
    std::vector<double> FRowHeights;
    std::vector<TPage> FPages;
};

// The file of each kind, written whole (an existing file is replaced only once the new one
// is complete). False with AError when it could not be written.
QByteArray PdfBytes(const TReport &AReport);
QByteArray RtfBytes(const TReport &AReport);
QByteArray TextBytes(const TReport &AReport);
QByteArray CsvBytes(const TReport &AReport);
QByteArray HtmlBytes(const TReport &AReport);
bool ExportReport(const TReport &AReport, TExportKind AKind, const QString &AFileName, QString *AError);

// A CSV cell that a spreadsheet would run as a formula gets a leading "'".
QString NeutralisedCell(const QString &AValue);

} // namespace vc::lv
