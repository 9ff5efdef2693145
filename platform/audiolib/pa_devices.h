#pragma once
// Sound devices through PortAudio: who owns PortAudio, and the device lists
// of the three device methods.
//
// The stored device methods map to PortAudio host APIs:
//   DirectSound -> ALSA "default" and plug devices (default, pulse, pipewire,
//                  sysdefault, dmix, plughw:..., any PCM the ALSA config names)
//   WASAPI      -> ALSA hardware devices (hw:N,M)
//   ASIO        -> JACK (one "driver" per JACK client, e.g. "system")
//
// Four lists, one for each of the library's device-info calls:
//   PaList::Output  output devices of the DirectSound method. Index 0 is
//                   always the no-sound placeholder (isNoSound, name
//                   "No sound", empty id), present even when PortAudio could
//                   not start; index 1 is the system default ("default") when
//                   there is one, then the other plug devices.
//   PaList::Record  input devices of the DirectSound method, the system
//                   default first. No placeholder: index 0 is the default.
//   PaList::Wasapi  hardware endpoints of both directions in one list: a card
//                   device that plays and records gives an output entry
//                   followed by an input entry (isInput) with the same id.
//                   No loopback endpoints exist on ALSA.
//   PaList::Asio    JACK clients with their input and output channel counts.
//
// Ids (the stored "driver" text) survive re-enumeration and card order:
//   plug devices   the ALSA PCM name: "default", "pulse", "plughw:0,0" ...
//   hardware       "hw:CARD=<card id>,DEV=<n>" (the card id from
//                  /proc/asound/cardN/id; "hw:N,M" when that cannot be read).
//                  The display name drops PortAudio's " (hw:N,M)" suffix.
//   JACK           "jack:" + client name.
// The library's own flags (initialised, the device in use) are the caller's
// to keep; these lists only say enabled (always true: PortAudio lists only
// devices it could open) and default.
//
// PortAudio is process-wide: only PaHost calls Pa_Initialize/Pa_Terminate.
// Every user of a list or stream holds a reference (acquire/release); open
// streams hold their own. PortAudio reads its device lists once per
// initialisation, so rescan() re-initialises it to see devices that came or
// went; that would close every stream, so rescan() refuses with StreamsOpen
// while any stream is open. refreshIfChanged() does the same only when the
// system's devices changed; the library calls it when a caller starts to read
// a device list and before it opens a device. A lost device with open streams shows through the
// stream's lost() flag instead.
//
// JACK: a stream takes only the server's rate (Format otherwise); the
// PortAudio stream runs from open to close and stop() only pauses it. When
// the server goes away, poll() reports the stream lost and close() leaves
// it to PortAudio unclosed (PortAudio 19.6 aborts the process when it closes
// a stream of a dead server); such a stream counts as open for good, so JACK
// comes back only with a restart of the program.
//
// All PaHost calls are thread-safe (one mutex); none may be made from a
// device callback. On a machine without sound hardware PortAudio still
// starts with empty lists; ALSA's and JACK's warnings go to the message sink of
// audiolib_messages.h, not to stderr.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vc {

enum class PaMethod { DirectSound = 0, Wasapi = 1, Asio = 2 };

enum class PaList { Output, Record, Wasapi, Asio };

enum class PaStatus {
    Ok = 0,
    InitFailed,      // PortAudio could not be started
    NotInitialised,  // no PaHost reference held
    NoDevice,        // no such device (never listed, gone, or the placeholder)
    WrongDirection,  // an input entry given to an output stream or the reverse
    Format,          // rate, channel count or channel map the device refuses
    AlreadyOpen,     // the stream object is already open
    NotOpen,         // the stream object is not open
    DeviceFailed,    // the device refused to open or start (busy, vanished ...)
    StreamsOpen,     // rescan refused: streams are open
    NoMemory,        // the ring could not be allocated
};

// Short English text for logs and error messages.
const char *paStatusText(PaStatus status) noexcept;

