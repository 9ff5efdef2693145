/*
 * Makes one report from a list of text parts and writes it to a file, with the outcome returned in
 * a TSilentRun. The parts are checked first, then laid over the stored settings to form the
 * request, and only then is the report built, the old output removed and the new file exported. An
 * exception from building or exporting ends up as the error text.
 */
#include "logvista/lv_silent.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "logvista/lv_export.h"
#include "logvista/lv_settings.h"

#include <QDate>
#include <QFile>

namespace vc::lv {

namespace {

// "yyyy-mm-dd"; with AEndOfMonth a day "00" is the last day of that month.
QDate SilentDay(const QString &AText, bool AEndOfMonth)
{
    const QString t = AText.trimmed();
    // For "2024-02-00" the first eight characters plus "01" give 2024-02-01, whose month has 29
    // days, so the result is 2024-02-29. A month such as 13 fails to parse and yields an invalid
    // date.
    if (AEndOfMonth && t.size() == 10 && t.endsWith(QLatin1String("-00"))) {
        const QDate first = QDate::fromString(t.left(8) + QStringLiteral("01"), QStringLiteral("yyyy-MM-dd"));
        return first.isValid() ? QDate(first.year(), first.month(), first.daysInMonth()) : QDate();
    }
    return QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QStringList SilentParts(const QString &AParams, QChar ASeparator)
{
    return AParams.split(ASeparator, Qt::KeepEmptyParts);
}

TSilentRun RunSilentReport(const QStringList &AParts, const TReportsIni &AIni, const TTrackSources &ASources)
{
    TSilentRun run;
    if (AParts.size() < 5) {
        run.Error = QStringLiteral("Insufficient parameters.");
        return run;
    }
    const QString format = AParts[1].trimmed().toLower();
    TExportKind kind;
    if (format == u"csv")
        kind = TExportKind::ekCsv;
    else if (format == u"pdf")
        kind = TExportKind::ekPdf;
    else if (format == u"rtf")
        kind = TExportKind::ekRtf;
    else {
        run.Error = QStringLiteral("Unknown report format \"%1\".").arg(AParts[1]);
        return run;
    }
    // Day "00" is accepted for the last day only; as a first day it does not parse and is reported
    // below.
    const QDate first = SilentDay(AParts[2], false);
    const QDate last = SilentDay(AParts[3], true);
    if (!first.isValid() || !last.isValid()) {
        run.Error = QStringLiteral("Invalid date: \"%1\".").arg(first.isValid() ? AParts[3] : AParts[2]);
        return run;
    }
    const bool list = AParts[4].trimmed().toLower() == u"list";
    // The sort, filters and page options come from the stored settings; type, captions and fields
    // are replaced below.
    TReportRequest req = RequestFromSettings(AIni, first, last, 0, 23);
    req.ListReport = list;
    req.Captions = TranslatedFieldCaptions(GetLangFileName(QStringLiteral("lang.ini")),
                                           AvailableReportFields(req.CustomNames));
    if (AParts.size() > 5) {
        req.Fields.clear();
        for (const QString &n : AParts[5].split(u','))
            req.Fields << n.trimmed().toInt(); // not a number counts as 0
    } else {
        req.Fields = list ? QList<int>{0, 1, 2, 3, 9, 10, 7, 11} : QList<int>{0, 1, 2, 3, 6, 7, 13, 11};
    }
    try {
        const TReport rep = BuildReport(req, ASources);
        run.FileName = AParts[0] + u'.' + format;
        // A stale report of an earlier run is never left to look like this one.
        if (QFile::exists(run.FileName) && !QFile::remove(run.FileName)) {
            run.Error = QStringLiteral("Cannot delete file \"%1\".").arg(run.FileName);
            return run;
        }
        if (!rep.UnreadableDays.isEmpty()) {
            const QString days = rep.UnreadableDays.join(QStringLiteral(", "));
            // Days counts the period's day files: with two files, two unreadable ones fail the
            // run, while one only sets the warning. This follows the removal above, so a failed
            // run leaves no old file behind.
            if (rep.UnreadableDays.size() == rep.Days) {
                run.Error = QStringLiteral("No day report of the period could be read: %1.").arg(days);
                return run;
            }
            run.Warning = QStringLiteral("These day reports could not be read and are not in the report: %1.").arg(days);
        }
        run.Ok = ExportReport(rep, kind, run.FileName, &run.Error);
    } catch (...) {
        run.Error = DescribeException(std::current_exception());
    }
    return run;
}

} // namespace vc::lv
