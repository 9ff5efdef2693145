/*
 * Lists the sound devices reported by BASS and its WASAPI and ASIO add-ons, finds how long a media
 * file plays, and binds libVLC at run time. A length is sought in the lookup callback first, then
 * in the audio library. After that a video may go to a hidden libVLC player, while addresses,
 * line-in and pause entries are measured from their text. The result is passed to the store
 * callback. GCacheLock guards the two callbacks and GVlcLock the loading of libVLC, which
 * GetVLCMediaDuration triggers itself when its thread has no instance yet.
 */
#include "audio/funcs_bass.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>

// ---- device lists -----------------------------------------------------------------------

vc::TSoundDeviceList GetSoundDeviceList(vc::TSoundDeviceListKind AKind)
{
    // The loops count up from 0 until the library refuses a number and filter nothing out, so an
    // entry's place in the list equals the library's own device number. Skipping an entry here
    // would shift all later ones.
    vc::TSoundDeviceList list;
    // Turns a null pointer into an empty text, because a device may come without a name or a
    // driver.
    auto text = [](const char *s) { return QString::fromUtf8(s ? s : ""); };
    switch (AKind) {
    case vc::TSoundDeviceListKind::Output:
    case vc::TSoundDeviceListKind::Record:
        for (DWORD i = 0;; ++i) {
            BASS_DEVICEINFO info{};
            const BOOL ok = AKind == vc::TSoundDeviceListKind::Output ? BASS_GetDeviceInfo(i, &info)
                                                                       : BASS_RecordGetDeviceInfo(i, &info);
            if (!ok)
                break;
            list.append({text(info.name), text(info.driver), info.flags});
        }
        break;
    case vc::TSoundDeviceListKind::Wasapi:
        for (DWORD i = 0;; ++i) {
            BASS_WASAPI_DEVICEINFO info{};
            if (!BASS_WASAPI_GetDeviceInfo(i, &info))
                break;
            // WASAPI identifies an endpoint by its id, so the id takes the place the driver has in
            // the other lists.
            list.append({text(info.name), text(info.id), info.flags});
        }
        break;
    case vc::TSoundDeviceListKind::Asio:
        for (DWORD i = 0;; ++i) {
            BASS_ASIO_DEVICEINFO info{};
            if (!BASS_ASIO_GetDeviceInfo(i, &info))
                break;
            // The ASIO device record carries no flags, so a listed driver is entered as enabled.
            list.append({text(info.name), text(info.driver), vc::SoundDeviceEnabled});
        }
        break;
    }
    return list;
}

void GetRecordingDevices(QStringList &ANames, QStringList &AIds, QList<int> *AIndices)
{
    // ANames and AIndices are not cleared: when ANames already holds 2 rows, AIds[0] belongs to
    // ANames[2].
    AIds.clear();
    BASS_DEVICEINFO info{};
    for (DWORD i = 0; BASS_RecordGetDeviceInfo(i, &info); ++i) {
        ANames << QString::fromUtf8(info.name ? info.name : "");
        if (AIndices)
            AIndices->append(int(i));
        AIds << QString::fromUtf8(info.driver ? info.driver : "");
    }
}

void GetWASAPIInputDevices(QStringList &ANames, QStringList &AIds, QList<int> *AIndices)
{
    AIds.clear();
    BASS_WASAPI_DEVICEINFO info{};
    for (DWORD i = 0; BASS_WASAPI_GetDeviceInfo(i, &info); ++i) {
        // WASAPI reports playback, capture and loopback endpoints in one numbering, so the
        // unwanted ones have to be passed over here.
        if (!(info.flags & BASS_DEVICE_INPUT) || !(info.flags & BASS_DEVICE_ENABLED)
            || (info.flags & BASS_DEVICE_LOOPBACK))
            continue;
        ANames << QString::fromUtf8(info.name ? info.name : "");
        // Skipped endpoints leave gaps: when only devices 0 and 2 pass, rows 0 and 1 carry the
        // indices 0 and 2. The row alone therefore does not give the device number.
        if (AIndices)
            AIndices->append(int(i));
        AIds << QString::fromUtf8(info.id ? info.id : "");
    }
}

