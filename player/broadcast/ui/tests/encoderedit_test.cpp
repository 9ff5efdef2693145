// The stream output editor offscreen over real broadcast settings: every field out and
// back, the custom encoders' list positions, formats the list cannot show, the "WMA"
// entry and the restart question.
#include "player/broadcast/ui/frm_encoderedit.h"
#include "player/broadcast/broadcast_main.h"

#include "controls/suurllabel.h"
#include "core/broadcastsettings.h"
#include "core/sysutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every stored property of an output, by name.
QVariantMap Stored(const TBroadcastOutput *O)
{
    // propertyOffset() skips the properties inherited from base classes, such as objectName, and a
    // property added to TBroadcastOutput later is compared without any change here.
    QVariantMap m;
    const QMetaObject *mo = O->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        m.insert(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(O));
    return m;
}

// Fixture for the editor: real settings, message boxes recorded as "caption: text (flags)" and
// answered with boxAnswer, and a RestartOutput that notes the index in restarted instead of
// touching an encoder.
class EncoderEdit : public ::testing::Test
{
protected:
    TBroadcastSettings settings;
    QStringList boxes;
    int boxAnswer = IDYES;
    QList<int> restarted;

    void SetUp() override
    {
        vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int AFlags) {
            boxes << QStringLiteral("%1: %2 (%3)").arg(ACaption, AText).arg(AFlags);
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        // A test may have put a made-up handle into hEncoder to make an output look running. It is
        // cleared while settings still exists, as the settings are destroyed after TearDown.
        for (int i = 0; i < settings.BOutputs->Count(); ++i)
            settings.BOutputs->Items(i)->hEncoder = 0;
        vc::SetMessageBoxPresenter({});
    }
    void AddCustomEncoders()
    {
        // These two take positions 6 and 7 of the format list, behind the six built-in formats,
        // and are stored as formats 7 and 8.
        for (const char *n : {"Custom A", "Custom B"}) {
            TCustomEncoder *e = settings.CustomEncoders->Add();
            e->Name = QString::fromLatin1(n);
            e->CommandLine = QStringLiteral("enc -");
        }
    }
    TBroadcastOutput *AddOutput()
    {
        TBroadcastOutput *O = settings.BOutputs->Add();
        O->sServer = QStringLiteral("radio.example.org:8000/live");
        return O;
    }
    // AIdx selects the output to edit; with -1, OK adds a new one. Settings, index and callback
    // are set before show(), because the controls are expected to be filled once it returns.
    std::unique_ptr<TEncoderEditFrm> Shown(int AIdx)
    {
        auto f = std::make_unique<TEncoderEditFrm>();
        f->BroadcastSettings = &settings;
        f->Idx = AIdx;
        // This text is what the restart question shows, so the tests can compare the box
        // literally.
        f->sConfirm->setText(QStringLiteral("Restart the output now?"));
        f->RestartOutput = [this](int AIndex) { restarted << AIndex; };
        f->show();
        return f;
    }
};

