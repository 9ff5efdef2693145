#include "audio/engine_linein.h"

#include "audio/suinput.h"
#include "core/entrykinds.h"
#include "core/services.h"

#include <atomic>

namespace {
std::atomic<TInputManager *> GInputManager{nullptr};

TPlaybackEngine *MakeLineIn(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineLineIn(AFN, AMixer);
}
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineLineIn::Class{"TPlaybackEngineLineIn", &MakeLineIn};

void TPlaybackEngineLineIn::SetInputManager(TInputManager *AManager)
{
    GInputManager = AManager;
}

TInputManager *TPlaybackEngineLineIn::InputManager()
{
    return GInputManager;
}

int TPlaybackEngineLineIn::GetEngineErrorCode()
{
    const int e = BASS_ErrorGetCode();
    return e == 0 ? -1 : e;
}

void TPlaybackEngineLineIn::CreateStream()
{
    TInputManager *m = GInputManager;
    if (!m)
        return;
    QObject *obj = nullptr;
    if (IsMicEntry(FFN))
        obj = m->GetMicInput(0);
    else if (IsLineInEntry(FFN))
        obj = m->GetLineInput(GetLineInIndex(FFN) - 1);
    auto *input = dynamic_cast<TSuInput *>(obj);
    if (!input)
        return;
    FStream = input->CreateChan(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!FStream)
        return;
    FLength = GetPauseDuration(FFN);
    FNoDuration = FLength == 0;
}
