// The folder search behind "add folder" against `find -type f` of the same tree, in the
// same run: a generated tree of 20 000 files (200 folders in two levels, mixed extensions,
// some in capitals). Prints both times (best of the runs) and the ratio; the target is a
// ratio under 2.
#include "bench_util.h"
#include "playback/m3u.h"
#include "player/panels/frm_progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const char *exts[] = {"mp3", "MP3", "wav", "flac", "ogg", "txt", "jpg", "m4a"};
    int files = 0;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString folder = dir.filePath(QStringLiteral("artist%1/album%2").arg(a).arg(b));
            QDir().mkpath(folder);
            for (int f = 0; f < 100; ++f, ++files) {
                QFile file(folder + QStringLiteral("/%1 track.%2")
                                        .arg(f, 3, 10, QLatin1Char('0'))
                                        .arg(QLatin1String(exts[(a + b + f) % 8])));
                if (!file.open(QIODevice::WriteOnly))
                    return 1;
            }
        }
    }
    const QStringList supported = SupportedExtensions();
    qsizetype found = 0;
    const int runs = 7;
    // Warm the page cache for both.
    vc::SearchMediaFiles(dir.path(), supported);
    vcbench::Run({"find", dir.path().toStdString(), "-type", "f"});
    const double ours =
        vcbench::BestSeconds(runs, [&] { found = vc::SearchMediaFiles(dir.path(), supported).size(); });
    const double find =
        vcbench::BestSeconds(runs, [&] { vcbench::Run({"find", dir.path().toStdString(), "-type", "f"}); });
    std::printf("files in tree: %d, media files found: %lld\n", files, static_cast<long long>(found));
    std::printf("folder search: %.2f ms, find -type f: %.2f ms (best of %d)\n", ours * 1000, find * 1000, runs);
    std::printf("ratio: %.2f (target under 2)\n", ours / find);
    return 0;
}
