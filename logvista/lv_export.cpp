/*
 * Turns a report into PDF, RTF, text, CSV or HTML bytes and writes the chosen form to a file.
 * ExportReport picks the builder, keeps the whole result in memory before writing, and turns
 * exceptions into a false result. Of the five formats only PDF goes through TReportPages: its
 * constructor measures the rows and assigns them to pages once, and PageLayout and Paint then work
 * from those numbers. The other builders walk the columns and rows themselves and leave page
 * breaks to the program that opens the file.
 */
#include "logvista/lv_export.h"

#include "core/exception.h"
#include "core/settingsstore.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vc::lv {

namespace {

constexpr double MmPerUnit = 25.4 / 96;
// The gaps are used both to measure a cell and to draw it; a different value in either place would
// make texts wrap at another width than the one their row height was computed for.
constexpr double GapX = 3;
constexpr double GapY = 1;
constexpr double DateWidth = 419.5;
constexpr double PageNoWidth = 204.1;
constexpr double SummaryLeft = 3.8;
constexpr double SummaryWidth = 234.3;

double PrintableHeight(bool ALandscape)
{
    // Takes off the two 10 mm margins: 277 mm upright gives about 1046.9 units, 190 mm in
    // landscape about 718.1.
    return ((ALandscape ? 210.0 : 297.0) - 20.0) / MmPerUnit;
}

QString PageNoText(int APage, int ACount)
{
    return QStringLiteral("Page %1 of %2").arg(APage).arg(ACount);
}

QStringList HeaderTexts(const TReport &R)
{
    QStringList out;
    for (const TReportColumn &c : R.Columns)
        out << c.Field.Caption;
    return out;
}

// Gives one text per column, in column order and empty ones included, because the exporters match
// texts to columns by position.
QStringList RowTexts(const TReport &R, size_t ARow)
{
    QStringList out;
    for (size_t c = 0; c < R.Columns.size(); ++c)
        out << R.Value(ARow, c);
    return out;
}

} // namespace

QString ExportExtension(TExportKind AKind)
{
    switch (AKind) {
    case TExportKind::ekPdf: return QStringLiteral("pdf");
    case TExportKind::ekRtf: return QStringLiteral("rtf");
    case TExportKind::ekText: return QStringLiteral("txt");
    case TExportKind::ekCsv: return QStringLiteral("csv");
    case TExportKind::ekHtml: return QStringLiteral("html");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind lacks its case.
    return {};
}

// ---- pages ------------------------------------------------------------------------------

QFont TReportPages::CellFont(bool ABold)
{
    QFont f(QStringLiteral("Arial"));
    // A size in pixels, not points, keeps the measured text independent of the screen's
    // resolution; Paint scales the drawing as a whole instead.
    f.setPixelSize(13);
    f.setBold(ABold);
    return f;
}

QFont TReportPages::PageFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

// Keeps a reference to the report, not a copy, and stores row heights and page ranges. The report
// must therefore outlive this object and keep its rows, columns and texts unchanged.
TReportPages::TReportPages(const TReport &AReport, bool AWrap) : FReport(AReport), FWrap(AWrap)
{
    FHeaderHeight = HeaderHeight();
    const QFont font = CellFont(false);
    FRowHeights.reserve(FReport.Rows.size());
    for (size_t r = 0; r < FReport.Rows.size(); ++r) {
        double h = RowHeight;
        for (size_t c = 0; c < FReport.Columns.size(); ++c)
            h = std::max(h, CellHeight(FReport.Value(r, c), FReport.Columns[c].Width, font));
        FRowHeights.push_back(h);
    }
    const bool summary = !FReport.SummaryText.isEmpty();
    const double footer = FReport.PageNumbers ? BandHeight : 0;
    if (!FReport.SplitPages) {
        // The unsplit page is exactly as tall as its content, so the footer, which PaintPage
        // places from the bottom, lands just below the last row or the summary.
        double total = FHeaderHeight + footer + (summary ? BandHeight : 0);
        for (double h : FRowHeights)
            total += h;
        FPageHeight = total;
        FPages.push_back({0, FRowHeights.size(), summary});
        return;
    }
    FPageHeight = PrintableHeight(FReport.Landscape);
    const double avail = FPageHeight - footer;
    TPage page;
    double y = FHeaderHeight;
    for (size_t r = 0; r < FRowHeights.size(); ++r) {
        // The row count test keeps a row taller than a page from leaving an empty page before it.
        // With header and rows all 18.9 high, an upright page with a footer has 1024.2 available:
        // 53 rows reach 1020.6, and the 54th would reach 1039.5 and opens the next page.
        if (page.RowCount > 0 && y + FRowHeights[r] > avail) {
            FPages.push_back(page);
            page = TPage{r, 0, false};
            y = FHeaderHeight;
        }
        ++page.RowCount;
        y += FRowHeights[r];
    }
    if (summary && page.RowCount > 0 && y + BandHeight > avail) {
        FPages.push_back(page);
        // A page for the summary alone: FirstRow is one past the last row and the count is 0, so
        // PaintPage draws the header and no rows.
        page = TPage{FRowHeights.size(), 0, false};
    }
    page.Summary = summary;
    // The last page is added even without rows, so an empty report still has one page with its
    // header.
    FPages.push_back(page);
}

double TReportPages::CellHeight(const QString &AText, double AWidth, const QFont &AFont) const
{
    const QFontMetricsF fm(AFont);
    if (!FWrap || AText.isEmpty())
        return fm.height() + 2 * GapY;
    // Wraps at the same inner width PaintRow draws in. The lower limit of 1 keeps the rectangle
    // valid for columns narrower than the two gaps, and the huge height leaves the text room to
    // grow downwards.
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(AWidth - 2 * GapX, 1.0), 1e6),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, AText);
    return r.height() + 2 * GapY;
}

