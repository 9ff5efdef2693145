/*
 * Holds two windows over the player's stream-archive settings and recorder. The modal settings
 * dialog loads the values from PlayerIni() on its first show, keeps its controls in step through
 * cbFormatChange and edFolderChange, and stores them on OK. The modeless record panel switches
 * StreamArchive on and off and shows its state by polling on a timer, while the callback set by
 * ConnectStreamArchivePanel refreshes it between ticks. GPanel keeps the panel to one instance.
 * Settings and recorders are tested for null before use, so both windows also open without them.
 */
#include "player/onair/frm_streamarchive.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_dialogparts.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_uac.h"
#include "player/reports/vc_streamarchive.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// In the order of the settings dialog's cbFormat; FormatFlac and FormatOpus are positions in both
// lists, so a new format has to be added to all of them alike.
const char *const FormatExt[] = {"mp3", "ogg", "aac", "flac", "opus"};
constexpr int FormatFlac = 3;
constexpr int FormatOpus = 4;

QPointer<TStreamarchiveUIFrm> GPanel;

// Out-of-range indexes are clamped: -1, a box without a selection, gives mp3, and 7 gives opus.
QString Ext(int AFormat)
{
    return QLatin1String(FormatExt[std::clamp(AFormat, 0, FormatOpus)]);
}

// The recording indicator: grey lower half while idle, red upper half while recording.
class TArchiveIndicator : public QWidget
{
public:
    using QWidget::QWidget;
    // 1 while recording, any other value is idle. Setting it repaints nothing, so UpdateState
    // calls update() afterwards.
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        // The subtraction below gives the odd row to the coloured part: at the panel's height of
        // 19, half is 9 and either colour covers 10 rows, red from row 0 and grey from row 9.
        const int half = height() / 2;
        if (Tag == 1)
            p.fillRect(QRect(0, 0, width(), height() - half), Qt::red);
        else
            p.fillRect(QRect(0, half, width(), height() - half), Qt::gray);
    }
};

} // namespace

// ---- settings dialog ------------------------------------------------------------------------

