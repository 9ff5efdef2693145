/*
 * Runs LV2 plug-ins as DSP callbacks on the audio library's channels and answers the BASS_VST
 * calls for them. BASS_VST_ChannelSetDSP looks the plug-in up in a lilv world loaded from
 * SearchPath, lets Instantiate build a TInstance whose buffers are wired to the ports, and
 * registers Process on the channel. After that the two threads exchange values through atomics:
 * BASS_VST_SetParam stores a parameter that Process picks up at its next call, and Process stores
 * the latency. The world, the running plug-ins and the folder list sit in one THost behind a
 * recursive mutex. The world is replaced only while nothing runs, so a folder change made
 * meanwhile waits until the last plug-in is removed.
 */
#include "platform/lv2host/lv2host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#ifndef VC_LV2_SYSTEM_PATH
// Used by SearchPath when LV2_PATH is unset or empty; a build can define its own colon-separated
// list.
#define VC_LV2_SYSTEM_PATH "~/.lv2:/usr/lib/lv2:/usr/local/lib/lv2"
#endif

namespace vc::lv2 {

namespace {

// The longest block a plug-in is run with; the mixer's blocks are cut to it.
constexpr uint32_t kMaxBlock = 4096;
// Bytes per atom port buffer, header included.
constexpr uint32_t kAtomCapacity = 8192;

// ---- URIDs: one table for the process, as plug-ins may keep the numbers ----

struct TUrids
{
    // The table has its own lock, apart from THost::M, because plug-ins call the two functions
    // below themselves.
    std::mutex M;
    std::unordered_map<std::string, LV2_URID> Ids;
    std::deque<std::string> Uris; // stable addresses for unmap
};

TUrids &Urids()
{
    static TUrids u;
    return u;
}

// A URI's number is its position in Uris plus one, so the first gets 1 and 0 stays free to mean
// failure. Mapping the same URI again returns the same number.
LV2_URID MapUri(LV2_URID_Map_Handle, const char *AUri)
{
    if (!AUri)
        return 0;
    TUrids &u = Urids();
    std::lock_guard g(u.M);
    auto it = u.Ids.find(AUri);
    if (it != u.Ids.end())
        return it->second;
    // Appending to a deque does not move the strings already in it, so pointers handed out by
    // UnmapUri stay good. A vector would break that for short strings, which are stored inside the
    // object itself.
    u.Uris.emplace_back(AUri);
    const LV2_URID id = LV2_URID(u.Uris.size());
    u.Ids.emplace(u.Uris.back(), id);
    return id;
}

// Gives nullptr for 0 and for numbers not handed out yet. The pointer goes into the table itself,
// which never removes an entry.
const char *UnmapUri(LV2_URID_Unmap_Handle, LV2_URID AId)
{
    TUrids &u = Urids();
    std::lock_guard g(u.M);
    return AId >= 1 && AId <= u.Uris.size() ? u.Uris[AId - 1].c_str() : nullptr;
}

// Both handles are null because the functions use the process-wide table. The structs are global
// since a plug-in may keep their addresses as long as it runs.
LV2_URID_Map GMap{nullptr, MapUri};
LV2_URID_Unmap GUnmap{nullptr, UnmapUri};

// Features a plug-in may require of this host.
const char *const kSupportedFeatures[] = {LV2_URID__map,
                                          LV2_URID__unmap,
                                          LV2_OPTIONS__options,
                                          LV2_BUF_SIZE__boundedBlockLength,
                                          LV2_CORE__isLive,
                                          LV2_CORE__hardRTCapable,
                                          LV2_CORE__inPlaceBroken};

// ---- the plug-in data ----

struct TNodes
{
    // Nodes for the classes and properties that lilv queries take as arguments, made once per
    // world instead of at each query.
    LilvNode *AudioPort, *ControlPort, *AtomPort, *InputPort, *OutputPort, *ConnectionOptional, *Toggled,
        *Integer, *Enumeration, *Logarithmic, *ReportsLatency, *Unit, *UnitSymbol, *DoapName;
};

// Owns a loaded lilv world and its query nodes. LilvPlugin pointers obtained from it belong to the
// world and die with it. Path is kept for the "not installed" message.
struct TWorld
{
    LilvWorld *W = nullptr;
    TNodes N{};
    QString Path;

