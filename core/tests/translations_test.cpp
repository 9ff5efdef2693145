// Translating a small window from a language file: component texts by name, shared texts
// through "TranslationStrings", quoting, frames and the window title.
#include "core/translations.h"
#include "testsupport/testutil.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window with a button and a label, a line edit, a menu action and a frame holding
// another OK button.
struct TWindow
{
    // Owns all the widgets below through Qt's parent links, so the raw pointers are never deleted
    // here and become invalid together with the form.
    QWidget Form;
    QPushButton *Ok, *Cancel, *FrameOk;
    QLabel *Title;
    QLineEdit *Edit;
    QGroupBox *Group;
    QAction *Action;
    QWidget *Frame;

    TWindow()
    {
        // The object names set in this constructor are the keys that the language files in the
        // tests refer to; renaming one breaks the lookup by name.
        Form.setObjectName(QStringLiteral("TestForm"));
        Form.setWindowTitle(QStringLiteral("Test"));
        Ok = Make<QPushButton>(&Form, "btnOk", "OK");
        Cancel = Make<QPushButton>(&Form, "btnCancel", "Cancel");
        Title = Make<QLabel>(&Form, "lblTitle", "Title");
        Edit = new QLineEdit(QStringLiteral("typed"), &Form);
        Edit->setObjectName(QStringLiteral("edName"));
        Group = new QGroupBox(QStringLiteral("Options"), &Form);
        Group->setObjectName(QStringLiteral("gbOptions"));
        auto *menu = new QMenu(&Form);
        // Shares the text "OK" with both buttons, so one shared translation shows which kinds of
        // component are reached.
        Action = menu->addAction(QStringLiteral("OK"));
        Action->setObjectName(QStringLiteral("actOk"));
        Frame = new QWidget(&Form);
        Frame->setObjectName(QStringLiteral("frmPart"));
        // This property marks the widget as a frame, whose content is translated only on request
        // when the walk starts further up.
        Frame->setProperty("TranslationFrame", true);
        FrameOk = Make<QPushButton>(Frame, "btnFrameOk", "OK");
    }
    // T needs a constructor that takes the text first and the parent second.
    template <class T>
    static T *Make(QWidget *AParent, const char *AName, const char *AText)
    {
        auto *w = new T(QString::fromUtf8(AText), AParent);
        w->setObjectName(QString::fromUtf8(AName));
        return w;
    }
};

class Translations : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // Each call overwrites the same lang.ini, so a path returned earlier then leads to the new
    // content. Finish with one text before writing the next.
    QString Lang(const QByteArray &AText)
    {
        const QString fn = Dir.filePath(QStringLiteral("lang.ini"));
        vctest::writeFile(fn, AText);
        return fn;
    }
    // The strings file is a process-wide setting; left in place, it would change the shared texts
    // in later tests.
    void TearDown() override { SetTranslationStringsFileName(QString()); }
};

} // namespace

TEST_F(Translations, ReadStringQuoteRule)
{
    // A leading quote is removed, together with a closing one if present, and the blanks inside
    // survive. A quote only at the end is ordinary text, and unquoted values are trimmed.
    const QString fn = Lang("[S]\r\n"
                            "both='Cancel '\r\n"
                            "lead='Lead\r\n"
                            "trail=Trail'\r\n"
                            "plain=  Plain  \r\n");
    const TSuMemIniFile ini(fn);
    EXPECT_EQ(ini.ReadString("S", "both", {}), QStringLiteral("Cancel "));
    EXPECT_EQ(ini.ReadString("S", "lead", {}), QStringLiteral("Lead"));
    EXPECT_EQ(ini.ReadString("S", "trail", {}), QStringLiteral("Trail'"));
    EXPECT_EQ(ini.ReadString("S", "plain", {}), QStringLiteral("Plain"));
    EXPECT_EQ(ini.ReadString("S", "missing", "dflt"), QStringLiteral("dflt"));
}

TEST_F(Translations, WindowFromLanguageFile)
{
    // btnOk has no key of its own, so its text is looked up in the shared section. "@" stands for
    // the window title, a doubled quote inside quotes gives one, and the key without a matching
    // component is ignored.
    const QString fn = Lang("[TranslationStrings]\r\n"
                            "OK=Fine\r\n"
                            "[Test.Captions]\r\n"
                            "@=Prüfung\r\n"
                            "btnCancel='Abbrechen '\r\n"
                            "lblTitle='It''s here'\r\n"
                            "gbOptions=Optionen\r\n"
                            "edName=not a caption\r\n"
                            "btnNoSuchButton=Nothing\r\n"
                            "btnFrameOk=Frame only\r\n");
    TWindow w;
    TranslateComponent(&w.Form, fn, QStringLiteral("Test.Captions"), QStringLiteral("Caption"), false);
    EXPECT_EQ(w.Form.windowTitle(), QStringLiteral("Prüfung"));
    EXPECT_EQ(w.Ok->text(), QStringLiteral("Fine"));            // by text
    EXPECT_EQ(w.Action->text(), QStringLiteral("Fine"));        // menu items too
    EXPECT_EQ(w.Cancel->text(), QStringLiteral("Abbrechen ")); // the quoted blank survives
    EXPECT_EQ(w.Title->text(), QStringLiteral("It's here"));
    EXPECT_EQ(w.Group->title(), QStringLiteral("Optionen"));
    EXPECT_EQ(w.Edit->text(), QStringLiteral("typed"));         // an edit has no caption
    EXPECT_EQ(w.FrameOk->text(), QStringLiteral("OK"));         // frames not included
}

