#include "audio/vc_plugins.h"

#include "audio/vc_dspmanager.h"
#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/settingbases.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <memory>
#include <optional>

namespace {

struct TPluginContext
{
    TSystemIniBase *SystemIni = nullptr;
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

void *GVstModule = nullptr;
TBassVST GVst;
void *GWmaModule = nullptr;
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
    if (!AConfirmText.isEmpty())
        c.ConfirmText = AConfirmText;
    c.MainWnd = AMainWnd;
}

QString GetPluginsFolder()
{
    const QString f = Ctx().PluginsFolder;
    return f.isEmpty() ? WithSlash(QDir(AppDir()).filePath(QStringLiteral("Plugins"))) : WithSlash(f);
}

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

bool LoadBassVST()
{
    try {
        if (!GVstModule)
            GVstModule = dlopen("libbass_vst.so", RTLD_NOW | RTLD_LOCAL);
        if (!GVstModule)
            throw Exception(QString::fromUtf8(dlerror()));
        bool missing = false;
        auto res = [&](auto &AFn, const char *AName) {
            AFn = reinterpret_cast<std::remove_reference_t<decltype(AFn)>>(dlsym(GVstModule, AName));
            missing |= !AFn;
        };
        res(GVst.ChannelSetDSP, "BASS_VST_ChannelSetDSP");
        res(GVst.ChannelRemoveDSP, "BASS_VST_ChannelRemoveDSP");
        res(GVst.EmbedEditor, "BASS_VST_EmbedEditor");
        res(GVst.GetInfo, "BASS_VST_GetInfo");
        res(GVst.GetParam, "BASS_VST_GetParam");
        res(GVst.SetParam, "BASS_VST_SetParam");
        res(GVst.GetParamCount, "BASS_VST_GetParamCount");
        res(GVst.GetParamInfo, "BASS_VST_GetParamInfo");
        if (missing)
            throw Exception(QStringLiteral("Unable to locate a function (VST)"));
        return true;
    } catch (const Exception &) {
        UnloadBassVST();
        return false;
    }
}

void UnloadBassVST()
{
    if (GVstModule)
        dlclose(GVstModule);
    GVstModule = nullptr;
    GVst = TBassVST();
}

bool IsBassVSTLoaded() { return GVstModule != nullptr; }

// ---- catalogues ---------------------------------------------------------------------------

QStringList VSTFolders()
{
    QStringList folders;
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
    if (!ini->AllowVstPlugins) {
        for (TDSPManager *m : TDSPManager::Managers())
            m->StopVST();
        GVstList.reset();
        return;
    }
    if (GVstList)
        return;
    GVstList.emplace();
    if (!LoadBassVST()) {
        MyMessageBox(QStringLiteral("VST bridge load error"), QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    const HSTREAM scratch = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, STREAMPROC_DUMMY, nullptr);
    for (const QString &folder : VSTFolders()) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
        for (const QString &f : files) {
            const QString path = folder + f;
            DWORD h = 0;
            try {
                h = GVst.ChannelSetDSP(scratch, path.utf16(), BASS_UNICODE, 1);
            } catch (const std::exception &e) {
                MyMessageBox(QStringLiteral("Error loading VST plugin (%1): %2 h=%3")
                                 .arg(f, QString::fromUtf8(e.what()))
                                 .arg(h),
                             QStringLiteral("Error"), MB_ICONERROR);
                continue;
            }
            if (!h)
                continue;
            BASS_VST_INFO info{};
            GVst.GetInfo(h, &info);
            GVst.ChannelRemoveDSP(scratch, h);
            TPluginItem item;
            item.DisplayName = QStringLiteral("(VST) %1 %2 [%3]")
                                   .arg(QString::fromLocal8Bit(info.vendorName, qstrnlen(info.vendorName, 80)),
                                        QString::fromLocal8Bit(info.effectName, qstrnlen(info.effectName, 80)), f);
            item.T = TPluginType::ptVST;
            item.Path = path;
            item.H = 0;
            GVstList->append(item);
        }
    }
    BASS_StreamFree(scratch);
}

void ScanWinampPlugins()
{
    if (!GWinampList)
        GWinampList.emplace();
}

void ResetVSTPlugins()
{
    TSystemIniBase *ini = GetPluginsSystemIni();
    const bool was = ini->AllowVstPlugins;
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
    ABands.clear();
    const QString fn = GetEqualizerPresetsFolder() + AName + QStringLiteral(".eqp");
    if (!QFileInfo::exists(fn))
        return false;
    vc::TIniFile ini;
    ini.Load(fn);
    const QByteArray bytes = QByteArray::fromHex(ini.ReadString(QStringLiteral("Equalizer"),
                                                                QStringLiteral("Settings"), QString())
                                                     .toLatin1());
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
    if (ABands.size() > 12) {
        if (AError)
            *AError = QStringLiteral("An equalizer preset holds at most 12 bands.");
        return false;
    }
    QByteArray bytes(48, '\0');
    for (int i = 0; i < ABands.size(); ++i) {
        const uint32_t v = uint32_t(ABands[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = char((v >> (8 * b)) & 0xFF);
    }
    const QString folder = GetEqualizerPresetsFolder();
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
    if (!GWmaModule)
        GWmaModule = dlopen(QFile::encodeName(APath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!GWmaModule)
        return false;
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
    GWmaModule = nullptr;
}

bool IsBassWMALoaded() { return GWmaModule != nullptr; }