    explicit TWorld(const QString &APath) : Path(APath)
    {
        W = lilv_world_new();
        LilvNode *path = lilv_new_string(W, APath.toUtf8().constData());
        // Has to be set before lilv_world_load_all, which reads it to find the bundles.
        lilv_world_set_option(W, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(W);
        auto uri = [this](const char *AUri) { return lilv_new_uri(W, AUri); };
        // Filled by position, so this list must follow the order in which TNodes declares its
        // members; a new node also belongs in the destructor's list.
        N = {uri(LV2_CORE__AudioPort),
             uri(LV2_CORE__ControlPort),
             uri(LV2_ATOM__AtomPort),
             uri(LV2_CORE__InputPort),
             uri(LV2_CORE__OutputPort),
             uri(LV2_CORE__connectionOptional),
             uri(LV2_CORE__toggled),
             uri(LV2_CORE__integer),
             uri(LV2_CORE__enumeration),
             uri(LV2_PORT_PROPS__logarithmic),
             uri(LV2_CORE__reportsLatency),
             uri(LV2_UNITS__unit),
             uri(LV2_UNITS__symbol),
             uri("http://usefulinc.com/ns/doap#name")};
    }
    ~TWorld()
    {
        // The nodes were created from the world and are freed before it.
        for (LilvNode *n : {N.AudioPort, N.ControlPort, N.AtomPort, N.InputPort, N.OutputPort, N.ConnectionOptional,
                            N.Toggled, N.Integer, N.Enumeration, N.Logarithmic, N.ReportsLatency, N.Unit,
                            N.UnitSymbol, N.DoapName})
            lilv_node_free(n);
        lilv_world_free(W);
    }
    // A copy would free the same world and nodes twice.
    TWorld(const TWorld &) = delete;
    TWorld &operator=(const TWorld &) = delete;
};

// A lilv node as text; frees it.
QString Take(LilvNode *ANode)
{
    // Only for nodes the caller owns. Borrowed ones, such as a port's symbol or a plug-in's URI,
    // must be read with lilv_node_as_string or lilv_node_as_uri and left alone. Null gives an
    // empty string.
    QString s;
    if (ANode) {
        s = QString::fromUtf8(lilv_node_as_string(ANode));
        lilv_node_free(ANode);
    }
    return s;
}

// ---- a running plug-in ----

enum class TPortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, Unconnected };

// Index is the plug-in's own port number, Slot the position among ports of one kind. Atom inputs
// and outputs share a single count.
struct TPort
{
    uint32_t Index = 0;
    TPortKind Kind = TPortKind::Unconnected;
    int Slot = 0; // n-th audio input/output, parameter number or atom buffer of its kind
};

// One input control. The atomics make it impossible to move, so the parameters are kept in a
// deque, which can grow without moving elements. Desc no longer changes once Instantiate is done.
struct TParam
{
    uint32_t Port = 0;
    TControlDesc Desc;
    std::atomic<float> Plain{0};      // read by the audio thread at each block
    // Kept beside Plain because rounding loses information: an integer port of 0..10 set to 0.33
    // runs with 3, yet BASS_VST_GetParam still returns 0.33.
    std::atomic<float> Normalized{0}; // what was last set, as the caller gave it
};

// Must stay at one address for its whole life: Process holds a raw pointer to it, Options points
// at its fields, and the plug-in holds pointers into its buffers.
struct TInstance
{
    DWORD Handle = 0;
    DWORD Chan = 0;
    HDSP Dsp = 0;
    QString Uri, Name, Author;
    uint32_t Rate = 0;
    int Chans = 0;
    bool PerChannel = false; // one mono instance per channel
    int AudioIns = 0, AudioOuts = 0, AtomPorts = 0;
    // Owned; freed in the destructor.
    std::vector<LilvInstance *> Inst;
    std::vector<TPort> Ports;
    std::deque<TParam> Params;
    // [instance][port index]: the value of every control port
    std::vector<std::vector<float>> Controls;
    // [instance][slot * kMaxBlock]
    std::vector<std::vector<float>> InBuf, OutBuf;
    // [instance][slot]
    std::vector<std::vector<std::vector<uint64_t>>> Atoms;
    // Port index of the control output that reports latency, -1 when there is none.
    int LatencyPort = -1;
    std::atomic<int> LatencyNow{0};
    // the options given at instantiation; plug-ins may read them later
    int32_t MinBlock = 1, MaxBlock = int32_t(kMaxBlock);
    float SampleRate = 0;
    std::vector<LV2_Options_Option> Options;
    LV2_URID SequenceType = 0, ChunkType = 0;

