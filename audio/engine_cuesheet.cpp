/*
 * Plays an audio file while a 100 ms timer compares the playback position with the cue sheet's
 * tracks. CreateStream loads the track list, each tick looks up the current index, and a changed
 * index sends its entry out through OnCueEntry.
 */
#include "audio/engine_cuesheet.h"

#include "audio/engine_select.h"

#include <QFileInfo>

namespace {
TPlaybackEngine *MakeCue(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineCue(AFN, AMixer);
}
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineCue::Class{"TPlaybackEngineCue", &MakeCue};

TPlaybackEngineCue::TPlaybackEngineCue(const QString &AFN, uint32_t AMixer) : TPlaybackEngineFile(AFN, AMixer)
{
    FTimer.setInterval(100);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { CueTimerTick(); });
    FTimer.start();
}

TPlaybackEngineCue::~TPlaybackEngineCue()
{
    FTimer.stop();
}

void TPlaybackEngineCue::CreateStream()
{
    TPlaybackEngineFile::CreateStream();
    LoadCueSheet();
}

void TPlaybackEngineCue::LoadCueSheet()
{
    QStringList lines;
    QString error;
    const QString fn = GetCueSheetFileName(FFN);
    // A missing sheet passes silently; one that exists but cannot be loaded is reported.
    if (vc::LoadCueSheetLines(fn, lines, &error))
        FList = vc::CueTracksForFile(vc::ParseCueSheet(lines), FFN);
    else if (FPlayback && QFileInfo::exists(fn))
        FPlayback->ReportPlaybackError(error); // the file plays on without track marks
}

void TPlaybackEngineCue::CueTimerTick()
{
    // The timer runs from construction on, so ticks can arrive before CreateStream has set
    // FStream.
    if (!FStream)
        return;
    // FIdx starts at -1, so the first search is given 0.
    const int idx = vc::FindCueIndex(FList, std::max(FIdx, 0), GetPlaybackPos());
    if (idx != FIdx) {
        FIdx = idx;
        ApplyCueEntry();
    }
}

void TPlaybackEngineCue::ApplyCueEntry()
{
    if (FIdx < 0 || FIdx >= int(FList.size()) || FIsPrelisten)
        return;
    OnCueEntry(this, FList[size_t(FIdx)]);
}
