#pragma once
// The player's main log: every notable event of the running player as one entry of an
// in-memory list the log views show and, while reports are on, one line of the day's play
// report ("yyyy-mm-dd.csv" in the report folder, UTF-16LE, fields separated by ";").
//
//   vc::InstallMainLog();                        // the program, once, before its window shows
//   vc::WriteReport("Started", vc::TReportType::rtSystem, {}, nullptr, -1);
//   MainLog()->OnUpdateListViews.connect(view, [view](bool AAddOnly) { ... });
//
// Main thread only: a call from another thread raises "MainLog.Log call from worker
// thread." (workers go through ReportPlayback). Stream credentials never reach the list,
// the views or the file.
#include "core/log.h"
#include "core/playlistentry.h"
#include "core/signal.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_nowplaying.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vc {

// What a log view shows: every entry, errors, scheduler entries, or tracks (the empty kind).
enum class TReportFilter { rfAll, rfErrors, rfScheduler, rfTracks };

// "", "system", "broadcast", "error", "scheduler", "playback".
QString ReportKindText(TReportType AType);
// The report's time of day: "hh:nn:ss" with A24h, else the locale's long time format
// without the time zone.
QString ReportTimeText(const QTime &ATime, bool A24h);
// The locale's long time format without the time zone.
QString ReportLongTimeFormat();
// Reads either form ReportTimeText writes; invalid when it is neither.
QTime ParseReportTimeText(const QString &AText);
// The line codec of the play report, both ways: fields separated by ";", a field with a
// blank, a control character, a quote or ";" quoted with inner quotes doubled. Decoding
// also separates at blanks outside quotes.
QString EncodeReportLine(const QStringList &AFields);
QStringList DecodeReportLine(const QString &ALine);
// The TRACK element of a report line: SKIPREPORT, LISTENERS and IDENT, then the element's
// own attributes; control characters become blanks.
QString ReportTrackElement(const TPlaylistEntry &AEntry, int AListeners);
// The report file of ADay in the report folder.
QString GetReportFileName(const QDate &ADay);

// The program's main log: made (its files loaded) and registered as the play-report and
// main-log services; RemoveMainLog unregisters and frees it, writing its pending lines.
void InstallMainLog();
void RemoveMainLog();

} // namespace vc

class TMainLogEntry
{
public:
    QString Time;
    QDate Date;
    QString Kind;
    QString Event;
    QString Filename;
    int32_t PlaylistItemId = -1;
};

class TMainLog : public QObject, public vc::IPlayReportService, public vc::IMainLogService
{
    Q_OBJECT
public:
    TMainLog();
    ~TMainLog() override;

    // Adds one entry, updates the views, queues the report line and notifies.
    void Log(const QString &AString, vc::TReportType AType, const QString &AFileName, const TPlaylistEntry *APTrackInfo,
             int32_t APlaylistItemId);
    // Clears the list and reloads yesterday's (when under 10 MiB) and today's report files.
    void Load();
    // The next Log call sends no notification.
    void PushDoNotNotify();
    static bool CheckFilter(vc::TReportFilter AFilter, const TMainLogEntry &AEntry);
    void DoUpdateListViews(bool AAddOnly);
    // An error entry of the list alone: no report line, no notification, no cap.
    void AddErrorEntry(const QString &AText);
    // Appends the entries of one report file (its last 1200 lines).
    void LoadReportFile(const QString &AFileName);
    // Today's report file by the station clock.
    QString TodayReportFileName() const;

    int Count() const { return int(FList.size()); }
    const TMainLogEntry &Entry(int AIndex) const { return *FList[size_t(AIndex)]; }

    // The views: before and after each entry Log adds, and whenever the rows must change
    // (AAddOnly: the last entry is new; else refill from the whole list).
    vc::Signal<> OnBeforeAdd;
    vc::Signal<bool> OnUpdateListViews;
    vc::Signal<> OnAfterAdd;

    // The station clock (tests set their own); null restores NowInTimeZone.
    void SetClock(std::function<QDateTime()> AClock);
    // The writer of the current day's file; null before the first line.
    const TLog *Logger() const { return FLogger.get(); }

    // The services' entry points.
    void WriteReport(const QString &AText, vc::TReportType AType, const QString &AFileName, const TPlaylistEntry *AInfo,
                     int32_t AItemId) override;
    void WriteMainLog(const QString &AText, int AKind) override;

private:
    QDateTime Now() const;
    void WriteReportLine(const QString &ALine, const QString &AFileName, std::unique_ptr<TLog> &AReplaced);
    void Notify(const QString &AString, vc::TReportType AType);

    bool FPushSkipNotify = false;
    std::unique_ptr<TLog> FLogger;
    bool FInWriteLog = false;
    std::vector<std::unique_ptr<TMainLogEntry>> FList;
    std::function<QDateTime()> FClock;
};

// The program's main log; null before InstallMainLog and after RemoveMainLog.
TMainLog *MainLog();
