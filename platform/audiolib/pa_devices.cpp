/*
 * Runs one PortAudio instance for the whole process, counted by references, and turns its device
 * tables into the library's own lists. The state sits in one HostState behind a single mutex:
 * public calls that touch it take the lock, while helpers such as devicesLocked and resolveLocked
 * expect it held. acquire starts PortAudio; rescan and refreshIfChanged stop and start it again,
 * which raises the generation number stamped on entries. refreshIfChanged decides by comparing a
 * text signature of the system's device files with the one read before the last start. An entry
 * kept across a restart is found again by id and direction.
 */
#include "platform/audiolib/pa_devices.h"
#include "platform/audiolib/audiolib_messages.h"

#include <pa_jack.h>
#include <portaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <sys/stat.h>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace vc {

namespace {

// Everything here is guarded by mutex. refs and up are separate on purpose: after a failed
// restart, callers still hold references (refs > 0) while up is false, and a later acquire, rescan
// or refreshIfChanged tries the start again.
struct HostState
{
    std::mutex mutex;
    int refs = 0;
    bool up = false;
    // Rises with each successful start and is not reset on stop. The first start makes it 1, so a
    // default-built entry (generation 0) does not pass for a current one.
    std::uint64_t generation = 0;
    int openStreams = 0;
    std::string seen; // the device signature PortAudio's lists were read at
    std::string ownClient; // PortAudio's JACK client's name while it has one
    std::function<void()> startHook; // tests only
};

// A function-local static is built on first use, and C++ makes that thread-safe, so the state is
// ready even for a caller that runs during static initialisation.
HostState &host()
{
    static HostState state;
    return state;
}

// The path is added even when the file is missing, and the stamp only when stat succeeds, so
// creating, deleting or editing the file each alters the text. "/etc/asound.conf" alone becomes
// "/etc/asound.conf:1700000000.5:120" once a 120-byte file is there.
void addFileStamp(std::string &sig, const std::string &path)
{
    struct stat st{};
    sig += path;
    if (!path.empty() && ::stat(path.c_str(), &st) == 0)
        sig += ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
               std::to_string(st.st_size);
    sig += '\n';
}

// Takes the whole content rather than a stamp, because files under /proc are generated when read
// and report no useful size. An unreadable file adds just the newline.
void addFileText(std::string &sig, const char *path)
{
    std::ifstream f(path);
    sig.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    sig += '\n';
}

// What PortAudio's device lists are made from, cheaply: ALSA's cards and
// configuration files, and JACK's servers and clients (their entries in the
// shared-memory folder). Any difference means the lists may be out of date.
struct DeviceFiles
{
    std::string alsa;
    std::string jackMark;          // "_<server>_", in the names of the server's socket and semaphores
    std::vector<std::string> jack; // those names, sorted
};

DeviceFiles readDeviceFiles()
{
    DeviceFiles files;
    std::string &sig = files.alsa;
    addFileText(sig, "/proc/asound/cards");
    addFileText(sig, "/proc/asound/pcm");
    if (const char *cfg = std::getenv("ALSA_CONFIG_PATH")) {
        std::string list = cfg;
        // Splits at colons; min() turns npos into the end of the text. For "a:b" the pieces are
        // [0,1) and [2,3), then at becomes 4 and the loop ends. An empty piece is passed on too
        // and adds only a newline.
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find(':', at), list.size());
            addFileStamp(sig, list.substr(at, end - at));
            at = end + 1;
        }
    } else {
        addFileStamp(sig, "/etc/asound.conf");
        if (const char *home = std::getenv("HOME"))
            addFileStamp(sig, std::string(home) + "/.asoundrc");
    }
    // the server this process would talk to: its socket and its clients'
    // semaphores carry its name (other servers on the machine do not matter)
    const char *server = std::getenv("JACK_DEFAULT_SERVER");
    // Unset and empty both select "default", giving "_default_". The underscores on both sides
    // keep a server named "a" from matching names that belong to "ab".
    files.jackMark = std::string("_") + (server && *server ? server : "default") + "_";
    if (DIR *d = ::opendir("/dev/shm")) {
        while (const dirent *e = ::readdir(d))
            if (std::strncmp(e->d_name, "jack", 4) == 0 && std::strstr(e->d_name, files.jackMark.c_str()))
                files.jack.emplace_back(e->d_name);
        ::closedir(d);
    }
    // readdir returns names in no fixed order; unsorted, the same set of files could give two
    // different signatures and cause a needless restart.
    std::sort(files.jack.begin(), files.jack.end());
    return files;
}

