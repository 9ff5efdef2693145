/*
 * Keeps the running program's event log: Log turns an event into an entry of the in-memory list,
 * signals the views, queues a line for the day's report file and may send a notification.
 * WriteReport and WriteMainLog lead into Log, the latter also from other threads by way of the
 * main thread's queue. At the start InstallMainLog has Load rebuild the list from the report
 * files, reading back what EncodeReportLine wrote, and only then registers the services. Failures
 * to read or write a report become entries of the list alone.
 */
#include "player/reports/vc_mainlog.h"

#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/broadcast/vc_publish.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// The 1301st entry makes Log drop the oldest TrimEntries, which leaves 1201; the views' full
// refill thus comes once per 100 entries, not with each one. TrimEntries must not exceed this
// value, or the new entry would go too.
constexpr size_t MaxEntries = 1300;
constexpr size_t TrimEntries = 100;
// Counted per file, so two full days load 2400 entries; Log then takes off 100 per call until the
// list is back within MaxEntries.
constexpr int MaxLoadedLines = 1200;
constexpr int64_t MaxYesterdaySize = 10485760;
// Today's file is read whole; one beyond this is not a report this program wrote.
constexpr qint64 MaxReportFileSize = qint64(512) * 1048576;

std::unique_ptr<TMainLog> GProgramMainLog;

// True for what DecodeReportLine would split at or alter in a bare field. The set has to cover
// IsBlank, or one written field would come back as two. An empty field needs no quotes: the
// separators keep its place.
bool NeedsQuotes(const QString &S)
{
    for (const QChar c : S) {
        const char16_t u = c.unicode();
        if (u == u' ' || (u >= 1 && u <= 0x1F) || u == u'"' || u == u';')
            return true;
    }
    return false;
}

bool IsBlank(QChar C)
{
    return C.unicode() >= 1 && C.unicode() <= u' ';
}

// Every text of the entry that may carry a stream address.
TPlaylistEntry WithoutCredentials(const TPlaylistEntry &AEntry)
{
    // Works on a copy, so the caller's entry keeps its full addresses. A further text of the TRACK
    // element that can hold an address has to be added here.
    TPlaylistEntry e = AEntry;
    for (QString *s : {&e.Filename, &e.Title, &e.Artist, &e.Album, &e.Comment, &e.Identifier, &e.CastTitle,
                       &e.Publisher, &e.Copyright})
        *s = StripUrlCredentials(*s);
    for (QString &f : e.VcField)
        f = StripUrlCredentials(f);
    return e;
}

bool ForceClock24h()
{
    const TProfileStd *p = Profile();
    return p && p->ForceClock24h;
}

vc::TReportType KindOfMainLogLine(int AKind)
{
    // An unknown kind becomes rtNone, whose text is empty, so CheckFilter counts such a line as a
    // track.
    switch (AKind) {
    case vc::rtError: return vc::TReportType::rtError;
    case vc::rtPlayback: return vc::TReportType::rtPlayback;
    case vc::rtSystem: return vc::TReportType::rtSystem;
    case vc::rtBroadcast: return vc::TReportType::rtBroadcast;
    case vc::rtScheduler: return vc::TReportType::rtScheduler;
    default: return vc::TReportType::rtNone;
    }
}

} // namespace