double TReportPages::HeaderHeight() const
{
    double h = RowHeight;
    // Measured in bold, as the captions are drawn: bold text is wider and can need one more line.
    const QFont bold = CellFont(true);
    for (const TReportColumn &c : FReport.Columns)
        h = std::max(h, CellHeight(c.Field.Caption, c.Width, bold));
    return h;
}

QPageLayout TReportPages::PageLayout() const
{
    const QMarginsF margins(10, 10, 10, 10);
    const QPageLayout::Orientation o = FReport.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (FReport.SplitPages)
        return QPageLayout(QPageSize(QPageSize::A4), o, margins, QPageLayout::Millimeter);
    // One page as long as the report; the width stays that of A4 in its orientation.
    const double width = FReport.Landscape ? 297 : 210;
    // Converts back to millimetres and adds both margins: 1000 units become about 264.6 + 20 =
    // 284.6 mm. The minimum of 30 mm leaves at least 10 mm printable between the margins.
    const double height = std::max(FPageHeight * MmPerUnit + 20, 30.0);
    // Portrait even for a landscape report, because the width is already 297 and a landscape
    // orientation would turn the page again. ExactMatch keeps Qt from replacing the size with a
    // similar standard one.
    return QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

void TReportPages::PaintRow(QPainter &P, double ATop, double AHeight, const QStringList &ATexts, bool AHeader) const
{
    P.setFont(CellFont(AHeader));
    const int flags = (FWrap ? Qt::TextWordWrap : Qt::TextSingleLine) | Qt::AlignLeft | Qt::AlignTop;
    for (size_t c = 0; c < FReport.Columns.size(); ++c) {
        const TReportColumn &col = FReport.Columns[c];
        const QRectF cell(col.Left, ATop, col.Width, AHeight);
        P.setPen(QPen(QColor(128, 128, 128), 1));
        P.drawRect(cell);
        P.setPen(Qt::black);
        // The clip cuts off text that is too long for its cell, and save and restore confine it to
        // this cell; otherwise it would still apply to the next cell's frame.
        P.save();
        P.setClipRect(cell);
        P.drawText(cell.adjusted(GapX, GapY, -GapX, -GapY), flags, ATexts.value(qsizetype(c)));
        P.restore();
    }
}

void TReportPages::PaintPage(QPainter &P, size_t APage) const
{
    const TPage &page = FPages[APage];
    PaintRow(P, 0, FHeaderHeight, HeaderTexts(FReport), true);
    double y = FHeaderHeight;
    for (size_t r = page.FirstRow; r < page.FirstRow + page.RowCount; ++r) {
        PaintRow(P, y, FRowHeights[r], RowTexts(FReport, r), false);
        y += FRowHeights[r];
    }
    if (page.Summary) {
        P.setFont(PageFont());
        P.setPen(Qt::black);
        // 27.7 / 19 is the ratio of the usable widths, 277 mm to 190 mm, so the summary's room
        // grows with the landscape page.
        P.drawText(QRectF(SummaryLeft, y, SummaryWidth * (FReport.Landscape ? 27.7 / 19 : 1) * 2, BandHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FReport.SummaryText);
    }
    if (FReport.PageNumbers) {
        const double top = FPageHeight - BandHeight;
        const double width = UsableWidth(FReport.Landscape);
        P.setFont(CellFont(false));
        P.setPen(Qt::black);
        P.drawText(QRectF(0, top, DateWidth, BandHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   FReport.DateText);
        P.drawText(QRectF(width - PageNoWidth, top, PageNoWidth, BandHeight),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   PageNoText(int(APage) + 1, PageCount()));
    }
}

// Expects the painter to be on its first page already; ANewPage is called only between pages.
void TReportPages::Paint(QPainter &P, const std::function<bool()> &ANewPage) const
{
    const QPaintDevice *dev = P.device();
    // Layout units are 1/96 inch, so a 96 dpi device gets scale 1 and a 600 dpi device 6.25.
    const double scale = dev ? dev->logicalDpiX() / 96.0 : 1.0;
    P.save();
    P.scale(scale, scale);
    for (size_t i = 0; i < FPages.size(); ++i) {
        if (i > 0) {
            // Each page has its own save and restore, so the scale is applied afresh and does not
            // multiply from page to page. Restoring before the callback also leaves the painter's
            // state balanced when it returns false.
            P.restore();
            if (!ANewPage())
                return;
            P.save();
            P.scale(scale, scale);
        }
        PaintPage(P, i);
    }
    P.restore();
}

// ---- files ------------------------------------------------------------------------------

QByteArray PdfBytes(const TReport &AReport)
{
    QByteArray out;
    QBuffer buf(&out);
    // The inner block ends the writer's life before the bytes are returned, while the buffer it
    // writes to still exists.
    buf.open(QIODevice::WriteOnly);
    {
        const TReportPages pages(AReport, true);
        QPdfWriter w(&buf);
        w.setResolution(96);
        w.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        w.setCreator(QStringLiteral("Vellacast Logvista"));
        w.setTitle(QStringLiteral("Logvista"));
        // The layout has to be set before the painter begins, since it determines the first page.
        w.setPageLayout(pages.PageLayout());
        QPainter p;
        if (!p.begin(&w))
            throw Exception(QStringLiteral("Unable to start the PDF document."));
        pages.Paint(p, [&w] { return w.newPage(); });
        p.end();
    }
    return out;
}

namespace {

QByteArray RtfText(const QString &S)
{
    QByteArray out;
    for (const QChar c : S) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

QByteArray RtfRow(const TReport &R, const QStringList &ATexts, bool AHeader)
{
    QByteArray s = "\\trowd\\trgaph45\\trleft0";
    if (AHeader)
        s += "\\trhdr";
    s += '\n';
    for (const TReportColumn &c : R.Columns) {
        s += "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrs\\brdrw10\\brdrcf1"
             "\\clbrdrb\\brdrs\\brdrw10\\brdrcf1\\clbrdrr\\brdrs\\brdrw10\\brdrcf1";
        // \cellx gives the cell's right edge, not its width, in twips; 1440 per inch over 96 makes
        // 15 per unit. A column at 100 that is 50 wide ends at 2250. Each of these needs its
        // matching \cell below, hence one text per column.
        s += "\\cellx" + QByteArray::number(qRound((c.Left + c.Width) * 15)) + '\n';
    }
    s += "\\pard\\intbl\\ql\\f1\\fs20";
    s += AHeader ? "\\b " : " ";
    for (const QString &t : ATexts)
        s += RtfText(t) + "\\cell ";
    s += AHeader ? "\\b0\\row\n" : "\\row\n";
    return s;
}

} // namespace

QByteArray RtfBytes(const TReport &R)
{
    // A4 in twips, with the sides swapped for landscape; the margins of 567 twips are 10 mm.
    const int w = R.Landscape ? 16838 : 11906;
    const int h = R.Landscape ? 11906 : 16838;
    QByteArray s = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                   "{\\fonttbl{\\f0\\fswiss Tahoma;}{\\f1\\fswiss Arial;}}\n"
                   "{\\colortbl;\\red128\\green128\\blue128;}\n";
    s += "\\paperw" + QByteArray::number(w) + "\\paperh" + QByteArray::number(h) +
         "\\margl567\\margr567\\margt567\\margb567";
    if (R.Landscape)
        s += "\\landscape";
    s += "\n";
    if (R.PageNumbers) {
        const int right = qRound(UsableWidth(R.Landscape) * 15);
        // The right tab stands at the end of the usable width, so the page number ends there. The
        // 1 in each field is only a placeholder result, which the word processor replaces when it
        // updates the fields.
        s += "{\\footer\\pard\\plain\\f1\\fs20\\tqr\\tx" + QByteArray::number(right) + ' ' + RtfText(R.DateText) +
             "\\tab Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
             "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\n";
    }
    // Without columns the table is left out, as an RTF row needs at least one cell.
    if (!R.Columns.empty()) {
        s += RtfRow(R, HeaderTexts(R), true);
        for (size_t r = 0; r < R.Rows.size(); ++r)
            s += RtfRow(R, RowTexts(R, r), false);
    }
    s += "\\pard\\plain\\f0\\fs20 ";
    if (!R.SummaryText.isEmpty())
        s += RtfText(R.SummaryText);
    s += "\\par\n}\n";
    return s;
}

QByteArray TextBytes(const TReport &R)
{
    std::vector<QStringList> lines;
    lines.push_back(HeaderTexts(R));
    for (size_t r = 0; r < R.Rows.size(); ++r)
        lines.push_back(RowTexts(R, r));
    std::vector<qsizetype> widths(R.Columns.size(), 0);
    // Widths cover the captions too, so a column counts as empty only when its caption and all its
    // values are empty.
    for (const QStringList &l : lines)
        for (qsizetype c = 0; c < l.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], l[c].size());
    QString out;
    for (const QStringList &l : lines) {
        QString line;
        for (qsizetype c = 0; c < l.size(); ++c) {
            if (widths[size_t(c)] == 0)
                continue; // an empty column
            QString cell = l[c];
            // Each break or tab becomes exactly one space, so the widths measured on the raw texts
            // still hold.
            cell.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]")), QStringLiteral(" "));
            // The extra 1 separates the columns: with a width of 5, "ab" is padded to 6
            // characters.
            line += cell.leftJustified(widths[size_t(c)] + 1);
        }
        // Only trailing blanks go. Leading ones stay, because they hold the place of empty first
        // cells and keep later columns aligned; a row of nothing but blanks is dropped.
        line = line.trimmed().isEmpty() ? QString() : line.remove(QRegularExpression(QStringLiteral("\\s+$")));
        if (!line.isEmpty())
            out += line + QStringLiteral("\r\n");
    }
    if (!R.SummaryText.isEmpty())
        out += R.SummaryText + QStringLiteral("\r\n");
    return out.toUtf8();
}

QString NeutralisedCell(const QString &AValue)
{
    if (AValue.isEmpty())
        return AValue;
    const QChar c = AValue[0];
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@')
        return AValue;
    bool number = false;
    // Numbers keep their sign without a quote: "-6.5" stays as it is, while "-6.5 dB" becomes
    // "'-6.5 dB". The C locale makes the outcome the same whatever the system's decimal separator.
    QLocale::c().toDouble(AValue, &number);
    return number ? AValue : u'\'' + AValue;
}

namespace {
QString CsvCell(const QString &AValue)
{
    if (!AValue.contains(u',') && !AValue.contains(u'"') && !AValue.contains(u'\n') && !AValue.contains(u'\r'))
        return AValue;
    QString q = AValue;
    // Quotes inside a quoted cell are doubled: 5" mix, live becomes "5"" mix, live".
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
} // namespace

QByteArray CsvBytes(const TReport &R)
{
    QString out;
    const auto line = [&out](const QStringList &ACells) {
        QStringList cells;
        for (const QString &c : ACells)
            cells << CsvCell(c);
        out += cells.join(u',') + QStringLiteral("\r\n");
    };
    line(HeaderTexts(R));
    for (size_t r = 0; r < R.Rows.size(); ++r) {
        QStringList cells = RowTexts(R, r);
        // Tag texts come from outside: never let a spreadsheet run them.
        for (qsizetype c = 0; c < cells.size(); ++c)
            if (R.IsTextColumn(size_t(c)))
                cells[c] = NeutralisedCell(cells[c]);
        // Quoting comes after the apostrophe. The other way round, a cell such as =A1,B1 would
        // already begin with a quotation mark and pass the formula test unchanged.
        line(cells);
    }
    if (!R.SummaryText.isEmpty())
        line({R.SummaryText});
    return out.toUtf8();
}

QByteArray HtmlBytes(const TReport &R)
{
    // With the fixed table layout, the widths on the header cells decide the columns, whatever the
    // length of the texts below.
    const int width = qRound(UsableWidth(R.Landscape));
    QString s = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                               "<style>table{border-collapse:collapse;table-layout:fixed;width:%2px}"
                               "td,th{border:1px solid #808080;padding:0 3px;font:13px Arial,sans-serif;"
                               "text-align:left;vertical-align:top;word-wrap:break-word}"
                               "p{font:13px Tahoma,sans-serif}</style></head>\n<body>\n<div style=\"width:%2px\">\n"
                               "<table>\n<thead><tr>")
                    .arg(R.DateText.toHtmlEscaped())
                    .arg(width);
    // The caption is filled in last, so a percent sign followed by a digit in it is not taken for
    // a placeholder.
    for (const TReportColumn &c : R.Columns)
        s += QStringLiteral("<th style=\"width:%1px\">%2</th>").arg(qRound(c.Width)).arg(c.Field.Caption.toHtmlEscaped());
    s += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (size_t r = 0; r < R.Rows.size(); ++r) {
        s += QStringLiteral("<tr>");
        for (const QString &t : RowTexts(R, r))
            s += QStringLiteral("<td>") + t.toHtmlEscaped() + QStringLiteral("</td>");
        s += QStringLiteral("</tr>\n");
    }
    s += QStringLiteral("</tbody></table>\n");
    if (!R.SummaryText.isEmpty())
        s += QStringLiteral("<p>") + R.SummaryText.toHtmlEscaped() + QStringLiteral("</p>\n");
    if (R.PageNumbers)
        s += QStringLiteral("<p>") + R.DateText.toHtmlEscaped() + QStringLiteral("</p>\n");
    s += QStringLiteral("</div>\n</body></html>\n");
    return s.toUtf8();
}

bool ExportReport(const TReport &AReport, TExportKind AKind, const QString &AFileName, QString *AError)
{
    try {
        QByteArray data;
        switch (AKind) {
        case TExportKind::ekPdf: data = PdfBytes(AReport); break;
        case TExportKind::ekRtf: data = RtfBytes(AReport); break;
        case TExportKind::ekText: data = TextBytes(AReport); break;
        case TExportKind::ekCsv: data = CsvBytes(AReport); break;
        case TExportKind::ekHtml: data = HtmlBytes(AReport); break;
        }
        // Runs only once the data is complete, so an exception while building it leaves an
        // existing file untouched.
        WriteFileAtomically(AFileName, data);
        return true;
    } catch (...) {
        // AError may be null when the caller needs only the result; on success it is not changed.
        if (AError)
            *AError = DescribeException(std::current_exception());
        return false;
    }
}

} // namespace vc::lv
