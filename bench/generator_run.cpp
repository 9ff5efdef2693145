// A 24-hour playlist from a 100 000-track SQLite library, as a figure to track against a
// reference measured in the same run:
//   generator   TGen::GeneratePlaylist over four categories of the whole library (random
//               with priority rules, random (fast), in order, random), artist and title
//               separation on; tags and lengths come from the cache and every file is a
//               hard link to one generated second, so nothing is decoded;
//   reference   one query of the same rows and columns (the library's tracks with their
//               cached tags and lengths) on a connection of its own.
// The ratio is the cost of loading, filtering, weighing and picking on top of reading; each
// is the best of VC_BENCH_ROUNDS (3) taken in turn, and every round must save the same file.
// VC_BENCH_TRACKS sets another library size. VC_BENCH_LIBRARY names a folder that keeps the
// library (database and files) between runs: a run that finds none there makes it and
// stops, the next ones measure on it.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "generator/gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool Fill(const QString &AFolder, int32_t &ALib, int ACount)
{
    const QString one = AFolder + QStringLiteral("/one.flac");
    if (QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1", "-c:a", "flac", one}) != 0)
        return false;
    if (!dmSQLite->LibraryCreate(QStringLiteral("Bench"), ALib))
        return false;
    return dmSQLite->Exec(
        [&] {
            for (int i = 0; i < ACount; ++i) {
                const QString fn = AFolder + QStringLiteral("/Artist %1 - Title %2.flac").arg(i % 700).arg(i);
                // a file system keeps at most some 65 000 links to one file: a fresh copy
                // every 50 000
                const QString source = one + QStringLiteral(".%1").arg(i / 50000);
                if (i % 50000 == 0 && !QFile::copy(one, source))
                    return;
                if (::link(QFile::encodeName(source).constData(), QFile::encodeName(fn).constData()) != 0)
                    return;
                const int64_t id = dmSQLite->GetTrackId(fn, true);
                TPlaylistEntry e;
                e.Filename = fn;
                e.Artist = QStringLiteral("Artist %1").arg(i % 700);
                e.Title = QStringLiteral("Title %1").arg(i);
                e.Album = QStringLiteral("Album %1").arg(i / 12);
                e.Genre = i % 3 ? QStringLiteral("Pop") : QStringLiteral("Rock");
                e.Year = QString::number(1960 + i % 60);
                e.Duration = 180000 + i % 120000;
                dmSQLite->CacheSet(fn, id, e, TCacheMember::crTag);
                dmSQLite->CacheSet(fn, id, e, TCacheMember::crLength);
                dmSQLite->LibraryAddTrack(ALib, id, fn);
            }
        },
        QStringLiteral("bench fill"));
}

TCategory *AddCategory(TGenSettings &S, const QString &AName, int AInsert)
{
    TCategory *c = S.GetCategories()->Add();
    c->CategoryID = QStringLiteral("{%1}").arg(AName);
    c->Name = AName;
    c->SrcPlaylists = QStringLiteral("Library: Bench");
    c->SrcInsertType = AInsert;
    c->SrcPos = 1;
    c->Length0 = 1;
    S.GetParts()->Add()->CatID = c->CategoryID;
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    vc::StartSettingsModule(dir.filePath(QStringLiteral("Listsmith")), {});
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
    const int count = qEnvironmentVariableIntValue("VC_BENCH_TRACKS") > 0 ? qEnvironmentVariableIntValue("VC_BENCH_TRACKS")
                                                                          : 100000;
    const QString kept = qEnvironmentVariable("VC_BENCH_LIBRARY");
    const QString libraryFolder = kept.isEmpty() ? dir.path() : kept;
    if (!kept.isEmpty() && !QDir().mkpath(kept)) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(kept));
        return 1;
    }
    TDatabaseParams p;
    p.DBPath = libraryFolder + QStringLiteral("/tracks.db");
    p.UsrDir = dir.path() + QLatin1Char('/');
    p.SkipCacheValidation = true;
    const bool reuse = !kept.isEmpty() && QFile::exists(p.DBPath);
    SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    int32_t lib = reuse && dmSQLite ? dmSQLite->LibraryGetIdByName(QStringLiteral("Bench")) : -1;
    QList<TLibraryTrack> made;
    if (!dmSQLite || !dmSQLite->PingResult() || (!reuse && !Fill(libraryFolder, lib, count)) || lib < 0 ||
        !dmSQLite->LibrarySelect(lib, made) || made.size() != count) {
        std::fprintf(stderr, reuse ? "the kept library is not one of %d tracks\n" : "the library could not be made\n", count);
        return 1;
    }
    made.clear();
    if (!kept.isEmpty() && !reuse) {
        std::printf("library of %d tracks made in %s; run again to measure\n", count, qPrintable(kept));
        DoneAdditionalInfoStorage();
        return 0;
    }

    TGenSettings preset;
    preset.UseLen = true;
    preset.Len = 24 * 60;
    preset.DontRepeatArtist = preset.DontRepeatTitle = true;
    preset.UseLastPlayed = false;
    TCategory *weighed = AddCategory(preset, QStringLiteral("Weighed"), 0);
    auto *rule = weighed->GetPriorityRules()->Add();
    rule->Cond = TPriorityRuleCond::prGenre;
    rule->CondVal = QStringLiteral("Rock");
    rule->Actn = TPriorityRuleAction::rcInc;
    rule->ActnVal = 30;
    AddCategory(preset, QStringLiteral("Fast"), 2);
    AddCategory(preset, QStringLiteral("Ordered"), 1);
    AddCategory(preset, QStringLiteral("Shuffled"), 0);

    const auto peakMb = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_maxrss) / 1024.0;
    };
    const double peakBefore = peakMb();
    const auto generate = [&](QByteArray &AFile, size_t &ATracks, int64_t &ASecs) {
        SeedGeneratorRandom(1);
        QElapsedTimer t;
        t.start();
        TGen gen(&preset, nullptr, nullptr);
        gen.OnReportLine = [](const QString &) {};
        const QString fn = dir.filePath(QStringLiteral("day.m3u8"));
        ASecs = gen.GeneratePlaylist(fn, true, true);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        ATracks = gen.Result().size();
        QFile f(fn);
        AFile = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return ms;
    };
    const auto reference = [&](int64_t &ARows) {
        QElapsedTimer t;
        t.start();
        ARows = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_reference"));
            db.setDatabaseName(p.DBPath);
            if (db.open()) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                q.exec(QStringLiteral("SELECT l.track_id, l.fn, t.title, t.artist, t.album, t.year, t.comment, t.genre, "
                                      "t.length FROM library_%1 l LEFT JOIN taginfo t ON t.track_id = l.track_id "
                                      "ORDER BY l.track_id")
                           .arg(lib));
                while (q.next())
                    ARows += q.value(8).toLongLong() > 0 ? 1 : 0;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_reference"));
        return double(t.nsecsElapsed()) / 1e6;
    };

    // Rounds of both in turn, the best of each: a shared machine's load comes and goes.
    const int rounds = qEnvironmentVariableIntValue("VC_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("VC_BENCH_ROUNDS") : 3;
    QByteArray first;
    size_t tracks = 0;
    int64_t secs = 0, rows = 0;
    double genMs = 0, refMs = 0, peakAfter = 0;
    for (int r = 0; r < rounds; ++r) {
        QByteArray file;
        const double g = generate(file, tracks, secs);
        if (r == 0) {
            first = file;
            peakAfter = peakMb();
        } else if (file != first) {
            std::fprintf(stderr, "round %d made another playlist\n", r + 1);
            return 1;
        }
        const double ref = reference(rows);
        genMs = r == 0 ? g : std::min(genMs, g);
        refMs = r == 0 ? ref : std::min(refMs, ref);
    }
    std::printf("tracks %d, playlist %zu tracks / %lld s\n", count, tracks, (long long)secs);
    std::printf("generator %.1f ms, reference %.1f ms (%lld rows), best of %d, ratio %.1f\n", genMs, refMs,
                (long long)rows, rounds, refMs > 0 ? genMs / refMs : 0.0);
    std::printf("peak resident %.0f MB after the first run, %.0f MB before it\n", peakAfter, peakBefore);
    DoneAdditionalInfoStorage();
    return tracks == 0 ? 1 : 0;
}
