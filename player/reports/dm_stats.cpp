/*
 * Samples listener counts into one SQLite table and turns them back into summed rows. Init
 * supplies the settings, the clock and the folder and must come before Start, which opens the
 * file, raises its schema and starts the timer. Collecting, querying, deleting and generating
 * share one path: RunInTransaction moves to the main thread, reopens the connection when needed
 * and runs the job in a transaction. SQL errors inside it end as a call of OnError. FConnected
 * tells whether the module is meant to run, not whether the file is open.
 */
#include "player/reports/dm_stats.h"

#include "core/broadcastsettings.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/mainthread.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <vector>

Tdm_stats *dm_stats = nullptr;

const QString Tdm_stats::ConnectionName = QStringLiteral("VC_SQLite_EncoderStats");

namespace {

// A failed statement: "message (code)" of the engine's error.
class EStatsDatabase : public Exception
{
public:
    using Exception::Exception;
};

// The engine's own text is preferred and the driver's fills in when it is empty; a native code
// that is no number becomes 0. A locked file reads like "database is locked (5)".
[[noreturn]] void RaiseSqlError(const QSqlError &AError)
{
    QString text = AError.databaseText();
    if (text.isEmpty())
        text = AError.driverText();
    bool ok = false;
    const int code = AError.nativeErrorCode().toInt(&ok);
    throw EStatsDatabase(QStringLiteral("%1 (%2)").arg(text).arg(ok ? code : 0));
}

void Exec(QSqlQuery &AQuery, const QString &ASQL)
{
    if (!AQuery.exec(ASQL))
        RaiseSqlError(AQuery.lastError());
}

void ExecPrepared(QSqlQuery &AQuery)
{
    if (!AQuery.exec())
        RaiseSqlError(AQuery.lastError());
}

void Prepare(QSqlQuery &AQuery, const QString &ASQL)
{
    if (!AQuery.prepare(ASQL))
        RaiseSqlError(AQuery.lastError());
}

// AJob in one transaction of ADB: committed whole, or rolled back and raised again.
void InTransaction(QSqlDatabase &ADB, const std::function<void(QSqlQuery &AQuery)> &AJob)
{
    if (!ADB.transaction())
        RaiseSqlError(ADB.lastError());
    try {
        QSqlQuery q(ADB);
        AJob(q);
        q.finish();
        if (!ADB.commit())
            RaiseSqlError(ADB.lastError());
    } catch (...) {
        // A failed commit lands here as well and leaves nothing half written. The bare rethrow
        // keeps the exception's type, by which RunInTransaction recognises EStatsDatabase.
        ADB.rollback();
        throw;
    }
}

void SetVersion(QSqlQuery &AQuery, int AVersion)
{
    // Emptying first keeps the table at one row, and Connect reads only the first. Call it inside
    // a transaction, or a stop between the two statements would leave no version.
    Exec(AQuery, QStringLiteral("DELETE FROM version"));
    Prepare(AQuery, QStringLiteral("INSERT INTO version (ver) VALUES (:v)"));
    AQuery.bindValue(QStringLiteral(":v"), AVersion);
    ExecPrepared(AQuery);
}

// The whole day number of a time, as the database keeps it.
qint64 DayNumber(const QDateTime &ATime)
{
    // Rounding in steps of just under a millisecond comes before floor, so a midnight computed as
    // 45291.9999999999 counts as day 45292 and not as the day before.
    const double d = std::round(vc::ToTDateTime(ATime) * 1e8) / 1e8;
    return qint64(std::floor(d));
}

QString DayText(qint64 ADay)
{
    // Inverse of DayNumber: day 0 is 1899-12-30, so 45292 gives "2024-01-01".
    return QDate(1899, 12, 30).addDays(ADay).toString(QStringLiteral("yyyy-MM-dd"));
}

struct TSampledOutput
{
    QString ID;
    int32_t Listeners = 0;
};

// The ids and counts of the outputs, copied under the broadcast lock.
std::vector<TSampledOutput> CopyOutputs(TBroadcastSettings *ASettings, bool AEnabledOnly)
{
    std::vector<TSampledOutput> r;
    if (!ASettings)
        return r;
    // The lock covers just the copying; callers write to the database after its release, so a slow
    // disk does not hold up the broadcast side.
    TBroadcastLock lock;
    for (int i = 0; i < ASettings->BOutputs->Count(); ++i) {
        const TBroadcastOutput *o = ASettings->BOutputs->Items(i);
        if (!AEnabledOnly || o->bEnabled)
            r.push_back({o->EncoderID, o->Listeners()});
    }
    return r;
}

} // namespace