    // This body runs before the members are destroyed, so the buffers are still there while the
    // plug-ins shut down. Deactivation has to come before the free.
    ~TInstance()
    {
        for (LilvInstance *i : Inst) {
            lilv_instance_deactivate(i);
            lilv_instance_free(i);
        }
    }
};

// Runs on the channel's audio thread: no allocation, no lock, no file access.
void Process(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    // The pointer registered in BASS_VST_ChannelSetDSP. It stays valid because the DSP is taken
    // off the channel before the instance is erased.
    TInstance *p = static_cast<TInstance *>(AUser);
    float *s = static_cast<float *>(ABuffer);
    const int c = p->Chans;
    // The length is in bytes of interleaved floats: 16384 bytes on a stereo channel are 2048
    // frames.
    const uint32_t frames = ALength / (sizeof(float) * uint32_t(c));
    const size_t nInst = p->Inst.size();
    // Parameters are copied once per call, so a change takes effect from the next buffer on and
    // not in the middle of one.
    for (size_t i = 0; i < nInst; ++i)
        for (const TParam &par : p->Params)
            p->Controls[i][par.Port] = par.Plain.load(std::memory_order_relaxed);
    uint32_t done = 0;
    while (done < frames) {
        // A buffer of 10000 frames runs as 4096, 4096 and 1808.
        const uint32_t n = std::min(kMaxBlock, frames - done);
        // Input and output share the channel's buffer. The plug-in itself works between InBuf and
        // OutBuf, which are separate, as plug-ins that cannot run in place need.
        const float *src = s + size_t(done) * c;
        float *dst = s + size_t(done) * c;
        for (size_t i = 0; i < nInst; ++i) {
            float *in = p->InBuf[i].data();
            for (int a = 0; a < p->AudioIns; ++a) {
                // With one mono instance per channel, instance i handles channel i; otherwise
                // audio port a handles channel a.
                const int ch = p->PerChannel ? int(i) : a;
                float *b = in + size_t(a) * kMaxBlock;
                for (uint32_t t = 0; t < n; ++t)
                    b[t] = src[size_t(t) * c + ch];
            }
            for (const TPort &port : p->Ports) {
                // An event input gets a valid sequence without events: its size covers only the
                // body header.
                if (port.Kind == TPortKind::AtomIn) {
                    auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(p->Atoms[i][port.Slot].data());
                    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                    seq->atom.type = p->SequenceType;
                    seq->body.unit = 0;
                    seq->body.pad = 0;
                } else if (port.Kind == TPortKind::AtomOut) {
                    // An event output is told how much room it has, 8192 - 8 = 8184 bytes, marked
                    // as a chunk. The plug-in writes its own header over this one, so it is set
                    // again before each run. Nothing here reads the events.
                    auto *atom = reinterpret_cast<LV2_Atom *>(p->Atoms[i][port.Slot].data());
                    atom->size = kAtomCapacity - sizeof(LV2_Atom);
                    atom->type = p->ChunkType;
                }
            }
            lilv_instance_run(p->Inst[i], n);
        }
        for (size_t i = 0; i < nInst; ++i) {
            const float *out = p->OutBuf[i].data();
            for (int a = 0; a < p->AudioOuts; ++a) {
                const int ch = p->PerChannel ? int(i) : a;
                const float *b = out + size_t(a) * kMaxBlock;
                for (uint32_t t = 0; t < n; ++t)
                    dst[size_t(t) * c + ch] = b[t];
            }
        }
        done += n;
    }
    // All instances run the same plug-in, so the first one speaks for them. The port holds a float
    // number of samples, rounded to a whole one.
    if (p->LatencyPort >= 0 && nInst)
        p->LatencyNow.store(int(std::lround(p->Controls[0][uint32_t(p->LatencyPort)])), std::memory_order_relaxed);
}

// ---- the host's state (main thread; never touched by Process) ----

struct THost
{
    // Recursive because locked functions call others that lock again: WorldLocked, for one, runs
    // under the lock and calls SearchPath.
    std::recursive_mutex M;
    QStringList Extra;
    // Loaded at first use by WorldLocked; null again after a folder change or a rescan.
    std::unique_ptr<TWorld> World;
    bool Stale = false; // the folders changed while plug-ins ran
    // By handle. The unique_ptr keeps each instance at its address whatever happens to the map.
    std::map<DWORD, std::unique_ptr<TInstance>> Running;
    // Starts at 1, as 0 is the failure value of BASS_VST_ChannelSetDSP.
    DWORD NextHandle = 1;
    TEditorHook Editor;
};

THost &Host()
{
    static THost h;
    return h;
}

// The caller must hold THost::M, and may use the reference only until World is reset. The first
// call reads the data of all bundles on the path, so it can take a while.
TWorld &WorldLocked()
{
    THost &h = Host();
    if (!h.World)
        h.World = std::make_unique<TWorld>(SearchPath());
    return *h.World;
}

// The caller must hold THost::M for as long as it uses the pointer.
TInstance *Find(DWORD AHandle)
{
    THost &h = Host();
    auto it = h.Running.find(AHandle);
    return it == h.Running.end() ? nullptr : it->second.get();
}

// An unknown handle and an index out of range both give nullptr, so the callers need one check.
TParam *FindParam(DWORD AHandle, int AIndex)
{
    TInstance *p = Find(AHandle);
    if (!p || AIndex < 0 || AIndex >= int(p->Params.size()))
        return nullptr;
    return &p->Params[size_t(AIndex)];
}

// Prefers the symbol in the unit's data. A unit URI without one falls back to the part after '#',
// so "...#db" shows as "db"; a URI with no '#' is returned whole.
QString UnitSymbol(TWorld &AW, const LilvNode *AUnit)
{
    if (!AUnit)
        return {};
    if (lilv_node_is_uri(AUnit)) {
        if (LilvNode *sym = lilv_world_get(AW.W, AUnit, AW.N.UnitSymbol, nullptr))
            return Take(sym);
        const QString u = QString::fromUtf8(lilv_node_as_uri(AUnit));
        return u.mid(u.lastIndexOf(QLatin1Char('#')) + 1);
    }
    // a unit of the plug-in's own, described in place
    if (LilvNode *sym = lilv_world_get(AW.W, AUnit, AW.N.UnitSymbol, nullptr))
        return Take(sym);
    return {};
}

// Guarantees what PlainValue and NormalizedValue rely on: Max above Min, Default within them, and
// a logarithmic range that does not touch or cross zero.
TControlDesc DescribeControl(TWorld &AW, const LilvPlugin *APlugin, const LilvPort *APort)
{
    TControlDesc d;
    d.Name = Take(lilv_port_get_name(APlugin, APort));
    // The symbol belongs to lilv, so it is read without Take.
    d.Symbol = QString::fromUtf8(lilv_node_as_string(lilv_port_get_symbol(APlugin, APort)));
    if (d.Name.isEmpty())
        d.Name = d.Symbol;
    // lilv hands these over as nodes to be freed below, and leaves null what the port does not
    // state.
    LilvNode *def = nullptr, *mn = nullptr, *mx = nullptr;
    lilv_port_get_range(APlugin, APort, &def, &mn, &mx);
    d.Toggled = lilv_port_has_property(APlugin, APort, AW.N.Toggled);
    d.Integer = lilv_port_has_property(APlugin, APort, AW.N.Integer);
    d.Enumeration = lilv_port_has_property(APlugin, APort, AW.N.Enumeration);
    d.Logarithmic = lilv_port_has_property(APlugin, APort, AW.N.Logarithmic);
    d.Min = mn ? lilv_node_as_float(mn) : 0.f;
    d.Max = mx ? lilv_node_as_float(mx) : 1.f;
    // A toggle's range is 0..1 whatever the data says.
    if (d.Toggled) {
        d.Min = 0;
        d.Max = 1;
    }
    // An empty or reversed range would make the conversions divide by zero or run backwards: 5..5
    // becomes 5..6. The negated test also catches a Max that is not a number.
    if (!(d.Max > d.Min))
        d.Max = d.Min + 1;
    // Without a stated default the minimum is used; one outside the range is pulled in, so 2 in a
    // range of 0..1 becomes 1.
    d.Default = def ? lilv_node_as_float(def) : d.Min;
    d.Default = std::clamp(d.Default, d.Min, d.Max);
    lilv_node_free(def);
    lilv_node_free(mn);
    lilv_node_free(mx);
    // a log scale needs a range on one side of zero
    if (d.Logarithmic && !(d.Min > 0 || d.Max < 0))
        d.Logarithmic = false;
    LilvNodes *units = lilv_port_get_value(APlugin, APort, AW.N.Unit);
    if (units && lilv_nodes_size(units))
        d.Unit = UnitSymbol(AW, lilv_nodes_get_first(units));
    lilv_nodes_free(units);
    if (LilvScalePoints *sps = lilv_port_get_scale_points(APlugin, APort)) {
        LILV_FOREACH (scale_points, it, sps) {
            const LilvScalePoint *sp = lilv_scale_points_get(sps, it);
            d.ScalePoints.append({lilv_node_as_float(lilv_scale_point_get_value(sp)),
                                  QString::fromUtf8(lilv_node_as_string(lilv_scale_point_get_label(sp)))});
        }
        lilv_scale_points_free(sps);
        // Sorted by value, so the labels do not depend on the order lilv returns them in.
        std::sort(d.ScalePoints.begin(), d.ScalePoints.end(),
                  [](const TScalePoint &a, const TScalePoint &b) { return a.Value < b.Value; });
    }
    return d;
}

// Problem is empty when nothing stops the plug-in. The audio counts are filled in either way, and
// InstalledPlugins uses them even for plug-ins that cannot run.
struct TShape
{
    int AudioIn = 0, AudioOut = 0;
    QString Problem;
};

// The plug-in's ports as this host connects them, and what stops it from running at all.
TShape Shape(TWorld &AW, const LilvPlugin *APlugin)
{
    TShape s;
    const uint32_t n = lilv_plugin_get_num_ports(APlugin);
    for (uint32_t i = 0; i < n; ++i) {
        const LilvPort *port = lilv_plugin_get_port_by_index(APlugin, i);
        const bool in = lilv_port_is_a(APlugin, port, AW.N.InputPort);
        // Audio ports are only counted here; whether the counts fit is decided by ChannelProblem.
        // Control, atom and optional ports pass, and of the others the first is named in Problem.
        if (lilv_port_is_a(APlugin, port, AW.N.AudioPort))
            ++(in ? s.AudioIn : s.AudioOut);
        else if (lilv_port_is_a(APlugin, port, AW.N.ControlPort) || lilv_port_is_a(APlugin, port, AW.N.AtomPort) ||
                 lilv_port_has_property(APlugin, port, AW.N.ConnectionOptional))
            continue;
        else if (s.Problem.isEmpty())
            s.Problem = QStringLiteral("it has a port of a kind this host does not connect (%1)")
                            .arg(QString::fromUtf8(lilv_node_as_string(lilv_port_get_symbol(APlugin, port))));
    }
    // Only the first obstacle is reported, so the features are looked at only when the ports are
    // fine.
    if (s.Problem.isEmpty()) {
        LilvNodes *req = lilv_plugin_get_required_features(APlugin);
        LILV_FOREACH (nodes, it, req) {
            const char *f = lilv_node_as_uri(lilv_nodes_get(req, it));
            if (std::none_of(std::begin(kSupportedFeatures), std::end(kSupportedFeatures),
                             [f](const char *AS) { return std::strcmp(AS, f) == 0; })) {
                s.Problem = QStringLiteral("it needs the LV2 feature %1, which this host does not offer")
                                .arg(QString::fromUtf8(f));
                break;
            }
        }
        lilv_nodes_free(req);
    }
    if (s.Problem.isEmpty() && s.AudioIn == 0)
        s.Problem = QStringLiteral("it has no audio input");
    return s;
}

// Why the plug-in cannot run on a channel of AChans channels; empty when it can: as many
// inputs and outputs as the channel has, or a mono plug-in (one instance per channel).
QString ChannelProblem(const TShape &AShape, int AChans)
{
    // On a stereo channel 2 in/2 out and 1 in/1 out pass, while 1 in/2 out and 4 in/4 out do not.
    // A 2 in/2 out plug-in does not fit a mono channel.
    if (AShape.AudioIn == AShape.AudioOut && (AShape.AudioIn == AChans || AShape.AudioIn == 1))
        return {};
    return QStringLiteral("the plug-in has %1 audio inputs and %2 outputs, the channel %3 channels")
        .arg(AShape.AudioIn)
        .arg(AShape.AudioOut)
        .arg(AChans);
}

QString AuthorOf(TWorld &AW, const LilvPlugin *APlugin)
{
    // Falls back to the name of the project the plug-in belongs to, and may still be empty.
    QString a = Take(lilv_plugin_get_author_name(APlugin));
    if (a.isEmpty())
        if (LilvNode *project = lilv_plugin_get_project(APlugin)) {
            a = Take(lilv_world_get(AW.W, project, AW.N.DoapName, nullptr));
            lilv_node_free(project);
        }
    return a;
}

bool LooksLikeWindowsPlugin(const QString &AName)
{
    return AName.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive) || AName.contains(QLatin1Char('\\')) ||
           (AName.size() > 2 && AName[1] == QLatin1Char(':') && AName[0].isLetter() &&
            (AName[2] == QLatin1Char('\\') || AName[2] == QLatin1Char('/')));
}

void CopyText(char *ADest, size_t ASize, const QString &AText)
{
    // whole characters only, so a cut never leaves half a UTF-8 sequence
    QString t = AText;
    QByteArray b = t.toUtf8();
    // ASize includes the terminating zero, so a field of 16 holds at most 15 bytes of text. The
    // memset below supplies the terminator.
    while (size_t(b.size()) >= ASize && !t.isEmpty()) {
        t.chop(1);
        b = t.toUtf8();
    }
    std::memset(ADest, 0, ASize);
    std::memcpy(ADest, b.constData(), size_t(b.size()));
}

// Throws with the reason when the plug-in cannot run. By then p owns whatever was started, so
// leaving early frees it. All buffers get their final size before the first port is connected,
// because the plug-in keeps the raw addresses.
std::unique_ptr<TInstance> Instantiate(TWorld &AW, const LilvPlugin *APlugin, const QString &AUri, DWORD AChan,
                                       const BASS_CHANNELINFO &AInfo)
{
    const TShape shape = Shape(AW, APlugin);
    if (!shape.Problem.isEmpty())
        throw std::runtime_error(("The LV2 plug-in cannot run here: " + shape.Problem).toStdString());
    const int chans = int(AInfo.chans);
    const QString chanProblem = ChannelProblem(shape, chans);
    if (!chanProblem.isEmpty())
        throw std::runtime_error(("The LV2 plug-in does not fit the channel: " + chanProblem).toStdString());

    auto p = std::make_unique<TInstance>();
    p->Uri = AUri;
    p->Name = Take(lilv_plugin_get_name(APlugin));
    p->Author = AuthorOf(AW, APlugin);
    p->Chan = AChan;
    p->Rate = AInfo.freq;
    p->Chans = chans;
    p->AudioIns = shape.AudioIn;
    p->AudioOuts = shape.AudioOut;
    // A mono plug-in on a mono channel is the ordinary case with one instance.
    p->PerChannel = shape.AudioIn == 1 && chans > 1;
    p->SampleRate = float(AInfo.freq);
    p->SequenceType = MapUri(nullptr, LV2_ATOM__Sequence);
    p->ChunkType = MapUri(nullptr, LV2_ATOM__Chunk);
    const LV2_URID intType = MapUri(nullptr, LV2_ATOM__Int), floatType = MapUri(nullptr, LV2_ATOM__Float);
    // The values are fields of the instance and not locals, because the options may be read after
    // this function returns. The zeroed entry ends the list.
    p->Options = {
        {LV2_OPTIONS_INSTANCE, 0, MapUri(nullptr, LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &p->MinBlock},
        {LV2_OPTIONS_INSTANCE, 0, MapUri(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &p->MaxBlock},
        {LV2_OPTIONS_INSTANCE, 0, MapUri(nullptr, LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &p->SampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // These structs and the array live only until this function returns; the data they point at,
    // GMap, GUnmap and Options, lasts longer.
    LV2_Feature mapF{LV2_URID__map, &GMap}, unmapF{LV2_URID__unmap, &GUnmap},
        optionsF{LV2_OPTIONS__options, p->Options.data()}, boundedF{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature *features[] = {&mapF, &unmapF, &optionsF, &boundedF, nullptr};

    const uint32_t nPorts = lilv_plugin_get_num_ports(APlugin);
    int audioIn = 0, audioOut = 0;
    for (uint32_t i = 0; i < nPorts; ++i) {
        const LilvPort *port = lilv_plugin_get_port_by_index(APlugin, i);
        const bool in = lilv_port_is_a(APlugin, port, AW.N.InputPort);
        TPort tp;
        tp.Index = i;
        if (lilv_port_is_a(APlugin, port, AW.N.AudioPort)) {
            tp.Kind = in ? TPortKind::AudioIn : TPortKind::AudioOut;
            tp.Slot = in ? audioIn++ : audioOut++;
        } else if (lilv_port_is_a(APlugin, port, AW.N.ControlPort)) {
            tp.Kind = in ? TPortKind::ControlIn : TPortKind::ControlOut;
            if (in) {
                // A parameter's number counts control inputs only: with ports audio in, audio out,
                // control, control, parameters 0 and 1 sit on ports 2 and 3.
                tp.Slot = int(p->Params.size());
                TParam &par = p->Params.emplace_back();
                par.Port = i;
                par.Desc = DescribeControl(AW, APlugin, port);
                par.Plain = par.Desc.Default;
                // Both values start at the default, so BASS_VST_GetParam is right before anything
                // has been set.
                par.Normalized = NormalizedValue(par.Desc, par.Desc.Default);
            } else if (lilv_port_has_property(APlugin, port, AW.N.ReportsLatency)) {
                p->LatencyPort = int(i);
            }
        } else if (lilv_port_is_a(APlugin, port, AW.N.AtomPort)) {
            tp.Kind = in ? TPortKind::AtomIn : TPortKind::AtomOut;
            tp.Slot = p->AtomPorts++;
        }
        // A port of no known kind is stored as Unconnected, so the wiring below reaches it too.
        p->Ports.push_back(tp);
    }
    const size_t nInst = p->PerChannel ? size_t(chans) : 1;
    // One float for every port of the plug-in, control or not, so the port index can be used
    // directly.
    p->Controls.assign(nInst, std::vector<float>(nPorts, 0.f));
    // Audio port number a starts at a * kMaxBlock. These vectors must not be resized once the
    // ports are connected.
    p->InBuf.assign(nInst, std::vector<float>(size_t(std::max(1, p->AudioIns)) * kMaxBlock, 0.f));
    p->OutBuf.assign(nInst, std::vector<float>(size_t(std::max(1, p->AudioOuts)) * kMaxBlock, 0.f));
    // 8192 / 8 = 1024 words per buffer; uint64_t gives the 8-byte alignment that atoms need.
    p->Atoms.assign(nInst, std::vector<std::vector<uint64_t>>(size_t(p->AtomPorts),
                                                              std::vector<uint64_t>(kAtomCapacity / 8, 0)));
    for (size_t k = 0; k < nInst; ++k) {
        LilvInstance *inst = lilv_plugin_instantiate(APlugin, double(AInfo.freq), features);
        if (!inst)
            throw std::runtime_error(QStringLiteral("The LV2 plug-in %1 could not be started at %2 Hz (its library "
                                                    "is missing or refused the rate)")
                                         .arg(AUri)
                                         .arg(AInfo.freq)
                                         .toStdString());
        // Stored at once, so that a failure of a later instance also frees this one.
        p->Inst.push_back(inst);
        for (const TPort &port : p->Ports) {
            void *where = nullptr;
            switch (port.Kind) {
            case TPortKind::AudioIn: where = p->InBuf[k].data() + size_t(port.Slot) * kMaxBlock; break;
            case TPortKind::AudioOut: where = p->OutBuf[k].data() + size_t(port.Slot) * kMaxBlock; break;
            case TPortKind::ControlIn:
                // Process fills the controls only when audio runs, while the plug-in may be run
                // with no samples before that and then reads these defaults.
                p->Controls[k][port.Index] = p->Params[size_t(port.Slot)].Desc.Default;
                where = &p->Controls[k][port.Index];
                break;
            case TPortKind::ControlOut: where = &p->Controls[k][port.Index]; break;
            case TPortKind::AtomIn:
            case TPortKind::AtomOut: where = p->Atoms[k][size_t(port.Slot)].data(); break;
            case TPortKind::Unconnected: break;
            }
            // Null is passed only for optional ports, as Shape has refused other ports of unknown
            // kind.
            lilv_instance_connect_port(inst, port.Index, where);
        }
        // Comes after every port has an address.
        lilv_instance_activate(inst);
    }
    return p;
}

} // namespace

// ---- folders and data ----

void SetExtraFolders(const QStringList &AFolders)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    // The same list again keeps the loaded world. A changed one drops it, or marks it stale while
    // plug-ins run, since those still depend on it; BASS_VST_ChannelRemoveDSP then does the reset.
    if (AFolders == h.Extra)
        return;
    h.Extra = AFolders;
    if (h.Running.empty())
        h.World.reset();
    else
        h.Stale = true;
}

QStringList ExtraFolders()
{
    THost &h = Host();
    std::lock_guard g(h.M);
    return h.Extra;
}

QString SearchPath()
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const QByteArray env = qgetenv("LV2_PATH");
    // LV2_PATH replaces the default folders and the extra ones are added after either. With
    // LV2_PATH=/a and the extra folders "/b" and " ", the result is "/a:/b".
    QStringList parts{env.isEmpty() ? QString::fromUtf8(VC_LV2_SYSTEM_PATH) : QString::fromLocal8Bit(env)};
    for (const QString &f : h.Extra)
        if (!f.trimmed().isEmpty())
            parts << f.trimmed();
    return parts.join(QLatin1Char(':'));
}

// Loads the world if that has not happened yet. AError may be null.
bool HostAvailable(QString *AError)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    if (!WorldLocked().W) {
        if (AError)
            *AError = QStringLiteral("The LV2 plug-in data could not be read");
        return false;
    }
    return true;
}

// Refuses while any plug-in runs and changes nothing then. Otherwise it only drops the world; the
// next call that needs it reads the folders again.
bool Rescan()
{
    THost &h = Host();
    std::lock_guard g(h.M);
    if (!h.Running.empty())
        return false;
    h.World.reset();
    h.Stale = false;
    return true;
}

QList<TPluginDesc> InstalledPlugins()
{
    THost &h = Host();
    std::lock_guard g(h.M);
    TWorld &w = WorldLocked();
    QList<TPluginDesc> list;
    const LilvPlugins *all = lilv_world_get_all_plugins(w.W);
    LILV_FOREACH (plugins, it, all) {
        const LilvPlugin *plugin = lilv_plugins_get(all, it);
        TPluginDesc d;
        d.Uri = QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
        QString bundle = QUrl(QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)))).toLocalFile();
        // A bundle URI ends in a slash, which would leave fileName() empty:
        // "/usr/lib/lv2/eg-amp.lv2/" must give "eg-amp.lv2".
        while (bundle.endsWith(QLatin1Char('/')))
            bundle.chop(1);
        d.BundleName = QFileInfo(bundle).fileName();
        // A plug-in that fails lilv's check is listed under its URI and marked broken. Skipping
        // the rest matters, as its name and ports may be missing.
        if (!lilv_plugin_verify(plugin)) {
            d.Name = d.Uri;
            d.Broken = true;
            d.Problem = QStringLiteral("its description is incomplete (no name, type or ports)");
            list << d;
            continue;
        }
        d.Name = Take(lilv_plugin_get_name(plugin));
        d.Author = AuthorOf(w, plugin);
        const TShape shape = Shape(w, plugin);
        d.AudioIn = shape.AudioIn;
        d.AudioOut = shape.AudioOut;
        if (shape.AudioIn == 0)
            continue; // instruments and generators are no chain effects
        d.Problem = shape.Problem;
        // Fitting either a mono or a stereo channel is enough. When neither fits, the message
        // speaks of two channels.
        if (d.Problem.isEmpty() && !ChannelProblem(shape, 1).isEmpty() && !ChannelProblem(shape, 2).isEmpty())
            d.Problem = ChannelProblem(shape, 2);
        list << d;
    }
    std::stable_sort(list.begin(), list.end(), [](const TPluginDesc &a, const TPluginDesc &b) {
        return QString::localeAwareCompare(a.Name, b.Name) < 0;
    });
    return list;
}

