// The file converter offscreen: the preset dialog over real preset files, and the progress
// window converting WAV files made by sox through the real vellacast_helper and lame.
#include "player/broadcast/ui/frm_converter.h"

#include "core/profile.h"
#include "core/sysutils.h"
#include "platform/winapi/ipc_common.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Records as the file holds them, with a stray byte behind the first name that must survive.
QByteArray Records(const QList<vc::TEncoderPreset> &APresets)
{
    // The list must hold at least one preset, because offset 50 has to exist. The first names used
    // here are one letter long, so the changed byte lies past their end.
    QByteArray bytes = vc::EncodeEncoderPresets(APresets);
    bytes[50] = 'z';
    return bytes;
}

// Fixture for the dialog tests. Message boxes are collected in boxes and answered with OK, so
// nothing blocks, and the preset file lives in a temporary folder that goes away with the fixture.
class Converter : public ::testing::Test
{
protected:
    QTemporaryDir data;
    TProfileStd profile;
    QStringList boxes;
    QString prsFile;

    void SetUp() override
    {
        // The presenter is global and captures this, so TearDown has to clear it before the
        // fixture is destroyed.
        vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            boxes << ACaption + ": " + AText;
            return IDOK;
        });
        prsFile = data.filePath("Presets/Encoder.prs");
        QDir().mkpath(data.filePath("Presets"));
    }
    void TearDown() override { vc::SetMessageBoxPresenter({}); }

    std::unique_ptr<TConverterFrm> Shown()
    {
        // show() does not block as exec() would, so a test can press buttons and read result()
        // afterwards.
        auto f = std::make_unique<TConverterFrm>(profile, data.path());
        f->show();
        return f;
    }
};

