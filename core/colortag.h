#pragma once
// Colour tags in display texts: "Rock[#Red]" shows "Rock" in red. The first "[#" starts
// the tag; the text before it is what is shown. The colour text (after "[#", with the
// first "]" removed) is a colour name (the classic names, the system colour names, "None",
// "Default" and the CSS names), "#" followed by a hexadecimal number 00BBGGRR, or a
// decimal number.
#include "core/uihelpers.h"

#include <QString>

// Cuts the tag off AText and answers its colour: clNone when there is no tag or the
// colour text cannot be read, clDefault for "Default", system colours as 0xFF0000nn.
TColor ExtractColorTag(QString &AText);

namespace vc {
// A colour name without its "cl" prefix ("Red", "SkyBlue", "BtnFace", "AliceBlue"),
// looked up without regard to case; false when the name is unknown.
bool ColorNameToColor(const QString &AName, TColor &AColor);
} // namespace vc
