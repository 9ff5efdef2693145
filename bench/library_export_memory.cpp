// The remote library export's memory: 100 exports of a library of 100 000 tracks, each on
// a thread of a pool of 8 as the remote server's workers run them, once in the process that
// has just bulk-added the tracks and once after the database was opened again. Figures: the
// resident size after the first export and the most it reached over the 100, against the
// first (target: within 16 MB of the first export).
#include "bench/bench_library.h"
#include "bench/bench_util.h"
#include "core/settingsstartup.h"
#include "data/db_sqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// One export as the remote action writes it: each row as a line, the lines in 1 MiB pieces.
qint64 Export(int32_t ALib)
{
    qint64 bytes = 0;
    QByteArray buf;
    const bool ok = dmSQLite->LibrarySelectOwnConnection(ALib, [&](const TPlaylistEntry &T) {
        buf += QStringLiteral("<Track Filename=\"%1\" Artist=\"%2\" Title=\"%3\" Duration=\"%4\"/>\r\n")
                   .arg(T.Filename, T.Artist, T.Title)
                   .arg(T.Duration)
                   .toUtf8();
        if (buf.size() >= 1048576) {
            bytes += buf.size();
            buf.clear();
        }
    });
    return ok ? bytes + buf.size() : -1;
}

bool Run(const char *AWhen, int32_t ALib)
{
    constexpr int cExports = 100;
    constexpr int cWorkers = 8;
    long first = -1, most = 0;
    qint64 size = 0;
    // Eight workers that live through all exports and take them in turn, one at a time,
    // as the server's pool hands out requests: each keeps its own heap.
    std::atomic<int> turn{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (int w = 0; w < cWorkers; ++w)
        pool.emplace_back([&, w] {
            for (;;) {
                const int i = turn.load();
                if (i >= cExports || failed)
                    return;
                if (i % cWorkers != w) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                const qint64 got = Export(ALib);
                if (got < 0)
                    failed = true;
                size = got;
                const long rss = vcbench::ProcStatusKb("VmRSS:");
                if (i == 0)
                    first = rss;
                most = std::max(most, rss);
                turn = i + 1;
            }
        });
    for (auto &t : pool)
        t.join();
    if (failed)
        return false;
    std::printf("%s: export of %.1f MB; RSS after the first %.1f MB, at most %.1f MB over %d (+%.1f MB; target +16 MB)\n",
                AWhen, size / 1048576.0, first / 1024.0, most / 1024.0, cExports, (most - first) / 1024.0);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    vc::StartSettingsModule(dir.filePath(QStringLiteral("Player")), {});
    const TDatabaseParams p = vcbench::OpenBenchSQLite(dir);
    int32_t lib = -1;
    if (!dmSQLite || !dmSQLite->PingResult() || !vcbench::FillBenchLibrary(lib, 100000))
        return 1;
    std::printf("RSS after the bulk add: %.1f MB\n", vcbench::ProcStatusKb("VmRSS:") / 1024.0);
    if (!Run("right after the bulk add", lib))
        return 1;
    DoneAdditionalInfoStorage();
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    if (!dmSQLite || !Run("database opened again", lib))
        return 1;
    DoneAdditionalInfoStorage();
    return 0;
}
