/*
 * Edits one broadcast output: the constructor builds the fields with defaults, the first show
 * fills them from the output at Idx, and OK writes them back under the broadcast lock, adding an
 * output when Idx names none. Fields a running encoder depends on raise EncoderChanged, which
 * loading clears at its end and OK uses to offer a restart. The format list holds the built-in
 * formats, then the custom encoders, then at times a "WMA" entry tied to the server text, so list
 * positions and stored format numbers are converted in both directions.
 */
#include "player/broadcast/ui/frm_encoderedit.h"

#include "controls/suurllabel.h"
#include "core/broadcastsettings.h"
#include "core/interfacestrings.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/ui/frm_encoderwizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The choice is stored as the number itself, not as its position, so values can be added here
// without changing the meaning of stored outputs.
const int GBitrates[] = {8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 192, 224, 256, 320};
const int GSampleRates[] = {11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
// Must equal the number of entries the constructor puts into cbFormat, since custom encoders are
// inserted straight after them and the position conversions count from here.
const int GBuiltInFormats = 6; // MP3, OGG, AAC, AAC+, FLAC, OPUS
// List positions of the entries FormatChanged treats specially; for built-in formats the position
// equals the stored number.
const int GFormatAacPlus = 3;
const int GFormatFLAC = 4;
// Both the start of a server text that calls for the extra format entry and the text of that entry
// in cbFormat.
const QString GWMA = QStringLiteral("WMA");

// The list entry whose text is the number; -1 when the list has none.
int IndexOfNumber(const QComboBox *ABox, int AValue)
{
    // In the bitrate list 128 is found at position 16; 100 is absent and gives -1, which
    // setCurrentIndex takes as no selection.
    return ABox->findText(QString::number(AValue), Qt::MatchExactly);
}

// A password field with its "show" link.
QWidget *WithShowLink(QWidget *AParent, QLineEdit *AEdit, TSuURLLabel *ALink)
{
    // Adding both to the layout makes them children of the new widget, so the edit captured by the
    // click handler belongs to the same parent as its link.
    auto *w = new QWidget(AParent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(AEdit);
    l->addWidget(ALink);
    ALink->OnClick.connect([AEdit](QObject *) {
        AEdit->setEchoMode(AEdit->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    return w;
}

} // namespace

// Defaults are set before the change signals are connected, so they do not count as changes; the
// calls at the end then bring the dependent controls into line. The pages are made without a
// parent and become owned when addTab takes them.
TEncoderEditFrm::TEncoderEditFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("EncoderEditFrm"));
    setWindowTitle(QStringLiteral("Encoder"));

    PageControl1 = vc::Named(new QTabWidget(this), "PageControl1");

    // Connection
    auto *tsConn = vc::Named(new QWidget, "tsConnection");
    ed_server = vc::Named(new QLineEdit(tsConn), "ed_server");
    ed_Password = vc::Named(new QLineEdit(tsConn), "ed_Password");
    ed_Password->setEchoMode(QLineEdit::Password);
    lbShowPass = vc::Named(new TSuURLLabel(tsConn), "lbShowPass");
    lbShowPass->SetCaption(QStringLiteral("show"));
    chk_public = vc::Named(new QCheckBox(QStringLiteral("Public (directory)"), tsConn), "chk_public");
    cb_Bitrate = vc::Named(new QComboBox(tsConn), "cb_Bitrate");
    for (int b : GBitrates)
        cb_Bitrate->addItem(QString::number(b));
    cb_Bitrate->setCurrentIndex(IndexOfNumber(cb_Bitrate, 128));
    cbFormat = vc::Named(new QComboBox(tsConn), "cbFormat");
    cbFormat->addItems({QStringLiteral("MP3"), QStringLiteral("OGG"), QStringLiteral("AAC"), QStringLiteral("AAC+"),
                        QStringLiteral("FLAC"), QStringLiteral("OPUS")});
    cbFormat->setCurrentIndex(0);
    cbSampleFreq = vc::Named(new QComboBox(tsConn), "cbSampleFreq");
    for (int r : GSampleRates)
        cbSampleFreq->addItem(QString::number(r));
    cbSampleFreq->setCurrentIndex(IndexOfNumber(cbSampleFreq, 44100));
    cbChans = vc::Named(new QComboBox(tsConn), "cbChans");
    cbChans->addItems({QStringLiteral("mono"), QStringLiteral("stereo")});
    cbChans->setCurrentIndex(1);
    edDisplayName = vc::Named(new QLineEdit(tsConn), "edDisplayName");
    nbAutoReconnect = vc::Named(new QSpinBox(tsConn), "nbAutoReconnect");
    nbAutoReconnect->setRange(1, 300);
    nbAutoReconnect->setValue(5);
    nbAutoReconnect->setSuffix(QStringLiteral(" sec"));
    chUseTLS = vc::Named(new QCheckBox(QStringLiteral("TLS/SSL"), tsConn), "chUseTLS");
    lbEncoderWizard = vc::Named(new TSuURLLabel(tsConn), "lbEncoderWizard");
    lbEncoderWizard->SetCaption(QStringLiteral("Configuration Wizard"));
    lbBitrate = vc::Named(new QLabel(QStringLiteral("Bitrate (kbps)"), tsConn), "lbBitrate");
    Label58 = vc::Named(new QLabel(QStringLiteral("Password:"), tsConn), "Label58");
    auto *fConn = new QFormLayout(tsConn);
    fConn->addRow(vc::Named(new QLabel(QStringLiteral("Server:"), tsConn), "lbServer"), ed_server);
    fConn->addRow(Label58, WithShowLink(tsConn, ed_Password, lbShowPass));
    fConn->addRow(QString(), chk_public);
    fConn->addRow(lbBitrate, cb_Bitrate);
    fConn->addRow(vc::Named(new QLabel(QStringLiteral("Encoder type:"), tsConn), "lbFormat"), cbFormat);
    // Starts hidden; FormatChanged shows it while AAC+ is selected and the encoder is absent.
    lbAacPlusNote = vc::Named(new QLabel(QStringLiteral("This system's ffmpeg has no HE-AAC encoder (libfdk_aac): an AAC+ "
                                                        "output cannot start here. Choose AAC."),
                                         tsConn),
                              "lbAacPlusNote");
    lbAacPlusNote->setWordWrap(true);
    lbAacPlusNote->hide();
    fConn->addRow(QString(), lbAacPlusNote);
    fConn->addRow(vc::Named(new QLabel(QStringLiteral("Sample rate:"), tsConn), "lbSampleFreq"), cbSampleFreq);
    fConn->addRow(vc::Named(new QLabel(QStringLiteral("Channels:"), tsConn), "lbChans"), cbChans);
    fConn->addRow(vc::Named(new QLabel(QStringLiteral("Encoder display name (optional):"), tsConn), "lbDisplayName"),
                  edDisplayName);
    fConn->addRow(vc::Named(new QLabel(QStringLiteral("Auto reconnect:"), tsConn), "lbAutoReconnect"), nbAutoReconnect);
    fConn->addRow(QString(), chUseTLS);
    fConn->addRow(QString(), lbEncoderWizard);
    PageControl1->addTab(tsConn, QStringLiteral("Connection"));

    // Station Info
    auto *tsInfo = vc::Named(new QWidget, "tsStationInfo");
    ed_title = vc::Named(new QLineEdit(tsInfo), "ed_title");
    ed_url = vc::Named(new QLineEdit(tsInfo), "ed_url");
    ed_desc = vc::Named(new QLineEdit(tsInfo), "ed_desc");
    ed_genre = vc::Named(new QLineEdit(tsInfo), "ed_genre");
    ed_ICQ = vc::Named(new QLineEdit(tsInfo), "ed_ICQ");
    ed_AIM = vc::Named(new QLineEdit(tsInfo), "ed_AIM");
    ed_IRC = vc::Named(new QLineEdit(tsInfo), "ed_IRC");
    chOverrideInfo = vc::Named(new QCheckBox(QStringLiteral("Override global station info"), tsInfo), "chOverrideInfo");
    auto *fInfo = new QFormLayout(tsInfo);
    fInfo->addRow(QString(), chOverrideInfo);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("Name:"), tsInfo), "lbTitle"), ed_title);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("URL:"), tsInfo), "lbUrl"), ed_url);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("Description:"), tsInfo), "lbDesc"), ed_desc);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("Genre:"), tsInfo), "lbGenre"), ed_genre);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("ICQ"), tsInfo), "lbICQ"), ed_ICQ);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("AIM"), tsInfo), "lbAIM"), ed_AIM);
    fInfo->addRow(vc::Named(new QLabel(QStringLiteral("IRC"), tsInfo), "lbIRC"), ed_IRC);
    PageControl1->addTab(tsInfo, QStringLiteral("Station Info"));

    // Metadata
    auto *tsMeta = vc::Named(new QWidget, "tsMetadata");
    cbMetaEnc = vc::Named(new QComboBox(tsMeta), "cbMetaEnc");
    cbMetaEnc->addItems({QStringLiteral("Auto"), QStringLiteral("ANSI"), QStringLiteral("UTF-8")});
    cbMetaEnc->setCurrentIndex(0);
    chDoNotSendMetadata =
        vc::Named(new QCheckBox(QStringLiteral("Do not send metadata to this encoder"), tsMeta), "chDoNotSendMetadata");
    chCustomTitleFormat = vc::Named(new QCheckBox(QStringLiteral("Use custom title format"), tsMeta), "chCustomTitleFormat");
    edCustomTitleFormat = vc::Named(new QLineEdit(QStringLiteral("%artist - %title"), tsMeta), "edCustomTitleFormat");
    btFormatHelp = vc::Named(new QPushButton(QStringLiteral("?"), tsMeta), "btFormatHelp");
    auto *fMeta = new QFormLayout(tsMeta);
    fMeta->addRow(vc::Named(new QLabel(QStringLiteral("Metadata encoding"), tsMeta), "lbMetaEnc"), cbMetaEnc);
    fMeta->addRow(QString(), chDoNotSendMetadata);
    fMeta->addRow(QString(), chCustomTitleFormat);
    auto *fmtRow = new QHBoxLayout;
    fmtRow->addWidget(edCustomTitleFormat);
    fmtRow->addWidget(btFormatHelp);
    fMeta->addRow(QString(), fmtRow);
    PageControl1->addTab(tsMeta, QStringLiteral("Metadata"));

    // Statistics
    auto *tsStats = vc::Named(new QWidget, "tsStatistics");
    rbUseServer = vc::Named(new QRadioButton(QStringLiteral("Get statistics from the broadcasting server"), tsStats),
                        "rbUseServer");
    rbUseRelay = vc::Named(new QRadioButton(QStringLiteral("Specify the server to get the statistics from"), tsStats),
                       "rbUseRelay");
    rbUseServer->setChecked(true);
    edRelayServerAddress = vc::Named(new QLineEdit(tsStats), "edRelayServerAddress");
    edRelayPort = vc::Named(new QLineEdit(tsStats), "edRelayPort");
    cbRelayServerType = vc::Named(new QComboBox(tsStats), "cbRelayServerType");
    cbRelayServerType->addItems({QStringLiteral("Shoutcast"), QStringLiteral("Icecast")});
    cbRelayServerType->setCurrentIndex(0);
    edRelayMount = vc::Named(new QLineEdit(tsStats), "edRelayMount");
    ed_adminpass = vc::Named(new QLineEdit(tsStats), "ed_adminpass");
    ed_adminpass->setEchoMode(QLineEdit::Password);
    lbShowAdminPass = vc::Named(new TSuURLLabel(tsStats), "lbShowAdminPass");
    lbShowAdminPass->SetCaption(QStringLiteral("show"));
    chStatsSSL = vc::Named(new QCheckBox(QStringLiteral("TLS/SSL"), tsStats), "chStatsSSL");
    lbRelayAddress = vc::Named(new QLabel(QStringLiteral("Server address"), tsStats), "lbRelayAddress");
    lbRelayPort = vc::Named(new QLabel(QStringLiteral("Port"), tsStats), "lbRelayPort");
    lbRelayType = vc::Named(new QLabel(QStringLiteral("Server type"), tsStats), "lbRelayType");
    lbRelayMount = vc::Named(new QLabel(QStringLiteral("Stream ID"), tsStats), "lbRelayMount");
    lbRelayPass = vc::Named(new QLabel(QStringLiteral("Password"), tsStats), "lbRelayPass");
    auto *fStats = new QGridLayout(tsStats);
    fStats->addWidget(rbUseServer, 0, 0, 1, 4);
    fStats->addWidget(rbUseRelay, 1, 0, 1, 4);
    fStats->addWidget(lbRelayAddress, 2, 0);
    fStats->addWidget(edRelayServerAddress, 2, 1);
    fStats->addWidget(lbRelayPort, 2, 2);
    fStats->addWidget(edRelayPort, 2, 3);
    fStats->addWidget(lbRelayType, 3, 0);
    fStats->addWidget(cbRelayServerType, 3, 1);
    fStats->addWidget(lbRelayMount, 4, 0);
    fStats->addWidget(edRelayMount, 4, 1);
    fStats->addWidget(lbRelayPass, 5, 0);
    fStats->addWidget(WithShowLink(tsStats, ed_adminpass, lbShowAdminPass), 5, 1);
    fStats->addWidget(chStatsSSL, 6, 1);
    PageControl1->addTab(tsStats, QStringLiteral("Statistics"));

    // Never shown by this form: the label holds the question that Button1Click asks, read from it
    // at that moment.
    sConfirm = vc::Named(new QLabel(QStringLiteral("Are you sure?"), this), "sConfirm");
    sConfirm->hide();
    Button1 = vc::Named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setDefault(true);
    Button3 = vc::Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(sConfirm);
    layout->addLayout(buttons);

    // A replaceable hook: Button1Click calls whatever is stored here and skips an empty one. This
    // default does nothing when no broadcaster exists.
    RestartOutput = [](int AIndex) {
        if (vc::TBroadcaster *b = vc::TBroadcaster::Instance())
            b->StartBroadcastOutput(AIndex);
    };

    // What a running encoder depends on; the display name, reconnect delay, TLS flag,
    // metadata switches and statistics source take effect without a restart.
    auto changed = [this] { EncoderChanged = true; };
    connect(ed_server, &QLineEdit::textChanged, this, [this] {
        EncoderChanged = true;
        UpdateWMAFormatItem();
    });
    // textChanged also fires for setText, so filling the form raises the flag as well; FormShow
    // lowers it again when done.
    for (QLineEdit *e : {ed_Password, ed_title, ed_url, ed_desc, ed_genre, ed_ICQ, ed_AIM, ed_IRC})
        connect(e, &QLineEdit::textChanged, this, changed);
    for (QCheckBox *c : {chk_public, chOverrideInfo})
        connect(c, &QCheckBox::toggled, this, changed);
    for (QComboBox *c : {cb_Bitrate, cbSampleFreq, cbChans, cbMetaEnc})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    connect(cbFormat, qOverload<int>(&QComboBox::currentIndexChanged), this, &TEncoderEditFrm::FormatChanged);
    connect(rbUseRelay, &QRadioButton::toggled, this, &TEncoderEditFrm::UpdateRelayControls);
    connect(cbRelayServerType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TEncoderEditFrm::UpdateMountLabel);
    connect(btFormatHelp, &QPushButton::clicked, this,
            [this] {
                // Without a help file the button does nothing. "::/" addresses one page inside a
                // compiled HTML Help file.
                if (!HelpFilePath.isEmpty())
                    ShowHelpFile(HelpFilePath + QStringLiteral("::/title-format-variables.htm"));
            });
    lbEncoderWizard->OnClick.connect([this](QObject *) { OpenWizard(); });
    connect(Button1, &QPushButton::clicked, this, &TEncoderEditFrm::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // The signals connected above have not fired for the defaults set earlier, so the first state
    // is applied by hand.
    UpdateRelayControls();
    UpdateMountLabel();
}

