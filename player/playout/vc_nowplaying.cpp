/*
 * Keeps one process-wide pointer to the play report and one to the now-playing side, and passes
 * report entries on to the registered receiver. Neither pointer owns its object: setting a new one
 * replaces the old without deleting it.
 */
#include "player/playout/vc_nowplaying.h"

#include "core/urlsafety.h"

#include <atomic>
#include <optional>

namespace vc {

namespace {
std::atomic<IPlayReportService *> GPlayReport{nullptr};
std::atomic<INowPlayingService *> GNowPlaying{nullptr};
} // namespace

IPlayReportService::~IPlayReportService() = default;
INowPlayingService::~INowPlayingService() = default;

void SetPlayReportService(IPlayReportService *AService) { GPlayReport = AService; }
IPlayReportService *PlayReportService() { return GPlayReport; }
void SetNowPlayingService(INowPlayingService *AService) { GNowPlaying = AService; }
INowPlayingService *NowPlayingService() { return GNowPlaying; }

// The main log and the play report are read by people and sent on: a stream address's
// "user:password@" never reaches them.
void WriteReport(const QString &AText, TReportType AType, const QString &AFileName, const TPlaylistEntry *AInfo,
                 int32_t AItemId)
{
    // Read once, so the null check and the call at the end use the same pointer.
    IPlayReportService *r = GPlayReport;
    if (!r)
        return;
    // The caller's entry stays unchanged. The cleaned copy lives on this stack frame, so the
    // pointer given to the receiver is valid only during the call.
    std::optional<TPlaylistEntry> info;
    if (AInfo) {
        info = *AInfo;
        info->Filename = StripUrlCredentials(info->Filename);
        info->Title = StripUrlCredentials(info->Title);
        info->Artist = StripUrlCredentials(info->Artist);
        info->CastTitle = StripUrlCredentials(info->CastTitle);
    }
    r->WriteReport(StripUrlCredentials(AText), AType, StripUrlCredentials(AFileName), info ? &*info : nullptr, AItemId);
}

} // namespace vc
