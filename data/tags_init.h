#pragma once
// The tag library's set-up from the system settings, for every program of the suite.
#include <QStringList>

#include <cstdint>

struct TTrackDatabaseParams;

// Phase 1 (before the windows): the loader (through the helper process when the settings
// ask for it), its code page, the file-name reader when tags are off, the artist separator.
// Phase 2 (after them): the track database and the tag editor's options. Phase 0: both.
// AReadHelperSetting takes the helper switch from the settings. Other phases do nothing;
// so does every phase before the settings exist.
void InitTagLibrary(uint8_t APhase, bool AReadHelperSetting);

// Opens the track-record storage the settings name: the settings module's OpenTrackDatabase
// hook of every program that reads tracks.
void OpenTrackDatabaseFromSettings(const TTrackDatabaseParams &P);

// A program's settings module started over the track database its settings name (the
// start every program beside the player makes); AArguments: its command line without the
// program.
void StartSettingsWithTrackDatabase(const QStringList &AArguments);