Tdm_stats::Tdm_stats(QObject *AOwner) : QObject(AOwner)
{
    tmrCollectStats.setSingleShot(false);
    QObject::connect(&tmrCollectStats, &QTimer::timeout, this, [this] { DoCollectStats(); });
}

Tdm_stats::~Tdm_stats()
{
    if (dm_stats == this)
        dm_stats = nullptr;
    if (vc::StatsService() == this)
        vc::SetStatsService(nullptr);
    Disconnect();
    if (QSqlDatabase::contains(ConnectionName))
        QSqlDatabase::removeDatabase(ConnectionName);
}

void Tdm_stats::Init(TBroadcastSettings *ASettings, TGetCurrentTime AGetTimeFunc, const QString &AUserDir)
{
    FSettings = ASettings;
    FGetTimeFunc = std::move(AGetTimeFunc);
    FUsrDir = AUserDir;
}

void Tdm_stats::Start()
{
    // The folder is joined without a separator, so it must end in one: "/data/" gives
    // "/data/EncoderStats.db".
    FDBPath = FUsrDir + QStringLiteral("EncoderStats.db");
    Connect(FDBPath);
    tmrCollectStats.setInterval(CollectIntervalMs);
    // Started even when Connect failed, because each tick goes through RunInTransaction, which
    // tries to open the file again. The first sample comes one interval after Start.
    tmrCollectStats.start();
}

// The timer is left running; its ticks end at the FConnected test in RunInTransaction.
void Tdm_stats::Stop() { Disconnect(); }

void Tdm_stats::SetOnError(std::function<void(const QString &AMessage)> AHandler)
{
    // An empty handler must not be wrapped: the lambda would make OnError look set, and
    // ReportError would then call an empty std::function, which throws.
    if (!AHandler) {
        OnError = nullptr;
        return;
    }
    OnError = [AHandler](QObject *, const QString &AError, TErrorNotificationEventType) { AHandler(AError); };
}

QDateTime Tdm_stats::GetCurrentTime() const
{
    return FGetTimeFunc ? FGetTimeFunc() : QDateTime::currentDateTime();
}

void Tdm_stats::ReportError(const QString &AText)
{
    if (OnError)
        OnError(this, AText, TErrorNotificationEventType::ntError);
}

void Tdm_stats::Connect(const QString &APath)
{
    // Set before opening and left set on failure, so that the next RunInTransaction finds the file
    // closed and tries again.
    FConnected = true;
    try {
        if (!QSqlDatabase::contains(ConnectionName))
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (!db.isOpen()) {
            db.setDatabaseName(APath);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open())
                RaiseSqlError(db.lastError());
            QSqlQuery q(db);
            // The page size only counts for a new file; it must come before any table.
            Exec(q, QStringLiteral("PRAGMA page_size=4096"));
            Exec(q, QStringLiteral("PRAGMA journal_mode=WAL"));
            Exec(q, QStringLiteral("PRAGMA synchronous=NORMAL"));
            Exec(q, QStringLiteral("PRAGMA locking_mode=NORMAL"));
        }
        QSqlQuery q(db);
        Exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='version'"));
        int ver = 0;
        if (q.next()) {
            Exec(q, QStringLiteral("SELECT ver FROM version"));
            // A version table without its row counts as a new file: the steps below only
            // add what is missing.
            ver = q.next() ? q.value(0).toInt() : 0;
        }
        q.finish();
        if (ver < SchemaVersion)
            UpgradeSchema(ver);
    } catch (const Exception &E) {
        ReportError(E.Message());
    }
}

