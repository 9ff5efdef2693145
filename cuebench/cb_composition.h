#pragma once
// What the editor's program connects before its window is made: the tags list's word list
// reader and dialogs, and the track database's length cache for measured lengths.
namespace vc::cuebench {
void ComposeCuebench();
void LeaveCuebench();
} // namespace vc::cuebench
