/*
 * Turns a few stream settings into an ffmpeg command line and back again. SetInitial has Parse
 * pick the address, key, background and frame rate out of an existing line and fills the controls;
 * Res sends the controls' values through BuildCommand and the template. Parse does not keep the
 * rest of the line, so options added by hand are gone once Res has built a new one. The template,
 * the patterns in Parse and the picture extensions in IsImageFile have to be changed together, or
 * a line built here can no longer be read back.
 */
#include "player/settings/frm_customencoder_rtmp.h"

#include "player/settings/secretedit.h"
#include "player/settings/settings_dialog.h"

#include "audio/vc_plugins.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// The encoder program: Debian's ffmpeg, found in the plug-in folder or on PATH.
const QString GProgram = QStringLiteral("ffmpeg");
// The first input is the background; the second, "-i -", is raw 16-bit sound read from standard
// input. %bg_options stands before the background's -i because ffmpeg applies input options to the
// file that follows them. The placeholder spellings, %backfround_fn included, must match those in
// BuildCommand.
const QString GTemplate = QStringLiteral(
    "ffmpeg -loglevel -8 %bg_options -i \"%backfround_fn\" -f s16le -ac {Channels} -ar {SampleRate} -i - -c:a aac "
    "-b:a {Bitrate}k -c:v h264 -b:v 768k -r %framerate -pix_fmt yuv420p -f flv -s 1920x1080 \"%rtmp_url\"");
} // namespace

