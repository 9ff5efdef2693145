// The notepad frame and its RTF: documents pandoc writes are shown formatted, what we
// write is read back by unrtf and by ourselves with its formatting, files are opened and
// saved (failures reported), and find and replace end where they should.
#include "player/panels/fr_notepad.h"
#include "player/panels/rtf_text.h"
#include "player/panels/tests/panel_testutil.h"

#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

using paneltest::BoxRecorder;
using vc::TNotepadFr;

// The first fragment holding AText, with its format.
bool FragmentOf(const QTextDocument &ADoc, const QString &AText, QTextCharFormat &AFormat)
{
    // Walks blocks, then fragments, in document order and stops at the first hit. A fragment is a
    // run of one character format, so AText must lie within one run: in the sample "bold" is
    // found, while "bold and" would not be, because the format changes between the words. AFormat
    // stays untouched when nothing matches, so callers assert the result before reading it.
    for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(AText)) {
                AFormat = it.fragment().charFormat();
                return true;
            }
    return false;
}

QTextBlock BlockOf(const QTextDocument &ADoc, const QString &AText)
{
    for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(AText))
            return b;
    // The default block is invalid: it has no text and no list, so IsBullet answers false for it,
    // and isValid() is needed to tell "not found" from a plain paragraph.
    return {};
}

bool IsBullet(const QTextBlock &ABlock)
{
    // textList() is null for a block outside a list, so it is tested first. A numbered list is a
    // list too, hence the comparison with the disc style.
    return ABlock.textList() && ABlock.textList()->format().style() == QTextListFormat::ListDisc;
}

// Each test gets its own temporary folder and its own initialised frame, so files and editor state
// do not pass from one test to the next.
class Notepad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and gtest then skips the test body, so nothing is
        // written through an invalid folder.
        ASSERT_TRUE(Dir.isValid());
        Fr.Init();
    }
    QString Path(const QString &AName) const { return Dir.filePath(AName); }
    // Text typed with the bar's commands: a bold word, an italic word, two bullets and a
    // centred line with characters outside ASCII.
    void TypeSample(TNotepadFr &AFr)
    {
        // The format commands act on the text typed next, so each is switched on before its word
        // and off after it. The result is the four blocks that ExpectSample checks.
        QTextEdit *e = AFr.Editor();
        e->clear();
        e->insertPlainText(QStringLiteral("Plain "));
        AFr.ToggleBold();
        e->insertPlainText(QStringLiteral("bold"));
        AFr.ToggleBold();
        e->insertPlainText(QStringLiteral(" and "));
        AFr.ToggleItalic();
        e->insertPlainText(QStringLiteral("italic"));
        AFr.ToggleItalic();
        AFr.ToggleUnderline();
        e->insertPlainText(QStringLiteral(" under"));
        AFr.ToggleUnderline();
        // textCursor() hands out a copy, but the copy edits the same document, and the editor's
        // own cursor at that spot moves along with the inserted block.
        e->textCursor().insertBlock();
        AFr.ToggleBullets();
        e->insertPlainText(QStringLiteral("first item"));
        // A new block takes over the format of the one before it, list included, so the second
        // item is a bullet without another toggle.
        e->textCursor().insertBlock();
        e->insertPlainText(QStringLiteral("second item"));
        e->textCursor().insertBlock();
        // By the same rule the fourth block starts as a bullet; this toggle takes it out of the
        // list before it is centred.
        AFr.ToggleBullets();
        AFr.SetAlignment(Qt::AlignHCenter);
        AFr.SetFontSizeText(QStringLiteral("18"));
        // These characters need different treatment in RTF: the accented letter and the euro sign
        // exist in Windows-1252, the arrow does not, and braces and the backslash are RTF syntax
        // that must be escaped to survive.
        e->insertPlainText(QStringLiteral("Caf\u00e9 \u20ac 5 \u2192 {x}\\"));
    }
    void ExpectSample(const QTextDocument &ADoc)
    {
        // Used on the typed document and on those read back, so both must meet the same checks. An
        // ASSERT here returns from this helper, not from the calling test.
        QTextCharFormat f;
        ASSERT_TRUE(FragmentOf(ADoc, QStringLiteral("bold"), f));
        EXPECT_GE(f.fontWeight(), QFont::DemiBold);
        EXPECT_FALSE(f.fontItalic());
        ASSERT_TRUE(FragmentOf(ADoc, QStringLiteral("italic"), f));
        EXPECT_TRUE(f.fontItalic());
        EXPECT_LT(f.fontWeight(), QFont::DemiBold);
        ASSERT_TRUE(FragmentOf(ADoc, QStringLiteral("under"), f));
        EXPECT_TRUE(f.fontUnderline());
        ASSERT_TRUE(FragmentOf(ADoc, QStringLiteral("Plain"), f));
        EXPECT_LT(f.fontWeight(), QFont::DemiBold);
        EXPECT_FALSE(f.fontUnderline());
        EXPECT_TRUE(IsBullet(BlockOf(ADoc, QStringLiteral("first item"))));
        EXPECT_TRUE(IsBullet(BlockOf(ADoc, QStringLiteral("second item"))));
        // Both items must share one QTextList object; two lists of one item each would look alike
        // but fail here.
        EXPECT_EQ(BlockOf(ADoc, QStringLiteral("first item")).textList(),
                  BlockOf(ADoc, QStringLiteral("second item")).textList());
        EXPECT_FALSE(IsBullet(BlockOf(ADoc, QStringLiteral("Plain"))));
        const QTextBlock last = BlockOf(ADoc, QStringLiteral("Caf"));
        ASSERT_TRUE(last.isValid());
        EXPECT_EQ(last.text(), QStringLiteral("Caf\u00e9 \u20ac 5 \u2192 {x}\\"));
        EXPECT_FALSE(IsBullet(last));
        // alignment() is a set of flags that can carry a vertical part as well, so the one bit is
        // tested.
        EXPECT_TRUE(last.blockFormat().alignment() & Qt::AlignHCenter);
        ASSERT_TRUE(FragmentOf(ADoc, QStringLiteral("Caf"), f));
        EXPECT_EQ(f.fontPointSize(), 18);
        EXPECT_EQ(ADoc.blockCount(), 4);
    }

    QTemporaryDir Dir;
    TNotepadFr Fr;
};

