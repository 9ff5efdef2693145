#pragma once
// MIDI files through FluidSynth with an SF2 soundfont. A song is rendered once into a WAV
// file of the render cache (keyed by the file, its size and time, the soundfont and the
// rate), which the decoder then reads like any file: exact length, seeks and pre-listen.
// The cache keeps the most recently used renders up to its size bound.
#include <cstdint>
#include <string>

namespace vc::al {

// A Standard MIDI File ("MThd") or a RIFF MIDI file ("RIFF....RMID").
bool IsMidiFile(const std::string &path);

// The soundfont used when none is set: the system's General MIDI soundfont.
std::string DefaultMidiFont();
// The soundfont in force: BASS_CONFIG_MIDI_DEFFONT, or the default.
std::string MidiFont();

// The rendered WAV of the MIDI file at path, rendering it when the cache has none. Returns
// the WAV's path, or an empty string with a BASS error code in *error.
std::string RenderMidi(const std::string &path, const std::string &font, int rate, int *error);

// The render cache's folder ($XDG_CACHE_HOME/vellacast/midi/) and its size bound in bytes.
std::string MidiCacheFolder();
void SetMidiCacheLimit(int64_t bytes);

} // namespace vc::al
