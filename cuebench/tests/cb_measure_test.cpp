// Loudness and tempo of the open file reach the window: the level slider against the
// integrated loudness ffmpeg's ebur128 filter gives, the BPM of a generated click track,
// failures that leave field, slider and change flag alone, and the target-level dialog.
#include "cb_testutil.h"
#include "controls/suaccessible.h"
#include "cuebench/tt_normalize.h"
#include "cuebench/tt_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace {

// Measures generated audio files through the editor window and compares the result with ffmpeg or
// with a known tempo. Each test makes a file, opens it, clicks a button and waits for the
// measurement, which goes on after the click has returned. Then it reads the slider or field, the
// change flag and the message boxes collected in Boxes. The tests share one settings object, so
// SetUp sets the target and the no-question flag anew.
class MeasureWindow : public cbtest::EditorWindow
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the settings are created only if none exist yet.
        cbtest::EditorWindow::SetUp();
        if (!CuebenchIni())
            CreateCuebenchIni();
        CuebenchIni()->NormalizeTarget = -14;
        CuebenchIni()->NormalizeNoAsk = true;
    }
    QString Make(const QString &AName, const QString &ASource, const QString &AFilter = QString())
    {
        const QString f = Dir.filePath(AName);
        QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", ASource};
        if (!AFilter.isEmpty())
            args << "-af" << AFilter;
        args << "-ac" << "2" << f;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), args), 0);
        return f;
    }
    // The integrated loudness ffmpeg's ebur128 filter reports.
    static double FfmpegLoudness(const QString &AFile)
    {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {"-nostats", "-hide_banner", "-i", AFile, "-af", "ebur128", "-f", "null", "-"});
        EXPECT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // ffmpeg writes its log to standard error, and the filter also prints running values
        // there. Anchoring on the "Integrated loudness:" heading picks the figure from the final
        // summary.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Integrated loudness:\\s*I:\\s*(-?[0-9.]+) LUFS")).match(err);
        EXPECT_TRUE(m.hasMatch()) << err.right(400).toStdString();
        return m.captured(1).toDouble();
    }
    static void WaitMeasured(TForm2 *AForm)
    {
        ASSERT_TRUE(vctest::waitUntil([&] { return !AForm->Measuring(); }, 60000));
        // Events still queued when Measuring() turns false are delivered here, so the controls are
        // up to date when the caller reads them.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(MeasureWindow, TheLevelSliderTakesTheGainToTheTargetUpToItsLimit)
{
    struct TCase { const char *Name; double Volume; };
    for (const TCase &c : {TCase{"quiet", 0.1}, TCase{"near silent", 0.01}}) {
        const QString file = Make(QStringLiteral("%1.flac").arg(c.Name), "sine=f=1000:d=10",
                                  QStringLiteral("volume=%1").arg(c.Volume));
        const double loud = FfmpegLoudness(file);
        auto f = Open(file);
        ASSERT_FALSE(f->ParamsModified());
        f->btnNormalize->click();
        // This must be checked before waiting, because the button comes back once the measurement
        // ends.
        EXPECT_FALSE(f->btnNormalize->isEnabled()) << "disabled while it measures";
        WaitMeasured(f.get());
        EXPECT_TRUE(f->btnNormalize->isEnabled());
        // The slider counts tenths of a decibel and stops at 300. A file at -41.0 LUFS needs 27 dB
        // to reach -14, which is position 270; one at -61.0 would need 470 and gets 300.
        const int expected = std::min(300, int(std::lround((-14 - loud) * 10)));
        EXPECT_NEAR(f->tbLevel->Position(), expected, 1) << c.Name << ": ffmpeg says " << loud << " LUFS";
        EXPECT_TRUE(f->ParamsModified());
        EXPECT_TRUE(Boxes.empty());
    }
}

TEST_F(MeasureWindow, AFailedMeasurementLeavesLevelTempoAndFlagAsTheyWere)
{
    const QString file = Make("gone.flac", "sine=f=1000:d=5");
    auto f = Open(file);
    f->tbLevel->SetPosition(-25);
    f->edBPM->setText("97");
    // Saving clears the change flag, so a flag set later can only come from the measurement.
    ASSERT_TRUE(f->Save());
    ASSERT_FALSE(f->ParamsModified());
    // The file is removed after the window has opened it, so the measurement fails while the form
    // stays usable.
    ASSERT_TRUE(QFile::remove(file));
    f->btnNormalize->click();
    WaitMeasured(f.get());
    EXPECT_EQ(f->tbLevel->Position(), -25);
    EXPECT_FALSE(f->ParamsModified());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Normalize");
    EXPECT_TRUE(f->btnNormalize->isEnabled());

    // Under a minute no tempo is found.
    const QString short59 = Make("short.flac", "aevalsrc='if(lt(mod(t\\,0.5)\\,0.02)\\,sin(2*PI*1000*t)\\,0)':s=44100:d=59");
    auto g = Open(short59);
    g->edBPM->setText("97");
    ASSERT_TRUE(g->Save());
    // The box from the failed Normalize is still in the list and would spoil the count below.
    Boxes.clear();
    g->btnDetectBPM->click();
    EXPECT_FALSE(g->btnDetectBPM->isEnabled());
    WaitMeasured(g.get());
    EXPECT_EQ(g->edBPM->text(), "97");
    EXPECT_FALSE(g->ParamsModified());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Detect");
    EXPECT_TRUE(g->btnDetectBPM->isEnabled());
}

TEST_F(MeasureWindow, AClickTrackAtOneHundredTwentyShowsItsTempo)
{
    // The expression sounds a 1000 Hz burst for the first 20 ms of every half second: two clicks a
    // second, 120 a minute. At 70 seconds the file is longer than the minute that detection needs.
    const QString file = Make("click120.flac", "aevalsrc='if(lt(mod(t\\,0.5)\\,0.02)\\,sin(2*PI*1000*t)\\,0)':s=44100:d=70");
    auto f = Open(file);
    f->btnDetectBPM->click();
    WaitMeasured(f.get());
    EXPECT_EQ(f->edBPM->text(), "120");
    EXPECT_TRUE(f->ParamsModified());
    ASSERT_TRUE(f->Save());
    // Reading the database shows that the detected tempo was saved and not merely displayed.
    EXPECT_EQ(cbtest::SqliteValue(DB, QStringLiteral("select bpm from tracks2 where fn='%1'").arg(file)), "120");
}

TEST_F(MeasureWindow, TheTargetDialogIsAskedUnlessToldNotTo)
{
    const QString file = Make("dialog.flac", "sine=f=1000:d=3", "volume=0.1");
    auto f = Open(file);
    // Answers the next modal dialog: its target, "Do not ask again", then OK or Cancel.
    int shown = 0;
    auto answer = [&](double ATarget, bool ANoAsk, bool AOk) {
        // The timer is set before the click, because a modal dialog keeps the click from returning
        // until it closes; its event loop fires the timer. The three answers are captured by
        // value, since they are gone by then, while shown is counted by reference.
        QTimer::singleShot(0, [&, ATarget, ANoAsk, AOk] {
            auto *d = qobject_cast<TNormalizeFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ++shown;
            EXPECT_EQ(d->windowTitle(), "Normalize");
            EXPECT_DOUBLE_EQ(d->nbTarget->MinValue(), -60);
            EXPECT_DOUBLE_EQ(d->nbTarget->MaxValue(), 100);
            d->nbTarget->SetValue(ATarget);
            d->cbNoAsk->setChecked(ANoAsk);
            (AOk ? d->btnOK : d->btnCancel)->click();
        });
    };
    CuebenchIni()->NormalizeNoAsk = false;
    answer(-20, false, false);
    f->btnNormalize->click();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(f->Measuring()) << "Cancel measures nothing";
    EXPECT_DOUBLE_EQ(CuebenchIni()->NormalizeTarget, -14) << "nor stores";

    answer(-20.5, true, true);
    f->btnNormalize->click();
    EXPECT_EQ(shown, 2);
    EXPECT_DOUBLE_EQ(CuebenchIni()->NormalizeTarget, -20.5);
    EXPECT_TRUE(CuebenchIni()->NormalizeNoAsk);
    WaitMeasured(f.get());
    // The position reached at -20.5 is kept for the next run, which must arrive at the same one
    // without the dialog.
    const int first = f->tbLevel->Position();

    // Now without a question, at the stored target.
    f->btnNormalize->click();
    EXPECT_EQ(shown, 2);
    WaitMeasured(f.get());
    EXPECT_EQ(f->tbLevel->Position(), first);

    // "Target level..." still asks, and only asks.
    answer(-9, true, true);
    // The menu entry opens the dialog although NormalizeNoAsk is now true. It stores the new
    // target of -9 but starts no measurement.
    f->btnNormalizeMenu->menu()->actions().first()->trigger();
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(f->Measuring());
    EXPECT_DOUBLE_EQ(CuebenchIni()->NormalizeTarget, -9);
}

} // namespace