// ---- parameters ----

float PlainValue(const TControlDesc &ADesc, float ANormalized)
{
    // A logarithmic port of 20..20000 at 0.5 gives 20 * 1000^0.5, about 632; a linear one of 0..10
    // at 0.33 gives 3.3, or 3 when it is an integer port. A range wholly below zero works too, as
    // Max / Min is still positive.
    const float v = std::clamp(ANormalized, 0.f, 1.f);
    float plain = ADesc.Logarithmic ? ADesc.Min * std::pow(ADesc.Max / ADesc.Min, v)
                                    : ADesc.Min + v * (ADesc.Max - ADesc.Min);
    if (ADesc.Toggled)
        plain = v >= 0.5f ? ADesc.Max : ADesc.Min;
    else if (ADesc.Integer || ADesc.Enumeration)
        plain = std::round(plain);
    // Rounding can step outside the range: 2.5 at the top of 0..2.5 rounds to 3 and is brought
    // back.
    return std::clamp(plain, ADesc.Min, ADesc.Max);
}

float NormalizedValue(const TControlDesc &ADesc, float APlain)
{
    // The inverse of PlainValue except for what rounding removed: 632 in 20..20000 comes back as
    // about 0.5. It depends on the range rules kept by DescribeControl.
    const float plain = std::clamp(APlain, ADesc.Min, ADesc.Max);
    if (ADesc.Logarithmic)
        return std::clamp(float(std::log(plain / ADesc.Min) / std::log(ADesc.Max / ADesc.Min)), 0.f, 1.f);
    return std::clamp((plain - ADesc.Min) / (ADesc.Max - ADesc.Min), 0.f, 1.f);
}

