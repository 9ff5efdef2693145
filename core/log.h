#pragma once
// Queued text-file logger. Any thread calls Log(); the line goes into an in-memory queue
// and a writer thread appends each batch to the file, so callers never wait on the disk.
//
//   auto log = std::make_unique<TLog>(DataDir + "/Log/database.log", 3, QStringConverter::Utf8);
//   log->Log("Connected", true);   // "[2024-01-31 13:05:09] Connected\r\n"
//
// Destroying the log (or Close()) writes every line queued before it, waiting at most ten
// seconds. A batch that cannot be written is kept and tried again; it is not dropped. The
// owner hears of the failure once (SetOnWriteError), when a written file starts failing.
#include <QDateTime>
#include <QString>
#include <QStringConverter>
#include <functional>
#include <memory>

class TLog
{
public:
    // AFN: the file's full path; its folder is created as needed. MaxSize: in MiB; the
    // file is moved aside to the "_prv" name once it grows beyond it; 0 or less never
    // rotates. Encoding: the file's text encoding (a new or empty file gets its BOM).
    TLog(const QString &AFN, int MaxSize, QStringConverter::Encoding Encoding);
    ~TLog();
    TLog(const TLog &) = delete;
    TLog &operator=(const TLog &) = delete;

    // Queues one line; with AppendDateTime the line reads "[yyyy-mm-dd hh:nn:ss] S" in
    // local time. Raises Exception "Log writer not initialized." after Close().
    void Log(const QString &S, bool AppendDateTime);

    // Stops the writer after it has written everything queued so far, waiting at most
    // 10000 ms; the destructor does the same. Later Log calls raise.
    void Close();

    // Called on the writer thread with the reason when a batch cannot be written, once for
    // each spell of failures (after a write succeeds again the next failure tells again).
    // Null: only the program's error output hears of it.
    void SetOnWriteError(std::function<void(const QString &AError)> AHandler);

    // The log file's full path, as given.
    const QString &FFN() const { return FFileName; }

    class TLogWriter;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
    TLogWriter *LW = nullptr;
    QString FFileName;
};

namespace vc {

// "yyyy-mm-dd hh:nn:ss" with the regional time separator of the default locale.
QString FormatLogTime(const QDateTime &ATime);
// "[time] S", the form of a line logged with AppendDateTime.
QString FormatLogLine(const QString &S, const QDateTime &ATime);
// a.log -> a_prv.log in the same folder; without an extension "_prv" is appended.
QString GetPrevLogName(const QString &FileName);
// Moves the file to its "_prv" name (deleting an older one) when it is larger than
// MaxSize MiB. True when it was moved.
bool RotateLog(const QString &FileName, int MaxSize);

} // namespace vc
