/*
 * Holds the table of cue points and the rules that turn its rows into label positions, box values,
 * stored values and keys. A point number indexes the table directly, and the row's FromEnd flag
 * decides which end of the file a value is measured from. Label positions and stored values go
 * through the same conversion to whole milliseconds, so the two agree.
 */
#include "cuebench/cb_points.h"

#include <cmath>
#include <cstdlib>

namespace vc::cuebench {

const std::array<TCuePointDef, cpCount> &CuePoints()
{
    // Rows stand in the order of TCuePoint, since a point number is used as the index.
    static const std::array<TCuePointDef, cpCount> points = {{
        {"Start", "Start", "START", &TPlaylistEntry::CueIn, false, 0x0000FF, 7, Qt::Key_F2},
        {"Intro", "Intro", "INTRO", &TPlaylistEntry::Intro, false, 0x62C400, 49, Qt::Key_F3},
        {"Outro", "Outro", "OUTRO", &TPlaylistEntry::Outro, true, 0x62C400, 49, Qt::Key_F4},
        {"End", "End", "END", &TPlaylistEntry::CueOut, false, 0x0000FF, 112, Qt::Key_F5},
        {"FadeIn", "Fade In", "FADEIN", &TPlaylistEntry::FadeIn, false, 0x0078F0, 71, Qt::Key_F6},
        {"Mix", "Mix", "MIX", &TPlaylistEntry::MixPoint, true, 0x3D3DE8, 30, Qt::Key_F7},
        {"FadeOut", "Fade Out", "FADEOUT", &TPlaylistEntry::FadeOut, true, 0x0078F0, 7, Qt::Key_F8},
        {"HookIn", "Hook In", "H-IN", &TPlaylistEntry::HookIn, false, 0xFF1C68, 25, Qt::Key_F9},
        {"HookOut", "Hook Out", "H-OUT", &TPlaylistEntry::HookOut, false, 0xFF1C68, 37, Qt::Key_F10},
        {"VoiceIns", "Voice Ins", "VI", &TPlaylistEntry::VoiceIns, false, 0xC600C6, 60, Qt::Key_F11},
        {"MixStart", "Mix Start", "MIXST", &TPlaylistEntry::MixStart, false, 0xD1A024, 85,
         int(Qt::AltModifier) | Qt::Key_F8},
    }};
    return points;
}

namespace {

// Whole ms of seconds shown with two decimals: 4.35 is 4350, not the 4349 the binary
// product of 4.35 and 1000 would cut to.
int64_t WholeMs(double ASeconds)
{
    return int64_t(std::trunc(ASeconds * 1000.0 + (ASeconds < 0 ? -1e-6 : 1e-6)));
}

} // namespace

int64_t CueLabelPos(int APoint, double ASeconds, int AFileLenMs)
{
    const int64_t ms = WholeMs(ASeconds);
    // In a file of 200000 ms an Outro of 10.50 s has its label at 189500.
    return CuePoints()[size_t(APoint)].FromEnd ? AFileLenMs - ms : ms;
}

double CueSeconds(int APoint, int64_t APos, int AFileLenMs)
{
    return CuePoints()[size_t(APoint)].FromEnd ? double(AFileLenMs - APos) / 1000.0 : double(APos) / 1000.0;
}

int32_t CueStored(bool AChecked, double ASeconds)
{
    return AChecked ? int32_t(WholeMs(ASeconds)) : -1;
}

bool CueIsSet(int APoint, int32_t AStored)
{
    // Zero is a real position for the other points, but an End at 0 counts as unset.
    return APoint == cpEnd ? AStored > 0 : AStored >= 0;
}

namespace {

Qt::KeyboardModifiers KeyModifiers(Qt::KeyboardModifiers AModifiers)
{
    // Drops flags such as the keypad one, which would make the exact comparisons below fail.
    return AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

int CueEditOfKey(int AKey, Qt::KeyboardModifiers AModifiers)
{
    if (KeyModifiers(AModifiers) != Qt::ShiftModifier)
        return -1;
    // Relies on F2 to F9 matching the first eight points in order: F9 gives 7, cpHookIn.
    if (AKey >= Qt::Key_F2 && AKey <= Qt::Key_F9)
        return AKey - Qt::Key_F2;
    return AKey == Qt::Key_F11 ? cpVoiceIns : -1;
}

int CuePointOfKey(int AKey, Qt::KeyboardModifiers AModifiers)
{
    const Qt::KeyboardModifiers mods = KeyModifiers(AModifiers);
    if (mods != Qt::NoModifier && mods != Qt::AltModifier)
        return -1;
    // F8 is shared by two points and the loop ignores modifiers, so it is settled first.
    if (AKey == Qt::Key_F8)
        return mods == Qt::AltModifier ? cpMixStart : cpFadeOut;
    for (int i = 0; i < cpMixStart; ++i)
        if (CuePoints()[size_t(i)].Key == AKey)
            return i;
    return -1;
}

} // namespace vc::cuebench
