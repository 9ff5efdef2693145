/*
 * Takes the encoder choices from a modal window, checks the active playlist and hands the numbers
 * and the target file to a renderer the window owns. btRenderClick drives the whole path: support
 * check, file choice, fresh renderer, DoRender, with the renderer's reports coming back into mLog
 * through AddLog. The cue-sheet dialog works apart from this and moves values between its widgets
 * and the profile. FRenderer lives until the next rendering replaces it or done() frees it.
 */
#include "player/onair/frm_mixdown.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "playback/commands.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/ui/filetypes_widgets.h"
#include "player/onair/vc_formcommands.h"
#include "player/onair/vc_dialogparts.h"
#include "player/panels/fr_playlist.h"
#include "player/reports/vc_renderer.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Set while ShowMixdownWindow runs its dialog and null otherwise, so MixdownWindow() has an answer
// during that time only.
QPointer<TMixdownFrm> GWindow;
// Indexed by the position in cbFormat, so both lists must keep the same order: index 2 is AAC+ in
// the box and aac here.
const char *const Exts[] = {"mp3", "ogg", "aac", "flac", "opus"};

} // namespace

TMixdownFrm::TMixdownFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("MixdownFrm"));
    setWindowTitle(QStringLiteral("Mixdown"));
    auto *root = new QVBoxLayout(this);
    auto *label1 = new QLabel(QStringLiteral("Encoder"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    root->addWidget(label1);
    auto *row = new QHBoxLayout;
    cbSampleFreq = vc::NewNamedCombo(this, "cbSampleFreq", vc::EncoderRateItems());
    cbSampleFreq->setCurrentText(QStringLiteral("44100"));
    cbFormat = vc::NewNamedCombo(this, "cbFormat", {"MP3", "OGG", "AAC+", "FLAC", "OPUS"});
    cbChannels = vc::NewNamedCombo(this, "cbChannels", {"mono", "stereo"});
    cbChannels->setCurrentIndex(1);
    cbBitrate = vc::NewNamedCombo(this, "cbBitrate",
                      vc::EncoderBitrateItems(),
                      true);
    cbBitrate->setEditText(QStringLiteral("256"));
    lbl121 = new QLabel(QStringLiteral("kbps"), this);
    lbl121->setObjectName(QStringLiteral("lbl121"));
    btRender = new QPushButton(QStringLiteral("Render"), this);
    btRender->setObjectName(QStringLiteral("btRender"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbSampleFreq, cbFormat, cbChannels, cbBitrate, lbl121, btRender})
        row->addWidget(w);
    root->addLayout(row);
    auto *label2 = new QLabel(QStringLiteral("Render log"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    root->addWidget(label2);
    mLog = new QPlainTextEdit(this);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    label2->setBuddy(mLog);
    root->addWidget(mLog, 1);
    auto *buttons = new QHBoxLayout;
    btSettings = new QPushButton(QStringLiteral("Settings"), this);
    btSettings->setObjectName(QStringLiteral("btSettings"));
    Button1 = vc::NewHelpButton(this, "Button1", QStringLiteral("::/mixdown-playlist-to-file.htm"));
    Button3 = new QPushButton(QStringLiteral("Close"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(btSettings);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button3);
    root->addLayout(buttons);
    connect(btRender, &QPushButton::clicked, this, [this] { btRenderClick(); });
    connect(btSettings, &QPushButton::clicked, this, [this] {
        TMixdownSettingsFrm f(this);
        f.exec();
    });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete TRendererBase to delete it, and the header
// only declares that class.
TMixdownFrm::~TMixdownFrm() = default;

void TMixdownFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Qt sends a show event again when a minimised window is restored, so texts and form settings
    // are applied on the first one only.
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("Mixdown.Captions"), false);
    ApplyFormSettings(this);
}

// Close, Escape and the title bar's close button all end here through reject(). The renderer goes
// first, while the window can still take a last report.
void TMixdownFrm::done(int AResult)
{
    // Closing ends a rendering still in progress.
    FRenderer.reset();
    QDialog::done(AResult);
}

void TMixdownFrm::AddLog(const QString &AText)
{
    mLog->appendPlainText(AText);
}

// Stops at the first entry whose FN is of an unsupported kind. An empty playlist passes, as the
// loop finds nothing to refuse.
bool TMixdownFrm::CheckPlaylistSupported()
{
    const vc::TPlaylistFr *fr = vc::ActivePlaylistFrame();
    const TPlaylist *pl = fr ? fr->Playlist() : nullptr;
    if (!pl)
        return false;
    for (int i = 0; i < pl->Count(); ++i) {
        const QString fn = pl->GetPlaylistItem(i)->FN;
        if (IsURL(fn) || IsCommand(fn) || IsCommandFile(fn) || IsLineInEntry(fn))
            return false;
    }
    return true;
}

void TMixdownFrm::btRenderClick()
{
    VC_ASSERT_MAIN_THREAD();
    if (!CheckPlaylistSupported()) {
        MyMessageBox(QStringLiteral("Playlist contains items that are not supported by this feature. Unsupported items "
                                    "are: network streams, commands, linear input."),
                     QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    // A box without a selection gives -1, which the clamp turns into 0 (MP3), so the index stays
    // within the five entries of Exts.
    const int format = std::clamp(cbFormat->currentIndex(), 0, 4);
    const QString ext = QLatin1String(Exts[format]);
    QString file;
    if (SaveDialog1) {
        file = SaveDialog1(ext);
    } else {
        // Both %1 take the extension: flac gives the filter "*.flac (*.flac)", and a name typed
        // without a suffix gets ".flac".
        QFileDialog d(this, QString(), QString(), QStringLiteral("*.%1 (*.%1)").arg(ext));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(ext);
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            file = d.selectedFiles().constFirst();
    }
    // The dialog ran its own event loop, so the playlist frame found by the check above may be
    // gone by now and is looked up again.
    if (file.isEmpty() || !vc::ActivePlaylistFrame())
        return;
    // Destroys the old renderer before the new one is made. Left to the reset below, two would be
    // alive at once, as its argument is evaluated first.
    FRenderer.reset();
    mLog->clear();
    AddLog(QStringLiteral("* Starting *"));
    bool ok = false;
    int rate = cbSampleFreq->currentText().toInt(&ok);
    if (!ok)
        rate = 44100;
    // Text that is no number falls back to 256, the box's starting value. Spaces around a number
    // are dropped before the conversion.
    int bitrate = cbBitrate->currentText().trimmed().toInt(&ok);
    if (!ok)
        bitrate = 256;
    try {
        // The channel count is the index plus 1: mono 0 becomes 1, stereo 1 becomes 2. If Render
        // throws, FRenderer stays empty and the message goes to the log.
        FRenderer.reset(TRendererBase::Render(rate, cbChannels->currentIndex() + 1, bitrate, format, file));
        // The callback holds a guarded pointer, so a report that arrives after the window is gone
        // is dropped. It is set before DoRender so that the first reports are logged too.
        QPointer<TMixdownFrm> self = this;
        FRenderer->FOnReportEvent = [self](const QString &AMsg, int) {
            if (self)
                self->AddLog(AMsg);
        };
        FRenderer->DoRender();
    } catch (const Exception &e) {
        AddLog(e.Message());
    } catch (const std::exception &e) {
        AddLog(QString::fromLocal8Bit(e.what()));
    }
}

// ---- cue-sheet settings ---------------------------------------------------------------------

TMixdownSettingsFrm::TMixdownSettingsFrm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("MixdownSettingsFrm"));
    setWindowTitle(QStringLiteral("Settings"));
    auto *root = new QVBoxLayout(this);
    chSaveCuesheet = new QCheckBox(QStringLiteral("Save cuesheet"), this);
    chSaveCuesheet->setObjectName(QStringLiteral("chSaveCuesheet"));
    chCueExcludeFT = new QCheckBox(QStringLiteral("Exclude file types in cuesheet"), this);
    chCueExcludeFT->setObjectName(QStringLiteral("chCueExcludeFT"));
    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    root->addWidget(chSaveCuesheet);
    root->addWidget(chCueExcludeFT);
    root->addWidget(ListView1, 1);
    QHBoxLayout *buttons = vc::NewOkCancelRow(this, Button1, Button2);
    root->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TMixdownSettingsFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    const TProfileStd *p = Profile();
    if (!p)
        return;
    chSaveCuesheet->setChecked(p->MixdownCuesheet);
    chCueExcludeFT->setChecked(p->MixdownCuesheetExcludeFT);
    // The stored list holds type ids separated by line feeds, the form Button1Click writes.
    FillFileTypeChecklist(ListView1, false, p->MixdownCuesheetExcludeFTList);
    if (ListView1->count() > 0) {
        ListView1->setCurrentRow(0);
        ListView1->setFocus();
    }
}

// The one place that writes the cue-sheet settings; Cancel goes past it, so the profile keeps its
// values. Without a profile it just closes the dialog.
void TMixdownSettingsFrm::Button1Click()
{
    if (TProfileStd *p = Profile()) {
        p->MixdownCuesheet = chSaveCuesheet->isChecked();
        p->MixdownCuesheetExcludeFT = chCueExcludeFT->isChecked();
        const TFileTypesArray *types = p->GetFileTypes();
        QStringList ids;
        // Row r stands for type r + 2, the first two types having no row here: ticked rows 0 and 3
        // store the ids of types 2 and 5. The last test keeps r + 2 inside the array.
        for (int r = 0; types && r < ListView1->count() && r + 2 < types->Count(); ++r)
            if (ListView1->item(r)->checkState() == Qt::Checked)
                ids << types->Items(r + 2)->Id;
        p->MixdownCuesheetExcludeFTList = ids.join(QLatin1Char('\n'));
    }
    accept();
}

void ShowMixdownWindow()
{
    // The dialog lives on the stack and exec() blocks until it closes, so the caller goes on only
    // after the window and its renderer are gone.
    TMixdownFrm f;
    GWindow = &f;
    f.exec();
    GWindow = nullptr;
}

TMixdownFrm *MixdownWindow() { return GWindow.data(); }