void GetASIODevices(QStringList &ANames, QStringList &AIds, QList<int> *AIndices)
{
    AIds.clear();
    BASS_ASIO_DEVICEINFO info{};
    for (DWORD i = 0; BASS_ASIO_GetDeviceInfo(i, &info); ++i) {
        ANames << QString::fromUtf8(info.name ? info.name : "");
        if (AIndices)
            AIndices->append(int(i));
        AIds << QString::fromUtf8(info.driver ? info.driver : "");
    }
}

void GetASIOInputChannels(int ADevice, QStringList &AChannels, QStringList &ATarget)
{
    // BASS_ASIO_GetInfo answers for a device that has been initialised, so this call has to come
    // before it. When no information comes back, both lists end up empty.
    BASS_ASIO_Init(ADevice, 0);
    AChannels.clear();
    BASS_ASIO_INFO info{};
    if (BASS_ASIO_GetInfo(&info)) {
        for (DWORD i = 0; i < info.inputs; ++i) {
            BASS_ASIO_CHANNELINFO ci{};
            BASS_ASIO_ChannelGetInfo(TRUE, i, &ci);
            // Channel numbers start at 0: two inputs named L and R give "[0]: L" and "[1]: R".
            AChannels << QStringLiteral("[%1]: %2").arg(i).arg(QString::fromUtf8(ci.name));
        }
    }
    ATarget = AChannels;
}

// ---- media duration -------------------------------------------------------------------

namespace {
// Guards GLookup and GStore, which are replaced and copied as a pair, so a reader does not get the
// lookup of one registration with the store of another.
std::mutex GCacheLock;
TDurationLookup GLookup;
TDurationStore GStore;
} // namespace

void SetDurationCacheCallbacks(TDurationLookup ALookup, TDurationStore AStore)
{
    std::lock_guard g(GCacheLock);
    GLookup = std::move(ALookup);
    GStore = std::move(AStore);
}

bool HasDurationCacheCallbacks()
{
    std::lock_guard g(GCacheLock);
    // Both halves must be set; a lookup without a store counts as no cache.
    return GLookup && GStore;
}

namespace {
// The library's exact length of a file; false with the library's error code.
bool LibraryDuration(const QString &AFileName, int64_t &AMs, int &AError)
{
    AError = vc::audiolib::MediaLengthMs(QFile::encodeName(AFileName).toStdString(), AMs);
    return AError == 0;
}

QString DurationErrorText(const QString &AFileName, int AError)
{
    return QStringLiteral("The length of \"%1\" cannot be found (audio library error %2)").arg(AFileName).arg(AError);
}

QString VideoDurationErrorText(const QString &AFileName, int AError)
{
    return QStringLiteral("The length of \"%1\" cannot be found: it holds no sound or pictures whose length can "
                          "be read (audio library error %2)")
        .arg(AFileName)
        .arg(AError);
}
} // namespace

int64_t GetDirectShowDuration(const QString &AFileName)
{
    // The error code is dropped here, so the caller sees only 0 on failure.
    int64_t ms = 0;
    int err = 0;
    return LibraryDuration(AFileName, ms, err) ? ms : 0;
}

