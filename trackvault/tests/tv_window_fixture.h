/*
 * Runs the library window against a fresh track database for each test, once per backend, and
 * records the message boxes it raises. SetUp opens the database, clears the settings files and
 * installs the box presenter; the test then fills libraries with NewLib and Add, calls Open to
 * build the window, and works on Form. Data and settings wanted at the window's start must be in
 * place before Open. Boxes collects what was shown and Answers feeds the replies. TearDown takes
 * the window down before the presenter and the database it uses.
 */
#pragma once
// The library window in this process over the real track database (an SQLite file and the
// test MariaDB), with boxes answered through the message-box presenter.
#include "controls/suaccessible.h"
#include "trackvault/frm_library.h"

#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/db_testsupport.h"
#include "testsupport/testutil.h"
#include "trackvault/tests/tv_testutil.h"
#include "trackvault/tv_composition.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

namespace tvtest {

using dbtest::Backend;
using namespace vc::tv;

struct Box
{
    QString Text, Caption;
    int Flags;
};

class LibraryWindow : public ::testing::TestWithParam<Backend>
{
protected:
    static void SetUpTestSuite()
    {
        tvtest::EnsurePrivateSettings();
        vc::InstallAccessibleControls(); // as the program does before its first window
        ComposeTrackvault();
    }
    void SetUp() override
    {
        if (IsMySQL() && !Env.Available())
            GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/test starts the server)";
        static int serial = 0;
        // The process id separates test programs running at once, the serial the tests within one
        // process.
        DBName = QStringLiteral("%1_tv_%2_%3").arg(Env.DB).arg(QCoreApplication::applicationPid()).arg(++serial);
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.UsrDir = Dir.path() + QLatin1Char('/');
        p.SkipCacheValidation = true; // the tracks of the tables have no files
        if (IsMySQL()) {
            p.Host = Env.Socket;
            p.User = Env.User;
            p.Pass = Env.Pass;
            p.Database = DBName;
            // SystemIni outlasts the test, so both branches set the backend; otherwise the value
            // of an earlier case would remain.
            SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiMySQL;
            InitAdditionalInfoStorage(TAddInfoStorageType::aiMySQL, p);
        } else {
            p.DBPath = Dir.filePath(QStringLiteral("tracks.db"));
            SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
            InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        }
        ASSERT_TRUE(dmSQLite && dmSQLite->PingResult());
        QFile::remove(TBaseIni::FileName());
        QFile::remove(TBaseIni::FileName() + ".bak");
        QFile::remove(GetPermissionsFileName());
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int F) {
            Boxes.push_back({T, C, F});
            if (!Answers.empty()) {
                const int a = Answers.front();
                Answers.pop_front();
                return a;
            }
            // Without a queued answer a Yes/No box is declined and other boxes get OK, so with
            // Answers = {IDYES} a second question gets No. The low four bits of the flags hold the
            // button set.
            return (F & 0xF) == MB_YESNO ? IDNO : IDOK;
        });
        TLibraryFrm::SetCreateAudio(false);
    }
    void TearDown() override
    {
        Form.reset();
        vc::SetMessageBoxPresenter(OldPresenter);
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        // TearDown also runs after the skip in SetUp, when there is no server to connect to.
        if (IsMySQL() && Env.Available()) {
            dbtest::RawDb raw(Backend::MySQL, {});
            raw.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DBName));
        }
    }
    bool IsMySQL() const { return GetParam() == Backend::MySQL; }

    // -1 leaves LastBaseId as the settings have it; another id is saved first, for the window to
    // open at its start.
    void Open(int ALastBaseId = -1)
    {
        if (ALastBaseId != -1) {
            TBaseIni b;
            b.LastBaseId = ALastBaseId;
            ASSERT_TRUE(b.Save());
        }
        Form = std::make_unique<TLibraryFrm>();
        // The tests that look at which rows are on screen rely on this fixed size.
        Form->resize(1200, 600);
        Form->show();
        ASSERT_TRUE(Form->InitDone());
    }
    int32_t NewLib(const QString &AName)
    {
        int32_t id = -1;
        EXPECT_TRUE(dmSQLite->LibraryCreate(AName, id));
        return id;
    }
    int64_t Add(int32_t ALib, const QString &AFN, TPlaylistEntry AParams)
    {
        AParams.Filename = AFN;
        // The entry serves both as cached tags and as the track's own record; a track without
        // cached tags is added by passing a null fourth argument.
        return dbtest::AddLibraryTrack(*dmSQLite, ALib, AFN, &AParams, &AParams);
    }
    QStringList Shown() const
    {
        QStringList out;
        for (int i = 0; i < Form->Model()->Count(); ++i)
            out << QFileInfo(Form->Model()->Node(i).FN).fileName();
        return out;
    }
    // What the track editor would have stored.
    void SetRating(int64_t ATrackId, int ARating)
    {
        // The whole record is read first, so that storing it changes nothing but the rating.
        TPlaylistEntry t;
        bool valid = false;
        ASSERT_TRUE(dmSQLite->GetTrackParams(ATrackId, t, valid));
        t.Rating = ARating;
        ASSERT_TRUE(dmSQLite->SetTrackParams(ATrackId, t));
    }
    QStringList BoxTexts() const
    {
        QStringList out;
        for (const Box &b : Boxes)
            out << b.Text;
        return out;
    }
    QString Wav(const QString &AName, double ASeconds = 1.0)
    {
        const QString fn = Media.filePath(AName);
        QDir().mkpath(QFileInfo(fn).absolutePath());
        EXPECT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", fn, "synth", QString::number(ASeconds),
                                             "sine", "440"}),
                  0);
        return fn;
    }

    dbtest::MySQLEnv Env;
    QString DBName;
    QTemporaryDir Dir, Media;
    std::unique_ptr<TLibraryFrm> Form;
    vc::TMessageBoxPresenter OldPresenter;
    std::vector<Box> Boxes;
    std::deque<int> Answers;
};

} // namespace tvtest
