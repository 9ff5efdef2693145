#pragma once
// The audio engine's exception: a numeric code plus one table of texts for the codes.
#include "core/exception.h"

#include <QString>
#include <cstdint>

class EAudioException : public Exception
{
public:
    // Message "AudioException Code <code>".
    explicit EAudioException(int32_t AErrCode);
    // AMessage may hold one "%d", which becomes the code; "%%" becomes "%".
    EAudioException(int32_t AErrCode, const QString &AMessage);

    int32_t ErrCode() const noexcept { return FErrCode; }

    // The audio-library error codes, and the engine's own codes from 900 up.
    int32_t FErrCode;
};

// The text for an audio error code, "No description" for an unknown one;
// with AAppendCode the code follows in brackets: "invalid handle (5)".
QString GetAudioErrorText(int32_t ACode, bool AAppendCode);
