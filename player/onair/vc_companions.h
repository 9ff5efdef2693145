#pragma once
// The companion programs the main window starts: each from the program folder, with the
// main window's handle (and for two of them the current profile) as separate arguments,
// never through a shell. The start runs off the main thread; a program that does not start
// is logged and the user told (missing: that it is not installed).
#include <QString>
#include <QStringList>
#include <cstdint>

class TForm1;

namespace vc {

enum class TCompanion { cpSpotwright, cpTrackvault, cpListsmith, cpLogvista, cpVoxtaker };

struct TCompanionStart
{
    QString Program; // full path
    QStringList Args;
};

// The program and its arguments: AFolder ends with "/"; AHandle is the main window's
// handle, AProfile the current profile file.
TCompanionStart CompanionStartOf(TCompanion AWhich, const QString &AFolder, uint64_t AHandle,
                                 const QString &AProfile);
// Starts it for the main window (CompanionFolder, its handle, ProfileFileName) on a
// short-lived thread and returns at once.
void StartCompanion(TCompanion AWhich, const TForm1 &AForm);

} // namespace vc