TEST_F(Notepad, RtfFromPandocShowsBoldItalicAndBullets)
{
    if (!vctest::haveProgram(QStringLiteral("pandoc")))
        GTEST_SKIP() << "pandoc is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("n.md")),
                                  QStringLiteral("Plain **bold** and *italic* text, caf\u00e9 \u20ac.\n\n"
                                                 "- first item\n- second item\n\nEnd.\n")
                                      .toUtf8()));
    QByteArray rtf;
    // The -s switch makes pandoc write a whole document with the \rtf1 header and the font table;
    // without it just the body comes out.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("pandoc"),
                                 {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("markdown"),
                                  QStringLiteral("-t"), QStringLiteral("rtf"), Path(QStringLiteral("n.md"))},
                                 &rtf),
              0);
    // fromLatin1 maps each byte to the character of the same number, so the RTF reaches the reader
    // unchanged.
    Fr.SetRichText(QString::fromLatin1(rtf));
    const QTextDocument &doc = *Fr.Editor()->document();
    QTextCharFormat f;
    ASSERT_TRUE(FragmentOf(doc, QStringLiteral("bold"), f));
    EXPECT_GE(f.fontWeight(), QFont::DemiBold);
    ASSERT_TRUE(FragmentOf(doc, QStringLiteral("italic"), f));
    EXPECT_TRUE(f.fontItalic());
    ASSERT_TRUE(FragmentOf(doc, QStringLiteral("Plain"), f));
    EXPECT_LT(f.fontWeight(), QFont::DemiBold);
    // The family has to come from the font table in pandoc's header, not from the editor's default
    // font.
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Helvetica"));
    // The bullet and its tab become the list; the text stays as written.
    const QTextBlock first = BlockOf(doc, QStringLiteral("first item"));
    EXPECT_TRUE(IsBullet(first));
    EXPECT_EQ(first.text(), QStringLiteral("first item"));
    EXPECT_TRUE(IsBullet(BlockOf(doc, QStringLiteral("second item"))));
    EXPECT_FALSE(IsBullet(BlockOf(doc, QStringLiteral("End."))));
    EXPECT_EQ(BlockOf(doc, QStringLiteral("Plain")).text(), QStringLiteral("Plain bold and italic text, caf\u00e9 \u20ac."));
    EXPECT_EQ(doc.blockCount(), 4);
}