TEST_F(Translations, FramesWhenIncluded)
{
    const QString fn = Lang("[TranslationStrings]\r\nOK=Fine\r\n[T]\r\nbtnFrameOk=Frame button\r\n");
    TWindow w;
    TranslateComponent(&w.Form, fn, QStringLiteral("T"), QStringLiteral("Caption"), true);
    // The key for the component's own name wins over the shared text, which would have given
    // "Fine".
    EXPECT_EQ(w.FrameOk->text(), QStringLiteral("Frame button"));
    TWindow w2;
    // Rewrites the file without the name key, so the same button now falls back to the shared
    // text.
    const QString fn2 = Lang("[TranslationStrings]\r\nOK=Fine\r\n");
    TranslateComponent(&w2.Form, fn2, QStringLiteral("T"), QStringLiteral("Caption"), true);
    EXPECT_EQ(w2.FrameOk->text(), QStringLiteral("Fine"));
}

TEST_F(Translations, TitleKeyOnAFrameChangesNothing)
{
    const QString fn = Lang("[F]\r\n@=Frame title\r\nbtnFrameOk=Go\r\n");
    TWindow w;
    w.Frame->setWindowTitle(QStringLiteral("keep"));
    // The walk starts at the frame itself, so its button is translated although frames are not
    // included. Its title stays because a child widget is not a window.
    TranslateComponent(w.Frame, fn, QStringLiteral("F"), QStringLiteral("Caption"), false);
    EXPECT_EQ(w.Frame->windowTitle(), QStringLiteral("keep"));
    EXPECT_EQ(w.Form.windowTitle(), QStringLiteral("Test"));
    EXPECT_EQ(w.FrameOk->text(), QStringLiteral("Go"));
}

TEST_F(Translations, TitleKeyReachesOwnedDialogsButNotPanels)
{
    // The suite's forms are dialogs, most of them with an owner window.
    const QString fn = Lang("[D]\r\n@=Dialog title\r\n");
    QWidget owner;
    // A QDialog with a parent is still a window of its own, while a plain QWidget with a parent is
    // embedded in it. That difference decides whether "@" applies.
    QDialog dialog(&owner);
    TranslateComponent(&dialog, fn, QStringLiteral("D"), QStringLiteral("Caption"), false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog title"));
    QWidget panel(&owner);
    panel.setWindowTitle(QStringLiteral("keep"));
    TranslateComponent(&panel, fn, QStringLiteral("D"), QStringLiteral("Caption"), false);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("keep"));
}

TEST_F(Translations, MissingFileTranslatesNothing)
{
    TWindow w;
    // A path without a file is no error: texts and title simply stay as they were.
    TranslateComponent(&w.Form, Dir.filePath(QStringLiteral("none.ini")), QStringLiteral("T"),
                       QStringLiteral("Caption"), true);
    EXPECT_EQ(w.Ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(w.Form.windowTitle(), QStringLiteral("Test"));
}

TEST_F(Translations, ProcessWideStringsFileReplacesTheLanguageFilesSection)
{
    const QString fn = Lang("[TranslationStrings]\r\nOK=From language file\r\nCancel=Annuler\r\n");
    const QString own = Dir.filePath(QStringLiteral("strings.ini"));
    // This file has no entry for Cancel, and "Annuler" from the language file is not used either:
    // the section is replaced as a whole, not merged.
    vctest::writeFile(own, "[TranslationStrings]\r\nok='Bien '\r\n");
    SetTranslationStringsFileName(own);
    TWindow w;
    TranslateComponent(&w.Form, fn, QStringLiteral("T"), QStringLiteral("Caption"), false);
    EXPECT_EQ(w.Ok->text(), QStringLiteral("Bien ")); // case-insensitive text, quote rule
    EXPECT_EQ(w.Cancel->text(), QStringLiteral("Cancel"));
}

TEST_F(Translations, HintProperty)
{
    const QString fn = Lang("[T]\r\nbtnOk=Closes the window\r\n");
    TWindow w;
    // The property name selects what is written: the same kind of key now fills the tooltip and
    // leaves the caption alone.
    TranslateComponent(&w.Form, fn, QStringLiteral("T"), QStringLiteral("Hint"), false);
    EXPECT_EQ(w.Ok->toolTip(), QStringLiteral("Closes the window"));
    EXPECT_EQ(w.Ok->text(), QStringLiteral("OK"));
}