struct PaDeviceEntry
{
    std::string name;       // shown to the user
    std::string id;         // stable identifier (the stored driver text)
    PaList list = PaList::Output;
    bool isInput = false;   // records (Record list; inputs of the Wasapi list)
    bool isDefault = false;
    bool enabled = true;
    bool isLoopback = false;
    bool isNoSound = false; // the placeholder at index 0 of the Output list
    int inputChannels = 0;  // for direction-specific entries only one of these is set
    int outputChannels = 0;
    double defaultRate = 0; // Hz
    double lowLatency = 0;  // seconds, in the entry's direction (outputs for Asio)
    double highLatency = 0;
    // Where PortAudio has it now; valid while generation == PaHost::generation().
    int paIndex = -1;
    std::uint64_t generation = 0;
};

// Settings of a device stream.
struct PaStreamSpec
{
    int rate = 48000;
    int channels = 2;            // channels of the ring (interleaved frames)
    double latency = 0.1;        // seconds suggested to the device
    std::size_t ringFrames = 0;  // ring length; 0: twice the latency, at least 2048 frames
    // Optional: ring channel i <-> device channel deviceChannels[i] (ASIO-style
    // channel choice). Empty: ring channel i is device channel i. The device
    // is opened with max(map)+1 channels; other device channels play silence
    // (outputs) or are ignored (inputs).
    std::vector<int> deviceChannels;
};

class PaHost
{
public:
    // Takes a reference, starting PortAudio for the first one. On InitFailed
    // no reference is taken.
    static PaStatus acquire();
    // Drops a reference; PortAudio stops with the last one.
    static void release();
    // True while PortAudio is up.
    static bool initialised();
    // Re-reads the device lists (re-initialising PortAudio). NotInitialised
    // without a reference, StreamsOpen while streams are open, InitFailed when
    // PortAudio does not come back (lists are then empty; a later rescan retries).
    static PaStatus rescan();
    // Re-reads the lists when what they are made from changed since they were
    // read (an ALSA card or configuration file, a JACK server or client came
    // or went): Ok when the lists are current, StreamsOpen when they may be
    // out of date but streams are open (nothing is touched; a later call
    // retries), InitFailed or NotInitialised as rescan(). Cheap when nothing
    // changed (a few file reads). A change made while PortAudio was reading
    // its lists (a JACK server coming up) counts as a change at the next call.
    static PaStatus refreshIfChanged();
    // Bumped by every (re)initialisation: entries of an older generation are
    // looked up again by id when a stream is opened on them.
    static std::uint64_t generation();

    // The list as it is now (see the top of this file); only the Output
    // placeholder without PortAudio.
    static std::vector<PaDeviceEntry> devices(PaList list);

    // Number of open streams (they block rescan()).
    static int openStreams();

    // ---- helpers, public for tests ----
    struct AlsaName
    {
        bool hardware = false;  // "(hw:N,M)" suffix
        int card = -1;
        int device = -1;
        std::string display;    // name without the suffix
    };
    // Splits a PortAudio ALSA device name "Card: Device (hw:N,M)".
    static AlsaName parseAlsaName(const std::string &portAudioName);
    // The stable id of hardware device (card, device): the card id from
    // <procRoot>/card<N>/id, else "hw:N,M".
    static std::string hardwareId(int card, int device, const std::string &procRoot = "/proc/asound");
    // Runs inside every (re)start of PortAudio, right after it has read its
    // lists, with PaHost's lock held (so it must not call PaHost): lets a test
    // change the system's devices while a start is under way. Empty: none.
    static void setStartHook(std::function<void()> hook);

private:
    friend class PaOutputStream;
    friend class PaRecordStream;
    friend class PaStreamBase;

    static std::mutex &mutex();
    // With mutex() held: the count of open streams.
    static int &openStreamsRef();
    // With mutex() held: the current PortAudio index of entry, or -1 when it is gone.
    static int resolveLocked(const PaDeviceEntry &entry);
    static std::vector<PaDeviceEntry> devicesLocked(PaList list);
};

} // namespace vc