TBroadcastOutput *TEncoderEditFrm::Output() const
{
    // Null means there are no settings or Idx points at no entry; with settings present,
    // Button1Click takes null as a request for a new output.
    if (!BroadcastSettings || Idx < 0 || Idx >= BroadcastSettings->BOutputs->Count())
        return nullptr;
    return BroadcastSettings->BOutputs->Items(Idx);
}

int TEncoderEditFrm::CustomEncoderCount() const
{
    return BroadcastSettings ? BroadcastSettings->CustomEncoders->Count() : 0;
}

bool TEncoderEditFrm::HasWMAItem() const
{
    // The custom encoders count as list entries here, so they must have been inserted first. With
    // two of them, positions 6 and 7 are theirs and only a last entry at 8 can be the extra one; a
    // custom encoder that is itself called "WMA" is not mistaken for it.
    const int last = cbFormat->count() - 1;
    return last >= GBuiltInFormats + CustomEncoderCount() && cbFormat->itemText(last) == GWMA;
}

int TEncoderEditFrm::FormatToPosition(int AFormat) const
{
    // Built-in numbers map to themselves. Number 6 gives custom -1 and so no position; 7 gives 0
    // and lands at 6, 8 gives 1 and lands at 7, provided that many custom encoders exist.
    if (AFormat >= 0 && AFormat < GBuiltInFormats)
        return AFormat;
    // 6 is "none", which the list does not offer; a custom encoder that no longer exists
    // has no entry either.
    const int custom = AFormat - (GBuiltInFormats + 1);
    if (custom >= 0 && custom < CustomEncoderCount())
        return GBuiltInFormats + custom;
    return -1;
}

