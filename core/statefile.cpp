/*
 * Loads and saves state files, turning an Exception from either into a log line. The two are tied
 * by GUnreadable: a failed load enters the file there, and a save refuses that file while it
 * exists. A save takes GStateSaveLock first and GStateLock inside it.
 */
#include "core/statefile.h"

#include "core/exception.h"
#include "core/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <mutex>

namespace vc {

namespace {

std::mutex GStateLock;       // the set below
std::mutex GStateSaveLock;   // one save at a time
QSet<QString> GUnreadable;   // files whose load failed: kept, never saved over

// Absolute, so relative and full spellings of one path share an entry.
QString Key(const QString &AFileName)
{
    return QFileInfo(AFileName).absoluteFilePath();
}

} // namespace

void LogStateFileProblem(const QString &ACaption, const QString &AText)
{
    qWarning("%s: %s", qUtf8Printable(ACaption), qUtf8Printable(AText));
}

bool LoadStateFile(QObject *AObject, const QString &AFileName, const QString &ACaption)
{
    TSettingsLoadOptions options;
    options.Sink = [&ACaption](const QString &AText, const QString &, int) { LogStateFileProblem(ACaption, AText); };
    TSettingsLoadResult result;
    try {
        result = LoadSettingsFile(AObject, AFileName, options);
    } catch (const Exception &e) {
        LogStateFileProblem(ACaption, e.Message());
        return false;
    }
    {
        std::lock_guard lock(GStateLock);
        // Any other status lifts the mark, including those for which this function returns false.
        if (result.Status == TSettingsLoadStatus::Failed)
            GUnreadable.insert(Key(AFileName));
        else
            GUnreadable.remove(Key(AFileName));
    }
    return result.Status == TSettingsLoadStatus::Loaded || result.Status == TSettingsLoadStatus::RestoredFromBackup;
}

void SaveStateFile(QObject *AObject, const QString &AFileName, const QString &ACaption)
{
    // Held over the write and the backup, so that another save cannot come between them.
    std::lock_guard saving(GStateSaveLock);
    {
        std::lock_guard lock(GStateLock);
        if (GUnreadable.contains(Key(AFileName))) {
            if (QFileInfo::exists(AFileName)) {
                LogStateFileProblem(ACaption, QStringLiteral("%1 was not saved: the file could not be loaded and is "
                                                             "kept as it is.")
                                                  .arg(AFileName));
                return;
            }
            // The file is gone, so there is nothing left to preserve and saving resumes.
            GUnreadable.remove(Key(AFileName));
        }
    }
    try {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        WriteComponentTextFile(AObject, AFileName);
        // Comes after the write, so a write that throws leaves the earlier backup alone.
        MakeBackupCopy(AFileName);
    } catch (const Exception &e) {
        LogStateFileProblem(ACaption, e.Message());
    }
}

} // namespace vc
