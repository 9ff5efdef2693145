/*
 * Holds the settings shared by the plug-in code, loads the VST host functions and the WMA encoder
 * library, and keeps the plug-in catalogues and equalizer presets. InitPlugins stores the settings
 * and folders, and the other functions read them through one static context, with fallbacks if it
 * was not called. A catalogue is built by the first scan and then reused until a reset drops it.
 * Switching VST off goes through the scan as well, which stops the plug-ins of every live DSP
 * manager.
 */
#include "audio/vc_plugins.h"

#include "audio/vc_dspmanager.h"
#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/settingbases.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFileInfo>
#include "platform/lv2host/lv2host.h"

#include <dlfcn.h>
#include <memory>
#include <optional>

namespace {

struct TPluginContext
{
    TSystemIniBase *SystemIni = nullptr;
    // Built on demand by GetPluginsSystemIni and owned here, unlike SystemIni, which is borrowed.
    std::unique_ptr<TSystemIniBase> Default;
    QString DataFolder;
    QString PluginsFolder;
    QObject *Translator = nullptr;
    std::function<void(QObject *)> TranslateForm;
    QString ConfirmText = QStringLiteral("Are you sure?");
    uint64_t MainWnd = 0;
};

TPluginContext &Ctx()
{
    static TPluginContext c;
    return c;
}

bool GVstLoaded = false;
TBassVST GVst;
void *GWmaModule = nullptr;
// No value means not scanned yet; an empty list means scanned with nothing found. The scans rely
// on this difference.
std::optional<QList<TPluginItem>> GVstList;
std::optional<QList<TPluginItem>> GWinampList;

QString WithSlash(const QString &S) { return S.endsWith(QLatin1Char('/')) ? S : S + QLatin1Char('/'); }

} // namespace

void InitPlugins(TSystemIniBase *ASystemIni, const QString &ADataFolder, const QString &APluginsFolder,
                 QObject *ATranslator, std::function<void(QObject *)> ATranslateForm, const QString &AConfirmText,
                 uint64_t AMainWnd)
{
    TPluginContext &c = Ctx();
    c.SystemIni = ASystemIni;
    c.DataFolder = ADataFolder;
    c.PluginsFolder = APluginsFolder;
    c.Translator = ATranslator;
    c.TranslateForm = std::move(ATranslateForm);
    // An empty text keeps the built-in question, or the one set by an earlier call.
    if (!AConfirmText.isEmpty())
        c.ConfirmText = AConfirmText;
    c.MainWnd = AMainWnd;
}

QString GetPluginsFolder()
{
    const QString f = Ctx().PluginsFolder;
    return f.isEmpty() ? WithSlash(QDir(AppDir()).filePath(QStringLiteral("Plugins"))) : WithSlash(f);
}

// Never returns null. Once InitPlugins has supplied settings they win over the default object, so
// a pointer fetched earlier may refer to a different object.
TSystemIniBase *GetPluginsSystemIni()
{
    TPluginContext &c = Ctx();
    if (c.SystemIni)
        return c.SystemIni;
    if (!c.Default)
        c.Default = std::make_unique<TSystemIniBase>();
    return c.Default.get();
}

QString GetConfirmText() { return Ctx().ConfirmText; }

// ---- VST host library ---------------------------------------------------------------------

const TBassVST &BassVST() { return GVst; }

// May be called again while loaded: it passes on the current folders and fills the same table.
bool LoadBassVST()
{
    // The host is linked in; what can fail is reading the plug-in data.
    vc::lv2::SetExtraFolders(VSTFolders());
    if (!vc::lv2::HostAvailable()) {
        // Clears the table, so an earlier success does not leave the host marked as loaded.
        UnloadBassVST();
        return false;
    }
    GVst.ChannelSetDSP = BASS_VST_ChannelSetDSP;
    GVst.ChannelRemoveDSP = BASS_VST_ChannelRemoveDSP;
    GVst.EmbedEditor = BASS_VST_EmbedEditor;
    GVst.GetInfo = BASS_VST_GetInfo;
    GVst.GetParam = BASS_VST_GetParam;
    GVst.SetParam = BASS_VST_SetParam;
    GVst.GetParamCount = BASS_VST_GetParamCount;
    GVst.GetParamInfo = BASS_VST_GetParamInfo;
    GVstLoaded = true;
    return true;
}