TEST_F(Notepad, OurRtfReadByUnrtfGivesTheTextBack)
{
    if (!vctest::haveProgram(QStringLiteral("unrtf")))
        GTEST_SKIP() << "unrtf is not installed (scripts/install-deps installs it)";
    TypeSample(Fr);
    // The name has no extension, so saving as RTF adds one and the file is found below as
    // "ours.rtf".
    ASSERT_TRUE(Fr.SaveToFile(Path(QStringLiteral("ours")), false));
    // The text mode gives the lines (its bytes for characters outside ASCII are its own).
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), Path(QStringLiteral("ours.rtf"))},
                                 &out),
              0);
    const QString text = QString::fromLatin1(out);
    // The line breaks on both sides demand that the text fills a whole line, so a bullet sign, a
    // stray space or a merged paragraph would fail.
    EXPECT_TRUE(text.contains(QStringLiteral("\nPlain bold and italic under\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nfirst item\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nsecond item\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5 ? {x}\\"))) << text.toStdString();
    // Its HTML mode names every character, "\'hh" and "\uN" alike; Python reads the names.
    QByteArray html;
    // With -c the path is sys.argv[1]. Tags are stripped before the entities are resolved, since
    // "&lt;" would otherwise become a character the pattern could take for the start of a tag.
    // check=True turns a failing unrtf into a failing exit code.
    ASSERT_EQ(vctest::runProgram(paneltest::Python(),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import html, re, subprocess, sys; "
                                                 "r = subprocess.run(['unrtf', '--html', sys.argv[1]], capture_output=True, "
                                                 "check=True).stdout.decode('latin-1'); "
                                                 "print(html.unescape(re.sub('<[^>]*>', '', r)))"),
                                  Path(QStringLiteral("ours.rtf"))},
                                 &html),
              0);
    const QString unescaped = QString::fromUtf8(html);
    EXPECT_TRUE(unescaped.contains(QStringLiteral("Caf\u00e9 \u20ac 5 \u2192 {x}\\"))) << unescaped.toStdString();
}

TEST_F(Notepad, FormattingSurvivesSaveAndLoad)
{
    TypeSample(Fr);
    // Checked before RTF is involved, so a fault in the bar's commands is told apart from one in
    // writing or reading.
    ExpectSample(*Fr.Editor()->document());
    // Through the tab's stored text, as the profile keeps it.
    const QString stored = Fr.GetRichText();
    EXPECT_TRUE(vc::IsRtfText(stored));
    TNotepadFr other;
    other.Init();
    other.SetRichText(stored);
    ExpectSample(*other.Editor()->document());
    // Writing what was read gives the identical string, so a note loaded and stored again and
    // again does not grow or drift.
    EXPECT_EQ(other.GetRichText(), stored);
    // Through a file.
    ASSERT_TRUE(Fr.SaveToFile(Path(QStringLiteral("notes")), false));
    // Init is not called on this frame: loading a file has to work without it.
    TNotepadFr third;
    ASSERT_TRUE(third.LoadFromFile(Path(QStringLiteral("notes.rtf"))));
    ExpectSample(*third.Editor()->document());
}

TEST_F(Notepad, PlainTextFilesAndTexts)
{
    TypeSample(Fr);
    ASSERT_TRUE(Fr.SaveToFile(Path(QStringLiteral("plain")), true));
    const QByteArray saved = vctest::readFile(Path(QStringLiteral("plain.txt")));
    // Exact bytes: UTF-8 with no byte order mark, CR LF between the lines and none after the last
    // one.
    EXPECT_EQ(saved, QStringLiteral("Plain bold and italic under\r\nfirst item\r\nsecond item\r\nCaf\u00e9 \u20ac 5 \u2192 {x}\\")
                         .toUtf8());
    // A name with any extension keeps it.
    ASSERT_TRUE(Fr.SaveToFile(Path(QStringLiteral("plain.note")), true));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("plain.note"))));
    EXPECT_EQ(TNotepadFr::SaveFileName(QStringLiteral("/x/y"), false), QStringLiteral("/x/y.rtf"));

    // A text that names no file is the text; an RTF text is shown formatted; a file name
    // gives the file's lines.
    Fr.LoadTextOrFile(QStringLiteral("Just a note"));
    EXPECT_EQ(Fr.Editor()->toPlainText(), QStringLiteral("Just a note"));
    Fr.LoadTextOrFile(QStringLiteral("{\\rtf1\\ansi {\\b loud} quiet\\par}"));
    // The space after \b just ends the control word, the one after the closing brace is text, and
    // the final \par adds no empty line.
    EXPECT_EQ(Fr.Editor()->toPlainText(), QStringLiteral("loud quiet"));
    QTextCharFormat f;
    ASSERT_TRUE(FragmentOf(*Fr.Editor()->document(), QStringLiteral("loud"), f));
    EXPECT_GE(f.fontWeight(), QFont::DemiBold);
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("lines.txt")), "one\ntwo\n"));
    Fr.LoadTextOrFile(Path(QStringLiteral("lines.txt")));
    // The file's last line break ends its second line and does not open a third, empty one.
    EXPECT_EQ(Fr.Editor()->toPlainText(), QStringLiteral("one\ntwo"));
}

