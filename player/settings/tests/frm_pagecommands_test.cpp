// Page commands of the options dialog: the remote password box never shows the stored
// password, "Generate" makes one from the system's random source; picked files inside the
// data folder are stored relative to it.
#include "player/settings/frm_settings.h"
#include "player/settings/settings_values.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/systemini.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PageCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        while (System.OutputDevice->Count() < 7)
            System.OutputDevice->Add();
    }
    std::unique_ptr<TfrmSettings> Open()
    {
        auto f = std::make_unique<TfrmSettings>(nullptr, settingstest::TargetsIn(Dir, Player, System, Prof));
        f->FormShow();
        return f;
    }
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    TProfileStd Prof;
    settingstest::BoxRecorder Boxes;
};

} // namespace

TEST_F(PageCommands, GeneratedPasswordsAreTenLettersOrDigitsAndDiffer)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{10}$"));
    QSet<QString> seen;
    QSet<QChar> chars;
    for (int i = 0; i < 200; ++i) {
        const QString p = vc::GeneratePassword();
        EXPECT_TRUE(shape.match(p).hasMatch()) << p.toStdString();
        seen.insert(p);
        for (QChar c : p)
            chars.insert(c);
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_GT(chars.size(), 55); // all 62 kinds are drawn, not a few
}

// The stored password is never in the box, so "Show password" cannot show it; a generated
// one is shown and stored by OK; an untouched box keeps the stored one.
TEST_F(PageCommands, RemotePasswordShowsOnlyWhatWasMadeNow)
{
    for (bool generate : {false, true}) {
        SCOPED_TRACE(generate);
        Player.RemotePassword = QStringLiteral("stored-secret");
        auto f = Open();
        auto *box = f->Control<QLineEdit>("edRemotePassword");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().isEmpty());
        f->Control<QCheckBox>("chShowPassword")->setChecked(true);
        EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
        EXPECT_TRUE(box->text().isEmpty());
        if (generate)
            f->Control<QPushButton>("btRemoteGenerate")->click();
        const QString shown = box->text();
        ASSERT_TRUE(f->Button1Click());
        if (generate) {
            EXPECT_EQ(shown.size(), 10);
            EXPECT_EQ(Player.RemotePassword, shown);
        } else {
            EXPECT_EQ(Player.RemotePassword, QStringLiteral("stored-secret"));
        }
    }
}

TEST_F(PageCommands, PickedFilesInTheDataFolderAreStoredRelativeToIt)
{
    struct Case
    {
        const char *Path, *Folder, *Stored;
    } cases[] = {
        {"/data/art.png", "/data/", "\\art.png"},
        {"/data/Temp/a.jpg", "/data", "\\Temp/a.jpg"},
        {"/data2/x.png", "/data/", "/data2/x.png"},
        {"/DATA/x.png", "/data/", "/DATA/x.png"},
        {"/data/", "/data/", "/data/"},
        {"/other/x.png", "", "/other/x.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vc::DataFolderName(QLatin1String(c.Path), QLatin1String(c.Folder)), QLatin1String(c.Stored))
            << c.Path << " in " << c.Folder;
}