int TEncoderEditFrm::PositionToFormat(int APosition, int AKeep) const
{
    // The reverse step, which skips number 6: position 7 gives custom 1 and format 6 + 1 + 1 = 8.
    // With -1, or with the "WMA" entry behind the custom ones, AKeep comes back, so the caller's
    // stored format survives.
    if (APosition >= 0 && APosition < GBuiltInFormats)
        return APosition;
    const int custom = APosition - GBuiltInFormats;
    if (custom >= 0 && custom < CustomEncoderCount())
        return GBuiltInFormats + 1 + custom;
    return AKeep;
}

void TEncoderEditFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

void TEncoderEditFrm::FormShow()
{
    TranslateForm(this, LangFileSect, false);
    // Copied after TranslateForm so that the two TLS boxes, and likewise the two password labels,
    // carry the same text.
    chUseTLS->setText(chStatsSSL->text());
    lbRelayPass->setText(Label58->text());
    // Runs before loading, so for an existing output the stored values replace anything it puts
    // into the same fields; for a new output its values stay.
    if (InitFunction)
        InitFunction(this);
    if (BroadcastSettings) {
        TBroadcastLock lock;
        const TCustomEncoders *ce = BroadcastSettings->CustomEncoders;
        // Inserted before the output is read, because FormatToPosition returns positions that
        // count these entries, and in list order, because the offset from the first one is the
        // custom number.
        for (int i = 0; i < ce->Count(); ++i)
            cbFormat->insertItem(GBuiltInFormats + i, ce->Items(i)->Name);
    }

    if (TBroadcastOutput *O = Output()) {
        TBroadcastLock lock;
        // Has to precede the setText below: changing the server text runs UpdateWMAFormatItem,
        // which may fall back on this value.
        FSavedFormat = O->iFormat;
        ed_server->setText(O->sServer);
        ed_Password->setText(O->sPassword);
        chk_public->setChecked(O->bPublic);
        cb_Bitrate->setCurrentIndex(IndexOfNumber(cb_Bitrate, O->iBitrate));
        // A server text starting with "WMA" has just added and selected its own entry, and
        // choosing a position here would undo that.
        if (!HasWMAItem())
            cbFormat->setCurrentIndex(FormatToPosition(O->iFormat));
        cbSampleFreq->setCurrentIndex(IndexOfNumber(cbSampleFreq, O->iSampleRate));
        // 1 and 2 channels are positions 0 and 1; other counts leave the box empty, and
        // Button1Click then keeps the stored count.
        cbChans->setCurrentIndex(O->iChannels >= 1 && O->iChannels <= 2 ? O->iChannels - 1 : -1);
        edDisplayName->setText(O->sDisplayName);
        // Shown in whole seconds within 1 to 300: 5000 ms gives 5, while 400 ms divides to 0 and
        // the box raises it to 1.
        nbAutoReconnect->setValue(O->ReconnectMS / 1000);
        chUseTLS->setChecked(O->bTLS);
        ed_title->setText(O->sStreamTitle);
        ed_url->setText(O->sStreamUrl);
        ed_desc->setText(O->sStreamDescription);
        ed_genre->setText(O->sStreamGenre);
        ed_ICQ->setText(O->sBroadcastICQ);
        ed_AIM->setText(O->sBroadcastAIM);
        ed_IRC->setText(O->sBroadcastIRC);
        chOverrideInfo->setChecked(O->OverrideInfo);
        cbMetaEnc->setCurrentIndex(O->iEncoding >= 0 && O->iEncoding < cbMetaEnc->count() ? O->iEncoding : -1);
        chDoNotSendMetadata->setChecked(O->bDoNotSendMetadata);
        chCustomTitleFormat->setChecked(O->bUseCustomTitleFormat);
        edCustomTitleFormat->setText(O->sCustomTitleFormat);
        (O->bUseRelay ? rbUseRelay : rbUseServer)->setChecked(true);
        // The port follows the last colon, so an address holding colons stays whole.
        const qsizetype colon = O->sRelayAddress.lastIndexOf(QLatin1Char(':'));
        // "host:8000" splits into "host" and "8000", "a:b:80" into "a:b" and "80"; without a colon
        // the whole text is the address and the port stays empty.
        edRelayServerAddress->setText(colon < 0 ? O->sRelayAddress : O->sRelayAddress.left(colon));
        edRelayPort->setText(colon < 0 ? QString() : O->sRelayAddress.mid(colon + 1));
        cbRelayServerType->setCurrentIndex(O->iRelayType >= 0 && O->iRelayType <= 1 ? O->iRelayType : 0);
        edRelayMount->setText(O->sRelayMount);
        ed_adminpass->setText(O->sAdminPassword);
        chStatsSSL->setChecked(O->bRelaySSL);
    }
    // Called directly, since the signals fire only on a change and the loaded state may equal the
    // one before.
    UpdateRelayControls();
    UpdateMountLabel();
    // Has to be last: the setters above may have raised the flag, and without this reset an
    // untouched form could ask for a restart.
    EncoderChanged = false;
}

