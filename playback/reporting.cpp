/*
 * Brings playback messages to the report window and keeps them in a queue while there is none; the
 * rest are small helpers for proxies, devices, encoder names, recent lists and stored times. A
 * report is cut to one line, moved to the main thread, and there either sent or queued; setting a
 * window sends what has gathered. One mutex guards the window handle, the queue and the
 * output-result function, and it is released before a message is sent or that function is called.
 */
#include "playback/reporting.h"

#include "core/audioexception.h"
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/mainthread.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "playback/playbacksettings.h"
#include "playback/textfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <deque>

namespace {

// Reports made before the report window exists wait here; past this many the oldest go
// (each was written to the program's error output when it came).
constexpr size_t kMaxPendingReports = 1000;

struct Pending
{
    QString Text;
    int Type;
};

// Not recursive: sending under this lock would block for good if the window's handler made a
// report itself.
QMutex gLock;
HWND gReportWnd = 0;
std::deque<Pending> gPending;
std::function<QList<TOutputInitResult>()> gOutputResults;

// A pointer is only good inside this process: never give one to another program's window.
bool IsOwnWindow(HWND AWnd)
{
    return AWnd != 0 && IsWindow(AWnd) && GetWindowProcessId(AWnd) == QCoreApplication::applicationPid();
}

void Keep(const QString &AText, int AType)
{
    qWarning("Report (kind %d) before the report window exists: %s", AType, qUtf8Printable(AText));
    QMutexLocker l(&gLock);
    gPending.push_back({AText, AType});
    // With 1000 waiting, the next one makes 1001 and the front one is dropped.
    while (gPending.size() > kMaxPendingReports)
        gPending.pop_front();
}

void Send(HWND AWnd, const QString &AText, int AType)
{
    // The window reads the text during the call; the string outlives it.
    const QString text = AText;
    // The text goes as a pointer to zero-terminated UTF-16, the form ReportMessageText reads back.
    SendMessage(AWnd, WM_REPORT_PLAYBACK, WPARAM(AType), LPARAM(reinterpret_cast<intptr_t>(text.utf16())));
}

// On the main thread.
void Deliver(const QString &AText, int AType)
{
    HWND wnd;
    {
        QMutexLocker l(&gLock);
        wnd = gReportWnd;
    }
    // A window that has since been destroyed fails this test too, so the report is queued instead
    // of lost.
    if (!IsOwnWindow(wnd)) {
        Keep(AText, AType);
        // An error is shown at once as well; it stays in the queue and is sent to the window
        // later.
        if (AType == rkError)
            ShowErrorMessage(AText);
        return;
    }
    Send(wnd, AText, AType);
}

} // namespace

void SetReportWindow(HWND AWnd)
{
    std::deque<Pending> pending;
    {
        QMutexLocker l(&gLock);
        gReportWnd = AWnd;
        // Taking the whole queue in one step keeps a report from being sent twice. Handle 0 leaves
        // the queue as it is.
        if (AWnd != 0)
            pending.swap(gPending);
    }
    if (pending.empty())
        return;
    if (!IsOwnWindow(AWnd)) {
        QMutexLocker l(&gLock);
        // Put back in front of reports that came in meanwhile, which keeps the order of arrival.
        // The size limit is applied again at the next Keep.
        gPending.insert(gPending.begin(), pending.begin(), pending.end());
        return;
    }
    for (const Pending &p : pending)
        Send(AWnd, p.Text, p.Type);
}

void ReportPlayback(const QString &LS, int AType)
{
    QString text = LS;
    // Line breaks are removed without a space in their place: "a", a break and "b" become "ab".
    text.remove(u'\r');
    text.remove(u'\n');
    if (IsMainThread()) {
        Deliver(text, AType);
        return;
    }
    try {
        // The text is captured by value, because the caller's string may be gone when the queued
        // call runs.
        QueueInMainThread([text, AType] { Deliver(text, AType); });
    } catch (const Exception &) {
        // No application to run it (start-up or shutdown): keep it.
        Keep(text, AType);
    }
}

void ReportPlaybackError(const QString &LS)
{
    ReportPlayback(LS, rkError);
}

void ReportDeviceInitErrors(int OutputIndex)
{
    std::function<QList<TOutputInitResult>()> source;
    {
        QMutexLocker l(&gLock);
        // Works on a copy, so another thread can set a different function while this one runs.
        source = gOutputResults;
    }
    if (!source)
        return;
    const QList<TOutputInitResult> results = source();
    for (int i = 0; i < results.size(); ++i) {
        // -1 reports on all outputs; an index outside the results reports nothing.
        if (OutputIndex != -1 && i != OutputIndex)
            continue;
        const TOutputInitResult &r = results.at(i);
        if (r.Code == 0)
            continue;
        ReportPlaybackError(QStringLiteral("'%1' Device init error: %2 (%3)")
                                .arg(r.Name, GetAudioErrorText(r.Code, false), QString::number(r.Code)));
    }
}

void SetNetworkProxies(const QString &StreamProxy, const QString &CastProxy)
{
    const QByteArray stream = StreamProxy.toUtf8();
    const QByteArray cast = CastProxy.toUtf8();
    BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, StreamProxy.isEmpty() ? nullptr : stream.constData());
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY, CastProxy.isEmpty() ? nullptr : cast.constData());
}

