/*
 * Builds the voice insert dialog and converts between its controls and the parameter text that
 * ParseVIParams and FormatVIParams handle. The path can be typed, picked as a folder or file, or
 * come from the recorder program. For the last, Record passes on the handle of a message window
 * owned by the dialog; when the insert message arrives there, WndProc has TakeRecording read the
 * track list file and put its first entry in the path box. EditVoiceInsert fills the dialog, shows
 * it and returns the resulting text.
 */
#include "cuebench/frm_voiceinsert.h"

#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/tracklisthandover.h"
#include "cuebench/cb_widgets.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace vc::cuebench {
namespace {
// While this is empty, RecorderProgram falls back to a program in the application's folder.
QString GRecorder;
}
void SetRecorderProgram(const QString &AProgram)
{
    GRecorder = AProgram;
}
QString RecorderProgram()
{
    return GRecorder.isEmpty() ? AppDir() + QStringLiteral("Voxtaker") : GRecorder;
}
} // namespace vc::cuebench

using namespace vc::cuebench;

TVoiceInsertFrm::TVoiceInsertFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("VoiceInsertFrm"));
    setWindowTitle(QStringLiteral("Voice Insert"));
    auto *lbPath = Named(new QLabel(QStringLiteral("Voice insert"), this), "lbPath");
    edPath = Named(new QLineEdit(this), "edPath");
    btnBrowse = Named(new QPushButton(QStringLiteral("..."), this), "btnBrowse");
    auto *lbPosition = Named(new QLabel(QStringLiteral("Position"), this), "lbPosition");
    rbStart = Named(new QRadioButton(QStringLiteral("Start"), this), "rbStart");
    rbStart->setChecked(true);
    rbEnd = Named(new QRadioButton(QStringLiteral("End"), this), "rbEnd");
    auto *lbProbability = Named(new QLabel(QStringLiteral("Probability"), this), "lbProbability");
    seProbability = Named(new QSpinBox(this), "seProbability");
    seProbability->setRange(0, 100);
    seProbability->setValue(100);
    auto *lbPercent = new QLabel(QStringLiteral("%"), this);
    auto *lbPlayLevel = Named(new QLabel(QStringLiteral("Playback level"), this), "lbPlayLevel");
    tbLevel = Named(new QSlider(Qt::Horizontal, this), "tbLevel");
    // The slider counts tenths of a decibel, so this is -30.0 to 30.0 dB.
    tbLevel->setRange(-300, 300);
    lbLevel = Named(new QLabel(this), "lbLevel");
    cbExpires = Named(new QCheckBox(QStringLiteral("Do not play after"), this), "cbExpires");
    dtExpires = Named(new QDateTimeEdit(QDateTime::currentDateTime(), this), "dtExpires");
    dtExpires->setCalendarPopup(true);
    // Matches the unticked box by hand, as toggled is sent only on a change.
    dtExpires->setEnabled(false);
    btnHelp = Named(new QPushButton(QStringLiteral("?"), this), "btnHelp");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *grid = new QGridLayout;
    grid->addWidget(lbPath, 0, 0);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btnBrowse);
    grid->addLayout(pathRow, 0, 1);
    grid->addWidget(lbPosition, 1, 0);
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(rbStart);
    posRow->addWidget(rbEnd);
    posRow->addStretch();
    grid->addLayout(posRow, 1, 1);
    grid->addWidget(lbProbability, 2, 0);
    auto *probRow = new QHBoxLayout;
    probRow->addWidget(seProbability);
    probRow->addWidget(lbPercent);
    probRow->addStretch();
    grid->addLayout(probRow, 2, 1);
    grid->addWidget(lbPlayLevel, 3, 0);
    auto *levelRow = new QHBoxLayout;
    levelRow->addWidget(tbLevel, 1);
    levelRow->addWidget(lbLevel);
    grid->addLayout(levelRow, 3, 1);
    grid->addWidget(cbExpires, 4, 0);
    grid->addWidget(dtExpires, 4, 1);
    LayOutDialog(this, grid, btnHelp, btnOK, btnCancel);

    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Select folder..."), this, [this] {
        // SelectFolder works on a copy, so the path box changes only when it answers true.
        QString dir = edPath->text();
        if (SelectFolder(dir))
            edPath->setText(dir);
    });
    menu->addAction(QStringLiteral("Select file..."), this, &TVoiceInsertFrm::SelectFile);
    menu->addAction(QStringLiteral("Record..."), this, &TVoiceInsertFrm::Record);
    connect(btnBrowse, &QPushButton::clicked, this, [this, menu] { PopupMenuBelow(btnBrowse, menu); });
    connect(cbExpires, &QCheckBox::toggled, dtExpires, &QWidget::setEnabled);
    connect(tbLevel, &QSlider::valueChanged, this, &TVoiceInsertFrm::UpdateLevelText);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/Voiceovers.htm")); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // No slider change has fired yet, so the label needs its first text here.
    UpdateLevelText();

    // A reader names each field after the caption beside it.
    lbPath->setBuddy(edPath);
    lbProbability->setBuddy(seProbability);
    lbPlayLevel->setBuddy(tbLevel);
    TranslateForm(this, QStringLiteral("Cuebench.VI"), false);
    // Taken after translation so that it follows the shown caption, less its shortcut mark.
    dtExpires->setAccessibleName(cbExpires->text().remove(u'&'));
    SetDefaultFormFont(this);

    vc::AllowTrackListMessages();
    // The callback holds this dialog's pointer, so the window must not outlive it; the destructor
    // frees it. Being made after TranslateForm, it gets the translated title.
    FWnd = AllocateHWnd([this](HWND AWnd, UINT AMsg, WPARAM AW, LPARAM AL) { return WndProc(AWnd, AMsg, AW, AL); },
                        QStringLiteral("TVoiceInsertFrm"), windowTitle());
}

