// The playlist frame with 10 000 rows, offscreen, against references measured in the same
// run:
// - a 10 000-item M3U loaded into the frame and painted to its first screen, against
//   LoadM3UFile of the same file (target: ratio under 2);
// - one screen painted at rows 0, 5000 and 9990 of the long list, against one screen of a
//   100-row list (target: under 1.2);
// - a search step over the 10 000 rows that finds nothing, against a plain substring scan
//   of their titles (target: under 3).
// Prints the best time of several runs and the ratios.
//
// With "read" or "load" as its argument it makes the same list, runs that step once to warm
// up and once between callgrind's start and stop requests, and prints nothing else: see
// bench/playlist_load_callgrind.sh.
#include "bench_util.h"
#include "core/settingsstartup.h"
#include "playback/m3u.h"
#include "playback/playlist.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistmodel.h"
#include "controls/suvirtualtree.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

bool WriteList(const QString &AFile, int ACount)
{
    QByteArray text = "#EXTM3U\r\n";
    for (int i = 0; i < ACount; ++i)
        text += QStringLiteral("#EXTINF:%1,Artist %2 - Title number %3\r\n/srv/music/Artist %2/Title number %3.mp3\r\n")
                    .arg(180 + i % 120)
                    .arg(i % 700)
                    .arg(i)
                    .toUtf8();
    QFile f(AFile);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Paints the list's visible rows once, as a screen update does.
void PaintScreen(vc::TPlaylistFr &AFrame, QImage &ACanvas)
{
    QPainter p(&ACanvas);
    AFrame.FLV->viewport()->render(&p);
}

// A new frame with the list loaded and its first screen painted, as a user opens one; its
// row count.
int LoadAndShow(const QString &AList, QImage &ACanvas)
{
    vc::TPlaylistFr fr;
    fr.Init(nullptr);
    fr.resize(1000, 700);
    fr.show();
    fr.LoadFromPlaylist(AList, {}, false, false, false);
    QCoreApplication::processEvents();
    PaintScreen(fr, ACanvas);
    return fr.Model()->rowCount();
}

// One instrumented run of the reference or of the load, after one warm-up run.
int CallgrindStep(const QString &AMode, const QString &AList)
{
    QImage canvas(1000, 700, QImage::Format_RGB32);
    int rows = 0;
    const bool read = AMode == QLatin1String("read");
    const auto step = [&] {
        if (read) {
            TPlaylistEntryArr e;
            LoadM3UFile(AList, e);
            rows = int(e.size());
        } else {
            rows = LoadAndShow(AList, canvas);
        }
    };
    step();
    CALLGRIND_START_INSTRUMENTATION;
    step();
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("mode=%s rows=%d\n", qPrintable(AMode), rows);
    return rows == 10000 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    vc::StartSettingsModule(dir.filePath(QStringLiteral("player")), {});
    const QString longList = dir.filePath(QStringLiteral("long.m3u8"));
    const QString shortList = dir.filePath(QStringLiteral("short.m3u8"));
    if (!WriteList(longList, 10000) || !WriteList(shortList, 100))
        return 1;
    if (argc > 1) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        if (mode != QLatin1String("read") && mode != QLatin1String("load")) {
            std::fprintf(stderr, "usage: %s [read|load]\n", argv[0]);
            return 2;
        }
        return CallgrindStep(mode, longList);
    }
    const int runs = 5;
    QImage canvas(1000, 700, QImage::Format_RGB32);

    // 1. Load and first screen against reading the file. The three are run in turn, so that a
    // busy moment of the machine falls on each of them alike.
    TPlaylistEntryArr entries;
    LoadM3UFile(longList, entries); // warm the page cache
    int rows = 0;
    double read = 1e9, insert = 1e9, load = 1e9;
    for (int i = 0; i < runs; ++i) {
        read = std::min(read, vcbench::BestSeconds(1, [&] {
            TPlaylistEntryArr e;
            LoadM3UFile(longList, e);
        }));
        insert = std::min(insert, vcbench::BestSeconds(1, [&] {
            TPlaylist pl;
            TPlaylistAddParams p;
            pl.InsertTracks(longList, p);
        }));
        load = std::min(load, vcbench::BestSeconds(1, [&] { rows = LoadAndShow(longList, canvas); }));
    }
    std::printf("TPlaylist::InsertTracks alone: %.2f ms\n", insert * 1000);

    // 2. One screen at rows 0, 5000 and 9990 against a 100-row list.
    vc::TPlaylistFr longFr, shortFr;
    for (vc::TPlaylistFr *fr : {&longFr, &shortFr}) {
        fr->Init(nullptr);
        fr->resize(1000, 700);
        fr->show();
    }
    longFr.LoadFromPlaylist(longList, {}, false, false, false);
    shortFr.LoadFromPlaylist(shortList, {}, false, false, false);
    QCoreApplication::processEvents();
    const double shortScreen = vcbench::BestSeconds(runs * 4, [&] { PaintScreen(shortFr, canvas); });
    double worstLong = 0;
    for (int row : {0, 5000, 9990}) {
        longFr.ScrollIntoView(row, false, false);
        QCoreApplication::processEvents();
        const double t = vcbench::BestSeconds(runs * 4, [&] { PaintScreen(longFr, canvas); });
        std::printf("screen at row %d: %.3f ms\n", row, t * 1000);
        worstLong = std::max(worstLong, t);
    }

    // 3. A search step that finds nothing against a plain scan of the titles.
    longFr.ShowSearchPane();
    longFr.edSearch->blockSignals(true);
    longFr.edSearch->setText(QStringLiteral("no such words"));
    longFr.edSearch->blockSignals(false);
    const double search = vcbench::BestSeconds(runs, [&] { longFr.SearchStep(0); });
    const TPlaylist &pl = *longFr.Playlist();
    int hits = 0;
    const QString needle = QStringLiteral("no such words");
    const double scan = vcbench::BestSeconds(runs, [&] {
        hits = 0;
        for (int i = 0; i < pl.Count(); ++i)
            hits += pl.GetPlaylistItem(i)->TrackTitle.contains(needle, Qt::CaseInsensitive);
    });

    std::printf("rows: %d, search hits: %d / %d\n", rows, longFr.SearchPos() + 1, hits);
    std::printf("load and first screen: %.2f ms, LoadM3UFile: %.2f ms (best of %d)\n", load * 1000, read * 1000, runs);
    std::printf("ratio: %.2f (target under 2)\n", load / read);
    std::printf("screen of 10000 rows (worst of three places): %.3f ms, of 100 rows: %.3f ms\n", worstLong * 1000,
                shortScreen * 1000);
    std::printf("ratio: %.2f (target under 1.2)\n", worstLong / shortScreen);
    std::printf("search step finding nothing: %.2f ms, substring scan of titles: %.2f ms\n", search * 1000,
                scan * 1000);
    std::printf("ratio: %.2f (target under 3)\n", search / scan);
    return 0;
}