TEST_F(EncoderEdit, EveryFieldGoesOutAndBackUnchanged)
{
    AddCustomEncoders();
    // A first output stays in front so that the edited one has index 1 and a mix-up with index 0
    // would show.
    AddOutput();
    TBroadcastOutput *O = AddOutput();
    O->bEnabled = true;
    O->bPublic = true;
    O->sServer = QStringLiteral("cast.example.org:8010,3");
    O->bTLS = true;
    // Colons and a space inside the password must come back as they are and not be taken for
    // separators.
    O->sPassword = QStringLiteral("dj:pa:ss word");
    O->sAdminPassword = QStringLiteral("admin secret");
    // Format 6 means none and has no list entry, so custom encoder n, counted from 0, is format 7
    // + n at position 6 + n: format 7 is "Custom A".
    O->iFormat = 7;
    O->iBitrate = 192;
    O->iEncoding = 2;
    O->iSampleRate = 48000;
    O->iChannels = 1;
    // Stored in milliseconds, shown in seconds: 42000 appears as 42, and the 300 entered later is
    // stored as 300000.
    O->ReconnectMS = 42000;
    O->OverrideInfo = true;
    O->sStreamTitle = QStringLiteral("Title");
    O->sStreamUrl = QStringLiteral("https://radio.example.org/");
    O->sStreamGenre = QStringLiteral("Jazz");
    O->sStreamDescription = QStringLiteral("Déscription");
    O->sBroadcastICQ = QStringLiteral("123");
    O->sBroadcastAIM = QStringLiteral("aim");
    O->sBroadcastIRC = QStringLiteral("#irc");
    O->sDisplayName = QStringLiteral("Main");
    O->bDoNotSendMetadata = true;
    O->bUseCustomTitleFormat = true;
    O->sCustomTitleFormat = QStringLiteral("%title");
    // One stored text feeds two controls: it is split at the colon into host and port, and OK
    // joins them again.
    O->sRelayAddress = QStringLiteral("stats.example.org:8080");
    O->iRelayType = 1;
    O->bUseRelay = true;
    O->sRelayMount = QStringLiteral("/mount");
    O->bRelaySSL = true;
    const QVariantMap before = Stored(O);

    auto f = Shown(1);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Encoder"));
    EXPECT_EQ(f->ed_server->text(), O->sServer);
    EXPECT_EQ(f->cbFormat->currentText(), QStringLiteral("Custom A"));
    EXPECT_EQ(f->cb_Bitrate->currentText(), QStringLiteral("192"));
    EXPECT_EQ(f->cbSampleFreq->currentText(), QStringLiteral("48000"));
    EXPECT_EQ(f->cbChans->currentText(), QStringLiteral("mono"));
    EXPECT_EQ(f->nbAutoReconnect->value(), 42);
    EXPECT_EQ(f->cbMetaEnc->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(f->edRelayServerAddress->text(), QStringLiteral("stats.example.org"));
    EXPECT_EQ(f->edRelayPort->text(), QStringLiteral("8080"));
    EXPECT_EQ(f->lbRelayMount->text(), QStringLiteral("Mount Point"));
    EXPECT_TRUE(f->lbRelayMount->font().bold());
    EXPECT_TRUE(f->edRelayServerAddress->isEnabled());
    EXPECT_EQ(f->ed_Password->echoMode(), QLineEdit::Password);
    // Filling the controls can fire their change signals too; the flag must still be false
    // afterwards, or OK on an untouched dialog could ask for a restart.
    EXPECT_FALSE(f->EncoderChanged);
    f->Button1->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(O), before);
    EXPECT_TRUE(boxes.isEmpty());

    // Every control changed is stored.
    f = Shown(1);
    f->ed_server->setText(QStringLiteral("other.example.org:9000/x"));
    f->ed_Password->setText(QStringLiteral("pw2"));
    f->chk_public->setChecked(false);
    f->cb_Bitrate->setCurrentText(QStringLiteral("64"));
    f->cbFormat->setCurrentIndex(5);
    f->cbSampleFreq->setCurrentText(QStringLiteral("22050"));
    // Channels are stored as position plus 1: position 0 is mono (1), position 1 is stereo (2).
    f->cbChans->setCurrentIndex(1);
    f->edDisplayName->setText(QStringLiteral("Second"));
    f->nbAutoReconnect->setValue(300);
    f->chUseTLS->setChecked(false);
    f->ed_title->setText(QStringLiteral("T2"));
    f->ed_url->setText(QStringLiteral("U2"));
    f->ed_desc->setText(QStringLiteral("D2"));
    f->ed_genre->setText(QStringLiteral("G2"));
    f->ed_ICQ->setText(QStringLiteral("I2"));
    f->ed_AIM->setText(QStringLiteral("A2"));
    f->ed_IRC->setText(QStringLiteral("R2"));
    f->chOverrideInfo->setChecked(false);
    f->cbMetaEnc->setCurrentIndex(1);
    f->chDoNotSendMetadata->setChecked(false);
    f->chCustomTitleFormat->setChecked(false);
    f->edCustomTitleFormat->setText(QStringLiteral("%artist"));
    f->cbRelayServerType->setCurrentIndex(0);
    // Host and port are trimmed before they are joined, so these two give "s2.example.org:81".
    f->edRelayServerAddress->setText(QStringLiteral("  s2.example.org "));
    f->edRelayPort->setText(QStringLiteral(" 81 "));
    f->edRelayMount->setText(QStringLiteral("2"));
    f->ed_adminpass->setText(QStringLiteral("ap2"));
    f->chStatsSSL->setChecked(false);
    // With the server itself as the statistics source the relay address is disabled, yet its text
    // is still stored by OK.
    f->rbUseServer->setChecked(true);
    EXPECT_FALSE(f->edRelayServerAddress->isEnabled());
    EXPECT_EQ(f->lbRelayMount->text(), QStringLiteral("Stream ID"));
    f->Button1->click();
    // Starting from the earlier snapshot means that properties not listed below, bEnabled for one,
    // must come through unchanged.
    QVariantMap after = before;
    after["sServer"] = "other.example.org:9000/x";
    after["sPassword"] = "pw2";
    after["bPublic"] = false;
    after["iBitrate"] = 64;
    after["iFormat"] = 5;
    after["iSampleRate"] = 22050;
    after["iChannels"] = 2;
    after["sDisplayName"] = "Second";
    after["ReconnectMS"] = 300000;
    after["bTLS"] = false;
    after["sStreamTitle"] = "T2";
    after["sStreamUrl"] = "U2";
    after["sStreamDescription"] = "D2";
    after["sStreamGenre"] = "G2";
    after["sBroadcastICQ"] = "I2";
    after["sBroadcastAIM"] = "A2";
    after["sBroadcastIRC"] = "R2";
    after["OverrideInfo"] = false;
    after["iEncoding"] = 1;
    after["bDoNotSendMetadata"] = false;
    after["bUseCustomTitleFormat"] = false;
    after["sCustomTitleFormat"] = "%artist";
    after["iRelayType"] = 0;
    after["sRelayAddress"] = "s2.example.org:81";
    after["sRelayMount"] = "2";
    after["sAdminPassword"] = "ap2";
    after["bRelaySSL"] = false;
    after["bUseRelay"] = false;
    EXPECT_EQ(Stored(O), after);
}

