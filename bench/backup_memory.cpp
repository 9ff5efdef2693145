// The settings backup's peak memory: a data folder holding two 800 MB recordings and the
// same folder with two 8 MB ones, in the same run. Figures: the process's peak resident
// memory above its idle level for each, and that as a share of the data saved (target: the
// large folder under 64 MB above idle, whatever the files' sizes).
#include "bench/bench_util.h"
#include "player/reports/vc_backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// Sparse, with a random megabyte every 64 MB: quick to make, and the deflater meets both.
bool MakeRecording(const QString &APath, int64_t ABytes)
{
    const int fd = ::open(QFile::encodeName(APath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, ABytes) != 0)
        return false;
    std::mt19937 rng(7);
    std::vector<uint32_t> block(1 << 18);
    for (int64_t at = 0; at + int64_t(block.size() * 4) <= ABytes; at += int64_t(64) << 20) {
        for (uint32_t &w : block)
            w = rng();
        if (::pwrite(fd, block.data(), block.size() * 4, at) != ssize_t(block.size() * 4))
            return false;
    }
    return ::close(fd) == 0;
}

struct TRun
{
    long AboveIdleKb = -1;
    double Seconds = 0;
    qint64 ArchiveBytes = 0;
};

TRun Backup(const QString &ARoot, int64_t AFileBytes)
{
    const QString data = ARoot + QStringLiteral("/data/");
    QDir().mkpath(data + QStringLiteral("Stream Archive"));
    QFile ini(data + QStringLiteral("player.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(QByteArray(20000, 'x')) != 20000)
        return {};
    ini.close();
    for (int i = 0; i < 2; ++i)
        if (!MakeRecording(data + QStringLiteral("Stream Archive/rec%1.mp3").arg(i), AFileBytes))
            return {};
    const QString zip = ARoot + QStringLiteral("/b.zip");
    // The peak is reset to what the process holds now: idle.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
        refs.close();
    }
    const long idle = vcbench::ProcStatusKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    const vc::TBackupResult r = vc::SettingsBackupWrite(data, zip);
    TRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.Fatal.isEmpty() || !r.Errors.isEmpty()) {
        std::fprintf(stderr, "backup failed: %s %s\n", qPrintable(r.Fatal), qPrintable(r.Errors.join(u' ')));
        return run;
    }
    run.AboveIdleKb = vcbench::ProcStatusKb("VmHWM:") - idle;
    run.ArchiveBytes = QFileInfo(zip).size();
    QDir(ARoot).removeRecursively();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vc_bench_backupXXXXXX"));
    // The large one first: it meets a fresh heap, so nothing of the other helps it.
    const TRun big = Backup(dir.filePath(QStringLiteral("large")), int64_t(800) << 20);
    const TRun ref = Backup(dir.filePath(QStringLiteral("small")), int64_t(8) << 20);
    if (ref.AboveIdleKb < 0 || big.AboveIdleKb < 0)
        return 1;
    std::printf("reference (2 x 8 MB):  peak %.1f MB above idle, %.2f s\n", ref.AboveIdleKb / 1024.0, ref.Seconds);
    std::printf("large (2 x 800 MB):    peak %.1f MB above idle, %.2f s, archive %.0f MB\n", big.AboveIdleKb / 1024.0,
                big.Seconds, big.ArchiveBytes / 1048576.0);
    // Against the data it saved: a backup that held its files would come near 1.
    std::printf("peak above idle / data saved: large %.4f, reference %.4f (target: large under 64 MB above idle)\n",
                big.AboveIdleKb / (1600.0 * 1024), ref.AboveIdleKb / (16.0 * 1024));
    return big.AboveIdleKb < 64 * 1024 ? 0 : 2;
}