void UnloadBassVST()
{
    // The flag goes down first, since callers test it before using the function table, whose
    // entries are reset next.
    GVstLoaded = false;
    GVst = TBassVST();
}

bool IsBassVSTLoaded() { return GVstLoaded; }

// ---- catalogues ---------------------------------------------------------------------------

QStringList VSTFolders()
{
    QStringList folders;
    // One setting entry may hold several lines: "/a\n\n /b " yields "/a/" and "/b/", with the
    // blank line dropped.
    for (const QString &line : GetPluginsSystemIni()->VSTFolder)
        for (const QString &part : line.split(QLatin1Char('\n'))) {
            const QString f = part.trimmed();
            if (!f.isEmpty())
                folders << WithSlash(f);
        }
    return folders;
}

void ScanVSTPlugins()
{
    TSystemIniBase *ini = GetPluginsSystemIni();
    // With VST switched off, running plug-ins are stopped, which also saves their values, and the
    // catalogue is forgotten so that switching on again scans afresh.
    if (!ini->AllowVstPlugins) {
        for (TDSPManager *m : TDSPManager::Managers())
            m->StopVST();
        GVstList.reset();
        return;
    }
    if (GVstList)
        return;
    // Marked as scanned before loading, so a failed load shows its message once and not on every
    // later call; ResetVSTPlugins clears the mark.
    GVstList.emplace();
    if (!LoadBassVST()) {
        MyMessageBox(QStringLiteral("VST bridge load error"), QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    // Plug-ins installed or put into a folder since the last scan are found too.
    vc::lv2::Rescan();
    for (const vc::lv2::TPluginDesc &p : vc::lv2::InstalledPlugins()) {
        // A broken plug-in is reported and left out, and the scan goes on with the next one.
        if (p.Broken) {
            MyMessageBox(QStringLiteral("Error loading VST plugin (%1): %2 h=%3").arg(p.BundleName, p.Problem).arg(0),
                         QStringLiteral("Error"), MB_ICONERROR);
            continue;
        }
        if (!p.Problem.isEmpty())
            continue; // one this host cannot run on a mono or stereo chain
        TPluginItem item;
        const QString author = p.Author.left(80);
        // An author "Ann" and a name "Echo" in the bundle "e.lv2" give "(LV2) Ann Echo [e.lv2]";
        // without an author, the name follows the prefix directly.
        item.DisplayName = QStringLiteral("(LV2) %1%2 [%3]")
                               .arg(author.isEmpty() ? QString() : author + QLatin1Char(' '), p.Name.left(80),
                                    p.BundleName);
        item.T = TPluginType::ptVST;
        // The path of an item is the plug-in's URI, not a file name, and StartDSP hands it to the
        // host as it is.
        item.Path = p.Uri;
        item.H = 0;
        GVstList->append(item);
    }
}

// Only marks the catalogue as scanned; it stays empty, so no Winamp items are offered.
void ScanWinampPlugins()
{
    if (!GWinampList)
        GWinampList.emplace();
}

void ResetVSTPlugins()
{
    TSystemIniBase *ini = GetPluginsSystemIni();
    const bool was = ini->AllowVstPlugins;
    // Turning the setting off for one scan makes ScanVSTPlugins stop the plug-ins and drop the
    // catalogue. The old value is then put back, and the next scan rebuilds the list.
    ini->AllowVstPlugins = false;
    ScanVSTPlugins();
    ini->AllowVstPlugins = was;
}

TSystemIniBase *ResetWinampPlugins()
{
    TSystemIniBase *ini = GetPluginsSystemIni();
    const bool was = ini->AllowWinampPlugins;
    ini->AllowWinampPlugins = false;
    GWinampList.reset();
    ScanWinampPlugins();
    ini->AllowWinampPlugins = was;
    return ini;
}

QList<TPluginItem> VSTPluginList() { return GVstList.value_or(QList<TPluginItem>()); }

QList<TPluginItem> WinampPluginList() { return GWinampList.value_or(QList<TPluginItem>()); }

// ---- equalizer presets ----------------------------------------------------------------------

QString GetDSPPresetsFolder(const QString &AKind)
{
    const QString data = Ctx().DataFolder.isEmpty() ? UsrDir() : Ctx().DataFolder;
    return WithSlash(QDir(data).filePath(QStringLiteral("Presets/") + AKind));
}

QString GetEqualizerPresetsFolder() { return GetDSPPresetsFolder(QStringLiteral("Equalizer")); }

bool LoadEqualizerPreset(const QString &AName, QList<int> &ABands)
{
    // Cleared first, so a missing preset returns false with no bands rather than with the caller's
    // old ones.
    ABands.clear();
    const QString fn = GetEqualizerPresetsFolder() + AName + QStringLiteral(".eqp");
    if (!QFileInfo::exists(fn))
        return false;
    vc::TIniFile ini;
    ini.Load(fn);
    const QByteArray bytes = QByteArray::fromHex(ini.ReadString(QStringLiteral("Equalizer"),
                                                                QStringLiteral("Settings"), QString())
                                                     .toLatin1());
    // Always yields 12 bands, each a little-endian 32-bit integer: F6FFFFFF reads as -10. Bands
    // beyond the end of the stored data become 0.
    for (int i = 0; i < 12; ++i) {
        int32_t v = 0;
        if (bytes.size() >= (i + 1) * 4) {
            const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData()) + i * 4;
            v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
        ABands << v;
    }
    return true;
}

bool SaveEqualizerPreset(const QString &AName, const QList<int> &ABands, QString *AError)
{
    // Checked before anything is written, because the loop below would run past the 48 bytes with
    // a 13th band.
    if (ABands.size() > 12) {
        if (AError)
            *AError = QStringLiteral("An equalizer preset holds at most 12 bands.");
        return false;
    }
    // Twelve bands of four bytes; bands the caller does not give stay 0.
    QByteArray bytes(48, '\0');
    for (int i = 0; i < ABands.size(); ++i) {
        // Going through an unsigned value makes the shifts well defined for negative gains, so -10
        // is stored as F6 FF FF FF.
        const uint32_t v = uint32_t(ABands[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = char((v >> (8 * b)) & 0xFF);
    }
    const QString folder = GetEqualizerPresetsFolder();
    // The folder may not exist before the first preset is saved.
    QDir().mkpath(folder);
    vc::TIniFile ini;
    ini.WriteString(QStringLiteral("Equalizer"), QStringLiteral("Settings"), QString::fromLatin1(bytes.toHex().toUpper()));
    if (!ini.Save(folder + AName + QStringLiteral(".eqp"))) {
        if (AError)
            *AError = QStringLiteral("Unable to write %1").arg(folder + AName + QStringLiteral(".eqp"));
        return false;
    }
    return true;
}

// ---- WMA encoder library -------------------------------------------------------------------

bool LoadBassWMA(const QString &APath)
{
    // A library already loaded is kept and APath is then ignored. RTLD_NOW makes unresolved
    // symbols fail here rather than at a later call.
    if (!GWmaModule)
        GWmaModule = dlopen(QFile::encodeName(APath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!GWmaModule)
        return false;
    // All or nothing: if one of these functions is missing the library is closed again, so
    // IsBassWMALoaded is true only when all of them were found.
    for (const char *name : {"BASS_WMA_EncodeOpenNetwork", "BASS_WMA_EncodeOpenPublish", "BASS_WMA_EncodeGetClients",
                             "BASS_WMA_EncodeSetNotify", "BASS_WMA_EncodeSetTag", "BASS_WMA_EncodeWrite",
                             "BASS_WMA_EncodeClose", "BASS_WMA_EncodeGetRates"})
        if (!dlsym(GWmaModule, name)) {
            UnloadBassWMA();
            return false;
        }
    return true;
}

void UnloadBassWMA()
{
    if (GWmaModule)
        dlclose(GWmaModule);
    // Cleared so that a second unload does nothing and a later load opens the library anew.
    GWmaModule = nullptr;
}

bool IsBassWMALoaded() { return GWmaModule != nullptr; }
