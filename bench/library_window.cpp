// The library window over 100 000 generated tracks, offscreen: the library opened to its
// first painted screen, and one keystroke in the artist filter to the repainted screen,
// each against LibrarySelect of the same query alone in the same run (target: ratio under
// 1.5). SQLite always; the MariaDB the test script starts when VC_TEST_MYSQL_SOCKET is set.
#include "bench_library.h"
#include "bench_util.h"
#include "core/baseini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "trackvault/frm_library.h"
#include "trackvault/tv_composition.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

// Prints the two ratios of one database; false when a step failed.
bool Measure(const char *AName, int32_t ALib, int ACount)
{
    // The form lives only inside this call, so it is destroyed before main closes the storage it
    // reads from.
    TLibraryFrm form;
    form.resize(1200, 800);
    form.show();
    QImage canvas(1200, 800, QImage::Format_RGB32);
    // Renders the list straight into the image, so the drawing is finished when the call returns
    // and falls inside the timed step.
    const auto paint = [&] {
        QPainter painter(&canvas);
        form.List()->viewport()->render(&painter);
    };
    // The artist text is read from the form at each call, so the query follows whatever the filter
    // holds then: empty during the open runs, "Artist 70" in the keystroke runs.
    const auto reference = [&](int &ARows) {
        QList<TLibraryTrack> list;
        int64_t total = 0;
        TLibraryBuildQueryParams p;
        p.LibraryId = ALib;
        p.Artist = form.edArtist->text();
        dmSQLite->LibrarySelect(form.SelectQuery(), list, p, total);
        ARows = int(list.size());
    };
    const auto open = [&] {
        form.SelectLibrary(ALib);
        paint();
    };
    // An untimed first open, so neither timed side pays for first-use work.
    open();
    int openRows = form.Model()->Count(), refOpen = 0;
    double ref = 1e9, shown = 1e9;
    // The two sides take turns and each keeps its fastest of five. The 1e9 start values lose to
    // the first real time.
    for (int i = 0; i < 5; ++i) {
        ref = std::min(ref, vcbench::BestSeconds(1, [&] { reference(refOpen); }));
        shown = std::min(shown, vcbench::BestSeconds(1, open));
    }
    std::printf("%s: open %d rows (reference %d): LibrarySelect %.1f ms, window %.1f ms, ratio %.2f (target under 1.5)\n",
                AName, openRows, refOpen, ref * 1000, shown * 1000, shown / ref);

    // One keystroke: "Artist 7" narrows to "Artist 70".
    int keyRows = 0, refKey = 0;
    const auto key = [&] {
        form.edArtist->setText(QStringLiteral("Artist 7"));
        form.edArtist->setText(QStringLiteral("Artist 70"));
        paint();
        keyRows = form.Model()->Count();
    };
    // QLineEdit signals no text change when given the text it already holds, so the filter has to
    // leave "Artist 70" before that keystroke can be repeated.
    const auto back = [&] { form.edArtist->setText(QStringLiteral("Artist 7")); };
    key();
    double kref = 1e9, kshown = 1e9;
    for (int i = 0; i < 5; ++i) {
        // Must run before back(): the filter still holds "Artist 70" here, and with "Artist 7" the
        // reference would time a different query.
        kref = std::min(kref, vcbench::BestSeconds(1, [&] { reference(refKey); }));
        // Outside the timed lambda, so the wider query's cost is not counted.
        back();
        kshown = std::min(kshown, vcbench::BestSeconds(1, [&] {
            form.edArtist->setText(QStringLiteral("Artist 70"));
            paint();
            keyRows = form.Model()->Count();
        }));
    }
    std::printf("%s: keystroke %d rows (reference %d): LibrarySelect %.1f ms, window %.1f ms, ratio %.2f "
                "(target under 1.5)\n",
                AName, keyRows, refKey, kref * 1000, kshown * 1000, kshown / kref);
    // Under callgrind (--instr-atstart=no): one more of each, counted apart ("ref", "key").
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    reference(refKey);
    CALLGRIND_DUMP_STATS_AT("ref");
    back();
    // Drops what back() cost, so the "key" dump holds just the keystroke and its repaint.
    CALLGRIND_ZERO_STATS;
    form.edArtist->setText(QStringLiteral("Artist 70"));
    paint();
    CALLGRIND_DUMP_STATS_AT("key");
    CALLGRIND_STOP_INSTRUMENTATION;
    // Judges row counts, not speed: a ratio over the target still returns true. The keyRows > 0
    // test stops two empty results from passing as a match.
    return openRows == ACount && refOpen == ACount && keyRows > 0 && keyRows == refKey;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    vc::StartSettingsModule(dir.filePath(QStringLiteral("Trackvault")), {});
    vc::tv::ComposeTrackvault();
    TLibraryFrm::SetCreateAudio(false);
    const int count = 100000;
    bool ok = true;

    const TDatabaseParams p = vcbench::OpenBenchSQLite(dir);
    int32_t lib = -1;
    if (!dmSQLite || !dmSQLite->PingResult() || !vcbench::FillBenchLibrary(lib, count))
        return 1;
    ok = Measure("SQLite", lib, count) && ok;
    // Closes the SQLite storage before the MariaDB one is opened; both are reached through
    // dmSQLite.
    DoneAdditionalInfoStorage();

    const QString socket = qEnvironmentVariable("VC_TEST_MYSQL_SOCKET");
    if (!socket.isEmpty()) {
        TDatabaseParams m = p;
        m.Host = socket;
        m.User = qEnvironmentVariable("VC_TEST_MYSQL_USER");
        m.Pass = qEnvironmentVariable("VC_TEST_MYSQL_PASS");
        // The process id gives each run its own database name: prefix "test" and process 4711 give
        // "test_tvbench_4711".
        m.Database = qEnvironmentVariable("VC_TEST_MYSQL_DB") + QStringLiteral("_tvbench_%1").arg(QCoreApplication::applicationPid());
        SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiMySQL;
        InitAdditionalInfoStorage(TAddInfoStorageType::aiMySQL, m);
        if (!dmSQLite || !dmSQLite->PingResult() || !vcbench::FillBenchLibrary(lib, count))
            return 1;
        // Measure stands left of &&, so it runs even when SQLite has already failed.
        ok = Measure("MariaDB", lib, count) && ok;
        DoneAdditionalInfoStorage();
    } else {
        // A missing server is no failure; the exit code then rests on SQLite alone.
        std::printf("MariaDB: VC_TEST_MYSQL_SOCKET is not set, not measured\n");
    }
    return ok ? 0 : 1;
}
