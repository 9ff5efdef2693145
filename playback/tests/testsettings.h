/*
 * Implements the playback settings on plain public fields that the getters read on every call, so
 * a test can change a value at any moment. The constructor installs the object globally and the
 * destructor sets the global pointer to null instead of restoring an earlier one, so only one
 * should live at a time.
 */
#pragma once
// Settings the playlist code reads, set per test, registered while the object lives.
#include "core/settingscollections.h"
#include "playback/playbacksettings.h"

#include <QString>
#include <ostream>

class TTestSettings : public IPlaybackSettings
{
public:
    TTestSettings() { SetPlaybackSettings(this); }
    ~TTestSettings() override { SetPlaybackSettings(nullptr); }

    QString Format = QStringLiteral("%artist - %title");
    bool Hide = true;
    bool MainForm = true;
    bool Clock24 = false;
    int Listeners = 0;
    int Unit = 0;
    // Not owned: the array must outlive its use here, and it stays null until a test sets it.
    TFileTypesArray *Types = nullptr;
    int Methods[2] = {-1, -1};
    int Devices[2] = {0, 0};

    QString TitleFormat() const override { return Format; }
    bool HideStreamURL() const override { return Hide; }
    bool MainFormCreated() const override { return MainForm; }
    bool ForceClock24h() const override { return Clock24; }
    int TotalListeners() const override { return Listeners; }
    int WeatherUnit() const override { return Unit; }
    const TFileTypesArray *FileTypes() const override { return Types; }
    bool OutputDevice(int ASlot, int &AMethod, int &ADeviceIdx) const override
    {
        // Only slots 0 and 1 exist; for others the output arguments stay untouched.
        if (ASlot < 0 || ASlot > 1)
            return false;
        AMethod = Methods[ASlot];
        ADeviceIdx = Devices[ASlot];
        return true;
    }
};

// Readable failure output for texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