void TEncoderEditFrm::UpdateWMAFormatItem()
{
    if (ed_server->text().startsWith(GWMA)) {
        // Guards against a second entry, as this runs again for each change of the text after the
        // prefix.
        if (!HasWMAItem())
            cbFormat->addItem(GWMA);
        cbFormat->setCurrentIndex(cbFormat->count() - 1);
        // Locked while the prefix stands, so the user cannot leave the extra entry, and
        // PositionToFormat then keeps the stored format on OK.
        cbFormat->setEnabled(false);
        return;
    }
    if (HasWMAItem()) {
        cbFormat->removeItem(cbFormat->count() - 1);
        // An existing output goes back to the format read by FormShow; a new one has none, so its
        // selection is left as Qt sets it after the removal.
        if (Output())
            cbFormat->setCurrentIndex(FormatToPosition(FSavedFormat));
    }
    cbFormat->setEnabled(true);
}

void TEncoderEditFrm::FormatChanged()
{
    lbAacPlusNote->setVisible(cbFormat->currentIndex() == GFormatAacPlus && !vc::HeAacEncoderAvailable());
    // FLAC is lossless, so a target bitrate has no meaning for it; the box is only disabled, and
    // its value is still stored on OK.
    const bool bitrate = cbFormat->currentIndex() != GFormatFLAC;
    cb_Bitrate->setEnabled(bitrate);
    lbBitrate->setEnabled(bitrate);
    EncoderChanged = true;
}

