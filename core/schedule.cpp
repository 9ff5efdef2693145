/*
 * Gives each new event its random identifier and copies one event onto another. The copy
 * overwrites the whole block of fields, so values that belong to the destination are lifted out
 * first and put back afterwards.
 */
#include "core/schedule.h"

#include <QRandomGenerator>

QString RandomIdString(int N)
{
    QString s;
    s.reserve(qMax(0, N));
    // bounded(26) yields 0 to 25, so 0 gives A and 25 gives Z; a zero or negative N gives an empty
    // string.
    for (int i = 0; i < N; ++i)
        s += QChar(char16_t('A' + QRandomGenerator::global()->bounded(26)));
    return s;
}

TSchedule::TSchedule()
{
    Id = RandomIdString(20);
}

void TSchedule::CloneTo(TSchedule *Dest) const
{
    if (!Dest || Dest == this)
        return;
    // What the destination keeps.
    const QString id = Dest->Id;
    const bool startedByDtmf = Dest->StartedByDtmf;
    const double testTimeToStart = Dest->TestTimeToStart;
    const TDateTime testStart = Dest->TestStart;
    const TColor testColor = Dest->TestColor;
    const int32_t testDuration = Dest->TestDuration;
    const int32_t testIdx = Dest->TestIdx;
    const int32_t testFilterPass = Dest->TestFilterPass;
    const double manualStart = Dest->ManualStart;
    const double cooldown = Dest->Cooldown;
    const int64_t itemDurationTS = Dest->ItemDurationTS;
    TFillerData fillerData = std::move(Dest->FillerData);

    // The casts select the base assignment, since TSchedule deletes its own. A field added to
    // TScheduleFields is therefore copied too, unless it is saved above and restored below.
    static_cast<TScheduleFields &>(*Dest) = static_cast<const TScheduleFields &>(*this);

    Dest->Id = id;
    Dest->StartedByDtmf = startedByDtmf;
    Dest->TestTimeToStart = testTimeToStart;
    Dest->TestStart = testStart;
    Dest->TestColor = testColor;
    Dest->TestDuration = testDuration;
    Dest->TestIdx = testIdx;
    Dest->TestFilterPass = testFilterPass;
    Dest->ManualStart = manualStart;
    Dest->Cooldown = cooldown;
    Dest->ItemDurationTS = itemDurationTS;
    Dest->FillerData = std::move(fillerData);
    Dest->AdditionalTimeArr.clear(); // the scheduler parses AdditionalTime again
    // A null list here leaves Dest's list as it was.
    if (RndPlaylist) {
        if (Dest->RndPlaylist)
            *Dest->RndPlaylist = *RndPlaylist;
        else
            Dest->RndPlaylist = std::make_unique<QStringList>(*RndPlaylist);
    }
}