TStreamArchiveFrm::TStreamArchiveFrm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("StreamArchiveFrm"));
    setWindowTitle(QStringLiteral("Stream Archive"));
    auto *root = new QVBoxLayout(this);
    auto *src = new QHBoxLayout;
    auto *lbEncSrc = new QLabel(QStringLiteral("Source:"), this);
    lbEncSrc->setObjectName(QStringLiteral("lbEncSrc"));
    cbEncSrc = vc::NewNamedCombo(this, "cbEncSrc", {QStringLiteral("Audio mix"), QStringLiteral("Input 1"), QStringLiteral("Input 2"),
                                        QStringLiteral("Input 3")});
    lbEncSrc->setBuddy(cbEncSrc);
    src->addWidget(lbEncSrc);
    src->addWidget(cbEncSrc, 1);
    root->addLayout(src);
    chSAMicOnly = new QCheckBox(QStringLiteral("Record only when the mic is on."), this);
    chSAMicOnly->setObjectName(QStringLiteral("chSAMicOnly"));
    chSARecordWithoutDSP = new QCheckBox(QStringLiteral("Record without DSP"), this);
    chSARecordWithoutDSP->setObjectName(QStringLiteral("chSARecordWithoutDSP"));
    root->addWidget(chSAMicOnly);
    root->addWidget(chSARecordWithoutDSP);

    auto *codec = new QGroupBox(QStringLiteral("Codec"), this);
    codec->setObjectName(QStringLiteral("gbsaCodec"));
    auto *c = new QHBoxLayout(codec);
    cbSampleFreq = vc::NewNamedCombo(codec, "cbSampleFreq",
                         vc::EncoderRateItems());
    cbSampleFreq->setCurrentText(QStringLiteral("22050"));
    cbFormat = vc::NewNamedCombo(codec, "cbFormat", {"MP3", "OGG", "AAC", "FLAC", "OPUS"});
    cbChannels = vc::NewNamedCombo(codec, "cbChannels", {"mono", "stereo"});
    cbBitrate = vc::NewNamedCombo(codec, "cbBitrate",
                      vc::EncoderBitrateItems(),
                      true);
    cbBitrate->setEditText(QStringLiteral("64"));
    lbl121 = new QLabel(QStringLiteral("kbps"), codec);
    lbl121->setObjectName(QStringLiteral("lbl121"));
    for (QWidget *w : {static_cast<QWidget *>(cbSampleFreq), static_cast<QWidget *>(cbFormat),
                       static_cast<QWidget *>(cbChannels), static_cast<QWidget *>(cbBitrate),
                       static_cast<QWidget *>(lbl121)})
        c->addWidget(w);
    root->addWidget(codec);

    auto *save = new QGroupBox(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("gbsaSave"));
    auto *g = new QGridLayout(save);
    auto *pathLabel = new QLabel(QStringLiteral("Path:"), save);
    pathLabel->setObjectName(QStringLiteral("lblLabel58"));
    edFolder = new QLineEdit(QStringLiteral("C:\\log\\%y-%m-%d_%t"), save);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    pathLabel->setBuddy(edFolder);
    Button17 = new QPushButton(QStringLiteral("..."), save);
    Button17->setObjectName(QStringLiteral("Button17"));
    Button17->setAccessibleName(QStringLiteral("Choose folder"));
    auto *marks = new QLabel(
        QStringLiteral("(%y - year, %m - month, %d - day, %hh - hour, %nn - minute, %ss - second, %t - time)"), save);
    marks->setObjectName(QStringLiteral("lblLabel72"));
    auto *exampleLabel = new QLabel(QStringLiteral("Example:"), save);
    exampleLabel->setObjectName(QStringLiteral("lblLabel73"));
    QFont bold = exampleLabel->font();
    bold.setBold(true);
    exampleLabel->setFont(bold);
    lbl74l = new QLabel(QStringLiteral("---"), save);
    lbl74l->setObjectName(QStringLiteral("lbl74l"));
    lbl74l->setMinimumWidth(200);
    auto *split = new QHBoxLayout;
    chSplitRecs = new QCheckBox(QStringLiteral("Split records into"), save);
    chSplitRecs->setObjectName(QStringLiteral("chSplitRecs"));
    uSplitMin = new QSpinBox(save);
    uSplitMin->setObjectName(QStringLiteral("uSplitMin"));
    // The box also limits what FormShow loads: a stored interval of 0 shows as 1, and 900 shows as
    // 600.
    uSplitMin->setRange(1, 600);
    auto *minutes = new QLabel(QStringLiteral("minute segments"), save);
    minutes->setObjectName(QStringLiteral("Label77"));
    split->addWidget(chSplitRecs);
    split->addWidget(uSplitMin);
    split->addWidget(minutes);
    split->addStretch();
    g->addWidget(pathLabel, 0, 0);
    g->addWidget(edFolder, 0, 1);
    g->addWidget(Button17, 0, 2);
    g->addWidget(marks, 1, 0, 1, 3);
    g->addWidget(exampleLabel, 2, 0);
    g->addWidget(lbl74l, 2, 1, 1, 2);
    g->addLayout(split, 3, 0, 1, 3);
    root->addWidget(save);

    QHBoxLayout *buttons = vc::NewOkCancelRow(this, Button1, Button2);
    Button3 = vc::NewHelpButton(this, "Button3", QStringLiteral("::/stream_archive.htm"));
    buttons->addWidget(Button3);
    root->addLayout(buttons);

    // Connected after the starting values are set, so the change handlers do not run while the
    // dialog is being built; the example stays "---" until FormShow or the first change.
    connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { cbFormatChange(); });
    connect(edFolder, &QLineEdit::textChanged, this, [this] { edFolderChange(); });
    connect(Button17, &QPushButton::clicked, this, [this] { Button17Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TStreamArchiveFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Loading again on a later show event would overwrite edits that are not stored yet.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Moves the stored settings into the controls. Without player settings it leaves the constructor's
// values in place.
void TStreamArchiveFrm::FormShow()
{
    TranslateForm(this, QStringLiteral("StreamArchive.Captions"), false);
    ApplyFormSettings(this);
    const TPlayerIni *pl = PlayerIni();
    if (!pl)
        return;
    chSAMicOnly->setChecked(pl->StreamArchiveMicOnly);
    chSARecordWithoutDSP->setChecked(pl->StreamArchiveNoDSP);
    // Format, bitrate and channels are kept together in one encoder command line, which
    // Button1Click builds again; the sample rate is a setting of its own.
    const TCodecParams c = ParseArchiveEncoderCommand(pl->SAEncoderCmdLine);
    cbFormat->setCurrentIndex(std::clamp(c.FormatIdx, 0, FormatOpus));
    cbBitrate->setEditText(QString::number(c.Bitrate));
    // The box has two entries only: 0 or 1 channel selects mono, any higher count stereo.
    cbChannels->setCurrentIndex(c.Channels <= 1 ? 0 : 1);
    edFolder->setText(pl->SAPath);
    chSplitRecs->setChecked(pl->SASplitOn);
    uSplitMin->setValue(pl->SASplitInterval);
    // A stored rate that is not in the list leaves the box's present selection alone.
    const int rate = cbSampleFreq->findText(QString::number(pl->SASampleRate));
    if (rate >= 0)
        cbSampleFreq->setCurrentIndex(rate);
    // Called directly because setCurrentIndex above sends no signal when the format was already
    // selected. It comes after the rate so that Opus wins: with Opus and a stored 44100, the box
    // is set to 44100 first and to 48000 here.
    cbFormatChange();
    cbEncSrc->setCurrentIndex(std::clamp(pl->SASource, 0, 3));
}

// Keeps the controls that depend on the format in step. The example is redone first, as its
// extension changes with the format.
void TStreamArchiveFrm::cbFormatChange()
{
    edFolderChange();
    const int f = cbFormat->currentIndex();
    // FLAC is lossless and has no bitrate to choose. The hidden box keeps its text, which is there
    // again when another format is selected.
    cbBitrate->setVisible(f != FormatFlac);
    lbl121->setVisible(f != FormatFlac);
    // Opus is held at 48000 and the box locked. Going back to another format unlocks the box but
    // does not bring the earlier rate back.
    if (f == FormatOpus)
        cbSampleFreq->setCurrentText(QStringLiteral("48000"));
    cbSampleFreq->setEnabled(f != FormatOpus);
}

// Shows the file name the pattern would give now, with the selected format's extension. The label
// gets it shortened in the middle to its present width, so the start and the extension stay
// readable; the tooltip has the whole name.
void TStreamArchiveFrm::edFolderChange()
{
    const QString example = ExpandArchiveFileName(edFolder->text(), Ext(cbFormat->currentIndex()));
    lbl74l->setToolTip(example);
    lbl74l->setText(QFontMetrics(lbl74l->font()).elidedText(example, Qt::ElideMiddle, lbl74l->width()));
}

// Replaces the folder and keeps the file-name pattern. With "C:\log\%y-%m-%d_%t" the last
// separator is at 6, so the dialog starts in "C:\log"; choosing "D:/rec" gives
// "D:/rec/%y-%m-%d_%t".
void TStreamArchiveFrm::Button17Click()
{
    const QString t = edFolder->text();
    // Either kind of slash counts. Without one, cut is -1, so the whole text is taken as the name
    // and the start folder is empty.
    const qsizetype cut = std::max(t.lastIndexOf(QLatin1Char('/')), t.lastIndexOf(QLatin1Char('\\')));
    const QString name = t.mid(cut + 1);
    QString dir = cut >= 0 ? t.left(cut) : QString();
    // dir goes in as the starting folder and comes back as the chosen one. A set PickFolder takes
    // the place of the folder dialog.
    const bool chosen = PickFolder ? PickFolder(dir) : SelectFolder(dir);
    if (!chosen)
        return;
    // A drive root such as "D:/" ends with the slash already and must not get a second one.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    edFolder->setText(dir + name);
}

void TStreamArchiveFrm::Button1Click()
{
    const int format = cbFormat->currentIndex();
    // Asked before anything is stored: No keeps the dialog and the settings as they were.
    if (QFileInfo::exists(ExpandArchiveFileName(edFolder->text(), Ext(format)))
        && MyMessageBox(InterfaceString(38), QStringLiteral("Overwrite"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    TPlayerIni *pl = PlayerIni();
    if (pl) {
        bool ok = false;
        int bitrate = cbBitrate->currentText().trimmed().toInt(&ok);
        // Text that is no number, zero and negative values all become 64; " 128 " is read as 128.
        if (!ok || bitrate <= 0)
            bitrate = 64;
        int rate = cbSampleFreq->currentText().toInt(&ok);
        if (!ok)
            rate = 22050;
        pl->StreamArchiveMicOnly = chSAMicOnly->isChecked();
        pl->StreamArchiveNoDSP = chSARecordWithoutDSP->isChecked();
        // The channel index plus 1 is the count, the reverse of the mapping in FormShow.
        pl->SAEncoderCmdLine = BuildArchiveEncoderCommand(format, bitrate, cbChannels->currentIndex() + 1);
        pl->SASampleRate = rate;
        pl->SAPath = edFolder->text();
        pl->SASplitOn = chSplitRecs->isChecked();
        pl->SASplitInterval = uSplitMin->value();
        pl->SASource = cbEncSrc->currentIndex();
    }
    accept();
}

// ---- record panel ---------------------------------------------------------------------------

TStreamarchiveUIFrm::TStreamarchiveUIFrm(TForm1 &AForm) : QDialog(&AForm), FForm(AForm)
{
    setObjectName(QStringLiteral("StreamarchiveUIFrm"));
    setWindowTitle(QStringLiteral("Stream Archive"));
    // Closing deletes the panel, so ShowStreamArchivePanel makes a new one the next time. The
    // object must therefore be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    btRec = new QPushButton(QStringLiteral("Rec"), this);
    btRec->setObjectName(QStringLiteral("btRec"));
    btStop = new QPushButton(QStringLiteral("Stop"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    auto *indicator = new TArchiveIndicator(this);
    indicator->setObjectName(QStringLiteral("pStatus"));
    indicator->setFixedSize(9, 19);
    pStatus = indicator;
    lbRecorded = new QLabel(QStringLiteral("0:00:00"), this);
    lbRecorded->setObjectName(QStringLiteral("lbRecorded"));
    lbRecorded->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(btRec);
    row->addWidget(btStop);
    row->addWidget(pStatus);
    row->addWidget(lbRecorded, 1);
    root->addLayout(row);
    chKeepSAState = new QCheckBox(QStringLiteral("Keep recording state after program restart"), this);
    chKeepSAState->setObjectName(QStringLiteral("chKeepSAState"));
    root->addWidget(chKeepSAState);
    btSASettings = new QPushButton(QStringLiteral("Settings..."), this);
    btSASettings->setObjectName(QStringLiteral("btSASettings"));
    root->addWidget(btSASettings, 0, Qt::AlignRight);
    // The clock for the recorded time, held as a replaceable function. It has to count on the same
    // base as the recording's start time, since UpdateState subtracts one from the other.
    TickCount = [] { return GetTickCountMS(); };
    connect(btRec, &QPushButton::clicked, this, [this] { btRecClick(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
    connect(btSASettings, &QPushButton::clicked, this, [this] { btSASettingsClick(); });
    // clicked comes from the user only, so the setChecked in showEvent does not write the setting
    // back.
    connect(chKeepSAState, &QCheckBox::clicked, this, [this] {
        if (TPlayerIni *pl = PlayerIni())
            pl->SAKeepState = chKeepSAState->isChecked();
    });
    Timer1.setInterval(250);
    // The indicator is refreshed at each tick, four times a second; the time only when the counter
    // is a multiple of 4 (4, 8, 12), about once a second.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        ++FTimerPassCnt;
        UpdateState(FTimerPassCnt % 4 == 0);
    });
    Timer1.start();
}

TStreamarchiveUIFrm::~TStreamarchiveUIFrm()
{
    // Clears the pointer before the base classes are torn down, so Instance() no longer hands out
    // a half-destroyed panel.
    if (GPanel == this)
        GPanel = nullptr;
}

void TStreamarchiveUIFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    TranslateForm(this, QStringLiteral("StreamArchive.Captions"), false);
    ApplyFormSettings(this);
    UpdateState(true);
    if (const TPlayerIni *pl = PlayerIni())
        chKeepSAState->setChecked(pl->SAKeepState);
}

void TStreamarchiveUIFrm::closeEvent(QCloseEvent *AEvent)
{
    if (TPlayerIni *pl = PlayerIni())
        pl->SAKeepState = chKeepSAState->isChecked();
    QDialog::closeEvent(AEvent);
}

// ArchiveState, when the form has it set, decides alone; otherwise StreamArchive is asked, and a
// missing recorder counts as not recording. UpdateState takes the start time by the same
// preference.
bool TStreamarchiveUIFrm::Recording() const
{
    if (FForm.ArchiveState)
        return FForm.ArchiveState(0).Recording;
    return StreamArchive && StreamArchive->GetArchiveState();
}

void TStreamarchiveUIFrm::btRecClick()
{
    TPlayerIni *pl = PlayerIni();
    if (!pl)
        return;
    // Set even when the microphone keeps the recording from starting now: the setting says that
    // archiving is wanted, not that it runs.
    pl->StreamArchiveOn = true;
    const IPlayerForm *f = GetPlayerForm();
    // Without a player form the microphone counts as off.
    const bool mic = f && f->GetMicButtonState();
    // With "Record only when the mic is on" and the microphone off this only arms it.
    const bool record = !pl->StreamArchiveMicOnly || mic;
    if (StreamArchive)
        StreamArchive->SetArchiveMode(record, true, false);
    // Refreshes the indicator only; the time follows with the timer.
    UpdateState(false);
}

void TStreamarchiveUIFrm::btStopClick()
{
    if (TPlayerIni *pl = PlayerIni())
        pl->StreamArchiveOn = false;
    if (StreamArchive)
        StreamArchive->SetArchiveMode(false, true, false);
    // A command's recording without a time limit stops too; one with a limit runs on.
    if (PushArchive && PushArchive->GetDurationLimit() == -1)
        PushArchive->SetArchiveMode(false, true, false);
    // Also updates the time, which falls back to zero at once if the recording has ended.
    UpdateState(true);
}

void TStreamarchiveUIFrm::btSASettingsClick()
{
    TStreamArchiveFrm f(this);
    f.exec();
}

void TStreamarchiveUIFrm::UpdateState(bool ATimeUpdate)
{
    const bool rec = Recording();
    // The cast holds because the constructor puts nothing but a TArchiveIndicator into pStatus.
    static_cast<TArchiveIndicator *>(pStatus)->Tag = rec ? 1 : 0;
    pStatus->update();
    if (!ATimeUpdate)
        return;
    // Stays 0 while idle. With a start at 5000 and the clock at 65000 the result is 60000, one
    // minute; a start later than the clock would be negative and is raised to 0.
    int64_t ms = 0;
    if (rec && FForm.ArchiveState)
        ms = std::max<int64_t>(0, TickCount() - FForm.ArchiveState(0).Started);
    else if (rec && StreamArchive)
        ms = std::max<int64_t>(0, TickCount() - StreamArchive->GetRecordingStarted());
    lbRecorded->setText(FormatDurationMS(ms, QStringLiteral("d"), true));
}

TStreamarchiveUIFrm *TStreamarchiveUIFrm::ShowStreamArchivePanel(TForm1 &AForm)
{
    // An open panel is reused and keeps the form it was made for; AForm matters only when a new
    // one is made.
    if (!GPanel)
        GPanel = new TStreamarchiveUIFrm(AForm);
    GPanel->show();
    GPanel->raise();
    GPanel->activateWindow();
    return GPanel;
}

TStreamarchiveUIFrm *TStreamarchiveUIFrm::Instance() { return GPanel.data(); }

void TForm1::Streamarchive1Click()
{
    // Without the settings permission no panel opens.
    if (UAC::HasPerm(ucSettings, true))
        TStreamarchiveUIFrm::ShowStreamArchivePanel(*this);
}

namespace vc {

void ConnectStreamArchivePanel()
{
    // A recording its duration limit ended shows as stopped at once.
    for (TStreamArchive *a : {StreamArchive, PushArchive})
        if (a)
            a->SetArchiveStateCallback([] {
                if (TStreamarchiveUIFrm *panel = TStreamarchiveUIFrm::Instance())
                    panel->UpdateState(true);
            });
}

} // namespace vc
