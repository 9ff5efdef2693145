#pragma once
// The listener-statistics database: every five minutes one row per enabled stream output
// with its listener count, in "EncoderStats.db" of the data folder, and hourly or daily
// sums of them for the statistics view. Main thread only: a call from another thread is
// handed to the main thread and waited for. Database errors go to OnError and the call
// has no effect (an empty result for a query).
//
//   Tdm_stats st; st.Init(PlayerIni(), [] { return NowInTimeZone(); }, UsrDir()); st.Start();
//   TStatsData d = st.GetStats(st.CreateStatsSQL(from, to, TStatsResolution::srHour));
#include "core/services.h"
#include "player/playout/playerservices.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSqlQuery;
class TBroadcastSettings;

struct TStatsDataItem
{
    QString Date; // "yyyy-mm-dd"
    int32_t Hour = 0;
    int32_t L = 0; // listeners
};
using TStatsData = QList<TStatsDataItem>;

enum class TStatsResolution { srHour, srDay };

class Tdm_stats : public QObject, public vc::IStatsService
{
public:
    explicit Tdm_stats(QObject *AOwner = nullptr);
    ~Tdm_stats() override;

    // The connection definition's name; one module per process uses it.
    static const QString ConnectionName;
    static constexpr int SchemaVersion = 2;
    static constexpr int CollectIntervalMs = 300000;

    void Init(TBroadcastSettings *ASettings, TGetCurrentTime AGetTimeFunc, const QString &AUserDir);
    // Opens the data folder's "EncoderStats.db" and starts the five-minute collection.
    void Start() override;
    // Closes the file; collections and queries do nothing until the next Start.
    void Stop() override;
    void SetOnError(std::function<void(const QString &AMessage)> AHandler) override;
    // Deletes every row of one output; returns when they are gone.
    void DeleteDataForEncoder(const QString &AEncoderID) override;

    QString CreateStatsSQL(const QDateTime &AFrom, const QDateTime &ATo, TStatsResolution AResolution) const;
    // Runs a query made by CreateStatsSQL; empty when stopped or on an error.
    TStatsData GetStats(const QString &ASQL);
    QDateTime GetCurrentTime() const;
    // Fills the database with generated samples of every output for 1500 days.
    void CreateTestData();

    // One collection (the timer's work).
    void DoCollectStats();

    bool Connected() const { return FConnected; }
    const QString &DBPath() const { return FDBPath; }
    QTimer tmrCollectStats;
    TErrorNotificationEvent OnError;

private:
    void Connect(const QString &APath);
    void Disconnect();
    void UpgradeSchema(int AFromVersion);
    void RunInTransaction(const std::function<void(QSqlQuery &AQuery)> &AJob);
    void ReportError(const QString &AText);

    bool FConnected = false;
    QString FDBPath;
    TBroadcastSettings *FSettings = nullptr;
    TGetCurrentTime FGetTimeFunc;
    QString FUsrDir;
};

// The program's statistics module while it exists (set by the composition).
extern Tdm_stats *dm_stats;