// The signature of files, leaving out the semaphore of PortAudio's own JACK
// client (ownClient): it comes and goes with every start and lists nothing.
std::string deviceSignature(const DeviceFiles &files, const std::string &ownClient)
{
    // The mark goes in even when no JACK file exists, so a different server name changes the
    // signature by itself.
    std::string sig = files.alsa + files.jackMark + '\n';
    // "jack_sem.<uid>_<server>_<client>"
    const std::string prefix = "jack_sem.", own = files.jackMark + ownClient;
    for (const std::string &n : files.jack) {
        // With mark "_default_" and client "PortAudio", "jack_sem.1000_default_PortAudio" is left
        // out: prefix and ending match and the middle, "1000", is all digits.
        // "jack_sem.1000_default_system" stays in. The size test must come before compare and
        // all_of: it keeps their offsets in range and demands at least one character in the
        // middle.
        const bool ours = !ownClient.empty() && n.size() > prefix.size() + own.size() && n.rfind(prefix, 0) == 0
            && n.compare(n.size() - own.size(), own.size(), own) == 0
            && std::all_of(n.begin() + std::ptrdiff_t(prefix.size()), n.end() - std::ptrdiff_t(own.size()),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        if (!ours)
            sig += n + '\n';
    }
    return sig;
}

// With the mutex held.
bool startPortAudio(HostState &h)
{
    // Read before the start: a JACK server coming up while PortAudio reads
    // its lists may be missed by it (its socket not there yet) and yet be
    // complete by the end, so what is seen at the end would hide it for good.
    // What came or went during the start makes the next query read again.
    const DeviceFiles before = readDeviceFiles();
    audiolib::InstallSoundSystemMessageHandlers(); // ALSA's and JACK's lines off standard error
    if (Pa_Initialize() != paNoError) {
        // With up false, refreshIfChanged skips the comparison and goes straight to another start,
        // so a failure is retried even if no file has changed.
        h.seen.clear();
        h.up = false;
        return false;
    }
    // Runs after the file snapshot was taken, so a change made by the hook is absent from seen and
    // the next refreshIfChanged finds a difference.
    if (h.startHook)
        h.startHook();
    const char *own = nullptr;
    // Cleared first because JACK may be gone after this start; a name left from the previous one
    // would hide another client's semaphore from the signature.
    h.ownClient.clear();
    if (Pa_HostApiTypeIdToHostApiIndex(paJACK) >= 0 && PaJack_GetClientName(&own) == paNoError && own)
        h.ownClient = own;
    h.seen = deviceSignature(before, h.ownClient);
    h.up = true;
    // From here on, indexes in entries handed out earlier are no longer trusted; resolveLocked
    // looks those entries up by id.
    ++h.generation;
    return true;
}

// Keeps an empty id and paIndex -1, so it names no PortAudio device; resolveLocked turns it away
// by isNoSound.
PaDeviceEntry noSoundEntry()
{
    PaDeviceEntry e;
    e.name = "No sound";
    e.list = PaList::Output;
    e.isNoSound = true;
    e.outputChannels = 2;
    return e;
}

} // namespace

const char *paStatusText(PaStatus status) noexcept
{
    // Without a default label the compiler can warn when a new PaStatus value has no text; a value
    // outside the enum falls through to the last return.
    switch (status) {
    case PaStatus::Ok: return "OK";
    case PaStatus::InitFailed: return "The sound system could not be started";
    case PaStatus::NotInitialised: return "The sound system is not started";
    case PaStatus::NoDevice: return "No such sound device";
    case PaStatus::WrongDirection: return "The sound device does not work in that direction";
    case PaStatus::Format: return "The sound device does not support that format";
    case PaStatus::AlreadyOpen: return "The stream is already open";
    case PaStatus::NotOpen: return "The stream is not open";
    case PaStatus::DeviceFailed: return "The sound device could not be opened or started";
    case PaStatus::StreamsOpen: return "Devices cannot be re-read while streams are open";
    case PaStatus::NoMemory: return "Not enough memory for the stream's buffer";
    }
    return "Unknown sound device error";
}

// The mutex is not recursive: code holding it must use the Locked helpers, as calling devices() or
// generation() would lock it a second time.
std::mutex &PaHost::mutex()
{
    return host().mutex;
}

int &PaHost::openStreamsRef()
{
    return host().openStreams;
}

PaStatus PaHost::acquire()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    // Tests up rather than refs, so an acquire after a failed restart tries again although others
    // still hold references. The count is raised only after success, so a failed acquire needs no
    // release.
    if (!h.up && !startPortAudio(h))
        return PaStatus::InitFailed;
    ++h.refs;
    return PaStatus::Ok;
}

