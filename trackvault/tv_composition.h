#pragma once
// What the library program connects before its window exists: the tag chips' list reader
// and the length cache of the track database.

namespace vc::tv {

void ComposeTrackvault();
void LeaveTrackvault();

} // namespace vc::tv