TEST_F(EncoderEdit, TheSecondCustomEncoderIsFormatEightAndSelectedAgain)
{
    AddCustomEncoders();
    TBroadcastOutput *O = AddOutput();
    auto f = Shown(0);
    ASSERT_EQ(f->cbFormat->count(), 8);
    EXPECT_EQ(f->cbFormat->itemText(6), QStringLiteral("Custom A"));
    EXPECT_EQ(f->cbFormat->itemText(7), QStringLiteral("Custom B"));
    f->cbFormat->setCurrentIndex(7);
    f->Button1->click();
    // Position 7 is stored as 8, one more than the position, because format 6 is skipped.
    EXPECT_EQ(O->iFormat, 8);
    f = Shown(0);
    EXPECT_EQ(f->cbFormat->currentIndex(), 7);
    EXPECT_EQ(f->cbFormat->currentText(), QStringLiteral("Custom B"));
}

TEST_F(EncoderEdit, AFormatTheListCannotShowIsShownAsNoneAndKept)
{
    struct
    {
        bool Custom;
        int Format;
        // Expected list position; -1 is no selection. Formats 0 to 5 sit at their own number,
        // while 7 and above need a custom encoder: with two of them 9 is out of range, and with
        // none 7 is.
        int Position;
    } const cases[] = {
        {true, 6, -1}, // "none"
        {true, 9, -1}, // a custom encoder that was removed
        {false, 6, -1},
        {false, 7, -1},
        {true, 4, 4},
        {false, 5, 5},
    };
    for (const auto &c : cases) {
        settings.CustomEncoders->Clear();
        settings.BOutputs->Clear();
        if (c.Custom)
            AddCustomEncoders();
        TBroadcastOutput *O = AddOutput();
        O->iFormat = c.Format;
        auto f = Shown(0);
        EXPECT_EQ(f->cbFormat->currentIndex(), c.Position) << c.Format;
        // Another field is edited so that OK has something to save; the missing selection must not
        // be written over the stored format.
        f->ed_title->setText(QStringLiteral("changed"));
        f->Button1->click();
        EXPECT_EQ(O->iFormat, c.Format) << c.Custom;
    }
}

TEST_F(EncoderEdit, TheWMAEntryFollowsTheServerText)
{
    AddCustomEncoders();
    TBroadcastOutput *O = AddOutput();
    O->iFormat = 8;
    auto f = Shown(0);
    ASSERT_EQ(f->cbFormat->currentIndex(), 7);
    // The prefix "WMA=" adds a ninth entry, selects it and locks the list, which counts as an
    // encoder change.
    f->ed_server->setText(QStringLiteral("WMA=media.example.org/pub"));
    ASSERT_EQ(f->cbFormat->count(), 9);
    EXPECT_EQ(f->cbFormat->currentText(), QStringLiteral("WMA"));
    EXPECT_FALSE(f->cbFormat->isEnabled());
    EXPECT_TRUE(f->EncoderChanged);
    // Without the full prefix the extra entry goes away, and the format chosen before it was added
    // is selected again.
    f->ed_server->setText(QStringLiteral("WM"));
    EXPECT_EQ(f->cbFormat->count(), 8);
    EXPECT_EQ(f->cbFormat->currentText(), QStringLiteral("Custom B"));
    EXPECT_TRUE(f->cbFormat->isEnabled());

    // Saved with "WMA" selected, the stored format stays (the entry's position is no format).
    f->ed_server->setText(QStringLiteral("WMA=8080;20"));
    f->Button1->click();
    EXPECT_EQ(O->sServer, QStringLiteral("WMA=8080;20"));
    EXPECT_EQ(O->iFormat, 8);
    // The lock has to come from the stored server text on opening, since the stored format still
    // says "Custom B".
    f = Shown(0);
    EXPECT_EQ(f->cbFormat->currentText(), QStringLiteral("WMA"));
    EXPECT_FALSE(f->cbFormat->isEnabled());
}