void Tdm_stats::UpgradeSchema(int AFromVersion)
{
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    InTransaction(db, [&](QSqlQuery &q) {
        // Each step checks what exists, so an upgrade cut short is completed next time.
        Exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS version (ver INT)"));
        // The steps follow on from one another: version 0 runs both, version 1 only the index. A
        // further step needs its own test and SetVersion and a higher SchemaVersion, since Connect
        // calls this only below that number.
        if (AFromVersion <= 0) {
            Exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS stats (eid TEXT NOT NULL, listeners INT,date INT, "
                                   "hour INT, minute INT)"));
            SetVersion(q, 1);
        }
        if (AFromVersion <= 1) {
            Exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stats_eid_date_hour ON stats (eid, date, hour);"));
            SetVersion(q, 2);
        }
    });
}

void Tdm_stats::Disconnect()
{
    FConnected = false;
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (db.isOpen())
        db.close();
}

void Tdm_stats::RunInTransaction(const std::function<void(QSqlQuery &AQuery)> &AJob)
{
    // The connection belongs to the main thread; other callers wait for it there.
    if (!IsMainThread()) {
        // Capturing by reference holds because this call waits, so AJob and the caller's locals
        // outlive the work.
        RunInMainThread([&] { RunInTransaction(AJob); });
        return;
    }
    try {
        if (FConnected) {
            QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            bool alive = db.isOpen();
            // An open handle does not prove that the database still answers, so a trivial query
            // asks it.
            if (alive) {
                QSqlQuery ping(db);
                alive = ping.exec(QStringLiteral("SELECT 1"));
            }
            if (!alive) {
                Disconnect();
                Connect(FDBPath);
            }
        }
        if (!FConnected)
            return;
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (!db.isOpen())
            return;
        InTransaction(db, AJob);
    } catch (const EStatsDatabase &E) {
        ReportError(E.Message());
    }
}

void Tdm_stats::DoCollectStats()
{
    const std::vector<TSampledOutput> outputs = CopyOutputs(FSettings, true);
    const QDateTime now = GetCurrentTime();
    const qint64 day = DayNumber(now);
    const int hour = now.time().hour();
    const int minute = now.time().minute();
    RunInTransaction([&](QSqlQuery &q) {
        Prepare(q, QStringLiteral("INSERT INTO stats (eid, listeners, date, hour, minute) VALUES (:p1, :p2, :p3, :p4, :p5)"));
        for (const TSampledOutput &o : outputs) {
            if (o.ID.isEmpty())
                continue;
            q.bindValue(QStringLiteral(":p1"), o.ID);
            q.bindValue(QStringLiteral(":p2"), o.Listeners);
            q.bindValue(QStringLiteral(":p3"), day);
            q.bindValue(QStringLiteral(":p4"), hour);
            q.bindValue(QStringLiteral(":p5"), minute);
            ExecPrepared(q);
        }
    });
}

