#include "generator/gen_store.h"

#include "core/settingsfailures.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"

bool SaveGenPreset(const QString &AName, TGenSettings *APreset, QString *AError)
{
    if (!APreset)
        APreset = GenSettings();
    if (!APreset)
        return false;
    const QString path = GetGenPresetFileName(AName);
    try {
        WriteComponentTextFile(APreset, path);
    } catch (const EFCreateError &E) {
        const QString text = QStringLiteral("Unable to save/update preset! ") + E.Message();
        if (AError)
            *AError = text;
        else
            MyMessageBox(text, QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    return true;
}

// A file that could not be loaded is kept as it is: SaveSettingsFile refuses it, and the
// refusal is a log line, so that an exit never waits on a box for it.
static bool SaveWithBackup(QObject *AObject, const QString &AFileName)
{
    if (!AObject)
        return false;
    try {
        vc::SaveSettingsFile(AObject, AFileName);
    } catch (const EStreamError &E) {
        vc::ReportSettingsSaveError(QStringLiteral("Unable to save settings: ") + AFileName, E);
        return false;
    }
    return true;
}

bool SaveComGenSettings()
{
    const bool com = SaveWithBackup(ComGenSettings(), GetComGenSettingsFileName());
    const bool cats = SaveWithBackup(GlobalCategories(), GetGlobalCategoriesFileName());
    return com && cats;
}
