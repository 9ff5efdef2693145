/*
 * Prints the schedule by filling an HTML template and handing the result to the host's print
 * dialog. PrintSchedulerList reads and decodes the template, collects the events, and has the
 * block between two markers repeated once for each event with its %keys replaced. The parts are
 * then written as one UTF-8 file. Values are turned into HTML where they are produced, so the
 * filling step inserts them as they are.
 */
#include "player/scheduler/ui/vc_schedulerprint.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <cmath>

namespace vc {

namespace {

// The markers are HTML comments, so a template that contains them still displays as a normal page.
const QString GItemStart = QStringLiteral("<!--EVENTITEMSTART-->");
const QString GItemEnd = QStringLiteral("<!--EVENTITEMEND-->");
// Longer names first where one begins another.
const char *const GKeys[] = {"filename", "name", "date", "time", "repeats", "weekdays"};

QString Esc(const QString &S) { return S.toHtmlEscaped(); }

bool IsTrimmed(QChar C) { return C.isSpace() || C.unicode() < 32; }

// If everything is trimmed, b meets e and the result is an empty string.
QString TrimControls(const QString &S)
{
    int b = 0, e = int(S.size());
    while (b < e && IsTrimmed(S.at(b)))
        ++b;
    while (e > b && IsTrimmed(S.at(e - 1)))
        --e;
    return S.mid(b, e - b);
}

QString WeekdaysText(const TSchedule &E)
{
    if (!E.UseDaysOfWeek)
        return QString();
    bool all = true;
    for (char c : E.Days)
        all = all && c == '1';
    if (all)
        return QStringLiteral("All");
    QString s;
    const bool monday = WeekStartsMonday();
    for (int k = 0; k < 7; ++k) {
        // With Monday first, k = 0 gives day 1 and k = 6 gives 7 % 7 = 0, Sunday. QLocale counts
        // Monday as 1 and Sunday as 7, hence the change from 0 to 7 below.
        const int day = monday ? (k + 1) % 7 : k; // 0 = Sunday
        if (E.Days[size_t(day)] == '1')
            s = QStringLiteral("%1 %2").arg(s, QLocale().dayName(day == 0 ? 7 : day, QLocale::ShortFormat));
    }
    return s;
}

QString TimeText(const TSchedule &E)
{
    // The fraction of Time is the time of day: 45292.75 leaves 0.75, which is 18:00. The sign is
    // dropped first because in a TDateTime the fraction counts forward even on negative days, so
    // -1.25 is 06:00.
    if (E.TimeType == 0)
        return Esc(QLocale().toString(FracToTime(std::abs(E.Time) - std::trunc(std::abs(E.Time))),
                                      LongTimeFormat(QLocale())));
    if (E.TimeType == 1) {
        QString h = QStringLiteral("Hours: ");
        // The position in Hours is the hour itself: a '1' at positions 1 and 2 gives "1, 2, ", and
        // the lines below cut that to "1, 2".
        for (int i = 0; i < E.Hours.size(); ++i)
            if (E.Hours.at(i) == QLatin1Char('1'))
                h += QStringLiteral("%1, ").arg(i);
        h = h.trimmed();
        if (h.endsWith(QLatin1Char(',')))
            h.chop(1);
        // Minutes and seconds are escaped one by one because the line breaks around them must stay
        // markup.
        return h + QStringLiteral("<br />Minutes: %1<br />Seconds: %2").arg(Esc(E.Minutes), Esc(E.Seconds));
    }
    return QString();
}

} // namespace

QString SchedulerPrintTemplateFileName() { return UsrDir() + QStringLiteral("Templates/PrintScheduler.htm"); }
QString SchedulerPrintOutputFileName() { return UsrDir() + QStringLiteral("Temp/Scheduler.htm"); }

// Returns text ready for HTML, or an empty string for an unknown key or a property the event does
// not use.
QString SchedulerPrintValue(const TSchedule &E, const QString &AKey)
{
    if (AKey == QLatin1String("filename"))
        return Esc(E.FileName);
    if (AKey == QLatin1String("name"))
        return Esc(E.TaskName);
    if (AKey == QLatin1String("date"))
        return E.UseDate ? Esc(QLocale().toString(FromTDateTime(std::trunc(std::abs(E.Time))).date(), QLocale::ShortFormat))
                         : QString();
    // Already HTML with its own <br />, so it must not be escaped again.
    if (AKey == QLatin1String("time"))
        return TimeText(E);
    if (AKey == QLatin1String("repeats")) {
        // Events of time type 1 list their hours and minutes instead, so no repeat text is given
        // for them.
        if (!E.bRepeat || E.TimeType == 1)
            return QString();
        QString s = QStringLiteral("Every %1 min ").arg(E.nRepeatPer);
        if (E.RepeatLimit)
            s += QStringLiteral("%1 times").arg(E.nRepeat);
        return s;
    }
    if (AKey == QLatin1String("weekdays"))
        return Esc(WeekdaysText(E));
    return QString();
}

// Works in one pass from left to right. Inserted values are not searched again, so an event named
// "%date" prints just that. A percent sign without a known key is copied as it stands.
QString FillSchedulerPrintItem(const QString &AItem, const TSchedule &AEvent)
{
    QString out;
    out.reserve(AItem.size() * 2);
    int i = 0;
    const int n = int(AItem.size());
    while (i < n) {
        bool placed = false;
        if (AItem.at(i) == QLatin1Char('%')) {
            for (const char *k : GKeys) {
                const QString key = QString::fromLatin1(k);
                // Compares only the beginning, and by case: "%time</td>" matches "time", and i
                // then moves on by 1 + 4 to the "<".
                if (QStringView(AItem).mid(i + 1).startsWith(key)) {
                    out += SchedulerPrintValue(AEvent, key);
                    i += 1 + int(key.size());
                    placed = true;
                    break;
                }
            }
        }
        if (!placed)
            out += AItem.at(i++);
    }
    return TrimControls(out);
}

QStringList BuildSchedulerPrintParts(const QString &ATemplate, const QList<const TSchedule *> &AEvents)
{
    const int s = int(ATemplate.indexOf(GItemStart));
    // The search starts behind the start marker, so an end marker placed before it is ignored.
    const int e = s < 0 ? -1 : int(ATemplate.indexOf(GItemEnd, s + GItemStart.size()));
    // Without a complete pair of markers the template is passed through whole and no event is
    // printed.
    if (s < 0 || e < 0)
        return {ATemplate};
    QStringList parts;
    parts << ATemplate.left(s);
    // The result has one part per event plus the text before and after the block, even if there
    // are no events.
    const QString item = ATemplate.mid(s + GItemStart.size(), e - s - GItemStart.size());
    for (const TSchedule *ev : AEvents)
        parts << FillSchedulerPrintItem(item, *ev);
    parts << ATemplate.mid(e + GItemEnd.size());
    return parts;
}

QString ReadSchedulerPrintTemplate(const QByteArray &ABytes)
{
    QString text;
    // A byte order mark decides the encoding. Without one the bytes are tried as UTF-8, and the
    // ANSI code page is used if that fails; hasError() tells this only after decoding.
    if (auto enc = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder d(*enc);
        text = d(ABytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        QStringDecoder d(QStringConverter::Utf8);
        text = d(ABytes);
        if (d.hasError())
            text = AnsiToString(ABytes);
    }
    // "\r\n" is tried first, so a Windows line end counts as one break and not two. The empty
    // piece after a final line end is dropped, since the writer ends each part with its own.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

// Returns true once the file is written, even if the host has set no print dialog. Failures thrown
// as std::exception end in a message box and false.
bool PrintSchedulerList()
{
    const QString tpl = SchedulerPrintTemplateFileName();
    if (!QFileInfo::exists(tpl)) {
        MyMessageBox(QStringLiteral("Template file not found!"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    const QString out = SchedulerPrintOutputFileName();
    try {
        QFile f(tpl);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Cannot open " + tpl + ": " + f.errorString()).toStdString());
        QList<const TSchedule *> events;
        // The pointers still belong to the schedule list and are used only within this call.
        for (int i = 0; i < ScheduleList().Count(); ++i)
            events << ScheduleList()[i];
        const QStringList parts = BuildSchedulerPrintParts(ReadSchedulerPrintTemplate(f.readAll()), events);
        // The UTF-8 mark makes a browser read the page as UTF-8, whatever encoding the template
        // had.
        QByteArray bytes("\xEF\xBB\xBF");
        for (const QString &p : parts)
            bytes += (p + QStringLiteral("\r\n")).toUtf8();
        if (!QDir().mkpath(QFileInfo(out).absolutePath()))
            throw std::runtime_error(("Cannot create the folder " + QFileInfo(out).absolutePath()).toStdString());
        WriteFileAtomically(out, bytes);
        if (SchedulerFrameHost().ShowPrintDialog)
            SchedulerFrameHost().ShowPrintDialog(QUrl::fromLocalFile(out).toString(), tpl);
    } catch (const std::exception &E) {
        MyMessageBox(QStringLiteral("Failed to create HTML file for scheduler. Error: ") + QString::fromUtf8(E.what()),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace vc
