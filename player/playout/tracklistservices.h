#pragma once
// What the track-list dialogs ask of other parts of the player, as hooks their owners
// fill at start-up: the position of a list in the common track lists, and the
// scheduler's "new event with this command".
#include <QString>
#include <cstdint>
#include <functional>

namespace vc {

struct TTrackListServices
{
    // The 0-based position of the list of entry S in the common track lists (0 when it
    // holds no list for S).
    std::function<int32_t(const QString &S)> GetPositionInList;
    // Moves the list of entry S to APos; false when the list is not loaded, is busy or
    // its source is empty.
    std::function<bool(const QString &S, int32_t APos)> SetPositionInList;
    // The scheduler: make ACommand the command of the next new event and open the event
    // editor for a new event.
    std::function<void(const QString &ACommand)> CreateSchedulerEvent;
};

// Replaces the hooks; hooks left empty answer 0, false and nothing.
void SetTrackListServices(const TTrackListServices &AServices);
const TTrackListServices &TrackListServices();

int32_t GetTrackListPositionInList(const QString &S);
bool SetTrackListPositionInList(const QString &S, int32_t APos);
// False when no scheduler has filled the hook.
bool CreateSchedulerEventWithCommand(const QString &ACommand);

} // namespace vc
