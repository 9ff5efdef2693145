/*
 * Loads and saves the editor's settings through the shared settings store, with this object as the
 * record. Neither direction lets an Exception out: a failed load keeps the values already there, a
 * failed save is reported and answered with false.
 */
#include "fadecraft/fc_settings.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsfailures.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TFadecraftIni::TFadecraftIni(const QString &AFileName, QObject *AParent)
    : QObject(AParent), FFileName(AFileName.isEmpty() ? FadecraftIniFileName() : AFileName)
{
}

void TFadecraftIni::Read()
{
    vc::TSettingsLoadOptions options;
    // A damaged file is not worth a box at start: the notice goes to the log.
    options.Sink = [](const QString &AText, const QString &ACaption, int) {
        qWarning("%s: %s", qPrintable(ACaption), qPrintable(AText));
    };
    try {
        vc::LoadSettingsFile(this, FFileName, options);
    } catch (const Exception &) {
        // the defaults stay
    }
}

bool TFadecraftIni::Save()
{
    try {
        // The target folder may not exist yet.
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        vc::SaveSettingsFile(this, FFileName, true);
        return true;
    } catch (const Exception &e) {
        vc::ReportSettingsSaveError(QStringLiteral("Error saving file (Fadecraft.ini): ") + vc::WithFullStop(e.Message()), e);
        return false;
    }
}

// Changes the fields only; nothing reaches the disk until Save runs.
void TFadecraftIni::StoreOnClose(int AZoom, int AVolume)
{
    // A zoom of 20 is stored as 15, while smaller ones pass unchanged.
    ZoomValue = std::min(AZoom, 15);
    ForCurrentPlaylist = true;
    Volume = AVolume;
}

QString FadecraftIniFileName()
{
    return UsrDir() + QStringLiteral("Fadecraft.ini");
}