TEST_F(EncoderEdit, FlacDisablesTheBitrateAndUnlistedValuesFallBack)
{
    TBroadcastOutput *O = AddOutput();
    O->iBitrate = 100;
    O->iSampleRate = 12345;
    auto f = Shown(0);
    // Neither 100 nor 12345 is in its list, so nothing is selected.
    EXPECT_EQ(f->cb_Bitrate->currentIndex(), -1);
    EXPECT_EQ(f->cbSampleFreq->currentIndex(), -1);
    // Position 4 is FLAC, a lossless format with no bitrate to choose.
    f->cbFormat->setCurrentIndex(4);
    EXPECT_FALSE(f->cb_Bitrate->isEnabled());
    EXPECT_FALSE(f->lbBitrate->isEnabled());
    f->cbFormat->setCurrentIndex(0);
    EXPECT_TRUE(f->cb_Bitrate->isEnabled());
    f->cbFormat->setCurrentIndex(4);
    f->Button1->click();
    EXPECT_EQ(O->iFormat, 4);
    // With no selection OK stores the defaults 128 and 44100, not the unlisted values, and does so
    // for the bitrate even while its control is disabled.
    EXPECT_EQ(O->iBitrate, 128);
    EXPECT_EQ(O->iSampleRate, 44100);
}

TEST_F(EncoderEdit, AacPlusSaysWhenThisSystemCannotEncodeIt)
{
    AddOutput();
    auto f = Shown(0);
    EXPECT_TRUE(f->lbAacPlusNote->isHidden());
    f->cbFormat->setCurrentIndex(3);
    // Whether an HE-AAC encoder exists depends on the machine, so the expected result comes from a
    // query at run time, and the text and width are checked just when the note is up.
    EXPECT_EQ(f->lbAacPlusNote->isVisible(), !vc::HeAacEncoderAvailable());
    if (f->lbAacPlusNote->isVisible()) {
        EXPECT_TRUE(f->lbAacPlusNote->text().contains(QStringLiteral("no HE-AAC encoder")));
        // The note wraps inside the dialog instead of widening it off screen.
        EXPECT_LE(f->lbAacPlusNote->width(), f->width());
    }
    f->cbFormat->setCurrentIndex(2);
    EXPECT_TRUE(f->lbAacPlusNote->isHidden());
}

TEST_F(EncoderEdit, ANewOutputGetsTheDefaultsAndItsOwnId)
{
    TBroadcastOutput *first = AddOutput();
    // With -1 the editor opens on the defaults; OK puts the new output at the end of the list and
    // sets Idx to its index, 1 here.
    auto f = Shown(-1);
    EXPECT_EQ(f->cbFormat->currentText(), QStringLiteral("MP3"));
    EXPECT_EQ(f->cb_Bitrate->currentText(), QStringLiteral("128"));
    EXPECT_EQ(f->cbSampleFreq->currentText(), QStringLiteral("44100"));
    EXPECT_EQ(f->cbChans->currentText(), QStringLiteral("stereo"));
    EXPECT_EQ(f->nbAutoReconnect->value(), 5);
    EXPECT_EQ(f->edCustomTitleFormat->text(), QStringLiteral("%artist - %title"));
    EXPECT_TRUE(f->rbUseServer->isChecked());
    f->ed_server->setText(QStringLiteral("new.example.org:8000"));
    f->Button1->click();
    ASSERT_EQ(settings.BOutputs->Count(), 2);
    EXPECT_EQ(f->Idx, 1);
    TBroadcastOutput *O = settings.BOutputs->Items(1);
    EXPECT_EQ(O->sServer, QStringLiteral("new.example.org:8000"));
    // Host and port are both empty, so joining them leaves the bare colon.
    EXPECT_EQ(O->sRelayAddress, QStringLiteral(":"));
    EXPECT_EQ(O->iBitrate, 128);
    EXPECT_EQ(O->ReconnectMS, 5000);
    EXPECT_FALSE(O->EncoderID.isEmpty());
    EXPECT_NE(O->EncoderID, first->EncoderID);
    EXPECT_TRUE(boxes.isEmpty());

    // Cancel stores nothing.
    f = Shown(1);
    f->ed_server->setText(QStringLiteral("x"));
    f->Button3->click();
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(O->sServer, QStringLiteral("new.example.org:8000"));
}

