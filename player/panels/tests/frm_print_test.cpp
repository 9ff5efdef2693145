// The print window (a report printed to a PDF file and read back with
// pdftotext, saving, the template opened without a shell) and the default
// artwork dialog (a picture stored as a square PNG read back with PIL, a failed
// write that keeps the old file, select-only).
#include "player/panels/frm_defaultartwork.h"
#include "player/panels/frm_print.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/tests/webengine_testpath.h"

#include "controls/suaccessible.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using paneltest::BoxRecorder;
using paneltest::Python;

// A fresh fixture object is built for each test, so each one starts with an empty folder, and that
// folder is removed with its contents when the fixture goes. Files left behind by one test
// therefore cannot affect the directory listings in another.
class PrintAndArtwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to build
        // paths from a folder that was not created.
        ASSERT_TRUE(Dir.isValid());
        // The tests run as root in CI, where the engine's sandbox cannot start.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QString P(const QString &ARel) const { return Dir.filePath(ARel); }
    QTemporaryDir Dir;
};

// One line of Python with PIL: "FORMAT WIDTHxHEIGHT" of a picture file.
QString PilDescribe(const QString &AFile)
{
    // The exit code is not looked at here. If PIL cannot open the file, the script prints no
    // description and the caller's comparison fails. The path travels as sys.argv[1], so spaces or
    // quotes in it cannot disturb the script text.
    QByteArray out;
    vctest::runProgram(Python(),
                       {QStringLiteral("-c"),
                        QStringLiteral("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                       "print('%s %dx%d' % (im.format, im.size[0], im.size[1]))"),
                        AFile},
                       &out);
    return QString::fromUtf8(out).trimmed();
}

// Returns the path it was given, so a call can stand directly inside ChangeTo(). A failed save is
// reported with EXPECT_TRUE, because gtest's ASSERT macros cannot be used in a function that
// returns a value.
QString WritePicture(const QString &AFile, int AWidth, int AHeight, const char *AFormat)
{
    QImage img(AWidth, AHeight, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The unnamed painter is destroyed at the end of this statement, so painting has ended before
    // the image is saved. At a width of 1000, columns 0 to 499 turn blue and the rest stay red.
    QPainter(&img).fillRect(0, 0, AWidth / 2, AHeight, Qt::blue);
    EXPECT_TRUE(img.save(AFile, AFormat));
    return AFile;
}

} // namespace

TEST_F(PrintAndArtwork, AReportPrintedToAPdfFileKeepsItsTextAndRunsNoScript)
{
    if (!vctest::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps)";
    const QString report = P("Scheduler.htm");
    // The bytes e2 80 93 are the UTF-8 form of U+2013. The page names no character set, so the
    // dash check below also covers how the text is decoded. The script would add its own paragraph
    // to the page if it ran.
    ASSERT_TRUE(vctest::writeFile(report, "<html><body><h1>Playlist report</h1><p>Morning Show \xe2\x80\x93 Track "
                                          "One</p>"
                                          "<script>document.write('<p>SCRIPT RAN</p>');</script></body></html>"));
    TPrintFrm f;
    f.FN = QStringLiteral("file://") + report;
    ASSERT_TRUE(f.LoadReport());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(P("out.pdf"));
    // The PDF has to be complete when PrintTo() returns, since pdftotext opens it straight
    // afterwards.
    ASSERT_TRUE(f.PrintTo(&printer));
    QByteArray text;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("pdftotext"), {P("out.pdf"), QStringLiteral("-")}, &text), 0);
    const QString s = QString::fromUtf8(text);
    EXPECT_TRUE(s.contains(QStringLiteral("Playlist report"))) << text.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("Morning Show \u2013 Track One"))) << text.toStdString();
    // This means something only because the heading and the track line were found first: a blank
    // page would pass it as well.
    EXPECT_FALSE(s.contains(QStringLiteral("SCRIPT RAN")));
}

TEST_F(PrintAndArtwork, SavingTheReport)
{
    ASSERT_TRUE(vctest::writeFile(P("report.htm"), "<p>new</p>"));
    ASSERT_TRUE(vctest::writeFile(P("saved.html"), "old"));
    TPrintFrm f;
    f.FN = QStringLiteral("file://") + P("report.htm");
    EXPECT_TRUE(f.SaveTo(P("saved.html"))); // an existing file is replaced
    EXPECT_EQ(vctest::readFile(P("saved.html")), "<p>new</p>");
    f.FN = P("report.htm"); // an address without the file prefix is a path
    EXPECT_TRUE(f.SaveTo(P("again.html")));
    EXPECT_EQ(vctest::readFile(P("again.html")), "<p>new</p>");

    BoxRecorder boxes;
    f.FN = P("missing.htm");
    // The target still holds the copy from the first save, so a missing source must be reported
    // without emptying or replacing it.
    EXPECT_FALSE(f.SaveTo(P("saved.html")));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Error: Unable to save file.")});
    EXPECT_EQ(vctest::readFile(P("saved.html")), "<p>new</p>");
}

