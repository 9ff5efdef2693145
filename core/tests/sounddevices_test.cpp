// Sound device settings: the stored keys of a slot, and finding a stored device again in
// the current device lists of its method.
#include "core/sounddevices.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using vc::TSoundDeviceInfo;
using vc::TSoundDeviceList;
using vc::TSoundDeviceListKind;

// Short names for the flags in the tables below: En | In is an enabled input, En alone an enabled
// output, and 0 a device that is not enabled.
constexpr quint32 En = vc::SoundDeviceEnabled;
constexpr quint32 In = vc::SoundDeviceInput;

// The lists of a machine, by kind.
struct Machine
{
    QMap<TSoundDeviceListKind, TSoundDeviceList> Lists;
    // The returned function keeps a pointer to this Machine, which must outlive it. A kind without
    // an entry yields an empty list, because QMap::value returns a default-constructed one.
    vc::TSoundDeviceListsFunction Fn() const
    {
        return [this](TSoundDeviceListKind k) { return Lists.value(k); };
    }
};

// The position of a device in its list is the index the tests expect. Inserting or reordering
// entries here shifts the expected numbers in kCases and in the test of the process-wide lists.
Machine Lab()
{
    Machine m;
    m.Lists[TSoundDeviceListKind::Output] = {
        {QStringLiteral("No sound"), QString(), En},                         // 0
        {QStringLiteral("Default"), QStringLiteral("default"), En},          // 1
        {QStringLiteral("PulseAudio"), QStringLiteral("pulse"), En},         // 2
        {QStringLiteral("USB Audio CODEC"), QStringLiteral("plughw:1,0"), En}, // 3
        {QStringLiteral("Studio Out"), QStringLiteral("plughw:2,0"), En},    // 4
        {QStringLiteral("Studio Out"), QStringLiteral("plughw:3,0"), En},    // 5: same name again
    };
    // There is no silent entry here, so the default device has index 0 in this list but index 1
    // among the outputs.
    m.Lists[TSoundDeviceListKind::Record] = {
        {QStringLiteral("Default"), QStringLiteral("default"), En | In},          // 0
        {QStringLiteral("USB Audio CODEC"), QStringLiteral("plughw:1,0"), En | In}, // 1
    };
    // Outputs and inputs share this list, and one card can appear twice with the same name and id.
    // A search has to go by the flags, yet its result still counts the skipped entries: "Mic
    // Array" is found at 4.
    m.Lists[TSoundDeviceListKind::Wasapi] = {
        {QStringLiteral("HDA Intel PCH"), QStringLiteral("hw:CARD=PCH,DEV=0"), En},             // 0 output
        {QStringLiteral("HDA Intel PCH"), QStringLiteral("hw:CARD=PCH,DEV=0"), En | In},        // 1 input
        {QStringLiteral("Broken Card"), QStringLiteral("hw:CARD=Broken,DEV=0"), 0},             // 2 disabled
        {QStringLiteral("Loop"), QStringLiteral("hw:CARD=Loop,DEV=0"), En | vc::SoundDeviceLoopback}, // 3
        {QStringLiteral("Mic Array"), QStringLiteral("hw:CARD=Array,DEV=0"), En | In},          // 4
        {QStringLiteral("Off Card"), QStringLiteral("hw:CARD=Off,DEV=0"), En | vc::SoundDeviceDisabled}, // 5
    };
    m.Lists[TSoundDeviceListKind::Asio] = {
        {QStringLiteral("system"), QStringLiteral("jack:system"), En},
        {QStringLiteral("ardour"), QStringLiteral("jack:ardour"), En},
    };
    return m;
}

// Expected is a list index or a negative number for a miss. The miss value depends on direction
// and method: -1 for outputs, -2 for an input of method 0, -3 for an input of method 1, and -1
// again for a JACK input.
struct MatchCase
{
    const char *Name;
    bool Input;
    int Method;
    TOutputDevType DevType;
    const char *Id;
    const char *DevName;
    int Expected;
};

