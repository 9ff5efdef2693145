// The search panel over 100 000 generated SQLite tracks with no row limit, offscreen: a
// search typed into the panel up to its first painted screen, against LibrarySelect of the
// same query alone, measured in the same run (target: ratio under 1.3). Prints the best
// time of several runs and the ratio.
#include "bench_library.h"
#include "bench_util.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "player/panels/fr_search.h"
#include "player/panels/panel_workers.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    vc::StartSettingsModule(dir.filePath(QStringLiteral("player")), {});
    TDatabaseParams p;
    p.DBPath = dir.filePath(QStringLiteral("tracks.db"));
    p.UsrDir = dir.path() + QLatin1Char('/');
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    if (!dmSQLite || !dmSQLite->PingResult())
        return 1;
    int32_t lib = -1;
    const int count = 100000;
    if (!vcbench::FillBenchLibrary(lib, count))
        return 1;
    PlayerIni()->SearchMaxResults = 0;

    const vc::TSettingsRefs settings(nullptr, *PlayerIni(), *SystemIni());
    vc::TSearchFr fr(settings);
    fr.resize(900, 700);
    fr.Init(true);
    fr.show();
    fr.SetLibraryId(lib);
    fr.ChooseField(vc::sfTitle);
    QImage canvas(900, 700, QImage::Format_RGB32);
    // Every title matches: the whole library comes back.
    const QString text = QStringLiteral("title");
    int rows = 0;
    const auto panel = [&] {
        fr.SearchBox()->setText(text);
        fr.RunSearch();
        QPainter painter(&canvas);
        fr.List()->viewport()->render(&painter);
        rows = fr.TotalTracks();
    };
    panel(); // warms the statement and the page cache
    const QString query = fr.SearchQuery();
    const TLibraryBuildQueryParams params = fr.QueryParams();
    int refRows = 0;
    const auto reference = [&] {
        QList<TLibraryTrack> list;
        int64_t total = 0;
        dmSQLite->LibrarySelect(query, list, params, total);
        refRows = int(list.size());
    };
    double ref = 1e9, shown = 1e9;
    for (int i = 0; i < 5; ++i) {
        ref = std::min(ref, vcbench::BestSeconds(1, reference));
        shown = std::min(shown, vcbench::BestSeconds(1, panel));
    }
    std::printf("rows: %d (reference %d)\n", rows, refRows);
    std::printf("LibrarySelect alone: %.1f ms\n", ref * 1000);
    std::printf("search to first painted screen: %.1f ms\n", shown * 1000);
    std::printf("ratio: %.2f (target under 1.3)\n", shown / ref);
    vc::WaitForPanelWorkers(20000);
    DoneAdditionalInfoStorage();
    return rows == count && refRows == count ? 0 : 1;
}
