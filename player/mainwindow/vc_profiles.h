#pragma once
// The files of the main window's profiles and the one-shot automatic save. A profile named N
// is "<data>/Profile/N.prf" with its ".bak"; its playlists ("N_<i>.m3u"), its notes position
// ("N.notespos") and its events ("<data>/Presets/Schedule/N.sdl") outlive a delete.
#include <QList>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>

class TProfile;
struct TFXParams;

namespace vc {

// The profile file for a name the user typed: the characters a file name cannot hold are
// removed; empty when nothing remains.
QString ProfilePathForName(const QString &AProfileDir, const QString &AName);
// AFileName with ".prf" appended unless it already ends so (any case).
QString WithProfileExtension(const QString &AFileName);
// The profile name shown in menus: the file name without its ".prf".
QString ProfileDisplayName(const QString &APath);
// The "*.prf" files of AProfileDir, full paths, sorted by name whatever the file-system
// order.
QStringList ListProfileFiles(const QString &AProfileDir);
// Removes the profile file and its ".bak"; playlists, notes position and events stay.
// False when a file that exists could not be removed.
bool DeleteProfileFiles(const QString &APath);

// The automatic-level record as the profile keeps it: 68 characters, one per byte in the
// Windows-1252 code page.
QString FXParamsToProfileText(const TFXParams &AParams);
// Reads the record back; any text that is not 68 such characters gives the default preset.
void FXParamsFromProfileText(const QString &AText, TFXParams &AParams);

// The window bounds into the profile: in full screen nothing changes; maximised stores
// FormWidth -799 and FormHeight 573 (the normal size is not kept); else the bounds as they
// are. Left and top are the current ones outside full screen.
void StoreWindowBounds(TProfile &AProfile, const QRect &AGeometry, bool AMaximized, bool AFullScreen);

// The one-shot automatic save: Mark() starts a 2 s timer unless it runs already; when it
// fires it stops and calls the save hook when the enabled hook says so.
class TProfileAutoSaver
{
public:
    TProfileAutoSaver(std::function<bool()> AEnabled, std::function<void()> ASave);
    void Mark();
    void Stop() { FTimer.stop(); }
    bool IsActive() const { return FTimer.isActive(); }
    QTimer &Timer() { return FTimer; }

private:
    QTimer FTimer;
    std::function<bool()> FEnabled;
    std::function<void()> FSave;
};

} // namespace vc