TEST_F(Notepad, FailuresAreReported)
{
    BoxRecorder boxes;
    EXPECT_FALSE(Fr.LoadFromFile(Path(QStringLiteral("missing.rtf"))));
    ASSERT_EQ(boxes.Texts.size(), 1);
    // The comparison stops after the path; what follows it in the message is left open.
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: Unable to open file ") + Path(QStringLiteral("missing.rtf"))));
    // A save into a "folder" that is a file fails with the same kind of message.
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("afile")), "x"));
    Fr.SetRichText(QStringLiteral("text"));
    EXPECT_FALSE(Fr.SaveToFile(Path(QStringLiteral("afile/notes.rtf")), false));
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts[1].startsWith(QStringLiteral("Error: Unable to save file ") + Path(QStringLiteral("afile/notes.rtf"))))
        << boxes.Texts[1].toStdString();
    EXPECT_EQ(vctest::readFile(Path(QStringLiteral("afile"))), QByteArray("x"));
}

TEST_F(Notepad, ReplaceAllEndsWhenTheReplacementHoldsTheFoundText)
{
    Fr.SetRichText(QStringLiteral("a cat, a Cat and a category"));
    // The two flags are match case and whole words. The text holds seven small "a", counting those
    // inside "cat", "Cat", "and" and "category". The replacement contains "a" again, so the search
    // has to go on behind the inserted text; resuming in front of it would never end.
    EXPECT_EQ(Fr.ReplaceAll(QStringLiteral("a"), QStringLiteral("aa"), true, false), 7);
    EXPECT_EQ(Fr.Editor()->toPlainText(), QStringLiteral("aa caat, aa Caat aand aa caategory"));
    Fr.SetRichText(QStringLiteral("cat Cat category"));
    // With case ignored and whole words asked for, "cat" and "Cat" are replaced and "category"
    // stays.
    EXPECT_EQ(Fr.ReplaceAll(QStringLiteral("cat"), QStringLiteral("cat cat"), false, true), 2);
    EXPECT_EQ(Fr.Editor()->toPlainText(), QStringLiteral("cat cat cat cat category"));
    EXPECT_EQ(Fr.ReplaceAll(QString(), QStringLiteral("x"), false, false), 0);
}

TEST_F(Notepad, FindNextAndRestart)
{
    Fr.SetRichText(QStringLiteral("one two one"));
    {
        BoxRecorder none;
        EXPECT_TRUE(Fr.FindNext(QStringLiteral("one"), false, false));
        EXPECT_EQ(Fr.Editor()->textCursor().selectionStart(), 0);
        EXPECT_TRUE(Fr.FindNext(QStringLiteral("one"), false, false));
        // "one two " is eight characters long. The second search has to start behind the current
        // selection, or it would find the first word again.
        EXPECT_EQ(Fr.Editor()->textCursor().selectionStart(), 8);
        EXPECT_TRUE(none.Texts.isEmpty());
    }
    {
        // Not found and No: the selection stays.
        BoxRecorder no(IDNO);
        EXPECT_FALSE(Fr.FindNext(QStringLiteral("one"), false, false));
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Search: Restart search from the beginning?")});
        EXPECT_EQ(Fr.Editor()->textCursor().selectionStart(), 8);
    }
    {
        // Yes: the selection is cleared and the next search starts at the beginning.
        BoxRecorder yes(IDYES);
        EXPECT_FALSE(Fr.FindNext(QStringLiteral("one"), false, false));
        EXPECT_FALSE(Fr.Editor()->textCursor().hasSelection());
        // Nothing is selected now, so Replace itself has to find a word first; the text afterwards
        // shows that it took the first one.
        EXPECT_TRUE(Fr.Replace(QStringLiteral("one"), QStringLiteral("1"), false, false));
        EXPECT_EQ(Fr.Editor()->toPlainText(), QStringLiteral("1 two one"));
    }
}

TEST_F(Notepad, FontSizeThatIsNoNumberIsTen)
{
    Fr.SetRichText(QStringLiteral("abc"));
    // With the text selected, the size goes to the existing characters and not just to what is
    // typed next.
    Fr.Editor()->selectAll();
    Fr.SetFontSizeText(QStringLiteral("big"));
    QTextCharFormat f;
    ASSERT_TRUE(FragmentOf(*Fr.Editor()->document(), QStringLiteral("abc"), f));
    EXPECT_EQ(f.fontPointSize(), 10);
}