QString DisplayText(const TControlDesc &ADesc, float APlain)
{
    // A toggle is on above the middle of its range.
    if (ADesc.Toggled)
        return APlain > 0.5f * (ADesc.Min + ADesc.Max) ? QStringLiteral("on") : QStringLiteral("off");
    // The tolerance grows with the value: 0.0001 up to 1, 0.1 at 1000. Labels are used only for
    // enumeration and integer ports; a continuous port shows its number, such as "3.30 dB".
    for (const TScalePoint &sp : ADesc.ScalePoints)
        if (std::fabs(sp.Value - APlain) < 1e-4f * std::max(1.f, std::fabs(sp.Value)) &&
            (ADesc.Enumeration || ADesc.Integer))
            return sp.Label;
    QString t = ADesc.Integer || ADesc.Enumeration ? QString::number(int(std::lround(APlain)))
                                                   : QString::number(double(APlain), 'f', 2);
    if (!ADesc.Unit.isEmpty())
        t += QLatin1Char(' ') + ADesc.Unit;
    return t;
}

// Leaves ADesc untouched when there is no such parameter.
bool GetControlDesc(DWORD AVstHandle, int AParamIndex, TControlDesc &ADesc)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const TParam *par = FindParam(AVstHandle, AParamIndex);
    if (!par)
        return false;
    ADesc = par->Desc;
    return true;
}

