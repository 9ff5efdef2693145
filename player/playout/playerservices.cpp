/*
 * Keeps one pointer per subsystem and routes log lines and notifications through them. Start-up
 * fills the pointers by the setters; callers on other threads then fetch them by the getters.
 * Nothing here owns a service, so clearing a pointer frees nothing.
 */
#include "player/playout/playerservices.h"

#include "playback/reporting.h"

#include <atomic>

namespace vc {

IMainLogService::~IMainLogService() = default;
IStatsService::~IStatsService() = default;
ISchedulerService::~ISchedulerService() = default;
IOverlayService::~IOverlayService() = default;
INotificationService::~INotificationService() = default;
IPlaybackControlLink::~IPlaybackControlLink() = default;

namespace {
// Registered once at start-up on the main thread; read from any thread.
std::atomic<IMainLogService *> GMainLog{nullptr};
std::atomic<IStatsService *> GStats{nullptr};
std::atomic<ISchedulerService *> GScheduler{nullptr};
std::atomic<IOverlayService *> GOverlays{nullptr};
std::atomic<INotificationService *> GNotifications{nullptr};
} // namespace

void SetMainLogService(IMainLogService *AService) { GMainLog = AService; }
void SetStatsService(IStatsService *AService) { GStats = AService; }
void SetSchedulerService(ISchedulerService *AService) { GScheduler = AService; }
void SetOverlayService(IOverlayService *AService) { GOverlays = AService; }
void SetNotificationService(INotificationService *AService) { GNotifications = AService; }
IMainLogService *MainLogService() { return GMainLog; }
IStatsService *StatsService() { return GStats; }
ISchedulerService *SchedulerService() { return GScheduler; }
IOverlayService *OverlayService() { return GOverlays; }
INotificationService *NotificationService() { return GNotifications; }

void WriteMainLog(const QString &AText, int AKind)
{
    // The pointer is loaded once, so a service unregistered between test and call cannot turn into
    // a null call. Without one, AKind is mapped to a report kind, and kinds without a counterpart
    // count as playback: rtScheduler (5) matches none of the tests and ends as rkPlayback.
    if (IMainLogService *s = GMainLog)
        s->WriteMainLog(AText, AKind);
    else
        ReportPlayback(AText, AKind == rtError    ? rkError
                              : AKind == rtSystem ? rkSystem
                              : AKind == rtNone   ? rkPlain
                                                  : rkPlayback);
}

void SendNotification(int AType, const QString &AText)
{
    // Without a service the text is dropped, with no trace in the log.
    if (INotificationService *s = GNotifications)
        s->SendNotification(AType, AText);
}

} // namespace vc
