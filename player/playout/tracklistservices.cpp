/*
 * Keeps one process-wide set of hooks and forwards each request to its hook, testing it first
 * because calling an empty std::function throws.
 */
#include "player/playout/tracklistservices.h"

namespace {
vc::TTrackListServices GServices;
} // namespace

namespace vc {

void SetTrackListServices(const TTrackListServices &AServices)
{
    // The whole struct is replaced, so a caller that fills only one hook clears the others.
    GServices = AServices;
}

const TTrackListServices &TrackListServices()
{
    return GServices;
}

int32_t GetTrackListPositionInList(const QString &S)
{
    return GServices.GetPositionInList ? GServices.GetPositionInList(S) : 0;
}

bool SetTrackListPositionInList(const QString &S, int32_t APos)
{
    return GServices.SetPositionInList ? GServices.SetPositionInList(S, APos) : false;
}

bool CreateSchedulerEventWithCommand(const QString &ACommand)
{
    if (!GServices.CreateSchedulerEvent)
        return false;
    GServices.CreateSchedulerEvent(ACommand);
    return true;
}

} // namespace vc
