#pragma once
// The generic editor of a running LV2 plug-in: one row per input control (name, a slider or
// a check box, the value with its unit), built into the effect window in place of a
// plug-in's own editor. Main thread only.
#include "platform/lv2host/lv2host.h"

class QWidget;

namespace vc::lv2 {

// Fills AParent (its layout, made when it has none) with the controls of the plug-in
// AVstHandle. False for a handle that does not run.
bool EmbedGenericEditor(DWORD AVstHandle, QWidget *AParent);

// The editor hook as the program's composition sets it (SetEditorHook).
inline bool EmbedGenericEditorHook(DWORD AVstHandle, void *AParent)
{
    return EmbedGenericEditor(AVstHandle, static_cast<QWidget *>(AParent));
}

} // namespace vc::lv2
