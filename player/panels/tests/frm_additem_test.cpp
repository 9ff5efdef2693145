// The item dialogs through their controls: the entry texts they build and read
// back, the refusals, the title and address histories, and the table the
// scheduler reaches them by.
#include "player/panels/frm_additem.h"
#include "player/panels/tests/panel_testutil.h"

#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "platform/speech/speech.h"
#include "player/scheduler/vc_itemeditors.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using paneltest::BoxRecorder;
using paneltest::Python;

// Runs AAct on the active modal dialog once its loop runs (AAct decides how it
// ends).
template <class T> void OnModal(std::function<void(T *)> AAct)
{
    QTimer::singleShot(0, [AAct] {
        auto *f = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        AAct(f);
    });
}

// A real espeak-ng voice usable in an entry header.
QString SomeVoice()
{
    for (const QString &v : vc::speech::ListVoices())
        if (!v.contains(u':') && !v.contains(u';'))
            return v;
    return {};
}

struct EntryCase
{
    const char *Name;
    // Opens the dialog; true on OK, with the entry (and title) built.
    std::function<bool(QString &AItem, QString &ATitle)> Open;
    std::function<void(QWidget *)> Act;
    bool Ok;
    QString Item;
    QString Title;
};

void Ok(QWidget *W)
{
    static_cast<QDialog *>(W)->accept();
}

class AddItemDialogs : public ::testing::Test
{
protected:
    void SetUp() override { SetProfile(&FProfile); }
    void TearDown() override { SetProfile(nullptr); }
    TProfileStd FProfile;
};

} // namespace

