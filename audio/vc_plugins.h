#pragma once
// The plug-in context of the DSP chains: the VST host library and the VST catalogue,
// the (empty) Winamp catalogue, the WMA encoder library, and the equalizer presets.
//
// The chains' plug-ins are LV2 plug-ins, hosted by platform/lv2host through the same
// BASS_VST_* entry points; an item names its plug-in by the LV2 URI. Winamp DSP plug-ins
// (and VST DLLs of old settings) are Windows libraries and never run here.
#include "core/dspitems.h"
#include "platform/audiolib/audiolib.h"
#include "platform/lv2host/bass_vst.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TSystemIni;
class TSystemIniBase;
class QObject;

struct TPluginItem
{
    QString DisplayName;
    QString Path;
    TPluginType T = TPluginType::ptVST;
    quint64 H = 0;
    void AssignTo(TPluginItem &ADest) const { ADest = *this; }
};

// Set once at start-up by the main window.
void InitPlugins(TSystemIniBase *ASystemIni, const QString &ADataFolder, const QString &APluginsFolder,
                 QObject *ATranslator, std::function<void(QObject *)> ATranslateForm, const QString &AConfirmText,
                 uint64_t AMainWnd);
QString GetPluginsFolder();
// The settings the plug-in units read; a default object until InitPlugins.
TSystemIniBase *GetPluginsSystemIni();
QString GetConfirmText();

// ---- VST host library ----
struct TBassVST
{
    DWORD (*ChannelSetDSP)(DWORD chan, const void *file, DWORD flags, int priority) = nullptr;
    BOOL (*ChannelRemoveDSP)(DWORD chan, DWORD vstHandle) = nullptr;
    BOOL (*EmbedEditor)(DWORD vstHandle, void *parentWindow) = nullptr;
    BOOL (*GetInfo)(DWORD vstHandle, BASS_VST_INFO *info) = nullptr;
    float (*GetParam)(DWORD vstHandle, int paramIndex) = nullptr;
    BOOL (*SetParam)(DWORD vstHandle, int paramIndex, float value) = nullptr;
    int (*GetParamCount)(DWORD vstHandle) = nullptr;
    BOOL (*GetParamInfo)(DWORD vstHandle, int paramIndex, BASS_VST_PARAM_INFO *info) = nullptr;
};
// The entry points while the library is loaded.
const TBassVST &BassVST();

bool LoadBassVST();
void UnloadBassVST();
bool IsBassVSTLoaded();

// ---- catalogues ----
// Builds the VST catalogue once (until a reset) from the installed LV2 plug-ins and those
// of the VST folders; with VST plug-ins off it stops the VST items of every chain and drops
// the catalogue. Every line of the VST folder setting is a folder of its own.
void ScanVSTPlugins();
// Winamp plug-ins cannot load here: nothing to scan.
void ScanWinampPlugins();
void ResetVSTPlugins();
TSystemIniBase *ResetWinampPlugins();
// Copies of the catalogues (empty when not scanned).
QList<TPluginItem> VSTPluginList();
QList<TPluginItem> WinampPluginList();
// The VST folders of the settings: one per non-empty line, trimmed.
QStringList VSTFolders();

// ---- effect presets ----
// The data folder + "Presets/" + AKind + "/" ("Compressor", "AutoAmp", ...).
QString GetDSPPresetsFolder(const QString &AKind);
// The data folder + "Presets/Equalizer/".
QString GetEqualizerPresetsFolder();
// Twelve gains (dB) from "<AName>.eqp"; false when there is no such preset. ABands is
// cleared first.
bool LoadEqualizerPreset(const QString &AName, QList<int> &ABands);
// Writes "<AName>.eqp" (the form LoadEqualizerPreset reads); refuses more than twelve
// bands. False with AError when it could not be written.
bool SaveEqualizerPreset(const QString &AName, const QList<int> &ABands, QString *AError = nullptr);

// ---- WMA encoder library (Windows only: always fails here) ----
bool LoadBassWMA(const QString &APath);
void UnloadBassWMA();
bool IsBassWMALoaded();