// A match on both id and name beats one on the name, which beats one on the id. With id "pulse"
// and name "USB Audio CODEC", entry 2 matches by id and entry 3 by name, so 3 is expected. For
// method 1 the slot type also picks the list: "hw:CARD=PCH,DEV=0" is found at 0 for odMixer but
// gives -1 for odRegular, whose list holds no such id.
const MatchCase kCases[] = {
    // method 0: the library's own lists
    {"output found by id and name", false, 0, TOutputDevType::odMixer, "plughw:1,0", "USB Audio CODEC", 3},
    {"name wins over the id", false, 0, TOutputDevType::odMixer, "pulse", "USB Audio CODEC", 3},
    {"id and name of 4 beat the name alone at 5", false, 0, TOutputDevType::odMixer, "plughw:2,0", "Studio Out", 4},
    {"id and name of 5 beat the name at 4", false, 0, TOutputDevType::odMixer, "plughw:3,0", "Studio Out", 5},
    {"name only twice: the later one", false, 0, TOutputDevType::odMixer, "gone", "Studio Out", 5},
    {"id only", false, 0, TOutputDevType::odMixer, "pulse", "Renamed", 2},
    {"without regard to case", false, 0, TOutputDevType::odMixer, "PLUGHW:1,0", "usb audio codec", 3},
    {"output gone", false, 0, TOutputDevType::odMixer, "plughw:9,0", "Gone", -1},
    {"empty id and name match nothing, not the no-sound device", false, 0, TOutputDevType::odMixer, "", "", -1},
    {"system default output", false, 0, TOutputDevType::odMixer, ":default", "", 1},
    {"no-sound output", false, 0, TOutputDevType::odMixer, ":decode", "", 0},
    {"system default input", true, 0, TOutputDevType::odMixer, ":default", "", 0},
    {"input found", true, 0, TOutputDevType::odMixer, "plughw:1,0", "USB Audio CODEC", 1},
    {"input gone", true, 0, TOutputDevType::odMixer, "plughw:9,0", "Gone", -2},
    // method 1: hardware devices, for mixer slots only
    {"hardware output", false, 1, TOutputDevType::odMixer, "hw:CARD=PCH,DEV=0", "HDA Intel PCH", 0},
    {"hardware input skips the output of the same card", true, 1, TOutputDevType::odMixer, "hw:CARD=PCH,DEV=0",
     "HDA Intel PCH", 1},
    {"hardware input by name", true, 1, TOutputDevType::odMixer, "x", "Mic Array", 4},
    {"an input is not an output", false, 1, TOutputDevType::odMixer, "hw:CARD=Array,DEV=0", "Mic Array", -1},
    {"disabled device skipped", false, 1, TOutputDevType::odMixer, "hw:CARD=Broken,DEV=0", "Broken Card", -1},
    {"device with the disabled flag skipped", false, 1, TOutputDevType::odMixer, "hw:CARD=Off,DEV=0", "Off Card",
     -1},
    {"loopback skipped", false, 1, TOutputDevType::odMixer, "hw:CARD=Loop,DEV=0", "Loop", -1},
    {"hardware input gone", true, 1, TOutputDevType::odMixer, "hw:CARD=Gone,DEV=0", "Gone", -3},
    {"method 1 with the default uses the library's list", false, 1, TOutputDevType::odMixer, ":default", "", 1},
    {"regular slot of method 1 uses the library's list", false, 1, TOutputDevType::odRegular, "pulse", "PulseAudio",
     2},
    {"unused slot of method 1 uses the library's list", false, 1, TOutputDevType::odNotUsed, ":decode", "", 0},
    {"regular slot of method 1: hardware ids are not in that list", false, 1, TOutputDevType::odRegular,
     "hw:CARD=PCH,DEV=0", "HDA Intel PCH", -1},
    // method 2: JACK clients
    {"JACK client", false, 2, TOutputDevType::odMixer, "jack:ardour", "ardour", 1},
    {"JACK client gone", false, 2, TOutputDevType::odMixer, "jack:gone", "gone", -1},
    {"JACK input gone", true, 2, TOutputDevType::odMixer, "jack:gone", "gone", -1},
    // no list
    {"method none", false, -1, TOutputDevType::odMixer, ":default", "", -1},
    {"first input, not configured", true, -2, TOutputDevType::odMixer, ":default", "", -1},
    {"input mixer method", true, 3, TOutputDevType::odMixer, "plughw:1,0", "USB Audio CODEC", -1},
};

