#pragma once
// An audio file with a cue sheet beside it: plays the file and changes the item's artist
// and title at the sheet's track marks.
#include "audio/cuesheet_parse.h"
#include "audio/engine_simple.h"
#include "core/signal.h"

#include <QTimer>
#include <functional>
#include <vector>

class TPlaybackEngineCue : public TPlaybackEngineFile
{
public:
    TPlaybackEngineCue(const QString &AFN, uint32_t AMixer);
    ~TPlaybackEngineCue() override;
    static const TPlaybackEngineClassRec Class;

    // The 100 ms step: finds the entry playing and applies it when it changed.
    void CueTimerTick();
    const std::vector<vc::TCueData> &CueList() const { return FList; }
    int CueIndex() const { return FIdx; }
    // The playback gives the current item the entry's artist and title (unless the engine
    // pre-listens) and refreshes the playing title.
    vc::SignalOf<void(TPlaybackEngineCue *ASender, const vc::TCueData &AEntry)> OnCueEntry;

protected:
    void CreateStream() override;
    void LoadCueSheet();
    void ApplyCueEntry();

    QTimer FTimer;
    std::vector<vc::TCueData> FList;
    int FIdx = -1;
};