void TFFmpegCommandInfo::Parse(const QString &ACommandLine)
{
    *this = TFFmpegCommandInfo();
    // Only a quoted path that ends in one of these extensions counts, so the sound input "-i -" is
    // passed over.
    static const QRegularExpression background(
        QStringLiteral("-i\\s+\"([^\"]+\\.(mp4|avi|mov|mkv|wmv|flv|webm|m4v|3gp|ogv|ts|mts|m2ts|vob|asf|rm|rmvb|f4v|jpg|"
                       "jpeg|png|bmp|gif|tiff|tif|webp|svg))\""),
        QRegularExpression::CaseInsensitiveOption);
    // The hyphen must stand right before the r, so "-ar 44100" is not taken for the frame rate.
    static const QRegularExpression rate(QStringLiteral("-r\\s+(\\d+)"));
    // Matches only when the address is the last quoted text of the line, where the template puts
    // it.
    static const QRegularExpression address(QStringLiteral("\"(rtmps?://[^\"]+)\"[^\"]*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    if (const QRegularExpressionMatch m = background.match(ACommandLine); m.hasMatch())
        InputVideoPath = m.captured(1);
    if (const QRegularExpressionMatch m = rate.match(ACommandLine); m.hasMatch()) {
        bool ok = false;
        Framerate = m.captured(1).toInt(&ok);
        // The digits matched but do not fit an int.
        if (!ok)
            Framerate = 30;
    }
    if (const QRegularExpressionMatch m = address.match(ACommandLine); m.hasMatch()) {
        FullStreamAddress = m.captured(1);
    } else {
        // Second try, for an address followed by more quoted text or with another scheme beginning
        // with rtmp: the last such quoted text wins.
        QStringList texts;
        for (auto it = quoted.globalMatch(ACommandLine); it.hasNext();)
            texts << it.next().captured(1);
        for (qsizetype i = texts.size() - 1; i >= 0; --i)
            if (texts[i].startsWith(QLatin1String("rtmp"), Qt::CaseInsensitive)) {
                FullStreamAddress = texts[i];
                break;
            }
    }
    // An address ending in "live/abc" gives a URL ending in "live/" and the key "abc". With no
    // slash, URL and key both stay empty.
    const qsizetype slash = FullStreamAddress.lastIndexOf(u'/');
    if (slash > 0) {
        StreamURL = FullStreamAddress.left(slash + 1);
        StreamKey = FullStreamAddress.mid(slash + 1);
    }
}

// The URL may end in a slash or not: "live" and "live/" with the key "abc" both give "live/abc",
// which Parse splits at the same place. A picture is repeated with -loop 1; a video restarts
// without end, and -an drops its own sound so that the piped sound is the one used.
QString TEncoderRtmpFrm::BuildCommand(const QString &AURL, const QString &AKey, const QString &ABackground,
                                      int AFramerate, TBackgroundType AType)
{
    QString c = GTemplate;
    c.replace(QStringLiteral("%backfround_fn"), ABackground);
    c.replace(QStringLiteral("%framerate"), QString::number(AFramerate));
    c.replace(QStringLiteral("%bg_options"),
              AType == btImage ? QStringLiteral("-loop 1") : QStringLiteral("-stream_loop -1 -an"));
    c.replace(QStringLiteral("%rtmp_url"), AURL + (AURL.endsWith(u'/') ? QString() : QStringLiteral("/")) + AKey);
    return c;
}

// The folder and the name are joined as they are, so the folder has to end in a separator.
bool TEncoderRtmpFrm::PluginPresent()
{
    return QFileInfo(GetPluginsFolder() + GProgram).isFile() || !QStandardPaths::findExecutable(GProgram).isEmpty();
}

// Goes by the text after the last dot, in any case: "Back.PNG" is an image. An empty path or one
// without an extension is not.
bool TEncoderRtmpFrm::IsImageFile(const QString &AFileName)
{
    static const QStringList images = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("tiff"),
                                       QStringLiteral("tif"), QStringLiteral("webp"), QStringLiteral("svg")};
    return images.contains(QFileInfo(AFileName).suffix().trimmed().toLower());
}

TEncoderRtmpFrm::TEncoderRtmpFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("EncoderRtmpFrm"));
    setWindowTitle(QStringLiteral("RTMP"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    edURL = vc::SettingsRow(form, "edURL", QStringLiteral("RTMP Output URL"), new QLineEdit(this));
    edURL->setPlaceholderText(QStringLiteral("rtmp://"));
    edURL->setToolTip(QStringLiteral("rtmp://"));
    edKey = vc::SettingsRow(form, "edKey", QStringLiteral("Stream key"), new TSecretEdit(this));
    seFramerate = vc::SettingsRow(form, "seFramerate", QStringLiteral("Framerate"), new QSpinBox(this));
    seFramerate->setRange(1, 1000);
    seFramerate->setValue(30);
    const vc::TFileRow bg = vc::FileRow(form, "edBackground", QStringLiteral("Background image or video file"),
                                        QString(), QStringLiteral("Choose the background file"));
    edBackground = bg.Edit;
    btBrowse = bg.Browse;
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The order is that of TBackgroundType, as Res casts the index to it.
    cbType->addItems({QStringLiteral("Video"), QStringLiteral("Image")});
    cbType->setAccessibleName(QStringLiteral("Background type"));
    bg.Layout->insertWidget(1, cbType);
    lbPluginRequired = vc::NamedLabel(this, "lbPluginRequired", QStringLiteral("A plugin is required for RTMP"));
    lbPluginInstalled = vc::NamedLabel(this, "lbPluginInstalled", QStringLiteral("Plugin installed."));
    lbPluginInstalled->setStyleSheet(QStringLiteral("color: green"));
    lbPluginInstalled->hide();
    // The plug-in download is a Windows installer; ffmpeg comes from the system's packages.
    btInstall = vc::NamedButton(this, "btInstall", QStringLiteral("Install plugin"));
    btInstall->hide();
    form->addRow(lbPluginRequired);
    form->addRow(lbPluginInstalled);
    form->addRow(btInstall);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
}

// Looked up at every show, so a program installed in between is noticed.
void TEncoderRtmpFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    lbPluginInstalled->setVisible(PluginPresent());
}

QString TEncoderRtmpFrm::Res() const
{
    return BuildCommand(edURL->text(), edKey->Secret(FInitialKey), edBackground->text(), seFramerate->value(),
                        TBackgroundType(cbType->currentIndex()));
}

// An empty line leaves the constructor's values, such as 30 frames and Video.
void TEncoderRtmpFrm::SetInitial(const QString &ACommandLine)
{
    if (ACommandLine.isEmpty())
        return;
    TFFmpegCommandInfo info;
    info.Parse(ACommandLine);
    edURL->setText(info.StreamURL);
    // Kept aside because the box does not show the stored key; Res passes it to Secret as the key
    // to fall back on.
    FInitialKey = info.StreamKey;
    edKey->ShowStored(!FInitialKey.isEmpty());
    edBackground->setText(info.InputVideoPath);
    // The type follows from the file's extension, not from the line's -loop or -stream_loop
    // options.
    if (IsImageFile(info.InputVideoPath))
        cbType->setCurrentIndex(btImage);
    seFramerate->setValue(info.Framerate);
}
