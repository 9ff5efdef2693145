// The small tool windows the main window opens: one of each, raised when asked again, placed
// on a screen, the queue window leaving the queue's refresh when it closes, the song-request
// repeat dialog's OK and Cancel, and the data-folder items under the administrator right.
#include "controls/formbase.h"
#include "core/datafolder.h"
#include "core/playedtracks.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "player/mainwindow/fr_playbackqueue.h"
#include "player/mainwindow/frm_notes.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/onair/frm_playbackqueuewnd.h"
#include "player/onair/frm_repeatsr.h"
#include "player/onair/frm_songrequestwnd.h"
#include "player/onair/frm_timestretch.h"
#include "player/settings/frm_crossfades.h"
#include "player/onair/frm_streamarchive.h"
#include "player/reports/vc_streamarchive.h"
#include "testsupport/testutil.h"
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include "player/onair/tests/urlrecorder.h"
#include "player/playout/ui/fr_repeatprotection.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace mainwindowtest;

class ToolWindows : public UserWindowTest
{
protected:
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(TSongRequestFrm::Instance()),
                           static_cast<QWidget *>(TPlaybackQueueFrm::Instance())})
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserWindowTest::TearDown();
    }
    static int TopLevels(const char *AName)
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(AName) && w->isVisible())
                ++n;
        return n;
    }
};

// A second request shows the same window; a stored place on no screen is brought back.
TEST_F(ToolWindows, OneWindowEachOnAScreen)
{
    {
        QSettings ini(TSuPosSave::DefaultIniFileName(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("VcSongRequest"));
        ini.setValue(QStringLiteral("X"), -40000);
        ini.setValue(QStringLiteral("Y"), -40000);
        ini.setValue(QStringLiteral("W"), 450);
        ini.setValue(QStringLiteral("H"), 320);
    }
    Form->Songrequests1->trigger();
    TSongRequestFrm *first = TSongRequestFrm::Instance();
    ASSERT_NE(first, nullptr);
    Form->Songrequests1->trigger();
    EXPECT_EQ(TSongRequestFrm::Instance(), first);
    EXPECT_EQ(TopLevels("SongRequestFrm"), 1);
    const QRect screen = first->screen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(first->frameGeometry()))
        << first->x() << "," << first->y() << " on " << screen.width() << "x" << screen.height();

    Form->Playbackqueue1->trigger();
    TPlaybackQueueFrm *queue = TPlaybackQueueFrm::Instance();
    ASSERT_NE(queue, nullptr);
    Form->Playbackqueue1->trigger();
    EXPECT_EQ(TPlaybackQueueFrm::Instance(), queue);
    EXPECT_EQ(TopLevels("PlaybackQueueFrm"), 1);

    // Escape closes the requested songs; the next request makes a new window.
    QTest::keyClick(first, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TSongRequestFrm::Instance(), nullptr);
    EXPECT_EQ(TopLevels("SongRequestFrm"), 0);
}

// Closed, the queue window and its frame are gone and a queue change reaches neither.
TEST_F(ToolWindows, TheQueueWindowLeavesTheQueueWhenClosed)
{
    ASSERT_NE(MainPlayback, nullptr);
    Form->Playbackqueue1->trigger();
    QPointer<TPlaybackQueueFr> frame = TPlaybackQueueFrm::Instance()->PlaybackQueueFr1;
    ASSERT_TRUE(frame);
    TPlaybackQueueFrm::Instance()->btClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TPlaybackQueueFrm::Instance(), nullptr);
    EXPECT_FALSE(frame);
    MainPlayback->OnPlaybackQueueChange();
    UpdatePlaybackQueueFrames();
    QCoreApplication::processEvents();
}

// OK stores the frame's values into SongRequestRepeat; Cancel leaves them.
TEST_F(ToolWindows, RepeatDialogOkStoresAndCancelKeeps)
{
    TRepeatProtection *r = PlayerIni()->SongRequestRepeat;
    ASSERT_NE(r, nullptr);
    r->DoNotRepeatArtist = false;
    r->DoNotRepeatArtistTime = 30;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        int shown = -1;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *f = d ? d->findChild<TfrRepeatProtection *>() : nullptr;
            if (!f)
                return;
            shown = f->Rules[0].Counter->value();
            f->Rules[0].Check->setChecked(true);
            f->Rules[0].Counter->setValue(shown + 5);
            (ok ? d->findChild<QPushButton *>(QStringLiteral("Button1"))
                : d->findChild<QPushButton *>(QStringLiteral("Button2")))
                ->click();
        });
        Form->Songrequestrepeatprotection1->trigger();
        ASSERT_GE(shown, 0);
        EXPECT_EQ(r->DoNotRepeatArtist, ok);
        EXPECT_EQ(r->DoNotRepeatArtistTime, ok ? shown + 5 : 30);
    }
}

