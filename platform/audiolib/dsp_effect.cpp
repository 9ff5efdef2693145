/*
 * Refuses a non-positive sample rate or channel count with an exception, so derived effects can
 * divide by the rate unchecked.
 */
#include "platform/audiolib/dsp_effect.h"

#include <stdexcept>

namespace vc::dsp {

Effect::Effect(int sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(channels)
{
    if (sampleRate <= 0)
        throw std::invalid_argument("effect: sample rate must be positive");
    if (channels <= 0)
        throw std::invalid_argument("effect: channel count must be positive");
}

} // namespace vc::dsp
