#include "core/services.h"

// Out-of-line destructors keep each base's vtable in one object file.
TTrackListBase::~TTrackListBase() = default;
TInputManager::~TInputManager() = default;
TMicrophoneBase::~TMicrophoneBase() = default;
TSilenceDetectorBase::~TSilenceDetectorBase() = default;
IPrelistenTrackEnum::~IPrelistenTrackEnum() = default;
IPlayerForm::~IPlayerForm() = default;