// The folder items open nothing for a user without the administrator right, whatever the
// menu showed; "Settings...", "Crossfades" and "Auto Intro" open their dialogs only under
// the settings right.
TEST_F(ToolWindows, FolderItemsAndSettingsAskTheirRights)
{
    TUrlRecorder rec;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &rec, "Open");
    EXPECT_EQ(Form->Crossfades2->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));

    Form->OpenSettingsfolder1->trigger();
    ASSERT_EQ(rec.Urls.size(), 1);
    EXPECT_EQ(QDir(rec.Urls.front().toLocalFile()).absolutePath(), QDir(UsrDir()).absolutePath());

    const struct
    {
        const char *Name;
        QAction *TForm1::*Item;
        QStringList Modals; // with the right
    } items[] = {
        {"Settings...", &TForm1::aSettings, {QStringLiteral("Settings: General")}},
        {"Crossfades", &TForm1::Crossfades2, {}}, // modeless
        {"Auto Intro", &TForm1::Autointro1, {QStringLiteral("TAutoIntroFrm")}},
    };
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "with the settings right" : "without it");
        LoginWith(right ? UACNewUserPerms | UACPermBit(ucSettings) : UACNewUserPerms & ~UACPermBit(ucSettings));
        Boxes.clear();
        for (const auto &i : items) {
            SCOPED_TRACE(i.Name);
            EXPECT_EQ(mainwindowtest::ModalsOpened([&] { (Form->*i.Item)->trigger(); }), right ? i.Modals : QStringList());
            EXPECT_EQ(CrossfadeFrm() != nullptr, right && i.Item == &TForm1::Crossfades2);
            delete CrossfadeFrm();
        }
        EXPECT_EQ(Boxes.size(), right ? 0 : 3);
    }

    Boxes.clear();
    Form->OpenSettingsfolder1->setEnabled(true);
    Form->OpenSettingsfolder1->trigger();
    Form->OpenReportsfolder1->setEnabled(true);
    Form->OpenReportsfolder1->trigger();
    EXPECT_EQ(rec.Urls.size(), 1);
    EXPECT_EQ(Boxes.size(), 2);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// "Notepad... (T)" shows the notes window and hides it again.
TEST_F(ToolWindows, NotepadItemTogglesTheNotesWindow)
{
    Form->N49->trigger();
    ASSERT_NE(NotesWindow(), nullptr);
    EXPECT_TRUE(NotesWindow()->isVisible());
    Form->N49->trigger();
    EXPECT_FALSE(NotesWindow()->isVisible());
}

