#pragma once
// The settings module of this test process on a data folder of its own, and the editor's
// window offscreen over an SQLite track database with the message boxes it shows kept.
#include "core/datafolder.h"
#include "core/libraryutils.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/trackfilehandover.h"
#include "core/systemini.h"
#include "cuebench/ttmain.h"
#include "controls/audiopaint.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace cbtest {

using namespace vc::cuebench;

inline void EnsurePrivateSettings()
{
    // Settings are started once in a process, and later tests share them. The environment variable
    // has to be set before StartSettingsModule, and the two directories are static so that they
    // last until the process ends.
    if (PlayerIni())
        return;
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    static QTemporaryDir prog;
    vc::StartSettingsModule(prog.filePath(QStringLiteral("Cuebench")), {});
    QDir().mkpath(UsrDir() + QStringLiteral("Temp"));
}

inline QString SqliteValue(const QString &ADb, const QString &ASql)
{
    // A missing row and a NULL both come back as an empty string, which toInt turns into 0.
    QByteArray out;
    EXPECT_EQ(vctest::runProgram(QStringLiteral("sqlite3"), {"-readonly", ADb, ASql}, &out), 0);
    return QString::fromUtf8(out).trimmed();
}

struct TBox
{
    QString Text, Caption;
};

class EditorWindow : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString DB;
    std::vector<TBox> Boxes;
    vc::TMessageBoxPresenter Old;

    void SetUp() override
    {
        cbtest::EnsurePrivateSettings();
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.UsrDir = Dir.path() + QLatin1Char('/');
        // DB keeps the path given to the storage so that SqliteValue opens the same file.
        p.DBPath = DB = Dir.filePath(QStringLiteral("tracks.db"));
        SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        // The low four bits of the flags hold the button set, so a Yes/No question gets Yes and
        // other boxes get OK. The lambda holds this, which is why TearDown must put the old
        // presenter back before the fixture goes.
        Old = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int F) {
            Boxes.push_back({T, C});
            return (F & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override
    {
        vc::SetMessageBoxPresenter(Old);
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    QString Audio(const QString &AName, const QStringList &AExtra = {})
    {
        const QString f = Dir.filePath(AName);
        QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3", "-ac", "2",
                            "-metadata", "title=Old Title", "-metadata", "artist=Old Artist"};
        // ffmpeg applies options to the output named after them, so AExtra must come before the
        // file name.
        args << AExtra << f;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), args), 0);
        return f;
    }
    std::unique_ptr<TForm2> Open(const QString &AFile, HWND AStarter = 0)
    {
        vc::cuebench::TCommandLine c;
        c.FileName = AFile;
        c.Wnd = AStarter;
        auto f = std::make_unique<TForm2>(c);
        f->show();
        EXPECT_TRUE(vctest::waitUntil([&] { return f->Waveform->DataReady; }, 60000)) << "waveform of " << AFile.toStdString();
        SettleDetection(f.get());
        return f;
    }
    // The point scan has ended and its result, queued before the end, has arrived.
    static void SettleDetection(TForm2 *AForm)
    {
        EXPECT_TRUE(vctest::waitUntil([&] { return !AForm->Detecting(); }, 60000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The stored rating of the file; empty without a row.
    QString Rating(const QString &AFile)
    {
        return SqliteValue(DB, QStringLiteral("select rating from tracks2 where fn='%1'").arg(AFile));
    }
};

// The program that started the editor, as a window of this test.
struct TStarter
{
    // The handler holds this, so a TStarter must stay where it was built while its window exists.
    struct TMsg { UINT Msg; WPARAM W; LPARAM L; };
    std::deque<TMsg> Got;
    HWND Wnd = 0;
    TStarter()
    {
        for (UINT m : {vc::kTrackFileRequest, vc::kTrackFileNone, WM_CB_PREVIEW})
            AllowMessageBetweenPrograms(m);
        Wnd = AllocateHWnd([this](HWND, UINT AMsg, WPARAM AW, LPARAM AL) -> LRESULT {
            Got.push_back({AMsg, AW, AL});
            return 0;
        }, QStringLiteral("TStarterTest"));
    }
    ~TStarter() { DeallocateHWnd(Wnd); }
    // The wParams of every AMsg so far, in order.
    std::vector<WPARAM> Params(UINT AMsg) const
    {
        std::vector<WPARAM> r;
        for (const TMsg &m : Got)
            if (m.Msg == AMsg)
                r.push_back(m.W);
        return r;
    }
    bool WaitFor(UINT AMsg, size_t ACount)
    {
        // ACount is a total since construction, not the number of new messages; requests taken by
        // WaitNeighbour no longer count.
        return vctest::waitUntil([&] { return Params(AMsg).size() >= ACount; }, 30000);
    }
    bool WaitNeighbour(TMsg &AOut)
    {
        const bool ok = vctest::waitUntil([&] {
            for (auto it = Got.begin(); it != Got.end(); ++it)
                if (it->Msg == vc::kTrackFileRequest) {
                    // The request is removed, so the next call waits for a new one. On a timeout
                    // AOut keeps its old value.
                    AOut = *it;
                    Got.erase(it);
                    return true;
                }
            return false;
        }, 30000);
        return ok;
    }
    static bool SendFile(HWND AEditor, const QString &AFile, ULONG_PTR AData = 1, int ABytes = 2050)
    {
        QByteArray rec(ABytes, '\0');
        // The name goes in as UTF-16 at the front of a zeroed record and is cut to its size. The
        // default 2050 bytes hold 1025 units, so a name of up to 1024 stays zero-terminated.
        std::memcpy(rec.data(), AFile.utf16(), size_t(std::min<qsizetype>(AFile.size() * 2, ABytes)));
        COPYDATASTRUCT cds{AData, DWORD(rec.size()), rec.constData()};
        LRESULT r = 0;
        // The record points into rec, so the send has to finish before this returns. True means
        // that the editor handled the message, not that it accepted the file.
        return SendMessageTimeout(AEditor, WM_COPYDATA, 0, LPARAM(&cds), SMTO_ABORTIFHUNG, 5000, &r) != 0;
    }
};

} // namespace cbtest