TEST_F(AddItemDialogs, EntryTextsThroughTheDialogs)
{
    const QString voice = SomeVoice();
    ASSERT_FALSE(voice.isEmpty()) << "espeak-ng lists no voice";
    const QString lineIn = UsrDir() + (UsrDir().endsWith(u'/') ? QString() : QStringLiteral("/"));
    const QString pod = QStringLiteral("http://pod.example/feed.xml podcast #90");
    const std::vector<EntryCase> cases = {
        {"hours, minutes and seconds", [](QString &I, QString &T) { return ShowAddURLDialog(I, T, {}, false, {}, {}); },
         [](QWidget *W) {
             auto *f = static_cast<TStringQryFrm *>(W);
             f->ComboBox1->setEditText(QStringLiteral("http://radio.example/live"));
             f->Dur.nbHour->SetValueInt(1);
             f->Dur.nbMin->SetValueInt(59);
             f->Dur.nbSec->SetValueInt(59);
             f->Edit3->setEditText(QStringLiteral("Live show"));
             f->Button2->click();
         },
         true, "http://radio.example/live #7199", "Live show"},
        {"a podcast comes back as it was",
         [pod](QString &I, QString &T) { return ShowAddURLDialog(I, T, {}, false, pod, QStringLiteral("Pod")); },
         [](QWidget *W) {
             auto *f = static_cast<TStringQryFrm *>(W);
             EXPECT_TRUE(f->CheckBox1->isChecked());
             EXPECT_EQ(f->Dur.nbHour->ValueInt(), 0);
             EXPECT_EQ(f->Dur.nbMin->ValueInt(), 1);
             EXPECT_EQ(f->Dur.nbSec->ValueInt(), 30);
             EXPECT_EQ(f->Address(), "http://pod.example/feed.xml podcast");
             Ok(W);
         },
         true, pod, "Pod"},
        {"unchecking Podcast drops the word",
         [pod](QString &I, QString &T) { return ShowAddURLDialog(I, T, {}, false, pod, {}); },
         [](QWidget *W) {
             static_cast<TStringQryFrm *>(W)->CheckBox1->setChecked(false);
             Ok(W);
         },
         true, "http://pod.example/feed.xml #90", ""},
        {"a hidden title still comes back",
         [](QString &I, QString &T) {
             return ShowAddURLDialog(I, T, {}, true, QStringLiteral("http://a.example/s #0"), QStringLiteral("Kept"));
         },
         [](QWidget *W) {
             EXPECT_FALSE(static_cast<TStringQryFrm *>(W)->Edit3->isVisible());
             Ok(W);
         },
         true, "http://a.example/s #0", "Kept"},
        {"speech with the default voice", [](QString &I, QString &) { return ShowAddTTSDialog(I, {}); },
         [](QWidget *W) {
             auto *f = static_cast<TAddTTSFrm *>(W);
             EXPECT_EQ(f->ComboBox1->currentText(), "0");
             EXPECT_EQ(f->cbVoices->currentText(), "(Default)");
             f->Memo1->setPlainText(QStringLiteral("Hello\nworld\r\nagain"));
             Ok(W);
         },
         true, "TTS=+0;Hello world again", "untouched"},
        {"speech slower with a real voice", [](QString &I, QString &) { return ShowAddTTSDialog(I, {}); },
         [voice](QWidget *W) {
             auto *f = static_cast<TAddTTSFrm *>(W);
             f->ComboBox1->setCurrentText(QStringLiteral("-3"));
             f->cbVoices->setCurrentIndex(int(f->VoiceIds().indexOf(voice)));
             f->Memo1->setPlainText(QStringLiteral("Good morning"));
             Ok(W);
         },
         true, QStringLiteral("TTS=-3:") + voice + QStringLiteral(";Good morning"), "untouched"},
        {"an entry's voice and speed are selected again",
         [voice](QString &I, QString &) { return ShowAddTTSDialog(I, QStringLiteral("TTS=-3:") + voice + ";Hi"); },
         [](QWidget *W) { Ok(W); }, true, QStringLiteral("TTS=-3:") + voice + QStringLiteral(";Hi"), "untouched"},
        {"speed +12 and an unknown voice open as 0 and the default",
         [](QString &I, QString &) { return ShowAddTTSDialog(I, QStringLiteral("TTS=+12:no-such-voice;Hi")); },
         [](QWidget *W) {
             auto *f = static_cast<TAddTTSFrm *>(W);
             EXPECT_EQ(f->ComboBox1->currentText(), "0");
             EXPECT_EQ(f->cbVoices->currentIndex(), 0);
             Ok(W);
         },
         true, "TTS=+0;Hi", "untouched"},
        {"a pause in minutes opens in seconds",
         [](QString &I, QString &T) { return ShowTimedPauseDialog(I, T, QStringLiteral("pause 2"), {}); },
         [](QWidget *W) {
             EXPECT_EQ(static_cast<TTimedPauseFrm *>(W)->UpDown2->value(), 120);
             Ok(W);
         },
         true, "pause #120", ""},
        {"a pause with a title", [](QString &I, QString &T) { return ShowTimedPauseDialog(I, T, {}, {}); },
         [](QWidget *W) {
             auto *f = static_cast<TTimedPauseFrm *>(W);
             EXPECT_EQ(f->UpDown2->value(), 1);
             f->UpDown2->setValue(45);
             f->Edit1->setEditText(QStringLiteral("Break"));
             Ok(W);
         },
         true, "pause #45", "Break"},
        {"a non-line entry confirms to the first input",
         [](QString &I, QString &T) {
             return ShowAddLineInDialog(I, T, false, QStringLiteral("/music/song.mp3"), QStringLiteral("T"));
         },
         [](QWidget *W) {
             EXPECT_EQ(static_cast<TFrmAddLineIn *>(W)->chInput->currentIndex(), -1);
             Ok(W);
         },
         true, lineIn + "line.in #0", "T"},
        {"the third input with its duration",
         [lineIn](QString &I, QString &T) {
             return ShowAddLineInDialog(I, T, true, lineIn + QStringLiteral("line3.in #3661"), {});
         },
         [](QWidget *W) {
             auto *f = static_cast<TFrmAddLineIn *>(W);
             EXPECT_EQ(f->chInput->currentIndex(), 2);
             EXPECT_EQ(f->Dur.nbHour->ValueInt(), 1);
             EXPECT_EQ(f->Dur.nbMin->ValueInt(), 1);
             EXPECT_EQ(f->Dur.nbSec->ValueInt(), 1);
             Ok(W);
         },
         true, lineIn + "line3.in #3661", ""},
        {"DTMF shows the sequence in capitals and keeps what is typed",
         [](QString &I, QString &) { return ShowDTMFGenDialog(I, QStringLiteral("dtmf=12ab")); },
         [](QWidget *W) {
             auto *f = static_cast<TDTMFGenFrm *>(W);
             EXPECT_EQ(f->Edit1->text(), "12AB");
             f->Edit1->setText(f->Edit1->text() + QStringLiteral("#*d"));
             Ok(W);
         },
         true, "DTMF=12AB#*d", "untouched"},
        {"time announcement", [](QString &I, QString &) { return ShowAddSayTimeDialog(I); },
         [](QWidget *W) {
             auto *f = static_cast<TAddSayTimeFrm *>(W);
             EXPECT_EQ(f->Edit1->text(), "/sounds/old");
             f->Edit1->setText(QStringLiteral("/sounds/time"));
             Ok(W);
         },
         true, "saytime=/sounds/time", "untouched"},
        {"Cancel leaves the outputs alone",
         [](QString &I, QString &T) { return ShowAddURLDialog(I, T, {}, false, QStringLiteral("http://x #5"), "X"); },
         [](QWidget *W) { static_cast<QDialog *>(W)->reject(); }, false, "untouched", "untouched"},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FProfile.LastTimeFolder = QStringLiteral("/sounds/old");
        QString item = QStringLiteral("untouched"), title = QStringLiteral("untouched");
        QTimer::singleShot(0, [&c] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            c.Act(w);
        });
        EXPECT_EQ(c.Open(item, title), c.Ok);
        EXPECT_EQ(item, c.Item);
        if (c.Ok) {
            EXPECT_EQ(title, c.Title);
        }
        if (QString::fromLatin1(c.Name) == QLatin1String("time announcement")) {
            EXPECT_EQ(FProfile.LastTimeFolder, "/sounds/time");
        }
    }
    // Newest first: the titles confirmed, not those of a cancelled dialog.
    EXPECT_EQ(FProfile.TitleHistory.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts),
              (QStringList{"T", "Break", "Kept", "Pod", "Live show"}));
}