// An unknown handle also gives 0.
int Latency(DWORD AVstHandle)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const TInstance *p = Find(AVstHandle);
    return p ? p->LatencyNow.load(std::memory_order_relaxed) : 0;
}

int RunningCount()
{
    THost &h = Host();
    std::lock_guard g(h.M);
    return int(h.Running.size());
}

void SetEditorHook(TEditorHook AHook)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    // An empty hook takes the editor away again.
    h.Editor = std::move(AHook);
}

bool EditorHookSet()
{
    THost &h = Host();
    std::lock_guard g(h.M);
    return bool(h.Editor);
}

} // namespace vc::lv2

// ---- the entry points ----

using namespace vc::lv2;

// Every check comes before anything is registered, so a throw or a 0 leaves no plug-in behind. The
// channel is looked at before the name: on a channel that does not exist even a bad name returns 0
// and does not throw.
DWORD BASS_VST_ChannelSetDSP(DWORD AChan, const void *AFile, DWORD AFlags, int APriority)
{
    if (!AFile)
        throw std::runtime_error("No LV2 plug-in named");
    const QString name = (AFlags & BASS_UNICODE) ? QString::fromUtf16(static_cast<const char16_t *>(AFile))
                                                 : QString::fromUtf8(static_cast<const char *>(AFile));
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(AChan, &info) || info.chans == 0 || info.freq == 0)
        return 0;
    if (LooksLikeWindowsPlugin(name))
        throw std::runtime_error(
            QStringLiteral("%1 is a Windows plug-in; only LV2 plug-ins run on this system").arg(name).toStdString());
    // A one-letter scheme is a drive letter, as in "C:x", and a bare file name has none; "http"
    // and "urn" pass.
    if (QUrl(name).scheme().size() < 2)
        throw std::runtime_error(
            QStringLiteral("%1 is no LV2 plug-in: chains name LV2 plug-ins by their URI").arg(name).toStdString());
    THost &h = Host();
    std::lock_guard g(h.M);
    TWorld &w = WorldLocked();
    LilvNode *uri = lilv_new_uri(w.W, name.toUtf8().constData());
    // The plug-in belongs to the world, which cannot be replaced here while the lock is held.
    const LilvPlugin *plugin = uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w.W), uri) : nullptr;
    lilv_node_free(uri);
    if (!plugin)
        throw std::runtime_error(QStringLiteral("The LV2 plug-in %1 is not installed (searched: %2)")
                                     .arg(name, w.Path)
                                     .toStdString());
    std::unique_ptr<TInstance> p = Instantiate(w, plugin, name, AChan, info);
    // This has to happen before the DSP is registered; afterwards Process could be running the
    // same instances on the audio thread.
    if (p->LatencyPort >= 0) {
        // a run of no samples lets the plug-in report its latency before the first block
        for (LilvInstance *inst : p->Inst)
            lilv_instance_run(inst, 0);
        p->LatencyNow = int(std::lround(p->Controls[0][uint32_t(p->LatencyPort)]));
    }
    p->Handle = h.NextHandle++;
    // Process may be called from here on, so p must be complete. Moving the unique_ptr into the
    // map below leaves the object where it is, and the pointer stays right.
    p->Dsp = BASS_ChannelSetDSP(AChan, Process, p.get(), APriority);
    // p frees the plug-in on the way out; its handle number is simply skipped.
    if (!p->Dsp)
        return 0;
    const DWORD handle = p->Handle;
    h.Running.emplace(handle, std::move(p));
    return handle;
}

