// The custom encoder list on real broadcast settings (outputs follow their encoders), the
// RTMP command builder and reader, and the built command run by Debian's ffmpeg into an
// RTMP listener, what arrived read by ffprobe.
#include "player/settings/frm_customencoder.h"
#include "player/settings/frm_customencoder_rtmp.h"
#include "player/settings/secretedit.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/settingsstore.h"
#include "platform/winapi/cmdline.h"
#include "player/broadcast/broadcast_main.h"
#include "testsupport/testutil.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settingstest::WhenModal;

// Custom encoders start at iFormat 7, so a format of 8 means index 1, which is B, and 9 means C; 0
// is below 7 and names a built-in format. That leaves A as the one encoder no output uses, and it
// stands before the used ones, so deleting it moves both of them down by one place. The tests rely
// on this layout.
class Encoders : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp() keeps the test body from running, so no test works on a
    // half-filled fixture.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (const char *n : {"A", "B", "C"}) {
            TCustomEncoder *e = Player.CustomEncoders->Add();
            e->Name = QLatin1String(n);
            // arg() replaces %1 alone; the braces of {Bitrate} are plain text to it and stay in
            // the command.
            e->CommandLine = QStringLiteral("enc-%1 -b {Bitrate}").arg(QLatin1String(n));
        }
        // outputs on the second and the third encoder, and one on a built-in format
        for (int f : {8, 9, 0})
            Player.BOutputs->Add()->iFormat = f;
    }
    // The dialog gets a pointer to the fixture's own settings, so what OK stores can be read from
    // Player afterwards. The returned pointer is a local of the test, so the dialog is gone before
    // Player is destroyed.
    std::unique_ptr<TCustomEncodersFrm> Open()
    {
        auto f = std::make_unique<TCustomEncodersFrm>();
        f->BroadcastSettings = &Player;
        f->show();
        return f;
    }
    // The encoder name each output uses ("-" for a built-in format).
    QStringList UsedNames() const
    {
        QStringList r;
        for (int i = 0; i < Player.BOutputs->Count(); ++i) {
            // For iFormat 8 this gives 1, for 0 it gives -7. An index outside the list also reads
            // as "-", so an output left pointing past the end shows up as a wrong name in the
            // comparison instead of reading beyond the list.
            const int k = Player.BOutputs->Items(i)->iFormat - 7;
            r << (k >= 0 && k < Player.CustomEncoders->Count() ? Player.CustomEncoders->Items(k)->Name : QStringLiteral("-"));
        }
        return r;
    }
    // Reads the player's list, not the dialog's Encoders(), so the two can be compared while the
    // dialog is open.
    QStringList LiveNames() const
    {
        QStringList r;
        for (int i = 0; i < Player.CustomEncoders->Count(); ++i)
            r << Player.CustomEncoders->Items(i)->Name;
        return r;
    }
    QTemporaryDir Dir;
    TPlayerIni Player;
    // Confirmations are answered Yes, so when a delete does not happen it is the in-use check that
    // stopped it, not the answer.
    settingstest::BoxRecorder Boxes{IDYES};
};

} // namespace

// An output stores a position, not a name, so removing an earlier encoder has to lower the later
// formats. Comparing the names before and after shows whether each output still means the same
// encoder.
TEST_F(Encoders, DeleteThenOkKeepsEveryOutputOnItsEncoder)
{
    const QStringList before = UsedNames();
    EXPECT_EQ(before, (QStringList{"B", "C", "-"}));
    auto f = Open();
    // In use: refused, nothing changes.
    f->lbEncoders->setCurrentRow(1);
    f->btDeleteClick();
    // The question comes first and the refusal second: the use of the encoder is looked at after
    // Yes. Row 1 is B, held by the first output (8 - 7 = 1).
    EXPECT_EQ(Boxes.Texts, (QStringList{"Delete: Are you sure?", "Error: This encoder is in use and cannot be deleted. "}));
    EXPECT_EQ(f->Encoders().Count(), 3);
    // The one before it can go; the live list is untouched until OK.
    f->lbEncoders->setCurrentRow(0);
    f->btDeleteClick();
    EXPECT_EQ(f->Encoders().Count(), 2);
    // The dialog's list is down to two while the player's still has three, so deletes are made on
    // a working list.
    EXPECT_EQ(LiveNames(), (QStringList{"A", "B", "C"}));
    f->btOKClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(LiveNames(), (QStringList{"B", "C"}));
    EXPECT_EQ(UsedNames(), before);
    // A stood before B, so 8 becomes 7, the new index 0. The built-in format 0 must not be lowered
    // with the others, or it would end at -1.
    EXPECT_EQ(Player.BOutputs->Items(0)->iFormat, 7);
    EXPECT_EQ(Player.BOutputs->Items(2)->iFormat, 0);
}