void PaHost::release()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    // A surplus release is ignored, which keeps the count from going negative and swallowing a
    // later acquire.
    if (h.refs <= 0)
        return;
    // up may already be false here after a failed restart; Pa_Terminate is then skipped, since it
    // must pair with a successful Pa_Initialize.
    if (--h.refs == 0 && h.up) {
        Pa_Terminate();
        h.up = false;
    }
}

bool PaHost::initialised()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    return h.up;
}

PaStatus PaHost::rescan()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    if (h.refs == 0)
        return PaStatus::NotInitialised;
    if (h.openStreams > 0)
        return PaStatus::StreamsOpen;
    // PortAudio counts its initialisations: a second Pa_Initialize without this Pa_Terminate would
    // just raise that count and leave the old device lists in place.
    if (h.up) {
        Pa_Terminate();
        h.up = false;
    }
    return startPortAudio(h) ? PaStatus::Ok : PaStatus::InitFailed;
}

PaStatus PaHost::refreshIfChanged()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    if (h.refs == 0)
        return PaStatus::NotInitialised;
    // up is tested first because after a failed start there are no lists that could be current,
    // whatever the signature says.
    if (h.up && deviceSignature(readDeviceFiles(), h.ownClient) == h.seen)
        return PaStatus::Ok;
    if (h.openStreams > 0)
        return PaStatus::StreamsOpen; // kept as changed: tried again at the next query
    if (h.up) {
        Pa_Terminate();
        h.up = false;
    }
    return startPortAudio(h) ? PaStatus::Ok : PaStatus::InitFailed;
}

std::uint64_t PaHost::generation()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    return h.generation;
}

int PaHost::openStreams()
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    return h.openStreams;
}

// Returns copies, which stay readable after the lock is dropped; their paIndex holds until the
// next restart.
std::vector<PaDeviceEntry> PaHost::devices(PaList list)
{
    std::lock_guard lock(mutex());
    return devicesLocked(list);
}

PaHost::AlsaName PaHost::parseAlsaName(const std::string &name)
{
    AlsaName r;
    r.display = name;
    // PortAudio names ALSA hardware devices "<card>: <device> (hw:N,M)".
    const std::size_t open = name.rfind(" (hw:");
    // Names such as "default" or "pulse" leave here with hardware false and the full name as
    // display.
    if (open == std::string::npos || name.empty() || name.back() != ')')
        return r;
    int card = -1, device = -1;
    char tail = 0;
    // Skips the five characters of " (hw:". For "PCH: ALC (hw:0,3)" inner is "0,3)", and sscanf
    // yields card 0, device 3 and tail ')'. Reading the tail rejects "0,3,1)", where it would be
    // ','.
    const std::string inner = name.substr(open + 5, name.size() - open - 5);
    if (std::sscanf(inner.c_str(), "%d,%d%c", &card, &device, &tail) != 3 || tail != ')'
        || card < 0 || device < 0)
        return r;
    r.hardware = true;
    r.card = card;
    r.device = device;
    r.display = name.substr(0, open);
    return r;
}

std::string PaHost::hardwareId(int card, int device, const std::string &procRoot)
{
    std::ifstream in(procRoot + "/card" + std::to_string(card) + "/id");
    std::string id;
    if (in)
        std::getline(in, id);
    // Trailing white space must go before the check below, which would otherwise refuse the id.
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
        id.pop_back();
    // A card id is a short word; anything else is not one.
    const bool sane = !id.empty() && id.size() <= 64
        && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
    // Card 1 with id "PCH", device 0, gives "hw:CARD=PCH,DEV=0"; with a missing or odd id it gives
    // "hw:1,0", which depends on the card's number and so on card order.
    if (!sane)
        return "hw:" + std::to_string(card) + "," + std::to_string(device);
    return "hw:CARD=" + id + ",DEV=" + std::to_string(device);
}

// Waits for the lock, so the hook is not swapped while a start is running it.
void PaHost::setStartHook(std::function<void()> hook)
{
    HostState &h = host();
    std::lock_guard lock(h.mutex);
    h.startHook = std::move(hook);
}

