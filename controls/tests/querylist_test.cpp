// The list dialog and the list-file editing around it, driven as a user would: the memo
// edited, OK or Cancel pressed.
#include "controls/frm_querylist.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The dialog runs modally inside the call, so the user's answer is queued on a zero timer
// beforehand. It fires once the modal loop is running, finds the form through activeModalWidget
// and clicks a button, which lets the call return.
TEST(QueryList, EditListTextOkAndCancel)
{
    QString text = "one\r\ntwo\r\n";
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TQueryListFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Genre list");
        shown = f->Memo1->toPlainText();
        f->Memo1->setPlainText("three\nfour");
        f->Button1->click();
    });
    EXPECT_TRUE(EditListText("Genre list", text));
    EXPECT_EQ(shown, "one\ntwo");
    // Every line comes back ending in CRLF, also the last one, which had no line break in the
    // memo.
    EXPECT_EQ(text, "three\r\nfour\r\n");
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TQueryListFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->Memo1->setPlainText("gone");
        f->Button2->click();
    });
    EXPECT_FALSE(EditListText("Genre list", text));
    EXPECT_EQ(text, "three\r\nfour\r\n");
}

TEST(QueryList, EditListFileSortsOnceAndKeepsBadFiles)
{
    QTemporaryDir d;
    const QString f = d.filePath("genre.lst");
    QStringList boxes;
    // Records each box as "caption|text" and answers IDOK, so that no real box can stop the test.
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        boxes << C + u'|' + T;
        return IDOK;
    });
    ASSERT_TRUE(vctest::writeFile(f, "\xEF\xBB\xBFRock\r\nambient\r\n"));
    QString shown;
    auto answer = [&](const QString &AText, bool AOk) {
        // AText and AOk are copied because the timer fires after this lambda has returned.
        QTimer::singleShot(0, [&, AText, AOk] {
            auto *w = qobject_cast<TQueryListFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            shown = w->Memo1->toPlainText();
            w->Memo1->setPlainText(AText);
            (AOk ? w->Button1 : w->Button2)->click();
        });
    };
    answer("beta\nAlpha\nbeta\nBETA\n", true);
    EditListFile("Genre list", f);
    // Sorted without regard to case: by character code "Rock" would stay ahead of "ambient".
    EXPECT_EQ(shown, "ambient\nRock");
    // Duplicates are found without regard to case too, so beta, beta and BETA leave one "beta".
    // The file was UTF-8 and is written back as UTF-16.
    EXPECT_EQ(vctest::readFile(f), vctest::utf16LeWithBom("Alpha\r\nbeta\r\n"));
    const QByteArray saved = vctest::readFile(f);
    answer("x", false); // Cancel writes nothing
    EditListFile("Genre list", f);
    EXPECT_EQ(vctest::readFile(f), saved);
    EXPECT_TRUE(boxes.isEmpty());

    // Missing: an empty list to start from.
    const QString fresh = d.filePath("language.lst");
    answer("Русский\nEnglish", true);
    EditListFile("Language list", fresh);
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(vctest::readFile(fresh), vctest::utf16LeWithBom("English\r\nРусский\r\n"));

    // Not a regular file: the box, no dialog, and it stays as it was.
    const QString fifo = d.filePath("fifo.lst");
    // A plain blocking open of a FIFO that has no writer would hang. No answer is queued either,
    // so a dialog would never close.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EditListFile("Genre list", fifo);
    vc::SetMessageBoxPresenter(old);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error|Unable to edit list: ")) << boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}