TEST_F(Notepad, EditMenuAndTheFindKeys)
{
    Fr.SetRichText(QStringLiteral("some text"));
    auto enabled = [this](const char *AName) {
        Fr.UpdateEditMenu();
        return Fr.EditMenu()->findChild<QAction *>(QLatin1String(AName))->isEnabled();
    };
    QTextCursor c = Fr.Editor()->textCursor();
    c.clearSelection();
    // textCursor() returned a copy; clearing its selection changes nothing in the editor until the
    // copy is set back.
    Fr.Editor()->setTextCursor(c);
    EXPECT_FALSE(enabled("Cut1"));
    EXPECT_FALSE(enabled("Copy1"));
    EXPECT_FALSE(enabled("Delete1"));
    Fr.Editor()->selectAll();
    EXPECT_TRUE(enabled("Cut1"));
    EXPECT_TRUE(enabled("Delete1"));
    // Ctrl+H released with Ctrl alone opens find and replace; with Shift too it does not.
    auto release = [this](int AKey, Qt::KeyboardModifiers AMods) {
        QKeyEvent e(QEvent::KeyRelease, AKey, AMods);
        QApplication::sendEvent(Fr.Editor(), &e);
        auto *d = Fr.findChild<QDialog *>(QStringLiteral("ReplaceDialog1"));
        // A dialog that has not been created yet is a null pointer and counts as not visible.
        return d && d->isVisible();
    };
    Fr.show();
    // The combination that must not open the dialog comes first: once the dialog is up, the lambda
    // would answer true for other keys too.
    EXPECT_FALSE(release(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(release(Qt::Key_H, Qt::ControlModifier));
}

TEST_F(Notepad, TheBarWrapsSoThatEveryButtonStaysReachable)
{
    auto *bar = Fr.findChild<QWidget *>(QStringLiteral("Panel1"));
    ASSERT_NE(bar, nullptr);
    Fr.resize(900, 300);
    Fr.show();
    QApplication::processEvents();
    const int oneRow = bar->height();
    Fr.resize(160, 300);
    // The new layout arrives through the event loop, so the height is polled instead of being read
    // right after the resize.
    ASSERT_TRUE(vctest::waitUntil([&] { return bar->height() > oneRow; }));
    for (const char *n : {"SpeedButton4", "SpeedButton5", "SpeedButton2", "SpeedButton1", "SpeedButton3",
                          "SpeedButton6", "cbFont", "cbFontSize", "SpeedButton8", "SpeedButton9", "SpeedButton7"}) {
        auto *w = bar->findChild<QWidget *>(QLatin1String(n));
        ASSERT_NE(w, nullptr) << n;
        EXPECT_TRUE(bar->rect().contains(w->geometry().topLeft())) << n;
        EXPECT_LE(w->geometry().bottom(), bar->rect().bottom()) << n;
    }
}

// Table: RTF constructs and the text they give.
TEST(RtfReader, ConstructsAndTheirText)
{
    const struct
    {
        const char *Rtf;
        const char16_t *Text;
    } cases[] = {
        {R"({\rtf1\ansi caf\'e9 \'80 \'93q\'94})", u"caf\u00e9 \u20ac \u201cq\u201d"},
        {R"({\rtf1\ansi\uc1 \u8364?\u-3913? x})", u"\u20ac\uf0b7 x"},
        {R"({\rtf1\ansi\uc2 \u233\'3f\'3fz})", u"\u00e9z"},
        {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\*\generator X;}{\info{\title T}}body})", u"body"},
        {R"({\rtf1 a{\i b}c\line d\tab e\~f})", u"abc\u2028d\te\u00a0f"},
        {R"({\rtf1 {\unknowngroup kept} text})", u"kept text"},
        {R"({\rtf1 one\par two\par})", u"one\u2029two"},
        {R"({\rtf1 x\{y\}z\\})", u"x{y}z\\"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        vc::ReadRtf(QString::fromLatin1(c.Rtf), doc);
        QString text;
        // Blocks are joined with U+2029, so a paragraph break stays distinct from the U+2028 that
        // \line leaves inside a block.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            text += (b == doc.begin() ? QString() : QString(QChar(0x2029))) + b.text();
        EXPECT_EQ(text, QString::fromUtf16(c.Text)) << c.Rtf;
    }
}

} // namespace
