#pragma once
// The fixture of the generator's window tests: a program folder for the language files,
// a data folder, and a message box that records what it was told.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString &AValue, std::ostream *AOut) { *AOut << '"' << AValue.toStdString() << '"'; }
inline void PrintTo(const QStringList &AValue, std::ostream *AOut)
{
    *AOut << '[' << AValue.join(QStringLiteral("|")).toStdString() << ']';
}

class ListsmithWindows : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Prog = nullptr;
    static void SetUpTestSuite()
    {
        Prog = new QTemporaryDir;
        vc::StartSettingsModule(Prog->filePath(QStringLiteral("Listsmith")), {});
    }
    static void TearDownTestSuite()
    {
        delete Prog;
        Prog = nullptr;
    }

    QTemporaryDir Dir;
    QString P;
    QStringList Told;
    int Answer = IDYES;
    vc::TMessageBoxPresenter Old;

    void SetUp() override
    {
        P = Dir.path() + QLatin1Char('/');
        vc::SetupDataFolder(P, {});
        QDir(AppDir() + QStringLiteral("Lang")).removeRecursively();
        Old = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int) {
            Told << c + QLatin1Char('|') + t;
            return Answer;
        });
    }
    void TearDown() override { vc::SetMessageBoxPresenter(Old); }

    // A language file of the "En" folder in the program folder.
    static void PutLangFile(const QString &AName, const QByteArray &AText)
    {
        QDir().mkpath(AppDir() + QStringLiteral("Lang/En"));
        ASSERT_TRUE(vctest::writeFile(AppDir() + QStringLiteral("Lang/En/") + AName, AText));
    }
    void PutDataFile(const QString &AName, const QByteArray &AText)
    {
        QDir().mkpath(QFileInfo(P + AName).absolutePath());
        ASSERT_TRUE(vctest::writeFile(P + AName, AText));
    }
};

// Runs AAct on the next modal dialog once it is up (and, unless it closed it, rejects it).
inline void OnNextModal(std::function<void(QWidget *)> AAct)
{
    QTimer::singleShot(0, [AAct] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            OnNextModal(AAct);
            return;
        }
        AAct(w);
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    });
}

// The generator's track database at ADbPath, tags read in this process.
inline void OpenGeneratorDatabase(const QString &ADbPath, const QString &AUsrDir)
{
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
    TDatabaseParams db;
    db.DBPath = ADbPath;
    db.UsrDir = AUsrDir;
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, db);
}

// ACount FLAC tones of two seconds in AFolder, named "0.flac" and on, the artist "A" and
// the number.
inline void MakeTones(const QString &AFolder, int ACount)
{
    QDir().mkpath(AFolder);
    for (int i = 0; i < ACount; ++i)
        ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2", "-metadata",
                                                QStringLiteral("artist=A%1").arg(i), "-c:a", "flac",
                                                AFolder + QStringLiteral("/%1.flac").arg(i)}),
                  0);
}
