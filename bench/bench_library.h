#pragma once
// A generated library for the benchmarks of the list windows: ACount tracks of 700 artists
// with their tags and lengths in the cache, in a new library "Bench" of the open module.
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"

#include <QTemporaryDir>

namespace vcbench {

// Opens the track database as an SQLite file "tracks.db" in ADir (cache validation off)
// and returns its parameters.
inline TDatabaseParams OpenBenchSQLite(const QTemporaryDir &ADir)
{
    TDatabaseParams p;
    p.DBPath = ADir.filePath(QStringLiteral("tracks.db"));
    p.UsrDir = ADir.path() + QLatin1Char('/');
    p.SkipCacheValidation = true;
    SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    return p;
}

inline bool FillBenchLibrary(int32_t &ALib, int ACount)
{
    if (!dmSQLite->LibraryCreate(QStringLiteral("Bench"), ALib))
        return false;
    dmSQLite->SetSkipCacheValidation(true);
    return dmSQLite->Exec(
        [&] {
            for (int i = 0; i < ACount; ++i) {
                const QString fn = QStringLiteral("/srv/music/Artist %1/Title number %2.mp3").arg(i % 700).arg(i);
                const int64_t id = dmSQLite->GetTrackId(fn, true);
                TPlaylistEntry e;
                e.Filename = fn;
                e.Artist = QStringLiteral("Artist %1").arg(i % 700);
                e.Title = QStringLiteral("Title number %1").arg(i);
                e.Duration = 180000 + i % 120000;
                dmSQLite->CacheSet(fn, id, e, TCacheMember::crTag);
                dmSQLite->CacheSet(fn, id, e, TCacheMember::crLength);
                dmSQLite->LibraryAddTrack(ALib, id, fn);
            }
        },
        QStringLiteral("bench fill"));
}

} // namespace vcbench