// Works in two levels: the inner query condenses each output's samples per hour or day, the outer
// one adds the outputs up. Averages of 10.4 and 20.6 in one hour give 10 + 21 = 31. Summing raw
// samples would count a listener once per sample.
QString Tdm_stats::CreateStatsSQL(const QDateTime &AFrom, const QDateTime &ATo, TStatsResolution AResolution) const
{
    const bool byHour = AResolution == TStatsResolution::srHour;
    // The numbers come from the code and go in as plain integers: in double quotes they
    // would be column names wherever SQLite's quoted-string fallback is off.
    QString inner = QStringLiteral("SELECT eid, date, hour, round(avg(listeners)) av, max(listeners) mx FROM stats WHERE ");
    // Date and hour are compared together, both ends included: from day 45292 at hour 22, that day
    // counts from hour 22 and later days count whole. Each arg call fills the lowest number left,
    // so both %1 go before %2.
    inner += QStringLiteral("((date = %1 AND hour >= %2) OR (date > %1)) AND ")
                 .arg(DayNumber(AFrom))
                 .arg(AFrom.time().hour());
    inner += QStringLiteral("((date = %1 AND hour <= %2) OR (date < %1)) ").arg(DayNumber(ATo)).arg(ATo.time().hour());
    // Hour has a meaning only in the hourly form; grouped by day it comes from an arbitrary row.
    inner += byHour ? QStringLiteral("GROUP BY eid, date, hour") : QStringLiteral("GROUP BY eid, date");
    return byHour ? QStringLiteral("SELECT date, hour, sum(av) av, sum(mx) mx FROM (%1) GROUP BY date, hour ORDER BY date, "
                                   "hour ASC")
                        .arg(inner)
                  : QStringLiteral("SELECT date, hour, sum(av) av, sum(mx) mx FROM (%1) GROUP BY date ORDER BY date ASC")
                        .arg(inner);
}

TStatsData Tdm_stats::GetStats(const QString &ASQL)
{
    TStatsData r;
    RunInTransaction([&](QSqlQuery &q) {
        q.setForwardOnly(true);
        Exec(q, ASQL);
        // Rows gather in a local list and reach r only after the loop, so an error on the way
        // leaves the result empty.
        TStatsData rows;
        while (q.next()) {
            TStatsDataItem it;
            it.Date = DayText(q.value(0).toLongLong());
            it.Hour = q.value(1).toInt();
            it.L = int32_t(q.value(2).toLongLong());
            rows.append(it);
        }
        r = rows;
    });
    return r;
}

void Tdm_stats::DeleteDataForEncoder(const QString &AEncoderID)
{
    RunInTransaction([&](QSqlQuery &q) {
        Prepare(q, QStringLiteral("DELETE FROM stats WHERE eid=:p1"));
        q.bindValue(QStringLiteral(":p1"), AEncoderID);
        ExecPrepared(q);
    });
}

void Tdm_stats::CreateTestData()
{
    const std::vector<TSampledOutput> outputs = CopyOutputs(FSettings, false);
    const qint64 today = DayNumber(GetCurrentTime());
    RunInTransaction([&](QSqlQuery &q) {
        Prepare(q, QStringLiteral("INSERT INTO stats (eid, listeners, date, hour, minute) VALUES (:p1, :p2, :p3, :p4, :p5)"));
        QRandomGenerator *rnd = QRandomGenerator::global();
        for (size_t k = 0; k < outputs.size(); ++k) {
            if (outputs[k].ID.isEmpty())
                continue;
            // Both ends count: 1501 days of 24 hours with 12 samples make 432288 rows per output,
            // and a second call adds as many again.
            for (qint64 day = today - 1500; day <= today; ++day)
                for (int hour = 0; hour < 24; ++hour)
                    for (int minute = 0; minute <= 55; minute += 5) {
                        q.bindValue(QStringLiteral(":p1"), outputs[k].ID);
                        // Lowest at noon, with some noise, and lifted by 100 per output to keep
                        // them apart: the second output at hour 3 gets 18 + (0 to 9) + 100, so 118
                        // to 127.
                        q.bindValue(QStringLiteral(":p2"), 2 * std::abs(12 - hour) + int(rnd->bounded(10)) + 100 * int(k));
                        q.bindValue(QStringLiteral(":p3"), day);
                        q.bindValue(QStringLiteral(":p4"), hour);
                        q.bindValue(QStringLiteral(":p5"), minute);
                        ExecPrepared(q);
                    }
        }
    });
}