TEST_F(Converter, NoFileGivesAnEmptyListAndOkWritesTheAddedPresets)
{
    auto f = Shown();
    EXPECT_EQ(f->cbcodec->count(), 0);
    f->prsname->setText("MP3");
    // 300 characters are more than the command field takes; the file ends up with the first 255,
    // and no message box announces the cut.
    f->prscomm->setText(QString(300, 'c'));
    f->prsext->setText("mp3");
    f->Button8->click();
    f->prsname->setText(QStringLiteral("Vorbis été"));
    f->prscomm->setText("oggenc -Q -o ::s -");
    f->prsext->setText("ogg");
    f->Button8->click();
    ASSERT_EQ(f->cbcodec->count(), 2);
    f->cbcodec->setCurrentIndex(1);
    f->edto->setText(data.filePath("out"));
    f->Button1->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);

    QList<vc::TEncoderPreset> saved;
    ASSERT_EQ(vc::LoadEncoderPresets(prsFile, saved), vc::TPresetLoadResult::plOk);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].Command, QString(255, 'c')); // cut to its field
    EXPECT_EQ(saved[1].Name, QStringLiteral("Vorbis été"));
    // Records have a fixed size: two presets give 2 * 366 = 732 bytes, however short their texts
    // are.
    EXPECT_EQ(QFileInfo(prsFile).size(), 2 * 366);
    EXPECT_EQ(profile.enc_prsindex, 1);
    EXPECT_EQ(profile.enc_prsname, QStringLiteral("Vorbis été"));
    EXPECT_EQ(profile.enc_command, "oggenc -Q -o ::s -");
    EXPECT_EQ(profile.enc_ext, "ogg");
    EXPECT_EQ(profile.enc_outdir, data.filePath("out"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Converter, ThreeRecordsLoadInOrderAndTheRememberedOneIsSelected)
{
    const QByteArray bytes = Records({vc::MakeEncoderPreset("A", "lame - ::s", "mp3"),
                                      vc::MakeEncoderPreset("B", "oggenc -o ::s -", "ogg"),
                                      vc::MakeEncoderPreset("C", "flac -o ::s -", "flac")});
    ASSERT_TRUE(vctest::writeFile(prsFile, bytes));
    profile.enc_prsindex = 2;
    profile.enc_outdir = "/music/out";
    auto f = Shown();
    ASSERT_EQ(f->cbcodec->count(), 3);
    EXPECT_EQ(f->cbcodec->itemText(0), "A");
    EXPECT_EQ(f->cbcodec->itemText(2), "C");
    EXPECT_EQ(f->cbcodec->currentIndex(), 2);
    EXPECT_EQ(f->prscomm->text(), "flac -o ::s -");
    EXPECT_EQ(f->prsext->text(), "flac");
    EXPECT_EQ(f->edto->text(), "/music/out");

    // Unchanged presets are written back byte for byte.
    f->Button1->click();
    // The bytes still hold the stray 'z' at offset 50, so a record that was not edited must keep
    // its original bytes; encoding it afresh from its texts would lose the 'z'.
    EXPECT_EQ(vctest::readFile(prsFile), bytes);

    // Save over the selected one, delete the first; Cancel leaves the file as it is.
    auto g = Shown();
    g->cbcodec->setCurrentIndex(1);
    g->prsname->setText("B2");
    // Button6 stores the fields over the selected preset. With B renamed and A deleted, the list
    // goes from A, B, C to B2, C.
    g->Button6->click();
    g->cbcodec->setCurrentIndex(0);
    g->Button7->click();
    ASSERT_EQ(g->encprs.size(), 2);
    EXPECT_EQ(g->encprs[0].Name, "B2");
    EXPECT_EQ(g->encprs[1].Name, "C");
    g->Button2->click();
    EXPECT_EQ(vctest::readFile(prsFile), bytes);
}

TEST_F(Converter, DamagedFileIsReportedAndKept)
{
    // One whole record and 100 bytes more make 466 bytes, which is no multiple of 366, so the load
    // fails.
    const QByteArray bytes = Records({vc::MakeEncoderPreset("A", "lame - ::s", "mp3")}) + QByteArray(100, 'x');
    ASSERT_TRUE(vctest::writeFile(prsFile, bytes));
    auto f = Shown();
    EXPECT_EQ(boxes, QStringList{"Error: Settings.Show: ERROR: Cannot load encoder presets!"});
    // dontsaveenc guards the file: even with a preset added and OK pressed, the damaged contents
    // are not overwritten by the short list in memory.
    EXPECT_TRUE(f->dontsaveenc);
    f->prsname->setText("New");
    f->Button8->click();
    f->Button1->click();
    EXPECT_EQ(vctest::readFile(prsFile), bytes);
}

TEST_F(Converter, TextsTheFileCannotHoldAreRefused)
{
    auto f = Shown();
    // The file can store é, as the Vorbis preset above shows, but not Ω. Adding is refused, the
    // list stays empty and the message names the character.
    f->prsname->setText(QStringLiteral("Ωmega"));
    f->prscomm->setText("enc ::s");
    f->prsext->setText("x");
    f->Button8->click();
    EXPECT_EQ(f->cbcodec->count(), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Ω")));
}

// The progress window with the real helper (a copy in a folder of the test's own, so its
// data folder is private) and lame on PATH.
class ConverterRun : public Converter
{
protected:
    QTemporaryDir runtime;
    QTemporaryDir work;
    QByteArray oldRuntime;
    QString helper;
    QStringList files;

    void SetUp() override
    {
        Converter::SetUp();
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The reset follows the change of XDG_RUNTIME_DIR, here and in TearDown, so that the
        // endpoint folder is taken from the new value.
        vc::ipc::ResetEndpointFolder();
        ASSERT_TRUE(QDir().mkpath(work.filePath("prog")));
        helper = work.filePath("prog/vellacast_helper");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VC_HELPER_PATH), helper));
        // Spaces, a semicolon, a dollar sign and quotes in the names would break a step that
        // passed them unquoted through a shell.
        for (const QString &name : {QStringLiteral("one; $x.wav"), QStringLiteral("two \"2\".wav")}) {
            files << work.filePath(name);
            ASSERT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", files.last(), "synth",
                                                 "8", "sine", "440"}),
                      0);
        }
        // lame reads the audio from standard input (-) and ::s stands for the output file. The out
        // folder is not created here, so the run has to make it.
        profile.enc_command = "lame --quiet -b 128 - ::s";
        profile.enc_ext = "mp3";
        profile.enc_prsname = "MP3 128";
        profile.enc_outdir = work.filePath("out");
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
        Converter::TearDown();
    }

    // A progress window over the files, started as the converter starts it.
    QPointer<TProgFrm> Start(const QString &AHelper)
    {
        // The window frees itself when the run is over; the QPointer then turns null, which is
        // what WaitForEnd watches.
        QPointer<TProgFrm> w = new TProgFrm(profile);
        w->HelperPath = AHelper;
        w->FilesList = files;
        w->maxfile = int(files.size());
        w->show();
        // This call sets the first file going, so the helper path, the list and maxfile must be
        // filled in before it.
        w->OnProgress(2, 0);
        return w;
    }

    QString Output(int AIndex) const { return work.filePath("out/" + QFileInfo(files[AIndex]).completeBaseName() + ".mp3"); }

    // Runs the event loop until the window has freed itself; the captions it showed.
    QStringList WaitForEnd(QPointer<TProgFrm> AWindow, int *AMaxBar = nullptr)
    {
        QStringList captions;
        const bool ended = vctest::waitUntil(
            [&] {
                // Plain event processing can leave deleteLater() objects alive, so deferred
                // deletions are sent by hand, and before the null test; otherwise the wait could
                // run to its limit of 120 seconds.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (!AWindow)
                    return true;
                if (captions.isEmpty() || captions.last() != AWindow->windowTitle())
                    captions << AWindow->windowTitle();
                if (AMaxBar)
                    *AMaxBar = std::max(*AMaxBar, AWindow->ProgressBar1->value());
                return false;
            },
            120000);
        EXPECT_TRUE(ended) << "the progress window is still there";
        return captions;
    }
};

