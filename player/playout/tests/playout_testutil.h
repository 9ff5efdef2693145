#pragma once
// A data folder of its own for the playout tests, and history entries made to order.
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/playedtracks.h"

#include <QReadWriteLock>
#include <QTemporaryDir>
#include <QWriteLocker>
#include <gtest/gtest.h>

namespace playouttest {

// The program folder without "uid.ini" is the data folder.
class DataFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        vc::SetupDataFolder(Tmp.path() + QLatin1Char('/'), {});
        ASSERT_TRUE(UsrDir().startsWith(Tmp.path()));
    }
};

inline std::unique_ptr<TPlayedTrack> Played(const QString &AArtist, const QString &ATitle, TDateTime ATS,
                                            const QString &AFile = {}, const QString &AAlbum = {})
{
    auto pt = std::make_unique<TPlayedTrack>();
    pt->T.Artist = AArtist;
    pt->T.Title = ATitle;
    pt->T.Album = AAlbum;
    pt->T.Filename = AFile;
    pt->Title = ATitle;
    pt->PlaylistTitle = ATitle;
    pt->TS = ATS;
    return pt;
}

// Empties a history.
inline void ClearHistory(TPlayedTracks &H)
{
    QWriteLocker lock(&H.FTracksCS);
    H.FTracks.clear();
}

} // namespace playouttest
