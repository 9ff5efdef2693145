#pragma once
// The player's one ordered list of events, the event file (.sdl) and the running jobs.
//
//   vc::LoadScheduleFile(path, false);        // replaces the list
//   vc::ScheduleList().Add(std::make_unique<TSchedule>());
//   vc::SaveScheduleFile(path, {});
//
// An event file is saved to a new file and renamed over the old one, whose copy stays as
// "<file>.bak". A file that cannot be read is never written over by the automatic saves;
// its ".bak" is loaded instead and the user is told.
//
// Main thread only.
#include "core/schedule.h"
#include "core/signal.h"
#include "player/scheduler/vc_scheduletiming.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vc {

class TScheduleList
{
public:
    int Count() const { return int(FItems.size()); }
    TSchedule *At(int AIndex) const;
    TSchedule *operator[](int AIndex) const { return At(AIndex); }
    int IndexOf(const TSchedule *AEvent) const;
    // Appends (or inserts at AIndex); an id another event has gets a new one.
    TSchedule *Add(std::unique_ptr<TSchedule> AEvent);
    TSchedule *Insert(int AIndex, std::unique_ptr<TSchedule> AEvent);
    // Appends every event of AEvents in order, as Add does, in linear time (a list read
    // from a file of thousands).
    void AddAll(std::vector<std::unique_ptr<TSchedule>> AEvents);
    void Delete(int AIndex);
    void Clear();
    void Move(int AFrom, int ATo);
    // True when no event has exactly this id.
    bool CheckUniqueId(const QString &AId) const;

private:
    void MakeIdUnique(TSchedule *AEvent);
    std::vector<std::unique_ptr<TSchedule>> FItems;
};

TScheduleList &ScheduleList();

// The scheduler lists' entry points (the list frames connect; idle while none does).
struct TSchedulerFrameHooks
{
    // Rebuild every list (AOnlyActive: the active one).
    Signal<bool> UpdateSchedulerFrames;
    // Empty the lists' rows before events are freed.
    Signal<> ClearSchedulerFrameTrees;
    // Repaint the lists.
    Signal<> InvalidateAll;
    // The events of the active list's selected rows in list order; a group row gives null.
    std::function<QList<TSchedule *>()> SelectedRows;
    // A message for the user (the load error); without it the main log gets it.
    std::function<void(const QString &AText, const QString &ACaption)> MessageBox;
};
TSchedulerFrameHooks &SchedulerFrameHooks();

QString CurrentScheduleFile();
void SetCurrentScheduleFile(const QString &AFileName);

// Returns false when the file exists but could not be read whole (the user is told).
bool LoadScheduleFile(const QString &AFileName, bool AAppend);
// True when AFileName is an event file that reads whole; otherwise false with the reason.
bool CanReadScheduleFile(const QString &AFileName, QString &AError);
// Returns false on failure (an error in the event log; the old file stays).
bool SaveScheduleFile(const QString &AFileName, TScheduleSaveOptions AOptions);
// The automatic save of the profile's event file; refused for a file that failed to load.
bool AutoSaveScheduleFile(const QString &AFileName);
QString ProfileScheduleFileName();

class TIniFile;
void WriteEventToIni(TIniFile &AIni, const QString &ASection, const TSchedule &AEvent);
void ReadEventFromIni(const TIniFile &AIni, TSchedule &AEvent, const QString &ASection);
// The event file's text: UTF-8 with a byte-order mark.
QByteArray ScheduleFileBytes(const TIniFile &AIni);

void DeleteEvent(int AIndex, bool AClearTrees);
void ClearAllEvents(bool AUpdate);

QString GetEventDisplayName(const TSchedule &AEvent, bool AOnlyFileName);

// Background jobs that events started.
struct TSchedulerRunningEvent
{
    int Id = 0;
    QString Action;
};
int AddRunningEvent(const QString &AAction);
void RemoveRunningEvent(int AId);
const QList<TSchedulerRunningEvent> &GetRunningEvents();
// Program end: the running list goes; AddRunningEvent answers -1 afterwards.
void FinishScheduleList();

} // namespace vc