TEST_F(PrintAndArtwork, TheTemplateOpensAsOneArgument)
{
    // The desktop's opener, replaced on PATH by a script that writes down its
    // arguments.
    QDir().mkpath(P("bin"));
    // Each argument gets its own bracketed line, so a name that had been split would show up as
    // several lines. "$0" is the script's own path, which puts the record at bin/xdg-open.args.
    ASSERT_TRUE(
        vctest::writeFile(P("bin/xdg-open"), "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$0.args\"\n"));
    QFile(P("bin/xdg-open")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes in front so that this script is found before an installed opener. PATH is
    // put back as soon as OpenTemplate() returns, so the program must have been looked up by then.
    qputenv("PATH", QFile::encodeName(P("bin")) + ':' + oldPath);
    TPrintFrm f;
    // A shell would split this name at the space and the semicolon and run the substitution,
    // creating "pwned" in the current folder.
    f.TemplateFN = P("my template; $(touch pwned).htm");
    EXPECT_EQ(f.OpenTemplate(), QString());
    qputenv("PATH", oldPath);
    EXPECT_TRUE(vctest::waitUntil([&] { return QFile::exists(P("bin/xdg-open.args")); }, 10000));
    // The shell creates the record file before the loop writes to it, so its existence does not
    // mean it is filled. The condition is never true, which makes this a plain 200 ms pause.
    vctest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(vctest::readFile(P("bin/xdg-open.args")), "[" + QFile::encodeName(f.TemplateFN) + "]\n");
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(PrintAndArtwork, APictureBecomesASquarePngOfTheArtworkSize)
{
    const QString cover = P("nocover.png");
    TDefaultArtworkFrm f;
    f.CoverFN = cover;
    ASSERT_TRUE(f.ChangeTo(WritePicture(P("wide.jpg"), 1000, 500, "JPG")));
    EXPECT_EQ(PilDescribe(cover), "PNG 350x350");
    EXPECT_FALSE(f.Image1->pixmap().isNull());
    // Here the picture is stored under the existing cover name. With SelectOnly set, ChangeTo()
    // changes CoverFN instead.
    EXPECT_EQ(f.CoverFN, cover);

    // Something that is no picture leaves the stored one.
    const QByteArray before = vctest::readFile(cover);
    // The name ends in .png, so a check of the extension alone would let it through.
    ASSERT_TRUE(vctest::writeFile(P("text.png"), "not a picture at all"));
    EXPECT_FALSE(f.ChangeTo(P("text.png")));
    EXPECT_EQ(vctest::readFile(cover), before);

    BoxRecorder yes(IDYES);
    f.ClearConfirmed();
    EXPECT_FALSE(QFile::exists(cover));
    EXPECT_TRUE(f.Image1->pixmap().isNull());
    f.ClearConfirmed(); // nothing there: nothing changes
    EXPECT_FALSE(QFile::exists(cover));
}

TEST_F(PrintAndArtwork, AFailedWriteKeepsTheOldPicture)
{
    const QString cover = P("nocover.png");
    ASSERT_TRUE(vctest::writeFile(cover, "OLD"));
    const QString picked = WritePicture(P("wide.png"), 1000, 500, "PNG");
    TDefaultArtworkFrm f;
    f.CoverFN = cover;
    BoxRecorder boxes;
    // Files may not grow past 64 bytes for a moment (root ignores permissions,
    // not this).
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the dialog can report.
    const sighandler_t oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without
    // privileges can raise the soft one again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are restored,
    // because both apply to the whole test process.
    const bool changed = f.ChangeTo(picked);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(changed);
    EXPECT_EQ(vctest::readFile(cover), "OLD");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: ")));
    // Hidden files are listed too, so a temporary file left by the failed write would be noticed.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"nocover.png", "wide.png"}));
}

TEST_F(PrintAndArtwork, SelectOnlyPicksANameAndWritesNothing)
{
    const QString picked = WritePicture(P("event.jpg"), 40, 20, "JPG");
    TDefaultArtworkFrm f;
    f.SelectOnly = true;
    f.CoverFN = P("old.png");
    ASSERT_TRUE(f.ChangeTo(picked));
    EXPECT_EQ(f.CoverFN, picked);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"event.jpg"});
    f.ClearConfirmed();
    EXPECT_EQ(f.CoverFN, QString());

    // Through the dialog: "Clear", confirmed, then "Close" gives an empty name.
    BoxRecorder yes(IDYES);
    // SelectDefaultArtwork() does not return until its dialog closes, so the clicks are queued
    // beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TDefaultArtworkFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->btClear->click();
        d->Button3->click();
    });
    // Starting from a name that is not empty shows that the dialog cleared it.
    QString name = picked;
    SelectDefaultArtwork(nullptr, QStringLiteral("Event artwork"), name);
    EXPECT_EQ(name, QString());
    EXPECT_EQ(yes.Texts, QStringList{QStringLiteral("Delete: Are you sure?")});
    EXPECT_TRUE(QFile::exists(picked));
}
