#pragma once
// What the sound system's own libraries say. ALSA and JACK print their warnings to standard
// error (about sixty lines on a machine without sound hardware or JACK server); the audio
// library takes them over from the first use of a device and hands each line, without its
// line break, to the sink set here. Without a sink the lines are dropped.
//
// The JACK client never starts a JACK server of its own: a server is the station's to run.
#include <functional>
#include <string>

namespace vc::audiolib {

using MessageSink = std::function<void(const std::string &line)>;

// The sink; called on the thread ALSA or JACK speaks on: mostly the one that opened or
// listed devices, rarely a device thread on an error (an overrun). Thread-safe.
void SetMessageSink(MessageSink sink);
bool HasMessageSink();
// Installs the ALSA and JACK handlers (done by the library before its first device use;
// calling it again does nothing).
void InstallSoundSystemMessageHandlers();

} // namespace vc::audiolib
