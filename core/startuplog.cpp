#include "core/startuplog.h"

#include <mutex>

namespace {
std::mutex g_startupLogLock;
std::function<void(const QString &)> g_startupLogWriter;
} // namespace

void WriteStartupLog(const QString &AText)
{
    std::function<void(const QString &)> writer;
    {
        std::lock_guard lock(g_startupLogLock);
        writer = g_startupLogWriter;
    }
    if (writer)
        writer(AText);
}

void SetStartupLogWriter(std::function<void(const QString &)> AWriter)
{
    std::lock_guard lock(g_startupLogLock);
    g_startupLogWriter = std::move(AWriter);
}
