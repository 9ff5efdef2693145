#pragma once
// Listener statistics: one background thread asks every enabled output's server (or its
// separate statistics server) for its listener count at a fixed interval, keeps a sample
// a minute per output and the total and peak total over all outputs.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TBroadcastSettings;

namespace vc {

// Starts the reader unless one runs; the interval is StatsCheckInterval, read here.
void StartStatsReader(TBroadcastSettings *ASettings);
// Returns within about 250 ms; a reader stuck in a request ends in the background.
void StopStatsReader();
// One pass over all outputs on the calling thread (the reader's pass).
void ReadAllStatsNow(TBroadcastSettings *ASettings);

int GetTotalListeners();
int GetPeakListeners();
void SetTotalListeners(int N);
void SetPeakListeners(int N);

// The clock the minute samples are taken by (tests set their own; empty: the real one).
void SetStatsClock(std::function<QDateTime()> AClock);
// The time on that clock now: what a sample taken now would be stamped with.
QDateTime StatsClockNow();

// The text of the first element with each name (any case), in ANames' order; empty when
// never found.
QStringList ParseXmlValues(const QString &AText, const QStringList &ANames);
// Listeners of the source whose mount attribute is AMount exactly; 0 when none.
int GetIcecastMountListeners(const QString &AText, const QString &AMount);

} // namespace vc
