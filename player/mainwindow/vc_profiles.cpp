/*
 * Turns profile names into .prf paths and back, lists and deletes profile files, and converts
 * effect parameters and window bounds to the form a profile stores. It also delays automatic
 * saving, so that a burst of changes leads to one save.
 */
#include "player/mainwindow/vc_profiles.h"
#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingscollections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vc {

// An empty result means the name is unusable, so callers must check for it. Trimming follows the
// removal, which can leave blanks at the ends.
QString ProfilePathForName(const QString &AProfileDir, const QString &AName)
{
    const QString name = RemoveInvalidFileNameChars(AName).trimmed();
    // "." and ".." would name the folder itself or its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return QDir(AProfileDir).filePath(name + QStringLiteral(".prf"));
}

QString WithProfileExtension(const QString &AFileName)
{
    if (AFileName.endsWith(QStringLiteral(".prf"), Qt::CaseInsensitive))
        return AFileName;
    return AFileName + QStringLiteral(".prf");
}

// Cuts four characters without looking at them, so it expects a name ending in .prf: "Morning.prf"
// gives "Morning", while a bare ".prf" is returned whole.
QString ProfileDisplayName(const QString &APath)
{
    const QString n = QFileInfo(APath).fileName();
    return n.size() > 4 ? n.left(n.size() - 4) : n;
}

QStringList ListProfileFiles(const QString &AProfileDir)
{
    const QDir dir(AProfileDir);
    QStringList names = dir.entryList({QStringLiteral("*.prf")}, QDir::Files | QDir::Hidden | QDir::System);
    // Names equal but for case are ordered by exact comparison, which keeps the list order the
    // same on every call.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList paths;
    for (const QString &n : names)
        paths << dir.filePath(n);
    return paths;
}

// A missing file counts as deleted, and the .bak is tried even when the profile itself could not
// be removed.
bool DeleteProfileFiles(const QString &APath)
{
    bool ok = true;
    for (const QString &f : {APath, APath + QStringLiteral(".bak")})
        if (QFile::exists(f) && !QFile::remove(f))
            ok = false;
    return ok;
}

QString FXParamsToProfileText(const TFXParams &AParams)
{
    return AnsiToString(AParams.ToBytes());
}

void FXParamsFromProfileText(const QString &AText, TFXParams &AParams)
{
    // A character the code page cannot hold would turn into "?": not the stored byte.
    if (!IsAnsiRepresentable(AText) || !AParams.FromBytes(StringToAnsi(AText)))
        AParams.Reset();
}

void StoreWindowBounds(TProfile &AProfile, const QRect &AGeometry, bool AMaximized, bool AFullScreen)
{
    if (AFullScreen)
        return;
    AProfile.FormLeft = AGeometry.left();
    AProfile.FormTop = AGeometry.top();
    // The negative width marks a maximised window; ApplyWindowBounds reads it back as 799 x 573
    // plus maximise.
    if (AMaximized) {
        AProfile.FormWidth = -799;
        AProfile.FormHeight = 573;
    } else {
        AProfile.FormWidth = AGeometry.width();
        AProfile.FormHeight = AGeometry.height();
    }
}

TProfileAutoSaver::TProfileAutoSaver(std::function<bool()> AEnabled, std::function<void()> ASave)
    : FEnabled(std::move(AEnabled)), FSave(std::move(ASave))
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(2000);
    // FEnabled is asked when the time is up, not at Mark, so a change that meets a disabled saver
    // waits for a later Mark.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (FEnabled && FEnabled() && FSave)
            FSave();
    });
}

// Changes at 0 and 1.5 seconds share the save at 2 seconds; one at 2.1 starts a new wait.
void TProfileAutoSaver::Mark()
{
    // A change while the timer runs does not push the save further out.
    if (!FTimer.isActive())
        FTimer.start();
}

} // namespace vc