TEST_F(AddItemDialogs, AnEmptyAddressIsRefusedAndTheDialogStays)
{
    BoxRecorder boxes;
    bool stillOpen = false;
    OnModal<TStringQryFrm>([&](TStringQryFrm *f) {
        f->ComboBox1->setEditText(QString());
        f->Button2->click();
        stillOpen = f->isVisible();
        f->ComboBox1->setEditText(QStringLiteral("http://ok.example/"));
        f->Button2->click();
    });
    QString item, title;
    EXPECT_TRUE(ShowAddURLDialog(item, title, {}, false, {}, {}));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Error: URL required.")});
    EXPECT_EQ(item, "http://ok.example/ #0");
}

TEST_F(AddItemDialogs, TheAddressHistoryHidesPasswordsButAPickedLineFillsTheBoxWhole)
{
    const QStringList history = {QStringLiteral("http://dj:s3cret@live.example/main #60"),
                                 QStringLiteral("HTTP://DJ:S3CRET@LIVE.EXAMPLE/MAIN #0"),
                                 QStringLiteral("http://open.example/x podcast #30")};
    OnModal<TStringQryFrm>([](TStringQryFrm *f) {
        ASSERT_EQ(f->ComboBox1->count(), 2);
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            EXPECT_FALSE(f->ComboBox1->itemText(i).contains(QStringLiteral("s3cret"), Qt::CaseInsensitive));
        EXPECT_EQ(f->ComboBox1->itemText(0), "http://live.example/main");
        // Typing sets the duration from the typed text: none.
        f->Dur.nbSec->SetValueInt(20);
        f->ComboBox1->lineEdit()->setText(QString());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
        QApplication::sendEvent(f->ComboBox1->lineEdit(), &key);
        EXPECT_EQ(f->Dur.nbSec->ValueInt(), 0);
        f->Dur.nbMin->SetValueInt(3);
        emit f->ComboBox1->activated(0);
        EXPECT_EQ(f->Address(), "http://dj:s3cret@live.example/main");
        EXPECT_EQ(f->Dur.Seconds(), 0);
        f->Button2->click();
    });
    QString item, title;
    ASSERT_TRUE(ShowAddURLDialog(item, title, history, false, {}, {}));
    EXPECT_EQ(item, "http://dj:s3cret@live.example/main #0");
}

