#pragma once
// The database log: every text of the module's error sink goes to "Log/database.log" in
// the data folder, with date and time. The file is created on the first report.
#include "data/db_sqlite.h"

#include <QMutex>
#include <QString>
#include <memory>

class TLog;

class TDatabaseLog
{
public:
    // AUserDir: the data folder.
    explicit TDatabaseLog(const QString &AUserDir);
    ~TDatabaseLog();
    TDatabaseLog(const TDatabaseLog &) = delete;
    TDatabaseLog &operator=(const TDatabaseLog &) = delete;

    void Write(const QString &AText);
    // A sink for TdmSQLite::SetOnError that writes here; valid while this object lives.
    TErrorNotificationEvent Sink();
    // The last text reported as an error.
    QString LastError() const;
    const QString &FileName() const { return FFileName; }

private:
    QString FFileName;
    mutable QMutex FLock;
    std::unique_ptr<TLog> FLog;
    QString FLastError;
};
