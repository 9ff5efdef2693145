#pragma once
// What the LV2 host offers beyond the plug-in entry points of bass_vst.h: the catalogue of
// installed plug-ins, the extra plug-in folders, a control port's full description for the
// generic editor, and the editor hook. Main thread only.
#include "platform/lv2host/bass_vst.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vc::lv2 {

// The folders searched besides LV2_PATH (or, without it, the system's LV2 folders). The
// plug-in data is read anew when they change and no plug-in runs.
void SetExtraFolders(const QStringList &AFolders);
QStringList ExtraFolders();
// The search path in effect: LV2_PATH or the system's folders, then the extra folders.
QString SearchPath();
// False, with the reason, when the plug-in data cannot be read at all.
bool HostAvailable(QString *AError = nullptr);
// Reads the plug-in data again (a new folder, plug-ins installed meanwhile). Refused (false)
// while a plug-in runs.
bool Rescan();

struct TPluginDesc
{
    QString Uri;
    QString Name;
    QString Author;     // the author's or project's name, may be empty
    QString BundleName; // the bundle folder's name ("eg-amp.lv2")
    int AudioIn = 0;
    int AudioOut = 0;
    // Empty when the plug-in can run on a mono or stereo channel; else why not.
    QString Problem;
    // Its description is unusable (no name, type or ports): a fault to report.
    bool Broken = false;
};
// Every installed plug-in with at least one audio input, by name.
QList<TPluginDesc> InstalledPlugins();

struct TScalePoint
{
    float Value = 0;
    QString Label;
};
struct TControlDesc
{
    QString Name;
    QString Symbol;
    QString Unit; // "dB", "Hz", "ms" ... or empty
    float Min = 0, Max = 1, Default = 0;
    bool Toggled = false, Integer = false, Logarithmic = false, Enumeration = false;
    QList<TScalePoint> ScalePoints;
};
// The input control port behind a parameter; false for a handle or index out of range.
bool GetControlDesc(DWORD AVstHandle, int AParamIndex, TControlDesc &ADesc);
// The port's value for a parameter value 0..1 and back.
float PlainValue(const TControlDesc &ADesc, float ANormalized);
float NormalizedValue(const TControlDesc &ADesc, float APlain);
// The value as the editor shows it: "-6.00 dB", "on", a scale point's label.
QString DisplayText(const TControlDesc &ADesc, float APlain);
// The latency the plug-in reports now, in samples (0 without a latency port).
int Latency(DWORD AVstHandle);
// The handles of the plug-ins running now.
int RunningCount();

// Builds the editor of a plug-in's controls into a window: set by the program's
// composition (the window layer); BASS_VST_EmbedEditor fails while it is unset.
using TEditorHook = std::function<bool(DWORD AVstHandle, void *AParentWindow)>;
void SetEditorHook(TEditorHook AHook);
bool EditorHookSet();

} // namespace vc::lv2
