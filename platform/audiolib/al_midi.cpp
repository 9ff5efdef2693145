/*
 * Turns a MIDI song into a 16-bit stereo WAV file in a per-user cache and hands out the file's
 * path. RenderMidi derives the name from the song, the soundfont and the rate, returns a file
 * already there, and otherwise has RenderInto play the song through FluidSynth into a part file
 * that is renamed when complete. Prune then brings the folder back towards its size bound. Each
 * render has its own synthesizer, while the size bound, the prune lock and the log setup are
 * shared between threads.
 */
#include "platform/audiolib/al_midi.h"

#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/audiolib.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vc::al {

namespace {

// In bytes, 1 GiB at first. Atomic because Prune may read it while another thread sets it.
std::atomic<int64_t> GCacheLimit{int64_t(1) << 30};
std::mutex GPruneLock;

// A song that never ends (a file that loops by itself) stops here.
constexpr int64_t MaxSeconds = 3 * 3600;
// After the last event the voices' release tails ring out, at most this long.
constexpr int TailSeconds = 5;

void QuietFluidSynth()
{
    // The log functions belong to the whole process, so they are set once; a null function
    // silences its level.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

void PutLe(QByteArray &AOut, uint32_t AValue, int ABytes)
{
    // Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in 4 bytes gives 44 AC
    // 00 00.
    for (int i = 0; i < ABytes; ++i)
        AOut.append(char((AValue >> (8 * i)) & 0xff));
}

QByteArray WavHeader(int ARate, uint32_t ADataBytes)
{
    QByteArray h("RIFF");
    // The RIFF size counts what follows it: 36 more header bytes and the samples. The whole header
    // is 44 bytes.
    PutLe(h, 36 + ADataBytes, 4);
    h.append("WAVEfmt ");
    PutLe(h, 16, 4);
    PutLe(h, 1, 2); // PCM
    PutLe(h, 2, 2);
    PutLe(h, uint32_t(ARate), 4);
    // Bytes per second, then bytes per frame: two channels of 16 bits make 4 bytes, so 44100 Hz
    // gives 176400.
    PutLe(h, uint32_t(ARate) * 4, 4);
    PutLe(h, 4, 2);
    PutLe(h, 16, 2);
    h.append("data");
    PutLe(h, ADataBytes, 4);
    return h;
}

// Renders the song into AOut (a new file). A BASS error code, 0 when rendered.
int RenderInto(const std::string &APath, const std::string &AFont, int ARate, const QString &AOut)
{
    QuietFluidSynth();
    QFile out(AOut);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return BASS_ERROR_CREATE;
    // The length is not known yet; this header holds the place and is written again at the end.
    QByteArray head = WavHeader(ARate, 0);
    out.write(head);

    fluid_settings_t *settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", ARate);
    // The song advances with the samples rendered, not with the wall clock.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    // The synthesizer's own default leaves a single instrument some 30 dB below full scale.
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_synth_t *synth = new_fluid_synth(settings);
    int err = 0;
    fluid_player_t *player = nullptr;
    // A failure leaves player null and skips the rendering, but still passes through the cleanup
    // below.
    if (!synth || fluid_synth_sfload(synth, AFont.c_str(), 1) == FLUID_FAILED)
        err = BASS_ERROR_NOTAVAIL;
    if (!err) {
        player = new_fluid_player(synth);
        if (!player || fluid_player_add(player, APath.c_str()) != FLUID_OK || fluid_player_play(player) != FLUID_OK)
            err = BASS_ERROR_FILEFORM;
    }
    int64_t frames = 0;
    bool sounded = false;
    int64_t lastSound = 0; // the song ends shortly after its last sound
    if (!err) {
        constexpr int Block = 1024;
        std::vector<int16_t> buf(Block * 2);
        const int64_t cap = MaxSeconds * ARate;
        int64_t tail = -1; // frames rendered after the last event
        while (frames < cap) {
            // tail stays -1 while the player has events, then counts up from 0 and is not set
            // back.
            if (tail < 0 && fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
                tail = 0;
            // Left goes to the even entries of buf and right to the odd ones, which is the WAV's
            // interleaved order.
            if (fluid_synth_write_s16(synth, Block, buf.data(), 0, 2, buf.data(), 1, 2) != FLUID_OK) {
                err = BASS_ERROR_FILEFORM;
                break;
            }
            // Below -54 dBFS the reverb's last trace and the dither count as silence.
            const bool silent = std::all_of(buf.begin(), buf.end(), [](int16_t s) { return s > -64 && s < 64; });
            if (!silent) {
                sounded = true;
                lastSound = frames + Block;
            }
            // The silent or overdue block that ends the song is not written. At 44100 Hz the tail
            // limit is 220500 frames, reached after 216 blocks of 1024.
            if (tail >= 0) {
                if (silent || tail >= int64_t(TailSeconds) * ARate)
                    break;
                tail += Block;
            }
            if (out.write(reinterpret_cast<const char *>(buf.data()), qint64(buf.size() * 2)) != qint64(buf.size() * 2)) {
                err = BASS_ERROR_CREATE;
                break;
            }
            frames += Block;
        }
    }
    // The player uses the synthesizer and the synthesizer the settings, so they are deleted in the
    // reverse order of their creation.
    if (player)
        delete_fluid_player(player);
    if (synth)
        delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    if (!err && !sounded)
        err = BASS_ERROR_FILEFORM; // nothing to play: not a song the synthesizer could read
    if (!err) {
        // Keeps a tenth of a second after the last audible block: a last sound ending at frame
        // 102400 at 44100 Hz gives 106810 frames, or 427240 data bytes. The minimum is needed
        // because lastSound may count a block that was not written.
        frames = std::min(frames, lastSound + ARate / 10);
        head = WavHeader(ARate, uint32_t(frames * 4));
        if (!out.resize(qint64(head.size()) + frames * 4))
            err = BASS_ERROR_CREATE;
    }
    if (!err) {
        // The flush brings out a failed buffered write, as on a full disk, before the caller
        // renames the file.
        if (!out.seek(0) || out.write(head) != qint64(head.size()) || !out.flush())
            err = BASS_ERROR_CREATE;
    }
    out.close();
    return err;
}

QString CacheKey(const std::string &APath, const std::string &AFont, int ARate)
{
    const QFileInfo song(QString::fromStdString(APath)), font(QString::fromStdString(AFont));
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QFile::encodeName(song.absoluteFilePath()));
    h.addData(QByteArray::number(song.size()) + ' ' + QByteArray::number(song.lastModified().toMSecsSinceEpoch()));
    // The canonical path follows links, so a soundfont link pointed at another file gives another
    // key.
    h.addData(QFile::encodeName(font.canonicalFilePath()));
    h.addData(QByteArray::number(font.size()) + ' ' + QByteArray::number(font.lastModified().toMSecsSinceEpoch()));
    h.addData(QByteArray::number(ARate));
    return QString::fromLatin1(h.result().toHex());
}

// Oldest renders go first until the cache fits its bound; AKeep stays.
void Prune(const QString &AFolder, const QString &AKeep)
{
    std::lock_guard g(GPruneLock);
    // The pattern leaves out the part files of renders under way. QDir::Time lists the newest
    // first, hence the reversal.
    QFileInfoList files = QDir(AFolder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files, QDir::Time | QDir::Reversed);
    int64_t total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    for (const QFileInfo &f : files) {
        // With a bound of 100 MB and files of 60, 50 and 30 MB, oldest first, removing the first
        // leaves 80 MB and the loop stops. A file that cannot be removed stays in the total.
        if (total <= GCacheLimit.load())
            break;
        if (f.absoluteFilePath() == AKeep)
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
}

} // namespace

bool IsMidiFile(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char b[12] = {};
    // The RIFF form type is in bytes 8 to 11, so that test needs all 12 bytes; "MThd" needs just
    // 4.
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    return (n >= 4 && std::memcmp(b, "MThd", 4) == 0) ||
           (n == 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "RMID", 4) == 0);
}

std::string DefaultMidiFont()
{
    // Tried in this order. With none installed the result is empty, which RenderMidi reports as
    // BASS_ERROR_NOTAVAIL.
    for (const char *f : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3"})
        if (QFileInfo(QString::fromLatin1(f)).isFile())
            return f;
    return {};
}

std::string MidiFont()
{
    std::string font;
    {
        // Copied under the lock; the search for a default font runs after its release.
        Config &c = Cfg();
        std::lock_guard g(c.textLock);
        font = c.midiFont;
    }
    return font.empty() ? DefaultMidiFont() : font;
}

std::string MidiCacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return (base + QStringLiteral("/vellacast/midi")).toStdString();
}

void SetMidiCacheLimit(int64_t bytes)
{
    // A negative bound counts as 0, with which Prune spares just the render it was told to keep. A
    // new bound takes effect at the next Prune, not here.
    GCacheLimit = std::max<int64_t>(bytes, 0);
}

std::string RenderMidi(const std::string &path, const std::string &font, int rate, int *error)
{
    *error = 0;
    if (font.empty() || !QFileInfo(QString::fromStdString(font)).isFile()) {
        *error = BASS_ERROR_NOTAVAIL; // no soundfont to play it with
        return {};
    }
    const QString folder = QString::fromStdString(MidiCacheFolder());
    if (!QDir().mkpath(folder)) {
        *error = BASS_ERROR_CREATE;
        return {};
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString wav = folder + u'/' + CacheKey(path, font, rate) + QStringLiteral(".wav");
    if (QFileInfo(wav).isFile()) {
        // Used now: the bound removes the renders used longest ago.
        QFile(wav).setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        return wav.toStdString();
    }
    // Rendered beside its final name, then renamed: a render cut short is never taken.
    const QString part = wav + QStringLiteral(".part-%1-%2").arg(getpid()).arg(qulonglong(std::hash<std::thread::id>()(std::this_thread::get_id())));
    const int err = RenderInto(path, font, rate, part);
    // QFile::rename does not replace an existing file, so it fails when another render of the same
    // key finished first; that file is then used and this one dropped.
    if (err || !QFile::rename(part, wav)) {
        QFile::remove(part);
        if (!err && QFileInfo(wav).isFile())
            return wav.toStdString(); // another thread rendered it meanwhile
        *error = err ? err : BASS_ERROR_CREATE;
        return {};
    }
    // Runs after the rename, so that the new file counts towards the total.
    Prune(folder, wav);
    return wav.toStdString();
}

} // namespace vc::al