TEST_F(AddItemDialogs, OneLineEntry)
{
    OnModal<TRenameFrm>([](TRenameFrm *f) {
        EXPECT_EQ(f->windowTitle(), "Comment");
        EXPECT_EQ(f->edString->text(), "old");
        EXPECT_GE(f->width(), 200);
        EXPECT_EQ(f->minimumHeight(), f->maximumHeight());
        f->edString->setText(QStringLiteral("new text"));
        f->btOK->click();
    });
    QString value = QStringLiteral("old");
    EXPECT_TRUE(MyInputQuery(QStringLiteral("Comment"), QStringLiteral("not shown"), value));
    EXPECT_EQ(value, "new text");

    OnModal<TRenameFrm>([](TRenameFrm *f) {
        f->edString->setText(QStringLiteral("typed"));
        f->Button7->click();
    });
    EXPECT_EQ(MyInputBox(QStringLiteral("Name"), QStringLiteral("Prompt"), QStringLiteral("default")), "default");
    OnModal<TRenameFrm>([](TRenameFrm *f) {
        f->edString->setText(QStringLiteral("typed"));
        f->btOK->click();
    });
    EXPECT_EQ(MyInputBox(QStringLiteral("Name"), QStringLiteral("Prompt"), QStringLiteral("default")), "typed");
}

TEST_F(AddItemDialogs, VoiceIdsFromTheSynthesiserFitAnEntryHeader)
{
    TAddTTSFrm f;
    ASSERT_GT(f.VoiceIds().size(), 1);
    EXPECT_EQ(f.VoiceIds().constFirst(), QString());
    EXPECT_EQ(f.cbVoices->itemText(0), "(Default)");
    for (const QString &id : f.VoiceIds()) {
        EXPECT_FALSE(id.contains(u':'));
        EXPECT_FALSE(id.contains(u';'));
    }
    // "Test" hands the entry as it stands to the pre-listen window.
    QString heard;
    vc::GPrelistenEntry = [&](const QString &E) { heard = E; };
    f.Memo1->setPlainText(QStringLiteral("Check"));
    f.Button3->click();
    vc::GPrelistenEntry = nullptr;
    EXPECT_EQ(heard, "TTS=+0;Check");
}

TEST_F(AddItemDialogs, TheSchedulerReachesTheEditorsThroughTheTable)
{
    vc::RegisterPanelItemEditors();
    const vc::TItemEditors &e = vc::ItemEditors();
    EXPECT_TRUE(e.AddTTS && e.AddTrackList && e.AddURL && e.TimedPause && e.DTMFGen && e.Teaser && e.AddLineIn &&
                e.AddSayTime && e.InputQuery && e.SelectPreset && e.SelectProgram && e.SelectDefaultArtwork);
    OnModal<TFrmRun>([](TFrmRun *f) {
        EXPECT_EQ(f->windowTitle(), "Select program");
        f->Edit1->setText(QStringLiteral("/usr/bin/env"));
        f->btOK->click();
    });
    QString cmd;
    ASSERT_TRUE(e.SelectProgram(cmd));
    EXPECT_EQ(cmd, "/usr/bin/env");
    OnModal<TDTMFGenFrm>([](TDTMFGenFrm *f) {
        f->Edit1->setText(QStringLiteral("5"));
        f->btOK->click();
    });
    QString item;
    ASSERT_TRUE(e.DTMFGen(item, {}));
    EXPECT_EQ(item, "DTMF=5");
}