// The channel argument is ignored: the one stored at creation is used. An unknown handle gives
// FALSE, so a second removal does nothing.
BOOL BASS_VST_ChannelRemoveDSP(DWORD, DWORD AVstHandle)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    auto it = h.Running.find(AVstHandle);
    if (it == h.Running.end())
        return FALSE;
    // The library runs no DSP of the channel while it takes one off, so the plug-in is idle
    // from here on; a channel freed before is no error.
    BASS_ChannelRemoveDSP(it->second->Chan, it->second->Dsp);
    h.Running.erase(it);
    // The last plug-in is gone, so a folder change that had to wait takes effect at the next
    // lookup.
    if (h.Running.empty() && h.Stale) {
        h.World.reset();
        h.Stale = false;
    }
    return TRUE;
}

BOOL BASS_VST_EmbedEditor(DWORD AVstHandle, void *AParentWindow)
{
    // The hook is copied under the lock and called without it, so building the editor does not
    // hold up other callers.
    TEditorHook hook;
    {
        THost &h = Host();
        std::lock_guard g(h.M);
        if (!Find(AVstHandle))
            return FALSE;
        if (!AParentWindow)
            return TRUE; // the generic editor belongs to its window and goes with it
        hook = h.Editor;
    }
    return hook && hook(AVstHandle, AParentWindow) ? TRUE : FALSE;
}

