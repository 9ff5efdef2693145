/*
 * Lets the user pick or edit an encoder preset and an output folder, then converts a list of files
 * one at a time in a separate helper process. ConvertFiles runs the modal dialog, whose OK stores
 * the choice in the profile, then starts the progress window with an end notice of its own. From
 * there OnProgress drives the run: a kind 2 message moves on to the next file through
 * StartEncoding or closes the window. Closing it midway raises EncStopFlag and hides it until the
 * helper has ended.
 */
#include "player/broadcast/ui/frm_converter.h"

#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

// --- TConverterFrm ----------------------------------------------------------------------------

TConverterFrm::TConverterFrm(TProfile &AProfile, const QString &ADataFolder, QWidget *AParent)
    : TFormEx(AParent), FProfile(AProfile)
{
    setObjectName(QStringLiteral("ConverterFrm"));
    setWindowTitle(QStringLiteral("Converter"));
    PrsFile = QDir(ADataFolder).filePath(QStringLiteral("Presets/Encoder.prs"));

    auto named = [](QWidget *AWidget, const char *AName) {
        AWidget->setObjectName(QString::fromLatin1(AName));
        return AWidget;
    };
    cbcodec = new QComboBox(this);
    cbcodec->setObjectName(QStringLiteral("cbcodec"));
    prsname = new QLineEdit(this);
    prsname->setObjectName(QStringLiteral("prsname"));
    prscomm = new QLineEdit(this);
    prscomm->setObjectName(QStringLiteral("prscomm"));
    prsext = new QLineEdit(this);
    prsext->setObjectName(QStringLiteral("prsext"));
    edto = new QLineEdit(this);
    edto->setObjectName(QStringLiteral("edto"));
    Button5 = new QPushButton(QStringLiteral("..."), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setToolTip(QStringLiteral("Select dir"));
    Button8 = new QPushButton(QStringLiteral("Add"), this);
    Button8->setObjectName(QStringLiteral("Button8"));
    Button6 = new QPushButton(QStringLiteral("Save"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button7 = new QPushButton(QStringLiteral("Delete"), this);
    Button7->setObjectName(QStringLiteral("Button7"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *grid = new QGridLayout;
    grid->addWidget(named(new QLabel(QStringLiteral("Codec:"), this), "Label1"), 0, 0);
    grid->addWidget(cbcodec, 0, 1, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Name:"), this), "Label3"), 1, 0);
    grid->addWidget(prsname, 1, 1, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Command line:"), this), "Label4"), 2, 0);
    grid->addWidget(prscomm, 2, 1, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Extension:"), this), "Label5"), 3, 0);
    grid->addWidget(prsext, 3, 1, 1, 2);
    auto *presetButtons = new QHBoxLayout;
    presetButtons->addStretch();
    presetButtons->addWidget(Button8);
    presetButtons->addWidget(Button6);
    presetButtons->addWidget(Button7);
    grid->addLayout(presetButtons, 4, 1, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Output folder:"), this), "Label2"), 5, 0);
    grid->addWidget(edto, 5, 1);
    grid->addWidget(Button5, 5, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // activated fires only for a choice made by the user, so the setCurrentIndex calls in this
    // class do not lead back into PresetSelected.
    connect(cbcodec, qOverload<int>(&QComboBox::activated), this, &TConverterFrm::PresetSelected);
    connect(Button5, &QPushButton::clicked, this, &TConverterFrm::SelectFolderClick);
    connect(Button8, &QPushButton::clicked, this, &TConverterFrm::AddPreset);
    connect(Button6, &QPushButton::clicked, this, &TConverterFrm::SavePreset);
    connect(Button7, &QPushButton::clicked, this, &TConverterFrm::DeletePreset);
    connect(Button1, &QPushButton::clicked, this, &TConverterFrm::OkClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TConverterFrm::showEvent(QShowEvent *AEvent)
{
    // Only the first show loads the presets and fields; a later one must not wipe edits in
    // progress.
    if (!FShown) {
        FShown = true;
        TranslateForm(this, QStringLiteral("Converter.Captions"), false);
        ApplyFormSettings(this);
        LoadPresets();
        FillPresetList();
        // Preset 0 is the fallback: PresetSelected ignores an index out of range, so a stored
        // index of 5 with three presets leaves the first one shown.
        PresetSelected(0);
        PresetSelected(FProfile.enc_prsindex);
        edto->setText(FProfile.enc_outdir);
    }
    TFormEx::showEvent(AEvent);
}

void TConverterFrm::LoadPresets()
{
    // Cleared first, so a reload that succeeds allows saving again; both kinds of failure set it,
    // and OkClick then leaves the file alone.
    dontsaveenc = false;
    switch (vc::LoadEncoderPresets(PrsFile, encprs)) {
    case vc::TPresetLoadResult::plOk:
        break;
    case vc::TPresetLoadResult::plReadError:
        dontsaveenc = true;
        break;
    case vc::TPresetLoadResult::plDamaged:
        dontsaveenc = true;
        MyMessageBox(QStringLiteral("ERROR: Cannot load encoder presets!"), QStringLiteral("Error: Settings.Show"),
                     MB_OK | MB_ICONERROR);
        break;
    }
}

void TConverterFrm::FillPresetList()
{
    // Read before clear(), which resets the index to -1. After deleting entry 2 of five the
    // selection stays at 2, now the preset that followed; if the kept position is past the end,
    // the box stays on the first entry, which Qt selects when an empty list gets its first item.
    const int keep = cbcodec->currentIndex();
    cbcodec->clear();
    for (const vc::TEncoderPreset &p : encprs)
        cbcodec->addItem(p.Name);
    if (keep >= 0 && keep < cbcodec->count())
        cbcodec->setCurrentIndex(keep);
}

void TConverterFrm::PresetSelected(int AIndex)
{
    if (AIndex < 0 || AIndex >= encprs.size())
        return;
    cbcodec->setCurrentIndex(AIndex);
    prsname->setText(encprs[AIndex].Name);
    prscomm->setText(encprs[AIndex].Command);
    prsext->setText(encprs[AIndex].Ext);
}

bool TConverterFrm::EditedPreset(vc::TEncoderPreset &APreset)
{
    const QString error = vc::EncoderPresetTextError(prsname->text(), prscomm->text(), prsext->text());
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return false;
    }
    APreset = vc::MakeEncoderPreset(prsname->text(), prscomm->text(), prsext->text());
    return true;
}

void TConverterFrm::AddPreset()
{
    // Changes the list in memory; the file is written when OkClick calls SavePresets, so Cancel
    // discards added, changed and deleted presets alike.
    vc::TEncoderPreset p;
    if (!EditedPreset(p))
        return;
    encprs.append(p);
    FillPresetList();
}

void TConverterFrm::SavePreset()
{
    const int i = cbcodec->currentIndex();
    vc::TEncoderPreset p;
    if (i < 0 || i >= encprs.size() || !EditedPreset(p))
        return;
    // The record's other bytes stay as they were.
    encprs[i].Name = p.Name;
    encprs[i].Command = p.Command;
    encprs[i].Ext = p.Ext;
    FillPresetList();
}

void TConverterFrm::DeletePreset()
{
    const int i = cbcodec->currentIndex();
    if (i < 0 || i >= encprs.size())
        return;
    encprs.removeAt(i);
    FillPresetList();
}

void TConverterFrm::SelectFolderClick()
{
    QString dir = edto->text();
    if (SelectFolder(dir))
        edto->setText(dir);
}

bool TConverterFrm::SavePresets()
{
    QString error;
    if (vc::SaveEncoderPresets(PrsFile, encprs, &error))
        return true;
    ShowErrorMessage(QStringLiteral("Cannot save encoder presets to \"%1\": %2").arg(PrsFile, error));
    return false;
}

void TConverterFrm::OkClick()
{
    // The extension and command come from the edits, not from encprs, so text typed but not saved
    // as a preset still applies to this run. With an empty list the index is -1, which
    // PresetSelected skips at the next show.
    FProfile.enc_prsindex = cbcodec->currentIndex();
    FProfile.enc_prsname = cbcodec->currentText();
    FProfile.enc_outdir = edto->text();
    FProfile.enc_ext = prsext->text();
    FProfile.enc_command = prscomm->text();
    if (!dontsaveenc)
        SavePresets();
    accept();
}

// --- TProgFrm ---------------------------------------------------------------------------------

TProgFrm::TProgFrm(TProfile &AProfile, QWidget *AParent) : TFormEx(AParent), FProfile(AProfile)
{
    setObjectName(QStringLiteral("ProgFrm"));
    setWindowTitle(QStringLiteral("Encoding files..."));
    setModal(false);
    HelperPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vellacast_helper"));
    Label1 = new QLabel(QStringLiteral("Preset:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    auto *row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Label2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ProgressBar1);

    AllowMessageBetweenPrograms(WM_ENCODER_PROGRESS);
    // What this handler returns is the answer the helper gets, so OnProgress can stop it with 1.
    // The lambda holds this, which is why the destructor releases the endpoint.
    FHandle = AllocateHWnd([this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
        if (AMsg == WM_ENCODER_PROGRESS)
            return OnProgress(AWParam, ALParam);
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    });
    if (!FHandle)
        ShowErrorMessage(QStringLiteral("Cannot convert files: %1").arg(LastIPCError()));
    // A helper that dies never sends its end notice: the run must not wait for it for ever.
    FHelperWatch = new QTimer(this);
    // Only prepared here: StartEncoding starts the timer and the end notice stops it, so it polls
    // four times a second while a helper is in work.
    FHelperWatch->setInterval(250);
    connect(FHelperWatch, &QTimer::timeout, this, &TProgFrm::CheckHelper);
}

TProgFrm::~TProgFrm()
{
    DeallocateHWnd(FHandle);
}

void TProgFrm::SetBar(qint64 APosition, qint64 ATotal)
{
    // Byte counts of long files pass what a progress bar holds: shown in thousandths.
    FTotal = ATotal;
    // 5,000,000,000 of 20,000,000,000 bytes gives 5,000,000,000,000 / 20,000,000,000 = 250. A
    // position beyond the total is held at 1000, and a total of 0 or less shows an empty bar
    // instead of being divided by.
    ProgressBar1->setValue(ATotal > 0 ? int(qBound<qint64>(qint64(0), APosition * 1000 / ATotal, qint64(1000))) : 0);
}

LRESULT TProgFrm::OnProgress(WPARAM AKind, LPARAM AValue)
{
    switch (AKind) {
    case 0:
        // The length is kept in FTotal, because the position messages that follow carry no total.
        SetBar(0, AValue);
        return 0;
    case 1:
        SetBar(AValue, FTotal);
        // The stop answer goes out once the window was closed; Interrupted makes the end notice
        // that follows close it for good.
        if (EncStopFlag) {
            Interrupted = true;
            return 1;
        }
        return 0;
    case 2:
        break;
    default:
        return 0;
    }
    // Set before the next file is begun, so that CheckHelper cannot report the same end a second
    // time.
    FEndSeen = true;
    FHelperWatch->stop();
    if (Interrupted) {
        close();
        return 0;
    }
    SetBar(0, 10);
    // curfile counts from 1. With three files the start call and the first two ends launch files
    // 1, 2 and 3; the third end makes it 4, past the list, and the window closes.
    ++curfile;
    if (curfile > FilesList.size()) {
        Interrupted = true;
        close();
        return 0;
    }
    cmd = QStringLiteral("plugins\\") + FProfile.enc_command;
    outdir = FProfile.enc_outdir;
    preset = FProfile.enc_prsname;
    ext = FProfile.enc_ext;
    // The window may be closed with no position message left before the end; Interrupted then
    // makes StartEncoding close it rather than launch another file.
    if (EncStopFlag)
        Interrupted = true;
    FN = FilesList.value(curfile - 1);
    StartEncoding();
    if (EncStopFlag)
        close();
    return 0;
}

void TProgFrm::StartEncoding()
{
    if (Interrupted) {
        close();
        return;
    }
    UpdateCaption();
    Label2->setText(preset);
    // An argument list: no shell ever reads the file names or the command.
    const int err = vc::StartProcessArgv(HelperPath, {QString::number(FHandle), FN, outdir, ext, cmd}, &FHelper);
    // The next step is queued through the event loop, so a helper that cannot start for a hundred
    // files does not nest OnProgress and StartEncoding a hundred deep.
    if (err != 0) {
        ShowErrorMessage(QStringLiteral("Cannot start \"%1\": %2").arg(HelperPath, QString::fromLocal8Bit(strerror(err))));
        // On with the next file, as after the helper's own end notice.
        QTimer::singleShot(0, this, [this] { OnProgress(2, 0); });
        return;
    }
    FEndSeen = false;
    FHelperWatch->start();
}

void TProgFrm::CheckHelper()
{
    if (FEndSeen || FHelper.IsRunning())
        return;
    // The helper ended without its end notice (it crashed or was killed).
    OnProgress(2, 0);
}

void TProgFrm::UpdateCaption()
{
    QString caption = QStringLiteral("Encoding file %1 of %2...").arg(curfile).arg(maxfile);
    if (EncStopFlag)
        caption += QStringLiteral(" [terminating]");
    setWindowTitle(caption);
}

void TProgFrm::closeEvent(QCloseEvent *AEvent)
{
    // On the first close Interrupted is still false while a helper works, so the window is hidden
    // but lives on to take the helper's messages. The later close, from OnProgress or
    // StartEncoding, finds Interrupted set and frees the object.
    EncStopFlag = true;
    UpdateCaption();
    if (Interrupted) {
        AEvent->accept();
        // Deferred, because close() is called from inside OnProgress, which still uses this object
        // afterwards.
        deleteLater();
        return;
    }
    // The helper's next progress answer stops it; its end notice then closes the window.
    AEvent->ignore();
    hide();
}

namespace vc {

TProgFrm *ConvertFiles(QWidget *AParent, const QStringList &AFiles, TProfile &AProfile, const QString &ADataFolder,
                       const QString &AProgramFolder)
{
    TConverterFrm dialog(AProfile, ADataFolder, AParent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    auto *progress = new TProgFrm(AProfile, AParent);
    progress->HelperPath = QDir(AProgramFolder).filePath(QStringLiteral("vellacast_helper"));
    progress->curfile = 0;
    progress->FilesList = AFiles;
    progress->maxfile = int(AFiles.size());
    progress->show();
    // Kind 2 is the start signal: curfile goes from 0 to 1 and the first helper is launched. With
    // an empty AFiles this call already closes the window, and the returned pointer is good only
    // until the event loop runs the deferred delete.
    progress->OnProgress(2, 0);
    return progress;
}

} // namespace vc
