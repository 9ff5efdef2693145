/*
 * Keeps one settings object for the process and moves its properties to and from the ini file.
 * CreateCuebenchIni makes and reads it, CuebenchIni lends it out, and FreeCuebenchIni saves and
 * destroys it, so a borrowed pointer must not be used after that call.
 */
#include "cuebench/tt_settings.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsfailures.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {
std::unique_ptr<TCuebenchIni> GIni;
}

TCuebenchIni::TCuebenchIni(const QString &AFileName, QObject *AParent)
    : QObject(AParent), FFileName(AFileName.isEmpty() ? CuebenchIniFileName() : AFileName)
{
}

void TCuebenchIni::Read(bool ASilent)
{
    vc::TSettingsLoadOptions options;
    if (ASilent)
        options.Sink = [](const QString &AText, const QString &ACaption, int) {
            qWarning("%s: %s", qPrintable(ACaption), qPrintable(AText));
        };
    try {
        vc::LoadSettingsFile(this, FFileName, options);
    } catch (const Exception &) {
        // the defaults stay
    }
}

bool TCuebenchIni::Save()
{
    // A value equal to the stream's own default 0 is left out of the file and would read
    // back as -9.
    if (NormalizeTarget == 0)
        NormalizeTarget = 5e-10;
    try {
        // The folder may not exist yet at a first save, so the path is made before the file.
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        vc::SaveSettingsFile(this, FFileName, true);
        return true;
    } catch (const Exception &e) {
        vc::ReportSettingsSaveError(QStringLiteral("Error saving file (cuebench.ini): ") + vc::WithFullStop(e.Message()), e);
        return false;
    }
}

QString CuebenchIniFileName()
{
    return UsrDir() + QStringLiteral("cuebench.ini");
}

TCuebenchIni *CuebenchIni()
{
    return GIni.get();
}

void CreateCuebenchIni()
{
    GIni = std::make_unique<TCuebenchIni>();
    GIni->Read(false);
}

void FreeCuebenchIni()
{
    if (!GIni)
        return;
    // The result is not used: Save has reported a failure itself, and the object goes either way.
    GIni->Save();
    GIni.reset();
}