TVoiceInsertFrm::~TVoiceInsertFrm()
{
    if (FWnd)
        DeallocateHWnd(FWnd);
}

LRESULT TVoiceInsertFrm::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    if (AMsg == vc::kTrackListReady)
        return vc::kTrackListReadyAnswer;
    // The message parameters are not used: the recording's path comes from the track list file.
    if (AMsg == vc::kTrackListInsert) {
        TakeRecording();
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

bool TVoiceInsertFrm::TakeRecording()
{
    TPlaylistEntryArr entries;
    const QString fn = vc::TrackListFileName(int(vc::TTrackListSource::tlLibrary));
    // A failed load or an empty list leaves the path box as it is.
    if (LoadM3UFile(fn, entries) < 0 || entries.isEmpty())
        return false;
    edPath->setText(entries.first().Filename);
    return true;
}

bool TVoiceInsertFrm::Record()
{
    const QString program = RecorderProgram();
    // The window handle goes along as decimal text, since messages about the recording come to
    // that window. True means only that the start gave no error; the path arrives later through
    // WndProc.
    const QString error = vc::StartProcessArgs(program, {QString::number(FWnd)});
    if (error.isEmpty())
        return true;
    MyMessageBox(vc::CompanionStartFailure(program, error), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    return false;
}

void TVoiceInsertFrm::SelectFile()
{
    QFileDialog dlg(this);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(GetAudioFileFilter());
    // The box may hold a file or a folder: a file is preselected in its folder, other text is
    // tried as the folder itself, and an empty box leaves the file dialog's own default.
    const QFileInfo fi(edPath->text());
    if (fi.isFile()) {
        dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    } else if (!edPath->text().isEmpty()) {
        dlg.setDirectory(edPath->text());
    }
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        edPath->setText(dlg.selectedFiles().first());
}

void TVoiceInsertFrm::UpdateLevelText()
{
    lbLevel->setText(QString::asprintf("%.1f dB", tbLevel->value() / 10.0));
}

void TVoiceInsertFrm::SetParams(const QString &AParams)
{
    TVIParams p;
    ParseVIParams(AParams, p);
    edPath->setText(p.Path);
    // Any position but 1 means Start. Qt ignores unchecking the checked button of an exclusive
    // pair, so going back to Start relies on checking rbStart.
    rbEnd->setChecked(p.Position == 1);
    rbStart->setChecked(p.Position != 1);
    seProbability->setValue(p.Probability);
    cbExpires->setChecked(p.Expiration);
    // Set directly too, since setChecked sends no toggled when the state stays the same.
    dtExpires->setEnabled(p.Expiration);
    // Without a valid date the field keeps the value it already shows, at first the time the
    // dialog was made.
    if (p.Expires.isValid())
        dtExpires->setDateTime(p.Expires);
    // Rounded to the nearest tenth: 2.26 dB becomes 23, where a plain cut would give 22. The
    // slider limits values beyond its range.
    tbLevel->setValue(int(std::nearbyint(p.Level * 10)));
    UpdateLevelText();
}

QString TVoiceInsertFrm::Params() const
{
    TVIParams p;
    p.Path = edPath->text();
    p.Position = rbEnd->isChecked() ? 1 : 0;
    p.Probability = seProbability->value();
    p.Level = tbLevel->value() / 10.0;
    p.Expiration = cbExpires->isChecked();
    // Passed on even when the box is unticked; Expiration tells whether it counts.
    p.Expires = dtExpires->dateTime();
    return FormatVIParams(p);
}

QString EditVoiceInsert(const QString &AParams, QWidget *AParent)
{
    TVoiceInsertFrm f(AParent);
    f.SetParams(AParams);
    // A cancel returns the given text itself, not one parsed and formatted again.
    if (f.exec() != QDialog::Accepted)
        return AParams;
    return f.Params();
}