// "User" and the update notice sit in the menu bar's right corner, in that order.
TEST_F(ToolWindows, UserAndTheUpdateNoticeStandAtTheRight)
{
    auto *corner = qobject_cast<QMenuBar *>(Form->menuBar()->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(corner, nullptr);
    QAction *notice = Form->menuBar()->findChild<QAction *>(QStringLiteral("NewVersionAvailable1"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(corner->actions(), (QList<QAction *>{Form->User2, notice}));
    EXPECT_FALSE(Form->menuBar()->actions().contains(Form->User2));
    EXPECT_EQ(Form->menuBar()->actions().front()->menu(), Form->mFile);
}

// Time stretch: Cancel keeps the profile's values even after edits; OK stores them, and the
// number boxes keep to their ranges (50 becomes 30, 5 in "Min" becomes 0).
TEST_F(ToolWindows, TimeStretchStoresOnOkOnly)
{
    TProfileStd *p = Profile();
    p->TimeStretch = false;
    p->TimeStretchMin = -4;
    p->TimeStretchMax = 4;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        bool shown = false;
        QTimer::singleShot(0, [&] {
            TTimeStretchFrm *d = TimeStretchDialog();
            ASSERT_NE(d, nullptr);
            shown = true;
            EXPECT_FALSE(d->chEnable->isChecked());
            EXPECT_EQ(d->nbMin->value(), -4);
            EXPECT_EQ(d->nbMax->value(), 4);
            d->chEnable->setChecked(true);
            for (auto [box, typed] : {std::pair{d->nbMax, "50"}, std::pair{d->nbMin, "5"}}) {
                box->selectAll();
                QTest::keyClicks(box, QLatin1String(typed));
                box->interpretText();
            }
            EXPECT_EQ(d->nbMax->value(), 30);
            EXPECT_EQ(d->nbMin->value(), 0);
            (ok ? d->Button1 : d->Button2)->click();
        });
        Form->Timestretch1->trigger();
        ASSERT_TRUE(shown);
        EXPECT_EQ(p->TimeStretch, ok);
        EXPECT_EQ(p->TimeStretchMin, ok ? 0 : -4);
        EXPECT_EQ(p->TimeStretchMax, ok ? 30 : 4);
    }
}

// The stream archive's settings dialog: OPUS fixes 48000, FLAC hides the bitrate, a
// bitrate that is no number is stored as 64; with this moment's file present, No to the
// overwrite question keeps the dialog and stores nothing.
TEST_F(ToolWindows, StreamArchiveSettings)
{
    TPlayerIni *pl = PlayerIni();
    QTemporaryDir dir;
    pl->SAPath = dir.path() + QStringLiteral("/rec-%y");
    pl->SAEncoderCmdLine = BuildArchiveEncoderCommand(0, 128, 2);
    pl->SASampleRate = 44100;
    const QString keptCmd = pl->SAEncoderCmdLine;
    struct Case
    {
        int Format;
        const char *Bitrate;
        bool BitrateShown;
        const char *Rate;
        bool RateEnabled;
        int StoredBitrate;
    };
    const Case cases[] = {{4, "96", true, "48000", false, 96},
                          {3, "256", false, "44100", true, 256},
                          {0, "abc", true, "44100", true, 64}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Format);
        TStreamArchiveFrm f(Form);
        f.show();
        f.cbSampleFreq->setCurrentText(QStringLiteral("44100"));
        f.cbFormat->setCurrentIndex(c.Format);
        f.cbBitrate->setEditText(QLatin1String(c.Bitrate));
        EXPECT_EQ(f.cbBitrate->isVisible(), c.BitrateShown);
        EXPECT_EQ(f.cbSampleFreq->currentText(), QLatin1String(c.Rate));
        EXPECT_EQ(f.cbSampleFreq->isEnabled(), c.RateEnabled);
        EXPECT_TRUE(f.lbl74l->toolTip().endsWith(QStringLiteral(".") +
                                                 QStringList{"mp3", "ogg", "aac", "flac", "opus"}[c.Format]));
        f.Button1Click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(pl->SAEncoderCmdLine, BuildArchiveEncoderCommand(c.Format, c.StoredBitrate, 2));
        EXPECT_EQ(ParseArchiveEncoderCommand(pl->SAEncoderCmdLine).FormatIdx, c.Format);
    }
    // This moment's file exists: No keeps everything.
    pl->SAEncoderCmdLine = keptCmd;
    pl->SASampleRate = 44100;
    const QString now = ExpandArchiveFileName(pl->SAPath, QStringLiteral("ogg"));
    ASSERT_TRUE(vctest::writeFile(now, "x"));
    vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
        Boxes << T;
        return IDNO;
    });
    TStreamArchiveFrm f(Form);
    f.show();
    f.cbFormat->setCurrentIndex(1);
    f.cbSampleFreq->setCurrentText(QStringLiteral("8000"));
    Boxes.clear();
    f.Button1Click();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("File already exists. Overwrite?")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(pl->SAEncoderCmdLine, keptCmd);
    EXPECT_EQ(pl->SASampleRate, 44100);
}

// The record panel: with "only when the mic is on" and the microphone off, Rec only arms;
// Stop disarms; the elapsed time shows days after 24 hours.
TEST_F(ToolWindows, StreamArchivePanelArmsAndShowsTheTime)
{
    TPlayerIni *pl = PlayerIni();
    pl->StreamArchiveMicOnly = true;
    pl->StreamArchiveOn = false;
    bool recording = false;
    int64_t started = 0;
    Form->ArchiveState = [&](int) { return TForm1::TArchiveRecording{recording, started}; };
    TStreamarchiveUIFrm *p = TStreamarchiveUIFrm::ShowStreamArchivePanel(*Form);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TStreamarchiveUIFrm::ShowStreamArchivePanel(*Form), p);
    p->btRec->click();
    EXPECT_TRUE(pl->StreamArchiveOn);
    EXPECT_FALSE(StreamArchive && StreamArchive->GetArchiveState());
    recording = true;
    started = 1000;
    p->TickCount = [] { return int64_t(1000) + 25 * 3600 * 1000; };
    p->UpdateState(true);
    EXPECT_EQ(p->lbRecorded->text(), QStringLiteral("1d 1:00:00"));
    recording = false;
    p->btStop->click();
    EXPECT_FALSE(pl->StreamArchiveOn);
    EXPECT_EQ(p->lbRecorded->text(), QStringLiteral("0:00:00"));
    p->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TStreamarchiveUIFrm::Instance(), nullptr);
    Form->ArchiveState = nullptr;
    pl->StreamArchiveMicOnly = false;
}