// Removes the unused encoder, adds one and renames it, so that a change of each kind is waiting
// when Cancel is pressed. Neither the player's list nor the numbers in the outputs may show a
// trace of it.
TEST_F(Encoders, CancelAfterADeleteChangesNothing)
{
    auto f = Open();
    f->lbEncoders->setCurrentRow(0);
    f->btDeleteClick();
    f->btAddClick();
    f->edName->setText(QStringLiteral("renamed"));
    f->btCancel->click();
    EXPECT_EQ(LiveNames(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(UsedNames(), (QStringList{"B", "C", "-"}));
}

TEST_F(Encoders, NewNamesTakeTheFirstFreeNumberAndEditsReachTheEntry)
{
    // The outputs are cleared too: the one with format 8 would otherwise mark index 1 as in use,
    // and the delete of row 1 further down would be refused.
    Player.BOutputs->Clear();
    Player.CustomEncoders->Clear();
    auto f = Open();
    // With an empty list there is no entry to edit, so the name box and the RTMP button are
    // disabled until one is added.
    EXPECT_FALSE(f->edName->isEnabled());
    EXPECT_FALSE(f->btRtmp->isEnabled());
    for (int i = 0; i < 3; ++i)
        f->btAddClick();
    // Adding selects the new entry, which is why the row is 2 after three adds and why text typed
    // next goes to the entry just made.
    EXPECT_EQ(f->lbEncoders->currentRow(), 2);
    EXPECT_TRUE(f->btRtmp->isEnabled());
    f->lbEncoders->setCurrentRow(1);
    f->btDeleteClick();
    f->btAddClick();
    QStringList names;
    for (int i = 0; i < f->Encoders().Count(); ++i)
        names << f->Encoders().Items(i)->Name;
    // Deleting ENC2 leaves ENC1 and ENC3. The lowest free number is 2, and the new entry goes to
    // the end. A name made from the count would be 2 + 1 = 3 and would clash with ENC3.
    EXPECT_EQ(names, (QStringList{"ENC1", "ENC3", "ENC2"}));
    f->edName->setText(QStringLiteral("Video"));
    f->edCommandLine->setText(QStringLiteral("ffmpeg -i - x"));
    f->edContentType->setText(QStringLiteral("video/x-flv"));
    // The list row follows the name box at once, without waiting for OK.
    EXPECT_EQ(f->lbEncoders->item(2)->text(), QStringLiteral("Video"));
    f->btOKClick();
    ASSERT_EQ(Player.CustomEncoders->Count(), 3);
    EXPECT_EQ(Player.CustomEncoders->Items(2)->ContentType, QStringLiteral("video/x-flv"));
}

TEST(Rtmp, BuildThenParseGivesTheValuesBack)
{
    struct Case
    {
        const char *Url;
        const char *Key;
        const char *Background;
        int Rate;
        TEncoderRtmpFrm::TBackgroundType Type;
    };
    // The rows differ where quoting and joining matter: an address with and without its closing
    // slash, one with a port, a key with characters that URL encoding would change, a path with a
    // space, and endings in capitals and small letters.
    const Case cases[] = {{"rtmp://live.example.org/app", "k-1", "/srv/bg/loop.mp4", 25, TEncoderRtmpFrm::btVideo},
                          {"rtmp://live.example.org/app/", "k-1", "/srv/bg/still.PNG", 30, TEncoderRtmpFrm::btImage},
                          {"rtmps://a.example.org:443/x/y", "s&e#c%", "/b g/pic.jpeg", 1000, TEncoderRtmpFrm::btImage}};
    for (const Case &c : cases) {
        const QString cmd = TEncoderRtmpFrm::BuildCommand(QLatin1String(c.Url), QString::fromUtf8(c.Key),
                                                          QLatin1String(c.Background), c.Rate, c.Type);
        EXPECT_TRUE(cmd.startsWith(QStringLiteral("ffmpeg -loglevel -8 "))) << c.Url;
        // The placeholders must still be in the built command, because they are filled in later
        // from the values of the output that uses the encoder.
        EXPECT_TRUE(cmd.contains(QStringLiteral("{Channels}")) && cmd.contains(QStringLiteral("{SampleRate}"))
                    && cmd.contains(QStringLiteral("{Bitrate}k")));
        TFFmpegCommandInfo info;
        info.Parse(cmd);
        QString url = QLatin1String(c.Url);
        if (!url.endsWith(u'/'))
            url += u'/';
        EXPECT_EQ(info.StreamURL, url);
        EXPECT_EQ(info.StreamKey, QString::fromUtf8(c.Key));
        EXPECT_EQ(info.FullStreamAddress, url + QString::fromUtf8(c.Key));
        EXPECT_EQ(info.InputVideoPath, QLatin1String(c.Background));
        EXPECT_EQ(info.Framerate, c.Rate);

        // Read into the dialog and built again: the same command.
        TEncoderRtmpFrm f;
        f.cbType->setCurrentIndex(c.Type); // the type box keeps its choice for a video
        f.SetInitial(cmd);
        // The box shows no key, yet Res() must return the same command. The dialog therefore has
        // to remember the key from SetInitial() apart from the box.
        EXPECT_TRUE(f.edKey->text().isEmpty());
        EXPECT_EQ(f.Res(), cmd) << c.Url;
    }
    // Without a frame-rate option: 0; an MP4 leaves the type box as it was; ".PNG" makes it an image.
    TFFmpegCommandInfo info;
    info.Parse(QStringLiteral("ffmpeg -i \"x.mp4\" -f flv \"rtmp://h/app/key\""));
    EXPECT_EQ(info.Framerate, 0);
    EXPECT_EQ(info.StreamKey, QStringLiteral("key"));
    // Both start values are needed: with one alone, a dialog that always set that value would look
    // the same as one that leaves the box as it was.
    for (int before : {0, 1}) {
        TEncoderRtmpFrm f;
        f.cbType->setCurrentIndex(before);
        f.SetInitial(QStringLiteral("ffmpeg -i \"x.mp4\" -r 5 \"rtmp://h/app/key\""));
        EXPECT_EQ(f.cbType->currentIndex(), before);
        f.SetInitial(QStringLiteral("ffmpeg -i \"x.PNG\" -r 5 \"rtmp://h/app/key\""));
        // Starting from 0 the box has to move to 1, starting from 1 it has to stay there.
        EXPECT_EQ(f.cbType->currentIndex(), 1);
    }
    // The address falls back to the last quoted text that starts with "rtmp".
    info.Parse(QStringLiteral("ffmpeg -i \"a.png\" \"RTMP://h/app/k2\" -x \"other\""));
    // The quoted texts before and after the address, "a.png" and "other", are passed over, and the
    // capitals of "RTMP" are accepted and kept.
    EXPECT_EQ(info.FullStreamAddress, QStringLiteral("RTMP://h/app/k2"));
    // The same object still holds "k2" from the parse before. This text has a slash but does not
    // start with "rtmp", so the key must end up empty, which means Parse() may not leave old
    // values behind.
    info.Parse(QStringLiteral("ffmpeg \"/k\""));
    EXPECT_TRUE(info.StreamKey.isEmpty());
}

TEST_F(Encoders, RtmpDialogKeepsTheKeyAndTheListStoresItSealed)
{
    auto f = Open();
    f->lbEncoders->setCurrentRow(2);
    const QString cmd = TEncoderRtmpFrm::BuildCommand(QStringLiteral("rtmp://live.example.org/app"),
                                                      QStringLiteral("SECRET-KEY-42"), QStringLiteral("/bg.png"), 30,
                                                      TEncoderRtmpFrm::btImage);
    f->edCommandLine->setText(cmd);
    // The step is set up before btRtmpClick(), because that call does not return until the dialog
    // has been closed from inside this function.
    WhenModal<TEncoderRtmpFrm>([](TEncoderRtmpFrm *r) {
        EXPECT_TRUE(r->edKey->text().isEmpty());
        // Whether the plugin is there depends on the machine, so the label is compared with
        // PluginPresent() and not with a fixed answer. isVisibleTo() asks whether the label is
        // shown relative to the dialog, whatever the state of the window itself.
        EXPECT_EQ(r->lbPluginInstalled->isVisibleTo(r), TEncoderRtmpFrm::PluginPresent());
        EXPECT_FALSE(r->btInstall->isVisibleTo(r));
        // The frame rate is the one thing changed, so the command that comes back may differ in
        // "-r 30" becoming "-r 25" and nowhere else. An empty key box taken at its word would lose
        // the key here.
        r->seFramerate->setValue(25);
        r->btOK->click();
    });
    f->btRtmpClick();
    QString expected = cmd;
    expected.replace(QStringLiteral("-r 30"), QStringLiteral("-r 25"));
    EXPECT_EQ(f->edCommandLine->text(), expected);
    f->btOKClick();
    EXPECT_EQ(Player.CustomEncoders->Items(2)->CommandLine, expected);

    const QString path = Dir.filePath(QStringLiteral("player.ini"));
    vc::SaveSettingsFile(&Player, path, false);
    // Looks at the raw bytes of the file. The load into a fresh object below then shows that the
    // key can still be read back from them.
    EXPECT_FALSE(vctest::readFile(path).contains("SECRET-KEY-42"));
    TPlayerIni back;
    vc::LoadSettingsFile(&back, path);
    ASSERT_EQ(back.CustomEncoders->Count(), 3);
    EXPECT_EQ(back.CustomEncoders->Items(2)->CommandLine, expected);

    // An old file with the command in the clear is written again protected when read.
    const QString old = Dir.filePath(QStringLiteral("old.ini"));
    ASSERT_TRUE(vctest::writeFile(old, "object TPlayerIni\r\n  CustomEncoders = <\r\n    item\r\n      Name = 'RTMP'\r\n"
                                       "      CommandLine = 'ffmpeg \"rtmp://h/app/SECRET-KEY-43\"'\r\n    end>\r\nend\r\n"));
    TPlayerIni fromOld;
    vc::LoadSettingsFile(&fromOld, old);
    ASSERT_EQ(fromOld.CustomEncoders->Count(), 1);
    EXPECT_EQ(fromOld.CustomEncoders->Items(0)->CommandLine, QStringLiteral("ffmpeg \"rtmp://h/app/SECRET-KEY-43\""));
    // The test never saves old.ini itself, so the readable key can have left the file only through
    // the load above.
    EXPECT_FALSE(vctest::readFile(old).contains("SECRET-KEY-43")) << vctest::readFile(old).toStdString();
}

// Runs the whole path of a stream: raw sound goes into the standard input of the built command,
// over RTMP to a second ffmpeg that listens, and into an FLV file that ffprobe examines. It is
// skipped where either program is missing.
TEST(Rtmp, TheBuiltCommandStreamsToAnRtmpServer)
{
    if (!vctest::haveProgram(QStringLiteral("ffmpeg")) || !vctest::haveProgram(QStringLiteral("ffprobe")))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    const QString pcm = dir.filePath(QStringLiteral("in.raw")), png = dir.filePath(QStringLiteral("bg.png")),
                  got = dir.filePath(QStringLiteral("got.flv"));
    // Raw PCM has no header, so rate, channels and sample size must match what the command is told
    // later: 44100 Hz, stereo, 16 bit. Four seconds make 4 x 44100 x 2 x 2 = 705600 bytes, more
    // than the two seconds the listener records.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=4:sample_rate=44100", "-ac",
                                  "2", "-f", "s16le", pcm}),
              0);
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                            "color=c=blue:s=320x240:d=1", "-frames:v", "1", png}),
              0);
    const QString key = QStringLiteral("stream-key-7");
    const int port = vctest::freePort();
    const QString address = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port);

    // The command as a stream output fills it in and splits it.
    TPlayerIni settings;
    TCustomEncoder *e = settings.CustomEncoders->Add();
    e->CommandLine = TEncoderRtmpFrm::BuildCommand(address, key, png, 30, TEncoderRtmpFrm::btImage);
    TBroadcastOutput *o = settings.BOutputs->Add();
    // 7 is the first custom encoder, index 0, the one just added.
    o->iFormat = 7;
    o->iChannels = 2;
    o->iSampleRate = 44100;
    o->iBitrate = 128;
    const QString filled = vc::BuildEncoderCommand(*o, settings, dir.filePath(QStringLiteral("noplugins")) + u'/').CommandLine;
    // The values 2, 44100 and 128 have taken the places of {Channels}, {SampleRate} and {Bitrate};
    // the "k" was already in the command, hence 128k.
    EXPECT_TRUE(filled.contains(QStringLiteral("-ac 2 -ar 44100 -i - -c:a aac -b:a 128k"))) << filled.toStdString();
    const QStringList args = vc::SplitCommandLine(filled);
    // Has to stop the test here, because first() may not be called on an empty list.
    ASSERT_FALSE(args.isEmpty());

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // "-listen 1" makes this ffmpeg the server, and "-c copy" stores the streams as they arrive,
    // so ffprobe later sees the sender's codecs and picture size and not a new encoding. The log
    // level must let warnings through, as one is searched for afterwards.
    server.start(QStringLiteral("ffmpeg"), {"-loglevel", "warning", "-y", "-listen", "1", "-timeout", "60", "-i",
                                            address + u'/' + key, "-c", "copy", "-t", "2", got});
    ASSERT_TRUE(server.waitForStarted(20000));
    // The sender is tried again until the listener is up; the listener ends after 2 s of stream.
    QProcess sender;
    QElapsedTimer waited;
    waited.start();
    // No event loop runs here, so the two waitForFinished() calls are also what brings state() up
    // to date. The 90 s limit ends the loop if the listener never does.
    while (server.state() == QProcess::Running && waited.elapsed() < 90000) {
        if (sender.state() == QProcess::NotRunning) {
            // QProcess opens the input file at each start, so another try sends the sound from its
            // beginning.
            sender.setStandardInputFile(pcm);
            sender.start(args.first(), args.mid(1));
            ASSERT_TRUE(sender.waitForStarted(20000));
        }
        server.waitForFinished(200);
        sender.waitForFinished(50);
    }
    // The listener may finish first, as it takes 2 s of a 4 s sound. A sender still running must
    // be ended before its QProcess is destroyed.
    if (sender.state() != QProcess::NotRunning) {
        sender.kill();
        sender.waitForFinished(20000);
    }
    ASSERT_EQ(server.state(), QProcess::NotRunning);
    const QByteArray serverLog = server.readAllStandardError();
    // The listener was started with the key in its address and logs this warning when a sender
    // publishes under another name, so a damaged key is caught even though the sound still
    // arrives.
    EXPECT_FALSE(serverLog.contains("Unexpected stream")) << serverLog.constData();
    QByteArray probe;
    // "csv=p=0" prints one line per stream without the section name. Sound has no width or height,
    // so its line is just "aac".
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                             "stream=codec_name,width,height", "-of", "csv=p=0", got},
                                 &probe),
              0);
    const QStringList streams = QString::fromUtf8(probe).split(u'\n', Qt::SkipEmptyParts);
    // The picture made above is 320x240, so 1920x1080 shows that the command itself scales it.
    EXPECT_TRUE(streams.contains(QStringLiteral("h264,1920,1080"))) << probe.constData();
    EXPECT_TRUE(streams.contains(QStringLiteral("aac"))) << probe.constData();
}

// KeyboardFaults() returns its findings as a list, and comparing it with an empty one prints them
// when the test fails. A row is chosen first, since the edit boxes are disabled when there is no
// entry to edit.
TEST_F(Encoders, EveryDialogWorksByKeyboardWithSpokenNames)
{
    auto f = Open();
    f->lbEncoders->setCurrentRow(0);
    EXPECT_EQ(settingstest::KeyboardFaults(f.get()), QStringList());
    f->close();
    TEncoderRtmpFrm r;
    EXPECT_EQ(settingstest::KeyboardFaults(&r), QStringList());
}