TEST_F(ConverterRun, TwoFilesThroughTheHelperAndLame)
{
    // The playlist's "Convert file...": the dialog (OK pressed as it opens), then the run.
    QTimer::singleShot(0, [this] {
        // ConvertFiles blocks in the modal dialog, so the timer is set beforehand and fires inside
        // the dialog's own event loop.
        auto *dialog = qobject_cast<TConverterFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->prsname->setText("MP3 128");
        dialog->prscomm->setText("lame --quiet -b 128 - ::s");
        dialog->prsext->setText("mp3");
        dialog->Button8->click();
        dialog->edto->setText(work.filePath("out"));
        dialog->Button1->click();
    });
    QPointer<TProgFrm> w = vc::ConvertFiles(nullptr, files, profile, data.path(), work.filePath("prog"));
    ASSERT_NE(w.data(), nullptr);
    int maxBar = 0;
    const QStringList captions = WaitForEnd(w, &maxBar);
    EXPECT_TRUE(captions.contains("Encoding file 1 of 2...")) << captions.join(" / ").toStdString();
    EXPECT_TRUE(captions.contains("Encoding file 2 of 2...")) << captions.join(" / ").toStdString();
    EXPECT_GT(maxBar, 0);
    // An MP3 holds whole frames, 1152 samples or about 0.026 s each at 44100 Hz, plus padding, so
    // the length is compared with a tolerance.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(vctest::probeSeconds(Output(i)), 8.0, 0.1) << Output(i).toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

TEST_F(ConverterRun, ClosingStopsTheHelperAndStartsNoFurtherFile)
{
    QPointer<TProgFrm> w = Start(helper);
    // Closed by the user before the helper's first report: its first answer stops it.
    w->close();
    // Closing during a run hides the window but keeps the object alive until the helper has
    // stopped; the caption changes meanwhile.
    EXPECT_FALSE(w.isNull());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Encoding file 1 of 2... [terminating]");
    WaitForEnd(w);
    // The stopped file is kept, shorter; the second is never started.
    const double seconds = vctest::probeSeconds(Output(0));
    // Under 4 of the 8 seconds shows that the stop came well before the first file was done, and
    // above 0 that the partial file is still readable.
    EXPECT_GT(seconds, 0.0);
    EXPECT_LT(seconds, 4.0);
    EXPECT_FALSE(QFileInfo::exists(Output(1)));
}

TEST_F(ConverterRun, AMissingHelperIsReportedAndTheRunEnds)
{
    QPointer<TProgFrm> w = Start(work.filePath("prog/no-helper"));
    WaitForEnd(w);
    EXPECT_EQ(boxes.size(), 2);
}

TEST_F(ConverterRun, AHelperThatDiesDoesNotHoldTheRun)
{
    // A stand-in that ends at once without its end notice.
    const QString dying = work.filePath("prog/dies");
    const QString runs = work.filePath("runs");
    // The script logs its second argument, the file to convert, and kills itself with SIGKILL,
    // which a process cannot catch, so no end notice can follow. Without the execute permission
    // set below it could not be started.
    ASSERT_TRUE(vctest::writeFile(dying, "#!/bin/sh\necho \"$2\" >> '" + runs.toUtf8() + "'\nkill -9 $$\n"));
    QFile::setPermissions(dying, QFile::permissions(dying) | QFileDevice::ExeOwner);
    QPointer<TProgFrm> w = Start(dying);
    WaitForEnd(w);
    // Both files were tried, one after the other.
    EXPECT_EQ(vctest::readFile(runs), (files[0] + "\n" + files[1] + "\n").toUtf8());
}

} // namespace
