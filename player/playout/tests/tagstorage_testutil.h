#pragma once
// The process's settings, a profile and a real track-record storage (SQLite in a folder of
// the suite's own) for suites that read tags.
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "player/playout/tests/playout_testutil.h"

#include <QTemporaryDir>
#include <memory>

namespace playouttest {

class TTagStorage
{
public:
    // Call from SetUpTestSuite.
    void Start()
    {
        EnsureSettingsModule();
        if (!Profile()) {
            FProfile = std::make_unique<TProfileStd>();
            SetProfile(FProfile.get());
        }
        FDir = std::make_unique<QTemporaryDir>();
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.DBPath = FDir->filePath(QStringLiteral("tracks.db"));
        p.UsrDir = FDir->path();
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    }
    // Call from TearDownTestSuite.
    void Stop()
    {
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        if (FProfile) {
            SetProfile(nullptr);
            FProfile.reset();
        }
        FDir.reset();
    }

private:
    std::unique_ptr<TProfileStd> FProfile;
    std::unique_ptr<QTemporaryDir> FDir;
};

} // namespace playouttest