// Starts from a zeroed struct, so the fields not set below, such as the versions and aeffect, read
// 0.
BOOL BASS_VST_GetInfo(DWORD AVstHandle, BASS_VST_INFO *AInfo)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const TInstance *p = Find(AVstHandle);
    if (!p || !AInfo)
        return FALSE;
    *AInfo = BASS_VST_INFO{};
    AInfo->channelHandle = p->Chan;
    CopyText(AInfo->effectName, sizeof AInfo->effectName, p->Name);
    CopyText(AInfo->productName, sizeof AInfo->productName, p->Name);
    CopyText(AInfo->vendorName, sizeof AInfo->vendorName, p->Author);
    // Counts over all instances: a mono plug-in on a stereo channel reports 1 * 2 = 2.
    AInfo->chansIn = DWORD(p->AudioIns * int(p->Inst.size()));
    AInfo->chansOut = DWORD(p->AudioOuts * int(p->Inst.size()));
    // Negative latencies are cut to 0, since the field is unsigned and would show a huge number.
    AInfo->initialDelay = DWORD(std::max(0, p->LatencyNow.load(std::memory_order_relaxed)));
    AInfo->hasEditor = p->Params.empty() ? 0 : 1;
    AInfo->editorWidth = 520;
    // 34 per control plus 40, kept within 160..600: 3 controls give 142 and so 160, 10 give 380,
    // 20 give 720 and so 600.
    AInfo->editorHeight = DWORD(std::clamp<size_t>(40 + 34 * p->Params.size(), 160, 600));
    AInfo->dspHandle = p->Dsp;
    return TRUE;
}

float BASS_VST_GetParam(DWORD AVstHandle, int AParamIndex)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const TParam *par = FindParam(AVstHandle, AParamIndex);
    // An unknown parameter returns 0, the same as one set to 0; BASS_VST_GetParamCount tells how
    // many there are.
    return par ? par->Normalized.load(std::memory_order_relaxed) : 0.f;
}

BOOL BASS_VST_SetParam(DWORD AVstHandle, int AParamIndex, float AValue)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    TParam *par = FindParam(AVstHandle, AParamIndex);
    // Infinities and NaN are refused before the clamp, which would let NaN through to the plug-in.
    if (!par || !std::isfinite(AValue))
        return FALSE;
    const float v = std::clamp(AValue, 0.f, 1.f);
    par->Normalized.store(v, std::memory_order_relaxed);
    // The conversion is done here, on the caller's thread, so Process only copies a float. Process
    // reads Plain alone, so the two stores need not happen as one.
    par->Plain.store(PlainValue(par->Desc, v), std::memory_order_relaxed);
    return TRUE;
}

int BASS_VST_GetParamCount(DWORD AVstHandle)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const TInstance *p = Find(AVstHandle);
    return p ? int(p->Params.size()) : 0;
}

BOOL BASS_VST_GetParamInfo(DWORD AVstHandle, int AParamIndex, BASS_VST_PARAM_INFO *AInfo)
{
    THost &h = Host();
    std::lock_guard g(h.M);
    const TParam *par = FindParam(AVstHandle, AParamIndex);
    if (!par || !AInfo)
        return FALSE;
    *AInfo = BASS_VST_PARAM_INFO{};
    CopyText(AInfo->name, sizeof AInfo->name, par->Desc.Name);
    CopyText(AInfo->unit, sizeof AInfo->unit, par->Desc.Unit);
    // The display text is the present value in the port's own units, while defaultValue is on the
    // 0..1 scale.
    CopyText(AInfo->display, sizeof AInfo->display,
             DisplayText(par->Desc, par->Plain.load(std::memory_order_relaxed)));
    AInfo->defaultValue = NormalizedValue(par->Desc, par->Desc.Default);
    return TRUE;
}
