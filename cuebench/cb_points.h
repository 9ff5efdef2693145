#pragma once
// The eleven cue points of a track as the editor shows them: check box, number box and
// waveform label per point, one row of this table each. Stored values are ms, -1 not set;
// Outro, Mix and Fade Out count back from the end of the file.
#include "core/playlistentry.h"
#include "core/uihelpers.h"

#include <QKeySequence>
#include <QString>

#include <array>

namespace vc::cuebench {

enum TCuePoint {
    cpStart, cpIntro, cpOutro, cpEnd, cpFadeIn, cpMix, cpFadeOut, cpHookIn, cpHookOut, cpVoiceIns, cpMixStart,
    cpCount
};

struct TCuePointDef
{
    const char *Name;      // control names: "cb" + Name, "se" + Name, "btnSet" + Name
    const char *Caption;   // the check box
    const char *Label;     // the waveform label
    int32_t TPlaylistEntry::*Field;
    bool FromEnd;
    TColor Color;
    int YPos;              // at 96 dpi
    int Key;               // the Set key, Qt key with modifiers
};

const std::array<TCuePointDef, cpCount> &CuePoints();

// Label position (ms from the start) of a value in seconds.
int64_t CueLabelPos(int APoint, double ASeconds, int AFileLenMs);
// The number box value of a label position.
double CueSeconds(int APoint, int64_t APos, int AFileLenMs);
// The stored value: whole ms of the value, -1 when the point is not set.
int32_t CueStored(bool AChecked, double ASeconds);
// Whether a stored value means set: >= 0, for End only > 0.
bool CueIsSet(int APoint, int32_t AStored);
// The point a Set key press means, -1 none (F-keys alone or with Alt; Alt+F8 is Mix Start).
int CuePointOfKey(int AKey, Qt::KeyboardModifiers AModifiers);
// The point whose edit a focus key means (Shift+F2 ... Shift+F9, Shift+F11), -1 none.
int CueEditOfKey(int AKey, Qt::KeyboardModifiers AModifiers);

} // namespace vc::cuebench
