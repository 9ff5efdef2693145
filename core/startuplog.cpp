/*
 * Passes start-up log lines to a replaceable writer.
 */
#include "core/startuplog.h"

#include <mutex>

namespace {
std::mutex GStartupLogLock;
std::function<void(const QString &)> GStartupLogWriter;
} // namespace

void WriteStartupLog(const QString &AText)
{
    // Called from a copy outside the lock, so the writer may itself log or set another writer
    // without deadlock.
    std::function<void(const QString &)> writer;
    {
        std::lock_guard lock(GStartupLogLock);
        writer = GStartupLogWriter;
    }
    if (writer)
        writer(AText);
}

void SetStartupLogWriter(std::function<void(const QString &)> AWriter)
{
    std::lock_guard lock(GStartupLogLock);
    GStartupLogWriter = std::move(AWriter);
}
