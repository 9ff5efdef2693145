#pragma once
// "line.in", "line2.in", "line3.in" and "mic.in" entries: a live input for the planned
// time, or until stopped.
#include "audio/engine_simple.h"

class TInputManager;

class TPlaybackEngineLineIn : public TPlaybackEngineBassCustomSeek
{
public:
    using TPlaybackEngineBassCustomSeek::TPlaybackEngineBassCustomSeek;
    static const TPlaybackEngineClassRec Class;
    TPlayerKind GetKind() const override { return TPlayerKind::pkLineInput; }
    int GetEngineErrorCode() override;

    // The player's input manager (TAudio); none: line entries fail to start.
    static void SetInputManager(TInputManager *AManager);
    static TInputManager *InputManager();

protected:
    void CreateStream() override;
};