void TEncoderEditFrm::UpdateRelayControls()
{
    const bool on = rbUseRelay->isChecked();
    // The element type is spelled out because the pointers differ in type and one common type
    // could not be deduced for the list.
    for (QWidget *w : std::initializer_list<QWidget *>{edRelayServerAddress, edRelayPort, cbRelayServerType, edRelayMount,
                                                       ed_adminpass, lbShowAdminPass, lbRelayAddress, lbRelayPort,
                                                       lbRelayType, lbRelayMount, lbRelayPass})
        w->setEnabled(on);
}

void TEncoderEditFrm::UpdateMountLabel()
{
    const bool icecast = cbRelayServerType->currentIndex() == 1;
    lbRelayMount->setText(icecast ? QStringLiteral("Mount Point") : QStringLiteral("Stream ID"));
    QFont f = lbRelayMount->font();
    f.setBold(icecast);
    lbRelayMount->setFont(f);
}

void TEncoderEditFrm::Button1Click()
{
    if (!BroadcastSettings) {
        accept();
        return;
    }
    bool ask = false;
    {
        TBroadcastLock lock;
        // A new output is appended and Idx moved to it, so the next Output() call finds it and
        // RestartOutput gets the right index.
        if (!Output()) {
            BroadcastSettings->BOutputs->Add();
            Idx = BroadcastSettings->BOutputs->Count() - 1;
        }
        TBroadcastOutput *O = Output();
        O->sServer = ed_server->text();
        O->sPassword = ed_Password->text();
        O->bPublic = chk_public->isChecked();
        // An empty selection becomes 128, and an empty sample rate 44100, whereas channels and
        // metadata encoding below keep what the output had.
        O->iBitrate = cb_Bitrate->currentIndex() >= 0 ? cb_Bitrate->currentText().toInt() : 128;
        // No selection (a format the list cannot show) or the "WMA" entry keep the stored
        // format; a new output keeps its default.
        O->iFormat = PositionToFormat(cbFormat->currentIndex(), O->iFormat);
        O->iSampleRate = cbSampleFreq->currentIndex() >= 0 ? cbSampleFreq->currentText().toInt() : 44100;
        if (cbChans->currentIndex() >= 0)
            O->iChannels = cbChans->currentIndex() + 1;
        O->sDisplayName = edDisplayName->text();
        O->ReconnectMS = nbAutoReconnect->value() * 1000;
        O->bTLS = chUseTLS->isChecked();
        O->sStreamTitle = ed_title->text();
        O->sStreamUrl = ed_url->text();
        O->sStreamDescription = ed_desc->text();
        O->sStreamGenre = ed_genre->text();
        O->sBroadcastICQ = ed_ICQ->text();
        O->sBroadcastAIM = ed_AIM->text();
        O->sBroadcastIRC = ed_IRC->text();
        O->OverrideInfo = chOverrideInfo->isChecked();
        if (cbMetaEnc->currentIndex() >= 0)
            O->iEncoding = cbMetaEnc->currentIndex();
        O->bDoNotSendMetadata = chDoNotSendMetadata->isChecked();
        O->bUseCustomTitleFormat = chCustomTitleFormat->isChecked();
        O->sCustomTitleFormat = edCustomTitleFormat->text();
        O->bUseRelay = rbUseRelay->isChecked();
        // The colon is written even with an empty port, so "host:" splits back into "host" and no
        // port when the form is loaded again.
        O->sRelayAddress =
            QStringLiteral("%1:%2").arg(edRelayServerAddress->text().trimmed(), edRelayPort->text().trimmed());
        O->iRelayType = std::max(0, cbRelayServerType->currentIndex());
        O->sRelayMount = edRelayMount->text();
        O->sAdminPassword = ed_adminpass->text();
        O->bRelaySSL = chStatsSSL->isChecked();
        // Worked out while O may still be read under the lock. A restart is offered only if a
        // relevant field changed and this enabled output has an encoder while broadcasting is on.
        ask = EncoderChanged && O->bEnabled && O->hEncoder != 0 && BroadcastSettings->bEnableBroadcast;
    }
    // Asked after the lock is released: the outputs keep running while the box is open.
    if (ask && MyMessageBox(sConfirm->text(), QStringLiteral("Settings changed"), MB_YESNO | MB_ICONQUESTION) == IDYES &&
        RestartOutput)
        RestartOutput(Idx);
    // Reached with either answer: the values are already stored, so "No" only skips the restart.
    accept();
}

void TEncoderEditFrm::OpenWizard()
{
    // exec() blocks until the wizard closes, so it can live on the stack and hold a plain pointer
    // to this form.
    TEncoderWizardFrm wizard(this);
    wizard.Ref_E = this;
    wizard.LangFilePath = LangFilePath;
    wizard.InitFunction = InitFunction;
    if (BroadcastSettings)
        wizard.SetServiceHosts(*BroadcastSettings);
    wizard.exec();
}
