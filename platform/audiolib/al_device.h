#pragma once
// Output devices. Each initialised device has an output mixer whose sources
// are the channels playing on it. Device 0 (no sound) is driven by a software
// clock, or by hand (the manual clock of the tests); real devices by an update
// thread that keeps a PortAudio ring filled.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_mixer.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace vc {
class PaOutputStream;
}

namespace vc::al {

struct Device
{
    int index = 0;
    std::atomic<bool> init{false}; // read by any thread; changed under the device start lock
    DWORD freq = 44100;
    DWORD chans = 2;
    DWORD initFlags = 0;
    std::shared_ptr<Mixer> out;
    std::atomic<bool> quit{false};
    std::atomic<bool> running{true}; // BASS_Stop/BASS_Start
    std::atomic<int64_t> written{0}; // frames produced for the device
    std::atomic<int64_t> played{0};  // frames heard
    std::atomic<bool> lost{false};
    std::thread thread;
    std::unique_ptr<vc::PaOutputStream> pa;
    std::vector<float> buf;
};

// The device table (index = BASS device number). Created on demand.
Device *GetDevice(int index, bool create);
int DeviceCount();
// The calling thread's current device; -1 when none was chosen or initialised.
int &ThreadDevice();
int CurrentDevice(); // thread's device, else the last initialised, else 0

bool InitDevice(int index, DWORD freq, DWORD flags);
bool FreeDevice(int index);
bool PlayChannel(const ChannelPtr &ch, bool restart);
bool StopChannel(const ChannelPtr &ch);
bool PauseChannel(const ChannelPtr &ch);
DWORD ChannelActive(const ChannelPtr &ch);
// Heard position correction: frames of the channel still in the device buffer.
int64_t FramesInDeviceBuffer(const ChannelPtr &ch);

// The manual clock of device 0.
void SetManualClock(bool on);
bool ManualClock();
void AdvanceClock(int64_t frames);

// Every channel created on a device (recording channels use -100 - device).
std::vector<ChannelPtr> ChannelsOnDevice(int device);

// Device names for the info calls (kept for the life of the process).
const char *Intern(const std::string &s);

} // namespace vc::al