TEST(SoundDevices, FoundAgainInTheCurrentLists)
{
    const Machine m = Lab();
    for (const MatchCase &c : kCases) {
        // Adds the case name to any failure message, since all cases share one assertion.
        SCOPED_TRACE(c.Name);
        TOutputDevice out;
        TInputDevice in;
        // The cast gives both branches the common base type, so d refers to the real object and
        // not to a copy. The results still differ by direction, -1 against -2 for a miss in method
        // 0, although the call goes through the base reference.
        TSoundDevice &d = c.Input ? static_cast<TSoundDevice &>(in) : out;
        d.Method = c.Method;
        d.DevType = c.DevType;
        d.DeviceID = QLatin1String(c.Id);
        d.DeviceName2 = QLatin1String(c.DevName);
        EXPECT_EQ(d.GetDeviceIdx(m.Fn()), c.Expected);
    }
}

TEST(SoundDevices, ScanPrefersBothThenTheLastNameThenTheFirstId)
{
    const auto dev = [](const char *n, const char *id) { return TSoundDeviceInfo{QLatin1String(n), QLatin1String(id)}; };
    struct Case
    {
        const char *Name;
        TSoundDeviceList List;
        int Expected;
    };
    // Every list is searched for id "x" and name "N"; the other letters match neither. In "both
    // after two names" the entries match by name, by both and by name: the full match at 1 wins
    // although a name match follows it. On a miss the fallback passed by the caller, here -7,
    // comes back unchanged.
    const Case cases[] = {
        {"id first, then the name", {dev("A", "x"), dev("N", "y")}, 1},
        {"name first, then the id", {dev("N", "y"), dev("A", "x")}, 0},
        {"two ids: the first", {dev("A", "x"), dev("B", "x")}, 0},
        {"two names: the last", {dev("N", "a"), dev("N", "b")}, 1},
        {"both after two names", {dev("N", "a"), dev("N", "x"), dev("N", "b")}, 1},
        {"nothing", {dev("A", "a")}, -7},
        {"empty list", {}, -7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vc::ScanDeviceList(c.List, QStringLiteral("x"), QStringLiteral("N"), -7), c.Expected) << c.Name;
    EXPECT_EQ(vc::DeviceMatchScore(dev("N", "x"), QStringLiteral("X"), QStringLiteral("n")), 3);
    // Empty strings must not count as equal, or a slot with no id and name would match devices
    // that lack them, such as the "No sound" entry with its empty id.
    EXPECT_EQ(vc::DeviceMatchScore(dev("", ""), QString(), QString()), 0);
}

TEST(SoundDevices, ProcessWideListsAreAskedOnlyForTheListNeeded)
{
    const Machine m = Lab();
    QList<TSoundDeviceListKind> asked;
    // The function is stored for the whole process but refers to locals of this test, so it must
    // be replaced before they go out of scope. The checks in between are EXPECT, not ASSERT, so a
    // failure doesn't return early and skip that step.
    vc::SetSoundDeviceListsFunction([&](TSoundDeviceListKind k) {
        asked << k;
        return m.Lists.value(k);
    });
    TOutputDevice o;
    o.Method = 0;
    o.SetIsDefault();
    EXPECT_EQ(o.GetDeviceIdx(), 1);
    // The default output got its index, 1, without a request for any list.
    EXPECT_TRUE(asked.isEmpty());
    // DevType is still odMixer, which method 1 needs in order to search the hardware list. The
    // name is empty, so the id alone decides; entry 1 has the same id but is an input, which
    // leaves index 0.
    o.Method = 1;
    o.DeviceID = QStringLiteral("hw:CARD=PCH,DEV=0");
    EXPECT_EQ(o.DeviceIdx(), 0);
    EXPECT_EQ(asked, QList<TSoundDeviceListKind>{TSoundDeviceListKind::Wasapi});
    vc::SetSoundDeviceListsFunction({});
    // Without lists a stored device is not found.
    EXPECT_EQ(o.GetDeviceIdx(), -1);
    TInputDevice i;
    // A new TInputDevice starts with method -1, which has no list and would give -1 instead of the
    // -2 expected here.
    i.Method = 0;
    i.DeviceID = QStringLiteral("plughw:1,0");
    EXPECT_EQ(i.GetDeviceIdx(), -2);
}

TEST(SoundDevices, DefaultAndNoSound)
{
    struct Case
    {
        int Method;
        const char *Id;
        bool Default;
        bool NoSound;
    };
    // ":default" counts as the default whatever the method, but in exact case, unlike the device
    // search, which ignores case. Method -1 is silent with any id tried here, so {-1, ":default"}
    // is both default and silent. ":decode" means no sound for method 0 but not for method 1.
    const Case cases[] = {
        {0, ":default", true, false}, {1, ":default", true, false}, {0, ":Default", false, false},
        {0, ":decode", false, true},  {1, ":decode", false, false}, {-1, "", false, true},
        {-1, ":default", true, true}, {2, "jack:system", false, false},
    };
    for (const Case &c : cases) {
        TOutputDevice d;
        d.Method = c.Method;
        d.DeviceID = QLatin1String(c.Id);
        EXPECT_EQ(d.IsDefault(), c.Default) << c.Method << c.Id;
        EXPECT_EQ(d.IsNoSound(), c.NoSound) << c.Method << c.Id;
    }
    TOutputDevice d;
    d.DeviceID = QStringLiteral("pulse");
    // Replaces the id stored before, here "pulse".
    d.SetIsDefault();
    EXPECT_EQ(d.DeviceID, QStringLiteral(":default"));
}

TEST(SoundDevices, ItemDefaultsAndStoredKeys)
{
    TOutputDevice o;
    EXPECT_EQ(o.SampleFreq, 48000);
    EXPECT_EQ(o.DevType, TOutputDevType::odMixer);
    EXPECT_EQ(o.BufSize, 500);
    EXPECT_EQ(o.Method, 0);
    EXPECT_EQ(o.PrvMethod, -1);
    EXPECT_EQ(o.PrvDeviceIdx, -1);
    EXPECT_EQ(o.PrvChan1, -1);
    EXPECT_EQ(o.PrvChan2, -1);
    // Declared defaults and empty strings are not written; DisplayName never is.
    o.DisplayName = QStringLiteral("Main");
    // The whole text is compared, so the order of the keys, the indentation and the CRLF line ends
    // count too. A value set by the constructor is not necessarily left out: Method = 0 and
    // SampleFreq = 48000 are written.
    EXPECT_EQ(vc::ComponentToText(&o), QByteArray("object TOutputDevice\r\n"
                                                  "  DevType = odMixer\r\n"
                                                  "  Method = 0\r\n"
                                                  "  SampleFreq = 48000\r\n"
                                                  "  BufSize = 500\r\n"
                                                  "end\r\n"));
    o.Chan1 = 2;
    o.EventDriven = true;
    // Only the top bit is set, so the value doesn't fit a signed 32-bit number. It is written as
    // 2147483648 - 4294967296 = -2147483648 and must come back as the same unsigned value.
    o.Speakers = 0x80000000u;
    o.Exclusive = true;
    o.DeviceName2 = QStringLiteral("Card");
    const QByteArray t = vc::ComponentToText(&o);
    // Each expected line includes its indentation and line end, so "Chan1 = 2" can't be satisfied
    // by a longer number such as 20.
    for (const char *line : {"  DeviceName2 = 'Card'\r\n", "  Chan1 = 2\r\n", "  EventDriven = True\r\n",
                             "  Speakers = -2147483648\r\n", "  Exclusive = True\r\n"})
        EXPECT_TRUE(t.contains(line)) << line;
    TOutputDevice back;
    vc::TextToComponent(&back, t);
    EXPECT_EQ(back.Speakers, 0x80000000u);
    EXPECT_EQ(back.Chan1, 2);
    EXPECT_TRUE(back.Exclusive);

    TInputDevice i;
    EXPECT_EQ(i.Method, -1);
    // Stereo and KeepAlive are written as False, so being False is not enough for a property to be
    // left out of the text.
    EXPECT_EQ(vc::ComponentToText(&i), QByteArray("object TInputDevice\r\n"
                                                  "  DevType = odMixer\r\n"
                                                  "  Method = -1\r\n"
                                                  "  MixerSrc = 0\r\n"
                                                  "  Stereo = False\r\n"
                                                  "  KeepAlive = False\r\n"
                                                  "end\r\n"));
}

} // namespace
