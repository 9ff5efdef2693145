#pragma once
// Track-list presets: repeat-protection rule sets kept as ".ttprs" files in
// "Presets/TrackList/" of the data folder, named after "|" in a track-list entry.
#include "core/playedtracks.h"

#include <QString>

// A TRepeatProtection under its own class name (the files say "object TTrackListPreset").
class TTrackListPreset : public TRepeatProtection
{
    Q_OBJECT
public:
    explicit TTrackListPreset(QObject *AOwner = nullptr) : TRepeatProtection(AOwner) {}
};

QString GetTrackListPresetFolder(); // data folder + "Presets/TrackList/"
QString GetTrackListPresetExt();    // "ttprs"
// The preset's file (no check that it exists). A name that could leave the folder
// ("/", "\" or "..") or an empty one raises EInvalidPresetName.
QString GetTrackListPresetFileName(const QString &AName);