int64_t GetMediaDuration(const QString &AFileName, int64_t ATrackID, QString *AError)
{
    // Cleared at the start, so a text found in AError afterwards belongs to this call.
    if (AError)
        AError->clear();
    // The callbacks are copied under the lock but run outside it. A slow lookup then blocks
    // nobody, and a callback may itself call the registration functions without deadlocking on the
    // non-recursive mutex.
    TDurationLookup lookup;
    TDurationStore store;
    {
        std::lock_guard g(GCacheLock);
        lookup = GLookup;
        store = GStore;
    }
    uint64_t cached = 0;
    // A hit ends the search even when the cached duration is 0, and the store is not called for
    // it.
    if (lookup && lookup(AFileName, cached, ATrackID))
        return int64_t(cached);

    int64_t result = 0;
    int err = 0;
    // The name alone is not enough: an entry that looks like a video but has no file on disk takes
    // the other branch, where address and pause entries are handled.
    const bool video = IsVideoFile(AFileName) && QFileInfo::exists(AFileName);
    if (video) {
        // the file's own packets first: exact and quick; the hidden player
        // (seconds per file) only for what the library cannot read
        if (!LibraryDuration(AFileName, result, err) && IsLibVLCAvailable())
            result = GetVLCMediaDuration(AFileName);
        // A length from the player cancels the library's error. If the player finds nothing
        // either, err keeps the library's code for the message below.
        if (result > 0)
            err = 0;
    } else if (!LibraryDuration(AFileName, result, err)) {
        // These entries have no file the library could measure, so their length comes from the
        // entry text. The error is dropped even if that length is 0.
        if (IsURL(AFileName) || IsLineInEntry(AFileName) || IsPauseEntry(AFileName)) {
            result = GetPauseDuration(AFileName);
            err = 0;
        }
    }
    if (err && AError)
        *AError = video ? VideoDurationErrorText(AFileName, err) : DurationErrorText(AFileName, err);
    if (store) {
        // The store takes the duration by non-const reference, so it gets a local copy and cannot
        // change the value returned.
        uint64_t d = uint64_t(result);
        store(AFileName, d, ATrackID);
    }
    return result;
}

// ---- libVLC -----------------------------------------------------------------------------

namespace {

// Only ever received as a pointer from libVLC; the callback below does not read it.
struct libvlc_event_t
{
    int type;
    void *p_obj;
};
using libvlc_callback_t = void (*)(const libvlc_event_t *, void *);

// No libVLC header is included, so these numbers must agree with the event and state values of the
// loaded library.
constexpr int libvlc_MediaPlayerEndReached = 265;
constexpr int libvlc_MediaPlayerEncounteredError = 266;
constexpr int libvlc_MediaPlayerPositionChanged = 268;
constexpr int libvlc_Playing = 3;

// Entry points filled by LoadLibVLC and null until then. The signatures are declared by hand and
// dlsym cannot check them, so a wrong one would only show when called. libVLC's own object types
// are passed as void pointers.
struct TVLC
{
    void *(*libvlc_new)(int, const char *const *) = nullptr;
    void (*libvlc_release)(void *) = nullptr;
    int (*libvlc_event_attach)(void *, int, libvlc_callback_t, void *) = nullptr;
    void (*libvlc_event_detach)(void *, int, libvlc_callback_t, void *) = nullptr;
    void *(*libvlc_media_new_path)(void *, const char *) = nullptr;
    void (*libvlc_media_release)(void *) = nullptr;
    void *(*libvlc_media_player_new_from_media)(void *) = nullptr;
    void (*libvlc_media_player_set_xwindow)(void *, uint32_t) = nullptr;
    int (*libvlc_media_player_play)(void *) = nullptr;
    void (*libvlc_media_player_stop)(void *) = nullptr;
    void (*libvlc_media_player_release)(void *) = nullptr;
    int (*libvlc_media_player_get_state)(void *) = nullptr;
    int64_t (*libvlc_media_player_get_length)(void *) = nullptr;
    void *(*libvlc_media_player_event_manager)(void *) = nullptr;
};

std::mutex GVlcLock;
// Once set, the module is not closed again, which keeps the pointers in GVlc valid for the
// instances that other threads still hold.
void *GVlcModule = nullptr;
bool GVlcFailed = false; // an entry point was missing: stays set
TVLC GVlc;
// Atomic, because the window may be set on one thread while another is measuring a file.
std::atomic<uint64_t> GVlcWnd{0};

// The entry points the video engine and this unit use; the Linux build needs
// set_xwindow where Windows sets a window handle.
const char *const VLCEntryPoints[] = {
    "libvlc_new", "libvlc_release", "libvlc_clock", "libvlc_event_attach", "libvlc_event_detach",
    "libvlc_media_new_path", "libvlc_media_new_location", "libvlc_media_release", "libvlc_media_event_manager",
    "libvlc_media_get_duration", "libvlc_media_get_state", "libvlc_media_parse_with_options",
    "libvlc_media_get_parsed_status", "libvlc_media_player_new_from_media", "libvlc_media_player_set_xwindow",
    "libvlc_media_player_play", "libvlc_media_player_stop", "libvlc_media_player_release",
    "libvlc_media_player_is_playing", "libvlc_audio_set_format", "libvlc_audio_set_callbacks",
    "libvlc_audio_set_delay", "libvlc_audio_get_delay", "libvlc_media_player_get_position",
    "libvlc_media_player_set_position", "libvlc_media_player_get_state", "libvlc_media_player_get_length",
    "libvlc_media_player_get_time", "libvlc_media_player_set_pause", "libvlc_media_player_event_manager",
    "libvlc_video_set_mouse_input", "libvlc_video_set_key_input"};

// Needs GVlcModule to be loaded; a name the library lacks leaves the pointer null.
template <class F> void Resolve(F &AFn, const char *AName)
{
    AFn = reinterpret_cast<F>(dlsym(GVlcModule, AName));
}

// One instance per thread, kept for the thread's life.
struct TVLCInstance
{
    void *Instance = nullptr;
    // Runs when the thread ends. A thread that never measured a file has no instance, and nothing
    // is released.
    ~TVLCInstance()
    {
        if (Instance && GVlc.libvlc_release)
            GVlc.libvlc_release(Instance);
    }
};
thread_local TVLCInstance t_vlc;

struct TVLCWait
{
    std::mutex M;
    std::condition_variable C;
    // Remembers an event that fires before the wait begins, and lets the waiter tell a real signal
    // from a spurious wake-up.
    bool Signalled = false;
};

// Called on a libVLC thread; user is the TVLCWait of the call that attached it. The same function
// serves all three events, because each of them ends the wait.
void VLCPositionChanged(const libvlc_event_t *, void *user)
{
    auto *w = static_cast<TVLCWait *>(user);
    std::lock_guard g(w->M);
    w->Signalled = true;
    w->C.notify_all();
}

} // namespace