std::vector<PaDeviceEntry> PaHost::devicesLocked(PaList list)
{
    HostState &h = host();
    std::vector<PaDeviceEntry> out;
    if (list == PaList::Output)
        out.push_back(noSoundEntry());
    // Without PortAudio the Output list is just the placeholder and the other lists are empty.
    if (!h.up)
        return out;

    // Output, Record and Wasapi all read the ALSA host API and differ in which of its devices they
    // keep; Asio reads JACK.
    const PaHostApiIndex api =
        Pa_HostApiTypeIdToHostApiIndex(list == PaList::Asio ? paJACK : paALSA);
    if (api < 0)
        return out;  // JACK is only there while its server runs
    const PaHostApiInfo *apiInfo = Pa_GetHostApiInfo(api);
    if (!apiInfo)
        return out;

    auto base = [&](const PaDeviceInfo *info, int index) {
        PaDeviceEntry e;
        e.list = list;
        e.paIndex = index;
        e.generation = h.generation;
        e.defaultRate = info->defaultSampleRate;
        e.name = info->name ? info->name : "";
        return e;
    };

    bool haveDefaultOut = false, haveDefaultIn = false;
    // 1 for Output, after the placeholder, and 0 for Record. If "pulse" was listed before
    // "default", inserting at 1 gives No sound, default, pulse.
    std::size_t defaultAt = out.size();  // where the default goes in the DirectSound lists
    for (int i = 0; i < apiInfo->deviceCount; ++i) {
        // i counts within this host API, whereas Pa_GetDeviceInfo and the stored paIndex use
        // PortAudio's global numbering; a negative result is an error code.
        const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(api, i);
        const PaDeviceInfo *info = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
        if (!info)
            continue;
        PaDeviceEntry e = base(info, index);
        switch (list) {
        case PaList::Output:
        case PaList::Record: {
            const bool input = list == PaList::Record;
            const AlsaName alsa = parseAlsaName(e.name);
            const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
            // Hardware devices belong to the Wasapi list. This continue leaves the switch and
            // moves the for loop to the next device.
            if (alsa.hardware || channels <= 0)
                continue;
            e.id = e.name;
            e.isInput = input;
            (input ? e.inputChannels : e.outputChannels) = channels;
            e.lowLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
            e.highLatency = input ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
            e.isDefault = index == (input ? apiInfo->defaultInputDevice : apiInfo->defaultOutputDevice);
            if (e.isDefault)
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(defaultAt), std::move(e));
            else
                out.push_back(std::move(e));
            break;
        }
        case PaList::Wasapi: {
            const AlsaName alsa = parseAlsaName(e.name);
            if (!alsa.hardware)
                continue;
            e.name = alsa.display;
            // Built from the numbers parsed out of the name, before the copies below, so the
            // output and input entries share one id and isInput alone tells them apart on lookup.
            e.id = hardwareId(alsa.card, alsa.device);
            // ALSA plays on the first card's first device unless told otherwise.
            if (info->maxOutputChannels > 0) {
                PaDeviceEntry o = e;
                o.outputChannels = info->maxOutputChannels;
                o.lowLatency = info->defaultLowOutputLatency;
                o.highLatency = info->defaultHighOutputLatency;
                // The first device with outputs becomes the output default; inputs keep their own
                // flag, so the two defaults may be on different cards.
                o.isDefault = !haveDefaultOut;
                haveDefaultOut = true;
                out.push_back(std::move(o));
            }
            if (info->maxInputChannels > 0) {
                PaDeviceEntry in = e;
                in.isInput = true;
                in.inputChannels = info->maxInputChannels;
                in.lowLatency = info->defaultLowInputLatency;
                in.highLatency = info->defaultHighInputLatency;
                in.isDefault = !haveDefaultIn;
                haveDefaultIn = true;
                out.push_back(std::move(in));
            }
            break;
        }
        case PaList::Asio:
            if (info->maxInputChannels <= 0 && info->maxOutputChannels <= 0)
                continue;
            e.id = "jack:" + e.name;
            e.inputChannels = info->maxInputChannels;
            e.outputChannels = info->maxOutputChannels;
            e.lowLatency = info->defaultLowOutputLatency;
            e.highLatency = info->defaultHighOutputLatency;
            // The input default counts only when JACK reports no default output, so at most one
            // entry is marked.
            e.isDefault = index == apiInfo->defaultOutputDevice
                || (apiInfo->defaultOutputDevice < 0 && index == apiInfo->defaultInputDevice);
            out.push_back(std::move(e));
            break;
        }
    }
    return out;
}

int PaHost::resolveLocked(const PaDeviceEntry &entry)
{
    HostState &h = host();
    if (!h.up || entry.isNoSound)
        return -1;
    // The quick path: no restart since the entry was made, so its index still holds, and the range
    // test guards against an altered one.
    if (entry.generation == h.generation && entry.paIndex >= 0 && entry.paIndex < Pa_GetDeviceCount())
        return entry.paIndex;
    if (entry.id.empty())
        return -1;
    // After a restart the list is rebuilt and matched by id and direction. An entry that was index
    // 4 may come back as 6; if the device is gone the result is -1.
    for (const PaDeviceEntry &e : devicesLocked(entry.list))
        if (!e.isNoSound && e.id == entry.id && e.isInput == entry.isInput)
            return e.paIndex;
    return -1;
}

} // namespace vc
