#include "core/log.h"

#include "core/exception.h"
#include "core/suthread.h"
#include "platform/winapi/thread.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QStringList>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// Lines go out at least this far apart, so a burst costs one file open.
constexpr int BatchSpacingMs = 100;
// While lines are held after a failed write, how often to try again without new lines.
constexpr int RetryMs = 1000;
// After Close, how long failed writes are retried before the held lines are given up.
constexpr int ShutdownRetryMs = 5000;
// Close waits this long for the writer.
constexpr int CloseWaitMs = 10000;

QByteArray ByteOrderMark(QStringConverter::Encoding AEncoding)
{
    const bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    switch (AEncoding) {
    case QStringConverter::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case QStringConverter::Utf16:
        return little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    case QStringConverter::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case QStringConverter::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case QStringConverter::Utf32:
        return little ? QByteArray("\xFF\xFE\x00\x00", 4) : QByteArray("\x00\x00\xFE\xFF", 4);
    case QStringConverter::Utf32LE:
        return QByteArray("\xFF\xFE\x00\x00", 4);
    case QStringConverter::Utf32BE:
        return QByteArray("\x00\x00\xFE\xFF", 4);
    default:
        return QByteArray();
    }
}

// The locale's time separator, taken from its short time format ("HH:mm", "H.mm").
QChar RegionalTimeSeparator()
{
    const QString fmt = QLocale().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < fmt.size() && fmt[i] != u'h' && fmt[i] != u'H')
        ++i;
    while (i < fmt.size() && (fmt[i] == u'h' || fmt[i] == u'H'))
        ++i;
    if (i + 1 < fmt.size() && !fmt[i].isLetterOrNumber() && fmt[i] != u'\'' && !fmt[i].isSpace()
        && (fmt[i + 1] == u'm' || fmt[i + 1] == u'M'))
        return fmt[i];
    return u':';
}

} // namespace

namespace vc {

QString FormatLogTime(const QDateTime &ATime)
{
    const QDate d = ATime.date();
    const QTime t = ATime.time();
    const QChar sep = RegionalTimeSeparator();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString s;
    s.reserve(19);
    s += QString::number(d.year()).rightJustified(4, u'0');
    s += u'-';
    s += two(d.month());
    s += u'-';
    s += two(d.day());
    s += u' ';
    s += two(t.hour());
    s += sep;
    s += two(t.minute());
    s += sep;
    s += two(t.second());
    return s;
}

QString FormatLogLine(const QString &S, const QDateTime &ATime)
{
    return u'[' + FormatLogTime(ATime) + QStringLiteral("] ") + S;
}

QString GetPrevLogName(const QString &FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot > slash)
        return FileName.left(dot) + QStringLiteral("_prv") + FileName.mid(dot);
    return FileName + QStringLiteral("_prv");
}

namespace {

// The file's size in bytes; 0 when it is missing or not a file.
qint64 LogFileSize(const QString &FileName)
{
    const QFileInfo fi(FileName);
    return fi.isFile() ? fi.size() : 0;
}

bool RotateLogImpl(const QString &FileName, int MaxSize, QString *AError)
{
    if (MaxSize <= 0)
        return false;
    const qint64 limit = static_cast<qint64>(MaxSize) * 1048576;
    if (LogFileSize(FileName) <= limit)
        return false;
    const QString prev = GetPrevLogName(FileName);
    const QFileInfo prevInfo(prev);
    if ((prevInfo.exists() || prevInfo.isSymLink()) && !QFile::remove(prev)) {
        if (AError)
            *AError = QStringLiteral("the old copy \"%1\" could not be deleted").arg(prev);
        return false;
    }
    QFile f(FileName);
    if (!f.rename(prev)) {
        if (AError)
            *AError = f.errorString();
        return false;
    }
    return true;
}
} // namespace

bool RotateLog(const QString &FileName, int MaxSize)
{
    return RotateLogImpl(FileName, MaxSize, nullptr);
}

} // namespace vc

// ---------------------------------------------------------------- shared state

// The queue lives apart from both the log and its writer, so a Log call racing with
// Close either lands before the close (and is written) or raises; and a writer still
// draining after Close gave up waiting keeps what it needs.
struct TLog::TShared
{
    std::mutex L;
    QStringList Q;
    TEvent E{false, false};
    bool Closed = false;
    std::function<void(const QString &)> OnWriteError;
};

// ---------------------------------------------------------------- writer

class TLog::TLogWriter : public TSuThread
{
public:
    TLogWriter(std::shared_ptr<TShared> AShared, const QString &AFN, int AMaxSize,
               QStringConverter::Encoding AEncoding)
        : TSuThread(true), FShared(std::move(AShared)), FFN(AFN), FMaxSize(AMaxSize), FEncoding(AEncoding)
    {
    }

protected:
    void TerminatedSet() override
    {
        FStop.SetEvent();
        FShared->E.SetEvent();
    }