TEST_F(EncoderEdit, OnlyAnEncoderChangeOfARunningOutputAsksToRestart)
{
    // The question needs three things: a changed field that counts as an encoder change, an output
    // that is running, and broadcasting switched on. Asked tells whether the box comes up,
    // Restarted whether the callback is called, which also takes the answer Yes.
    struct
    {
        const char *Name;
        std::function<void(TEncoderEditFrm *)> Change;
        bool Running, Broadcasting;
        int Answer;
        bool Asked, Restarted;
    } const cases[] = {
        {"password, yes", [](TEncoderEditFrm *f) { f->ed_Password->setText("new"); }, true, true, IDYES, true, true},
        {"bitrate, no", [](TEncoderEditFrm *f) { f->cb_Bitrate->setCurrentIndex(0); }, true, true, IDNO, true, false},
        {"format", [](TEncoderEditFrm *f) { f->cbFormat->setCurrentIndex(1); }, true, true, IDYES, true, true},
        {"station name", [](TEncoderEditFrm *f) { f->ed_title->setText("n"); }, true, true, IDYES, true, true},
        {"metadata encoding", [](TEncoderEditFrm *f) { f->cbMetaEnc->setCurrentIndex(2); }, true, true, IDYES, true, true},
        {"display name", [](TEncoderEditFrm *f) { f->edDisplayName->setText("d"); }, true, true, IDYES, false, false},
        {"reconnect", [](TEncoderEditFrm *f) { f->nbAutoReconnect->setValue(9); }, true, true, IDYES, false, false},
        {"tls", [](TEncoderEditFrm *f) { f->chUseTLS->setChecked(true); }, true, true, IDYES, false, false},
        {"metadata switches",
         [](TEncoderEditFrm *f) {
             // Both switches are flipped in one case, since neither may raise the question.
             f->chDoNotSendMetadata->setChecked(true);
             f->chCustomTitleFormat->setChecked(true);
         },
         true, true, IDYES, false, false},
        {"statistics", [](TEncoderEditFrm *f) { f->rbUseRelay->setChecked(true); }, true, true, IDYES, false, false},
        {"not running", [](TEncoderEditFrm *f) { f->ed_Password->setText("new"); }, false, true, IDYES, false, false},
        {"broadcasting off", [](TEncoderEditFrm *f) { f->ed_Password->setText("new"); }, true, false, IDYES, false,
         false},
    };
    for (const auto &c : cases) {
        settings.BOutputs->Clear();
        AddOutput();
        TBroadcastOutput *O = AddOutput();
        O->bEnabled = true;
        // A handle of 1 makes the output count as running; no encoder is started.
        O->hEncoder = c.Running ? 1 : 0;
        settings.bEnableBroadcast = c.Broadcasting;
        boxes.clear();
        restarted.clear();
        boxAnswer = c.Answer;
        auto f = Shown(1);
        c.Change(f.get());
        f->Button1->click();
        // The answer No declines the restart but not the saving: the dialog is accepted either
        // way.
        EXPECT_EQ(f->result(), QDialog::Accepted) << c.Name;
        EXPECT_EQ(boxes.size(), c.Asked ? 1 : 0) << c.Name;
        if (c.Asked && !boxes.isEmpty()) {
            EXPECT_EQ(boxes[0],
                      QStringLiteral("Settings changed: Restart the output now? (%1)").arg(MB_YESNO | MB_ICONQUESTION));
        }
        // As a standard vector: Qt's own comparison of an emptied list with an empty one
        // hands memcmp a null pointer.
        EXPECT_EQ(std::vector<int>(restarted.begin(), restarted.end()), c.Restarted ? std::vector<int>{1} : std::vector<int>{})
            << c.Name;
        // The made-up handle is reset here because the next round's Clear() removes the output,
        // out of reach of the loop in TearDown.
        O->hEncoder = 0;
    }
}

TEST_F(EncoderEdit, ShowLinksRevealThePasswords)
{
    AddOutput();
    auto f = Shown(0);
    // The link is a toggle: the first click shows the password, the second masks it again.
    f->lbShowPass->Click();
    EXPECT_EQ(f->ed_Password->echoMode(), QLineEdit::Normal);
    f->lbShowPass->Click();
    EXPECT_EQ(f->ed_Password->echoMode(), QLineEdit::Password);
    f->rbUseRelay->setChecked(true);
    f->lbShowAdminPass->Click();
    EXPECT_EQ(f->ed_adminpass->echoMode(), QLineEdit::Normal);
}

} // namespace