QString GetLibVLCFolder() { return QDir(AppDir()).filePath(QStringLiteral("Plugins/vlc-video/")); }

bool IsLibVLCAvailable()
{
    // For a private copy the file's presence is enough; whether it loads shows only in LoadLibVLC.
    if (QFileInfo::exists(QDir(GetLibVLCFolder()).filePath(QStringLiteral("libvlc.so.5"))))
        return true;
    std::lock_guard g(GVlcLock);
    if (GVlcModule)
        return true;
    // A trial load that is closed again at once, so asking does not settle which copy LoadLibVLC
    // will use.
    if (void *h = dlopen("libvlc.so.5", RTLD_LAZY | RTLD_LOCAL)) {
        dlclose(h);
        return true;
    }
    return false;
}

bool LoadLibVLC(const QString &AFolder)
{
    std::lock_guard g(GVlcLock);
    // The first successful load decides: later calls ignore AFolder and repeat that load's
    // verdict.
    if (GVlcModule)
        return !GVlcFailed;
    QString folder = AFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QByteArray lib = "libvlc.so.5";
    if (!folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("libvlc.so.5"))) {
        // a private copy: its core must load first so the library finds it
        const QByteArray core = QFile::encodeName(folder + QStringLiteral("libvlccore.so.9"));
        // If the private core does not load, the system's library is not tried instead. GVlcModule
        // stays null, so a later call starts over.
        if (!dlopen(core.constData(), RTLD_NOW | RTLD_GLOBAL))
            return false;
        lib = QFile::encodeName(folder + QStringLiteral("libvlc.so.5"));
    }
    GVlcModule = dlopen(lib.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!GVlcModule)
        return false;
    // Checks the whole list, not just the pointers kept in GVlc, since the video engine relies on
    // the others. One missing name makes this and every later call answer false.
    for (const char *name : VLCEntryPoints)
        if (!dlsym(GVlcModule, name))
            GVlcFailed = true;
    Resolve(GVlc.libvlc_new, "libvlc_new");
    Resolve(GVlc.libvlc_release, "libvlc_release");
    Resolve(GVlc.libvlc_event_attach, "libvlc_event_attach");
    Resolve(GVlc.libvlc_event_detach, "libvlc_event_detach");
    Resolve(GVlc.libvlc_media_new_path, "libvlc_media_new_path");
    Resolve(GVlc.libvlc_media_release, "libvlc_media_release");
    Resolve(GVlc.libvlc_media_player_new_from_media, "libvlc_media_player_new_from_media");
    Resolve(GVlc.libvlc_media_player_set_xwindow, "libvlc_media_player_set_xwindow");
    Resolve(GVlc.libvlc_media_player_play, "libvlc_media_player_play");
    Resolve(GVlc.libvlc_media_player_stop, "libvlc_media_player_stop");
    Resolve(GVlc.libvlc_media_player_release, "libvlc_media_player_release");
    Resolve(GVlc.libvlc_media_player_get_state, "libvlc_media_player_get_state");
    Resolve(GVlc.libvlc_media_player_get_length, "libvlc_media_player_get_length");
    Resolve(GVlc.libvlc_media_player_event_manager, "libvlc_media_player_event_manager");
    return !GVlcFailed;
}

