/*
 * Builds the path of a preset file from its folder, name and extension.
 */
#include "core/tracklistpreset.h"

#include "core/datafolder.h"
#include "core/gensettings.h"

QString GetTrackListPresetFolder()
{
    return GetDataFolder() + QStringLiteral("Presets/TrackList/");
}

QString GetTrackListPresetExt()
{
    return QStringLiteral("ttprs");
}

QString GetTrackListPresetFileName(const QString &AName)
{
    // Raises before the name is joined to the folder.
    vc::CheckPresetName(AName);
    return GetTrackListPresetFolder() + AName + QLatin1Char('.') + GetTrackListPresetExt();
}