    void Execute() override
    {
        SetThreadName(QStringLiteral("LogWriter"));
        QStringList pending; // taken from the queue, not yet on disk
        QDeadlineTimer giveUp(QDeadlineTimer::Forever);
        qsizetype queued = 0;
        do {
            if (!Terminated())
                FShared->E.WaitFor(pending.isEmpty() ? -1 : RetryMs);
            {
                std::lock_guard<std::mutex> g(FShared->L);
                if (pending.isEmpty())
                    pending.swap(FShared->Q);
                else {
                    pending += FShared->Q;
                    FShared->Q.clear();
                }
            }
            if (!pending.isEmpty())
                WritePending(pending, giveUp);
            if (FMaxSize > 0)
                Rotate();
            if (!Terminated())
                FStop.WaitFor(BatchSpacingMs);
            {
                std::lock_guard<std::mutex> g(FShared->L);
                queued = FShared->Q.size();
            }
        } while (!Terminated() || queued > 0 || !pending.isEmpty());
    }

private:
    void WritePending(QStringList &APending, QDeadlineTimer &AGiveUp)
    {
        QString error;
        if (AppendToFile(APending, &error)) {
            if (FFailing)
                qWarning("Log file \"%s\" is being written again.", qUtf8Printable(FFN));
            FFailing = false;
            APending.clear();
            return;
        }
        if (!FFailing) {
            qWarning("Log file \"%s\" could not be written (%s); %lld lines are kept for the "
                     "next attempt.",
                     qUtf8Printable(FFN), qUtf8Printable(error), static_cast<long long>(APending.size()));
            std::function<void(const QString &)> tell;
            {
                std::lock_guard<std::mutex> g(FShared->L);
                tell = FShared->OnWriteError;
            }
            if (tell) {
                try {
                    tell(error);
                } catch (...) {
                    // the lines are kept whatever the owner makes of it
                }
            }
        }
        FFailing = true;
        if (!Terminated())
            return;
        if (AGiveUp.isForever()) {
            AGiveUp.setRemainingTime(ShutdownRetryMs);
            return;
        }
        if (AGiveUp.hasExpired()) {
            qWarning("Log file \"%s\" could not be written (%s); %lld lines are lost.",
                     qUtf8Printable(FFN), qUtf8Printable(error), static_cast<long long>(APending.size()));
            APending.clear();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(BatchSpacingMs));
        }
    }

    // One open and one write for the whole batch. A failed or short write is taken back,
    // so a retry cannot leave a line twice or half a line.
    bool AppendToFile(const QStringList &ALines, QString *AError)
    {
        QString text;
        qsizetype len = 0;
        for (const QString &s : ALines)
            len += s.size() + 2;
        text.reserve(len);
        for (const QString &s : ALines) {
            text += s;
            text += u"\r\n";
        }
        QDir().mkpath(QFileInfo(FFN).absolutePath());
        QFile f(FFN);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            *AError = f.errorString();
            return false;
        }
        const qint64 start = f.size();
        QByteArray data;
        if (start == 0)
            data = ByteOrderMark(FEncoding);
        QStringEncoder encoder(FEncoding);
        data += encoder.encode(text);
        const qint64 written = f.write(data);
        if (written != data.size() || !f.flush()) {
            *AError = f.errorString();
            f.resize(start);
            return false;
        }
        f.close();
        return true;
    }

    void Rotate()
    {
        QString error;
        const bool moved = vc::RotateLogImpl(FFN, FMaxSize, &error);
        if (!moved && !error.isEmpty() && !FRotateFailing)
            qWarning("Log file \"%s\" could not be moved aside (%s); it keeps growing.",
                     qUtf8Printable(FFN), qUtf8Printable(error));
        FRotateFailing = !moved && !error.isEmpty();
    }

    std::shared_ptr<TShared> FShared;
    const QString FFN;
    const int FMaxSize;
    const QStringConverter::Encoding FEncoding;
    TEvent FStop{true, false};
    bool FFailing = false;
    bool FRotateFailing = false;
};

// ---------------------------------------------------------------- TLog

TLog::TLog(const QString &AFN, int MaxSize, QStringConverter::Encoding Encoding)
    : FShared(std::make_shared<TShared>()), FFileName(AFN)
{
    LW = new TLogWriter(FShared, AFN, MaxSize, Encoding);
    try {
        LW->Start();
    } catch (...) {
        delete LW;
        LW = nullptr;
        throw;
    }
}

TLog::~TLog()
{
    Close();
}

namespace {

// "[time] " for the current second. Local time is dear to compute (a time-zone lookup
// under a process-wide lock), so each thread keeps the text of the second it last used.
QString CurrentTimePrefix()
{
    thread_local qint64 cachedSecond = -1;
    thread_local QString cached;
    const qint64 now = static_cast<qint64>(::time(nullptr));
    if (now != cachedSecond) {
        cached = u'[' + vc::FormatLogTime(QDateTime::fromSecsSinceEpoch(now)) + QStringLiteral("] ");
        cachedSecond = now;
    }
    return cached;
}

} // namespace

void TLog::Log(const QString &S, bool AppendDateTime)
{
    QString line = AppendDateTime ? CurrentTimePrefix() + S : S;
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> g(FShared->L);
        if (FShared->Closed)
            throw Exception(QStringLiteral("Log writer not initialized."));
        wasEmpty = FShared->Q.isEmpty();
        FShared->Q.append(std::move(line));
    }
    // The writer takes the whole queue at each wake-up, so only the line that finds the
    // queue empty needs to wake it.
    if (wasEmpty)
        FShared->E.SetEvent();
}

void TLog::SetOnWriteError(std::function<void(const QString &AError)> AHandler)
{
    std::lock_guard<std::mutex> g(FShared->L);
    FShared->OnWriteError = std::move(AHandler);
}

void TLog::Close()
{
    if (!LW)
        return;
    {
        std::lock_guard<std::mutex> g(FShared->L);
        FShared->Closed = true;
    }
    LW->Terminate();
    FShared->E.SetEvent();
    TerminateThreadBackground(LW, CloseWaitMs);
    LW = nullptr;
}
