/*
 * Opens the log on the first Write and passes texts to it under FLock, which also guards the last
 * error text. The closure from Sink keeps an error's text, then hands every report to Write.
 */
#include "data/db_log.h"

#include "core/log.h"

#include <QMutexLocker>
#include <QStringConverter>

namespace {
constexpr int DatabaseLogMaxSizeMiB = 3;
}

TDatabaseLog::TDatabaseLog(const QString &AUserDir)
{
    QString dir = AUserDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    FFileName = dir + QStringLiteral("Log/database.log");
}

TDatabaseLog::~TDatabaseLog() = default;

void TDatabaseLog::Write(const QString &AText)
{
    QMutexLocker lock(&FLock);
    if (!FLog)
        FLog = std::make_unique<TLog>(FFileName, DatabaseLogMaxSizeMiB, QStringConverter::Utf8);
    FLog->Log(AText, true);
}

TErrorNotificationEvent TDatabaseLog::Sink()
{
    return [this](QObject *, const QString &AError, TErrorNotificationEventType AType) {
        // The lock ends with this block: Write takes FLock again, and a QMutex is not recursive.
        if (AType == TErrorNotificationEventType::ntError) {
            QMutexLocker lock(&FLock);
            FLastError = AError;
        }
        Write(AError);
    };
}

QString TDatabaseLog::LastError() const
{
    QMutexLocker lock(&FLock);
    return FLastError;
}