void SetVLCWindowHandle(uint64_t AWnd) { GVlcWnd.store(AWnd); }

int64_t GetVLCMediaDuration(const QString &AFileName)
{
    // The instance is made on the thread's first call and reused. Whether it is headless is fixed
    // at that moment; a window set later only reaches the players.
    if (!t_vlc.Instance) {
        if (!LoadLibVLC(GetLibVLCFolder()))
            return 0;
        const uint64_t wnd = GVlcWnd.load();
        // without a window the hidden player must not open one of its own
        const char *const headless[] = {"--vout=dummy", "--aout=dummy", "--no-xlib"};
        // The 3 is the number of entries in headless and must change with it.
        t_vlc.Instance = wnd ? GVlc.libvlc_new(0, nullptr) : GVlc.libvlc_new(3, headless);
        if (!t_vlc.Instance)
            return 0;
    }
    const QByteArray path = AFileName.toUtf8();
    void *media = GVlc.libvlc_media_new_path(t_vlc.Instance, path.constData());
    if (!media)
        return 0;
    int64_t result = 0;
    if (void *player = GVlc.libvlc_media_player_new_from_media(media)) {
        if (const uint64_t wnd = GVlcWnd.load())
            GVlc.libvlc_media_player_set_xwindow(player, uint32_t(wnd));
        GVlc.libvlc_media_player_play(player);
        // Its address is handed to libVLC's callbacks, so it must live until the events are
        // detached below.
        auto wait = std::make_unique<TVLCWait>();
        void *em = GVlc.libvlc_media_player_event_manager(player);
        // Playing shows the length; a file the player cannot read ends the wait at once
        // instead of at the limit.
        const int events[] = {libvlc_MediaPlayerPositionChanged, libvlc_MediaPlayerEncounteredError,
                              libvlc_MediaPlayerEndReached};
        for (const int e : events)
            GVlc.libvlc_event_attach(em, e, VLCPositionChanged, wait.get());
        {
            std::unique_lock l(wait->M);
            // The predicate is tested before sleeping, so an event that came right after attaching
            // is not missed. A timeout is not treated as an error; the state check below decides.
            wait->C.wait_for(l, std::chrono::milliseconds(4000), [&] { return wait->Signalled; });
        }
        for (const int e : events)
            GVlc.libvlc_event_detach(em, e, VLCPositionChanged, wait.get());
        // The wait also ends on an error, at the end of the file or after the limit, and the
        // length is taken only if the player is really playing.
        if (GVlc.libvlc_media_player_get_state(player) == libvlc_Playing)
            result = GVlc.libvlc_media_player_get_length(player);
        GVlc.libvlc_media_player_stop(player);
        GVlc.libvlc_media_player_release(player);
    }
    // The player holds its own reference to the media, so this one is released whether or not a
    // player was created.
    GVlc.libvlc_media_release(media);
    return result;
}
