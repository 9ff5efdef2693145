#pragma once
// The peak array of a whole audio file, as the waveform readers make it and the waveform
// control draws it: each value the largest absolute sample of a run of 8 floats of the
// decoded stream, 16384 standing for full scale (values up to 32767 show clipping).
#include <cstdint>
#include <vector>

using TFileData = std::vector<int16_t>;