namespace vc {

QString ReportKindText(TReportType AType)
{
    // These words are stored in the report files and compared in CheckFilter; with a changed word,
    // entries of existing files would drop out of their filter.
    switch (AType) {
    case TReportType::rtNone: return {};
    case TReportType::rtSystem: return QStringLiteral("system");
    case TReportType::rtBroadcast: return QStringLiteral("broadcast");
    case TReportType::rtError: return QStringLiteral("error");
    case TReportType::rtScheduler: return QStringLiteral("scheduler");
    case TReportType::rtPlayback: return QStringLiteral("playback");
    }
    return {};
}

QString ReportLongTimeFormat()
{
    // Qt's long format ends in the time zone ("t"), which the report never had.
    const QString fmt = QLocale().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    // Leaves out each t outside single quotes: "HH:mm:ss tttt" ends as "HH:mm:ss" once simplified
    // has cut the blank left over. A t inside quotes is literal text and stays.
    for (const QChar c : fmt) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

QString ReportTimeText(const QTime &ATime, bool A24h)
{
    if (A24h)
        return ATime.toString(QStringLiteral("HH:mm:ss"));
    return QLocale().toString(ATime, ReportLongTimeFormat());
}

QTime ParseReportTimeText(const QString &AText)
{
    // The fixed form is tried first, and its single H also reads two-digit hours. The fallback
    // uses the current locale, so a time written under another one may come back invalid.
    const QString t = AText.trimmed();
    QTime v = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!v.isValid())
        v = QLocale().toTime(t, ReportLongTimeFormat());
    return v;
}

QString EncodeReportLine(const QStringList &AFields)
{
    QString line;
    for (qsizetype i = 0; i < AFields.size(); ++i) {
        if (i > 0)
            line += u';';
        const QString &f = AFields[i];
        if (NeedsQuotes(f)) {
            QString q = f;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            line += u'"' + q + u'"';
        } else {
            line += f;
        }
    }
    return line;
}

QStringList DecodeReportLine(const QString &ALine)
{
    // Whole runs are copied at once: a long day of plays is decoded line by line.
    QStringList out;
    out.reserve(6);
    const qsizetype n = ALine.size();
    qsizetype i = 0;
    while (i < n && IsBlank(ALine[i]))
        ++i;
    // Each turn reads one field and the separator behind it. Blanks alone separate as well: a b;c
    // gives three fields. Two separators in a row have an empty field between them.
    while (i < n) {
        QString f;
        if (ALine[i] == u'"') {
            ++i;
            while (i < n) {
                const qsizetype q = ALine.indexOf(u'"', i);
                // Without a closing quote the rest of the line is the field, so a line that was
                // cut short still gives its text.
                if (q < 0) {
                    f += QStringView(ALine).mid(i);
                    i = n;
                    break;
                }
                f += QStringView(ALine).mid(i, q - i);
                // A doubled quote stands for one quote inside the field and the scan goes on
                // behind the pair; a single one ends the field.
                if (q + 1 < n && ALine[q + 1] == u'"') {
                    f += u'"';
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
            // Anything after the closing quote up to the next separator is not part of it.
            while (i < n && !IsBlank(ALine[i]) && ALine[i] != u';')
                ++i;
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlank(ALine[i]) && ALine[i] != u';')
                ++i;
            f = ALine.mid(start, i - start);
        }
        out << f;
        while (i < n && IsBlank(ALine[i]))
            ++i;
        if (i < n && ALine[i] == u';') {
            ++i;
            // A separator at the very end has an empty field behind it. Without this,
            // 10:00:00;;Start; would give three fields and LoadReportFile would pass over the
            // line.
            if (i == n)
                out << QString();
            while (i < n && IsBlank(ALine[i]))
                ++i;
        }
    }
    return out;
}

QString ReportTrackElement(const TPlaylistEntry &AEntry, int AListeners)
{
    // The shared element begins "<TRACK ": the report's own attributes go in front of its.
    const QString base = TrackToXMLElement(AEntry, 0, QString());
    // The identifier is put in last, so a "%2" inside it is not taken for a place marker.
    QString s = QStringLiteral("<TRACK SKIPREPORT=\"%1\" LISTENERS=\"%2\" IDENT=\"%3\" ")
                    .arg(AEntry.SkipReport ? QStringLiteral("True") : QStringLiteral("False"))
                    .arg(AListeners)
                    .arg(XMLEscape(AEntry.Identifier))
                + base.mid(7);
    // LoadReportFile splits the text into lines before it looks at quotes, so a line break inside
    // the element would tear the report line apart.
    for (QChar &c : s)
        if (c.unicode() < 0x20)
            c = u' ';
    return s;
}

QString GetReportFileName(const QDate &ADay)
{
    QString folder = GetReportFolder();
    // The name brings its own slash, so those at the folder's end go. 2 March 2024 gives
    // 2024-03-02.csv, and LoadReportFile reads the day back from that name.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return QStringLiteral("%1/%2-%3-%4.csv")
        .arg(folder)
        .arg(ADay.year(), 4, 10, QLatin1Char('0'))
        .arg(ADay.month(), 2, 10, QLatin1Char('0'))
        .arg(ADay.day(), 2, 10, QLatin1Char('0'));
}

void InstallMainLog()
{
    // A second call changes nothing. Load runs before the registration, so no service line can
    // come in while the list is cleared and refilled.
    if (GProgramMainLog)
        return;
    GProgramMainLog = std::make_unique<TMainLog>();
    GProgramMainLog->Load();
    SetPlayReportService(GProgramMainLog.get());
    SetMainLogService(GProgramMainLog.get());
}

void RemoveMainLog()
{
    // A service is cleared only while it still points at this log; one set by others since then
    // stays. This must come before the reset, or the services would point at a freed object.
    if (PlayReportService() == GProgramMainLog.get())
        SetPlayReportService(nullptr);
    if (MainLogService() == GProgramMainLog.get())
        SetMainLogService(nullptr);
    GProgramMainLog.reset();
}

} // namespace vc

TMainLog *MainLog()
{
    return GProgramMainLog.get();
}

TMainLog::TMainLog() = default;

TMainLog::~TMainLog()
{
    // The writer finishes its pending lines first; the entries go after it.
    FLogger.reset();
}

void TMainLog::SetClock(std::function<QDateTime()> AClock)
{
    FClock = std::move(AClock);
}

QDateTime TMainLog::Now() const
{
    return FClock ? FClock() : NowInTimeZone();
}

QString TMainLog::TodayReportFileName() const
{
    return vc::GetReportFileName(Now().date());
}

void TMainLog::WriteReport(const QString &AText, vc::TReportType AType, const QString &AFileName,
                           const TPlaylistEntry *AInfo, int32_t AItemId)
{
    Log(AText, AType, AFileName, AInfo, AItemId);
}

void TMainLog::WriteMainLog(const QString &AText, int AKind)
{
    // The data module's lines may come from the threads it runs; they join the log on the
    // main thread, in order.
    if (!IsMainThread()) {
        // The guarded pointer turns null when the log is destroyed, so a line still queued then is
        // dropped.
        QPointer<TMainLog> self(this);
        try {
            QueueInMainThread([self, AText, AKind] {
                if (self)
                    self->Log(AText, KindOfMainLogLine(AKind), QString(), nullptr, -1);
            });
        } catch (const Exception &) {
            // no main thread left to take it: the line still reaches the program's output
            qWarning("%s", qUtf8Printable(AText));
        }
        return;
    }
    Log(AText, KindOfMainLogLine(AKind), QString(), nullptr, -1);
}

void TMainLog::Log(const QString &AString, vc::TReportType AType, const QString &AFileName,
                   const TPlaylistEntry *APTrackInfo, int32_t APlaylistItemId)
{
    if (!IsMainThread())
        throw Exception(QStringLiteral("MainLog.Log call from worker thread."));
    // A line logged from inside Log, for example by a view's handler, is dropped: it could
    // otherwise call itself without end.
    if (FInWriteLog || QCoreApplication::closingDown())
        return;
    FInWriteLog = true;
    // Holds the former day's writer until FInWriteLog is cleared; only then is it destroyed.
    std::unique_ptr<TLog> replaced;
    // Trimmed entries live until the views have let go of them.
    std::vector<std::unique_ptr<TMainLogEntry>> trimmed;
    // Runs on every way out, also when a view's handler throws. If the flag stayed set, no further
    // line would be logged.
    const auto done = qScopeGuard([&] {
        FInWriteLog = false;
        replaced.reset();
    });

    OnBeforeAdd();
    // Read once for both the entry and the file name, so a line at midnight cannot show one day
    // and go into the other day's file.
    const QDateTime now = Now();
    const QString fn = vc::GetReportFileName(now.date());
    FList.push_back(std::make_unique<TMainLogEntry>());
    // Refers to the entry itself and not to its slot in the vector, so it stays valid through the
    // erase below.
    TMainLogEntry &e = *FList.back();
    const bool trim = FList.size() > MaxEntries;
    if (trim) {
        trimmed.reserve(TrimEntries);
        for (size_t i = 0; i < TrimEntries; ++i)
            trimmed.push_back(std::move(FList[i]));
        FList.erase(FList.begin(), FList.begin() + TrimEntries);
    }
    const QString text = StripUrlCredentials(AString);
    e.Time = vc::ReportTimeText(now.time(), ForceClock24h());
    e.Date = now.date();
    e.PlaylistItemId = APlaylistItemId;
    e.Kind = vc::ReportKindText(AType);
    e.Event = LineBreaksToBlanks(text);
    e.Filename = StripUrlCredentials(AFileName);
    const QString element =
        APTrackInfo ? vc::ReportTrackElement(WithoutCredentials(*APTrackInfo), vc::GetTotalListeners()) : QString();
    // After a trim the views must refill, since their oldest rows are gone; otherwise they add one
    // row.
    DoUpdateListViews(!trim);
    OnAfterAdd();
    trimmed.clear();

    // The mark is for this line only, whether or not it gets written.
    bool skipNotify = FPushSkipNotify;
    FPushSkipNotify = false;
    // The call stands first so that it is made even when FPushSkipNotify has already decided.
    skipNotify = vc::TakeDoNotNotify() || skipNotify;
    try {
        // LoadReportFile needs these four fields; it ignores the TRACK element that may follow as
        // the fifth.
        QStringList fields{e.Time, e.Kind, e.Event, e.Filename};
        if (!element.isEmpty())
            fields << element;
        const TPlayerIni *ini = PlayerIni();
        if (!ini || ini->MakeReport)
            WriteReportLine(vc::EncodeReportLine(fields), fn, replaced);
        if (!skipNotify)
            Notify(text, AType);
    } catch (...) {
        // Goes straight to the list, because Log would drop it while FInWriteLog is set.
        AddErrorEntry(QStringLiteral("Error saving report to \"%1\": %2")
                          .arg(fn, DescribeException(std::current_exception())));
    }
}

void TMainLog::WriteReportLine(const QString &ALine, const QString &AFileName, std::unique_ptr<TLog> &AReplaced)
{
    // True for the first line and for the first one of a new day. The new writer is built before
    // the old one is moved out, so a constructor that throws leaves the old one in place.
    if (!FLogger || FLogger->FFN() != AFileName) {
        auto logger = std::make_unique<TLog>(AFileName, 0, QStringConverter::Utf16LE);
        // The writer keeps a batch it cannot write and tries again; the operator hears of
        // it once in the log.
        QPointer<TMainLog> self(this);
        logger->SetOnWriteError([self, AFileName](const QString &AError) {
            try {
                QueueInMainThread([self, AFileName, AError] {
                    if (self)
                        self->AddErrorEntry(QStringLiteral("Error saving report to \"%1\": %2").arg(AFileName, AError));
                });
            } catch (...) {
                // no application left to tell
            }
        });
        AReplaced = std::move(FLogger);
        FLogger = std::move(logger);
    }
    FLogger->Log(ALine, false);
}

void TMainLog::Notify(const QString &AString, vc::TReportType AType)
{
    if (AString.contains(QLatin1String("Warning! Title update failed"), Qt::CaseInsensitive))
        return;
    // A line naming an output goes out as a server notice whatever its type, and a filtered one
    // sends nothing, even if it is an error. Without settings the filter is on.
    if (AString.contains(QLatin1String(" (output "), Qt::CaseInsensitive)) {
        const TPlayerIni *ini = PlayerIni();
        const bool filter = !ini || ini->NotifyFilterEncoderErrors;
        if (!(filter && AString.contains(QLatin1String("Cannot start broadcasting"), Qt::CaseInsensitive)))
            vc::SendNotification(vc::ntServer, AString);
    } else if (AType == vc::TReportType::rtError) {
        vc::SendNotification(vc::ntError, AString);
    }
}

void TMainLog::PushDoNotNotify()
{
    FPushSkipNotify = true;
}

bool TMainLog::CheckFilter(vc::TReportFilter AFilter, const TMainLogEntry &AEntry)
{
    // Compares the text, since an entry loaded from a file has no other mark of its kind. System,
    // broadcast and playback entries show under rfAll only.
    switch (AFilter) {
    case vc::TReportFilter::rfAll: return true;
    case vc::TReportFilter::rfErrors: return AEntry.Kind == QLatin1String("error");
    case vc::TReportFilter::rfScheduler: return AEntry.Kind == QLatin1String("scheduler");
    case vc::TReportFilter::rfTracks: return AEntry.Kind.isEmpty();
    }
    return false;
}

void TMainLog::DoUpdateListViews(bool AAddOnly)
{
    OnUpdateListViews(AAddOnly);
}

void TMainLog::AddErrorEntry(const QString &AText)
{
    const QDateTime now = Now();
    auto e = std::make_unique<TMainLogEntry>();
    e->Time = vc::ReportTimeText(now.time(), ForceClock24h());
    e->Date = now.date();
    e->Kind = QStringLiteral("error");
    e->Event = LineBreaksToBlanks(StripUrlCredentials(AText));
    FList.push_back(std::move(e));
    DoUpdateListViews(true);
}

void TMainLog::Load()
{
    FList.clear();
    // The views let go of the old rows before any new entry comes.
    DoUpdateListViews(false);
    const QDate today = Now().date();
    // Yesterday goes in before today to keep the list in order of time. Loaded entries give no
    // signal of their own; the refill at the end shows them.
    const QString yesterday = vc::GetReportFileName(today.addDays(-1));
    if (GetFileSizeSafe(yesterday) < MaxYesterdaySize)
        LoadReportFile(yesterday);
    LoadReportFile(vc::GetReportFileName(today));
    DoUpdateListViews(false);
}

void TMainLog::LoadReportFile(const QString &AFileName)
{
    const QFileInfo fi(AFileName);
    if (!fi.exists())
        return;
    try {
        QByteArray data;
        QString error;
        if (!vc::ReadRegularFileOk(AFileName, MaxReportFileSize, data, &error))
            throw Exception(error);
        QString text = vc::DecodeTextBytes(data);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // The pair comes first in the pattern, so that "\r\n" counts as one break and leaves no
        // empty line.
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        QStringList lines = text.split(breaks);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The lines hold only a time of day, so the date comes from the file name; a name of
        // another form gives an invalid date.
        const QDate day = QDate::fromString(fi.completeBaseName(), QStringLiteral("yyyy-MM-dd"));
        if (lines.size() > MaxLoadedLines) {
            // Of 1500 lines the first 300 are skipped, and the notice takes their place ahead of
            // the entries kept.
            const qsizetype skipped = lines.size() - MaxLoadedLines;
            AddErrorEntry(QStringLiteral("Loading log: skipped %1 entries.").arg(skipped));
            lines = lines.mid(skipped);
        }
        for (const QString &line : std::as_const(lines)) {
            const QStringList f = vc::DecodeReportLine(line);
            if (f.size() < 4)
                continue;
            auto e = std::make_unique<TMainLogEntry>();
            e->Time = f[0];
            e->Kind = f[1];
            e->Event = f[2];
            e->Filename = f[3];
            e->Date = day;
            FList.push_back(std::move(e));
        }
    } catch (...) {
        AddErrorEntry(QStringLiteral("Error opening report: %1").arg(DescribeException(std::current_exception())));
    }
}