bool OutputsOnNoSoundDevice()
{
    const IPlaybackSettings *s = GetPlaybackSettings();
    if (!s)
        return false;
    for (int slot = 0; slot < 2; ++slot) {
        int method = 0, idx = 0;
        // Both slots have to be without sound; a slot whose device can't be read makes the answer
        // false, as missing settings do.
        if (!s->OutputDevice(slot, method, idx) || !vc::IsNoSoundDevice(method, idx))
            return false;
    }
    return true;
}

QString GetEncoderName(int Index, const TCustomEncoders *Encoders)
{
    static const char *const kNames[] = {"MP3", "OGG", "AAC", "AAC+", "FLAC", "OPUS", "WMA"};
    if (Index < 0)
        return QString();
    if (Index < 7)
        return QLatin1String(kNames[Index]);
    // Custom encoders follow the seven fixed names: index 8 is custom encoder 1. An index past the
    // last one gives an empty name.
    if (Encoders && Index - 7 < Encoders->Count())
        return Encoders->GetItem(Index - 7)->Name;
    return QString();
}

QString AddToRecentList(const QString &ListText, const QString &Item)
{
    QStringList lines = vc::SplitTextLines(ListText);
    // Paths: "/Lists/A.m3u" and "/lists/a.m3u" are different files here.
    const qsizetype at = lines.indexOf(Item);
    if (at >= 0)
        lines.removeAt(at);
    // An item already listed moves to the top; an empty one adds nothing, but the list is still
    // cut to length.
    if (!Item.isEmpty())
        lines.prepend(Item);
    // Keeps the 20 newest: a new item on a full list makes 21, and the last line goes.
    while (lines.size() > 20)
        lines.removeLast();
    QString r;
    for (const QString &l : lines)
        r += l + u'\n';
    return r;
}

QString FormatStoredDateTime(const QString &S)
{
    QDateTime dt;
    // Text that is not a stored date comes back unchanged.
    if (!TryISOStrToDateTime(S, dt))
        return S;
    const QLocale loc;
    const IPlaybackSettings *s = GetPlaybackSettings();
    QString timeFormat = QStringLiteral("HH:mm:ss");
    // Without settings the locale's time format applies; the date follows the locale in both
    // cases.
    if (!(s && s->ForceClock24h())) {
        timeFormat = LongTimeFormat(loc);
    }
    return loc.toString(dt.date(), QLocale::ShortFormat) + u' ' + loc.toString(dt.time(), timeFormat);
}

QString AppendAgeToLines(const QString &Text, const QString &DaysWord, const QString &HoursWord,
                         const QString &MinutesWord)
{
    return vc::AppendAgeToLinesAt(Text, DaysWord, HoursWord, MinutesWord, NowInTimeZone());
}

namespace vc {

void SetOutputInitResultsFunction(std::function<QList<TOutputInitResult>()> AFunction)
{
    // An empty function switches the device error reports off.
    QMutexLocker l(&gLock);
    gOutputResults = std::move(AFunction);
}

bool HasOutputInitResultsFunction()
{
    QMutexLocker l(&gLock);
    return bool(gOutputResults);
}

QString ReportMessageText(LPARAM ALParam)
{
    // Copies the text, so the result stays valid after the sender's string is gone.
    return ALParam ? QString::fromUtf16(reinterpret_cast<const char16_t *>(ALParam)) : QString();
}

QString AppendAgeToLinesAt(const QString &Text, const QString &DaysWord, const QString &HoursWord,
                           const QString &MinutesWord, const QDateTime &ANow)
{
    // Both times are labelled UTC, so the age is the plain clock difference and a daylight saving
    // change between them adds or drops no hour.
    const QDateTime now(ANow.date(), ANow.time(), Qt::UTC);
    QStringList lines = SplitTextLines(Text);
    for (QString &line : lines) {
        QDateTime dt;
        if (!TryISOStrToDateTime(line, dt))
            continue;
        const QDateTime then(dt.date(), dt.time(), Qt::UTC);
        if (then >= now)
            continue;
        const qint64 secs = then.secsTo(now);
        // A larger unit is used only from two of it upwards: 47 hours stay hours, 48 become 2
        // days, 90 minutes stay minutes, and 30 seconds give 0 minutes.
        if (secs / 86400 >= 2)
            line += QStringLiteral(" (%1 %2)").arg(QString::number(secs / 86400), DaysWord);
        else if (secs / 3600 >= 2)
            line += QStringLiteral(" (%1 %2)").arg(QString::number(secs / 3600), HoursWord);
        else
            line += QStringLiteral(" (%1 %2)").arg(QString::number(secs / 60), MinutesWord);
    }
    return lines.join(u'\n');
}

bool IsNoSoundDevice(int AMethod, int ADeviceIdx)
{
    // Method -1 counts whatever the device index is; device 0 counts only under method 0.
    return AMethod == -1 || (AMethod == 0 && ADeviceIdx == 0);
}

int PendingReportCount()
{
    QMutexLocker l(&gLock);
    return int(gPending.size());
}

} // namespace vc
