#pragma once
// A program's own state file in the settings text form (the played-tracks history, the
// track lists' state): read with the settings protocol (a damaged file restored from its
// ".bak" and kept as ".damaged"), problems written to the program's error output under a
// caption, never shown in a box, and never saved over while a failed load left it
// unreadable. Any thread; saves are made one at a time.
#include <QObject>
#include <QString>

namespace vc {

// True when something was read into AObject (the file or its backup).
bool LoadStateFile(QObject *AObject, const QString &AFileName, const QString &ACaption);
// Writes AObject whole and at once, then its ".bak"; a failure is logged and leaves the
// previous file. Skipped (and logged) while the file is kept as unreadable.
void SaveStateFile(QObject *AObject, const QString &AFileName, const QString &ACaption);
void LogStateFileProblem(const QString &ACaption, const QString &AText);

} // namespace vc
