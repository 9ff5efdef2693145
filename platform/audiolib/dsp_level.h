#pragma once
// Level measurement over a window of interleaved float samples: the peak (largest
// absolute sample) or the RMS of each channel, of a stereo pair or of all channels
// together. Real-time safe; no state.
#include <cstdint>

namespace vc::dsp {

enum class LevelLayout {
    PerChannel, // one value per channel
    Mono,       // one value over all channels
    Stereo,     // two values: left = channels 0, 2, 4, ...; right = 1, 3, 5, ...
                // (a mono source gives its level on both sides)
};

// Number of values measureLevels() writes for a layout.
int levelCount(int channels, LevelLayout layout) noexcept;

// Writes levelCount() values (0 = silence, 1 = full scale; peaks above full scale
// are reported as they are) into `levels`. `rms` selects RMS instead of peak.
// Returns the number of values written; 0 when channels is not above 0. With no
// frames every level is 0. At most 64 values are measured; further ones are 0.
int measureLevels(const float *samples, int frames, int channels, LevelLayout layout, bool rms,
                  float *levels) noexcept;

// Packs a left and a right level into one 32-bit value, each side as 0 .. 32768
// (full scale and above give 32768): left in the low 16 bits, right in the high.
uint32_t packLevels(float left, float right) noexcept;

} // namespace vc::dsp
