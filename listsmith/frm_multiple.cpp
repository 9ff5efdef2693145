/*
 * Lets the user list presets with file name patterns, runs them as one batch in a separate process
 * and shows what that process reports. Rows travel as "preset=pattern" strings: SetRows and Rows
 * turn them into table cells and back, and settings, batch presets and arguments all use that
 * form. GenerateClick opens the log window first, because its handle is one of the arguments of
 * the new process, and then hands the process over to that window. Copying the command line and
 * creating an event quote the same arguments instead of starting anything. The fields are filled
 * from the shared settings at the first show and written back when the window closes.
 */
#include "listsmith/frm_multiple.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/utils.h"
#include "listsmith/ls_exchange.h"
#include "listsmith/ls_lang.h"
#include "player/panels/frm_additem.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/presetmanager.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vc::ls {

// With folder "/out" and the files "a" and "b.M3U" the result is "/out/a.m3u8|b.M3U". Lower case
// serves the comparison only, so a name keeps its own spelling.
QString BatchFileList(const QString &AFolder, const QStringList &AFiles)
{
    QStringList out;
    for (int i = 0; i < AFiles.size(); ++i) {
        QString f = AFiles[i];
        // A dot counts as the start of an extension only after the last slash. In "my.dir/list"
        // the dot is at 2 and the slash at 6, so there is no extension and ".m3u8" is added. With
        // neither character both are -1, which also means no extension.
        const int slash = int(f.lastIndexOf(u'/'));
        const int dot = int(f.lastIndexOf(u'.'));
        // Four characters are compared so that ".m3u" and ".m3u8" both pass with one test.
        const QString ext = dot > slash ? f.mid(dot).toLower().left(4) : QString();
        if (ext != QStringLiteral(".m3u"))
            f += QStringLiteral(".m3u8");
        if (i == 0) {
            QString folder = AFolder;
            if (!folder.endsWith(u'/'))
                folder += u'/';
            f = folder + f;
        }
        out << f;
    }
    return out.join(u'|');
}

// The final slash matters: SavePresetClick appends the file name straight to this string.
QString BatchPresetFolder() { return UsrDir() + QStringLiteral("Presets/ListsmithMultiple/"); }

} // namespace vc::ls

using namespace vc::ls;

// ---- the log window ------------------------------------------------------------------------

TfrmLog::TfrmLog(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("Log"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 360);
    auto *root = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    root->addWidget(Memo1, 1);
    Button1 = new TSuButtonAcc(QStringLiteral("Закрыть"), this); // the language file gives it its caption
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button1);
    root->addLayout(row);
    // The handler captures this and writes to Memo1, so the receiving window may not outlive the
    // form; the destructor releases it while the child widgets still exist. Records other than
    // WM_COPYDATA go to the default procedure, and 1 tells the sender that the line was taken.
    FWnd = AllocateHWnd(
        [this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            if (AMsg != WM_COPYDATA)
                return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(ALParam);
            const auto *u = static_cast<const char16_t *>(cds->lpData);
            // cbData counts bytes, so half of it is the limit in UTF-16 units. Six bytes holding
            // "ab" and a zero allow three units, and the loop stops at two. A record without a
            // zero ends at the limit, and a null pointer gives an empty line.
            qsizetype n = 0;
            while (u && n < qsizetype(cds->cbData / 2) && u[n] != 0)
                ++n;
            Memo1->appendPlainText(QString(reinterpret_cast<const QChar *>(u), n));
            return 1;
        },
        QStringLiteral("TfrmLog"), QStringLiteral("Log"));
}

TfrmLog::~TfrmLog()
{
    if (FWnd)
        DeallocateHWnd(FWnd);
}

void TfrmLog::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // A window can be shown more than once; captions and font are set up the first time only.
    if (FShown)
        return;
    FShown = true;
    TranslateComponent(this, GenLangFileName(), QStringLiteral("ReportForm"), QStringLiteral("Caption"), false);
    ApplyDefaultFormFont(this);
}

void TfrmLog::closeEvent(QCloseEvent *AEvent)
{
    if (OnClosing)
        OnClosing();
    // A batch that still runs stops through its abort flag and ends with 1.
    if (FProcess.IsValid() && FProcess.IsRunning())
        FProcess.Terminate(false);
    // This runs for a finished batch as well. The window took the handle over in SetProcess, and
    // GenerateClick does not close it.
    FProcess.Close();
    TFormEx::closeEvent(AEvent);
}

// ---- the batch window ------------------------------------------------------------------------

namespace {
// Returns the widget it was given, so that creation, naming and assignment fit in one expression.
// The names are more than labels: showEvent looks up "tc0" and "tc1" by them.
template <class T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}
} // namespace

TMultiGenFrm::TMultiGenFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("MultiGenFrm"));
    setWindowTitle(QStringLiteral("Generate"));
    resize(560, 420);
    auto *root = new QVBoxLayout(this);
    // These two labels are never seen. They carry the column captions through TranslateComponent,
    // which works on the form, and showEvent then copies their text into the table header.
    auto *tc0 = Named(new QLabel(QStringLiteral("Preset"), this), "tc0");
    auto *tc1 = Named(new QLabel(QStringLiteral("File name"), this), "tc1");
    tc0->hide();
    tc1->hide();
    VL = Named(new QTableWidget(0, 2, this), "VL");
    VL->setHorizontalHeaderLabels({tc0->text(), tc1->text()});
    VL->horizontalHeader()->setStretchLastSection(true);
    // Rows move by their header; the list is read in the order shown.
    VL->verticalHeader()->setSectionsMovable(true);
    VL->setSelectionBehavior(QAbstractItemView::SelectRows);
    VL->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table receives the key presses itself, so the form needs a filter to see the Delete key.
    VL->installEventFilter(this);
    root->addWidget(VL, 1);
    auto *rows = new QHBoxLayout;
    BitBtn8 = Named(new TSuButtonAcc(QStringLiteral("Add"), this), "BitBtn8");
    BitBtn9 = Named(new TSuButtonAcc(QStringLiteral("Delete"), this), "BitBtn9");
    rows->addWidget(BitBtn8);
    rows->addWidget(BitBtn9);
    rows->addStretch();
    root->addLayout(rows);
    auto *form = new QFormLayout;
    auto *pathRow = new QHBoxLayout;
    edPath = Named(new QLineEdit(this), "edPath");
    btPath = Named(new QToolButton(this), "btPath");
    btPath->setText(QStringLiteral("..."));
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btPath);
    form->addRow(Named(new QLabel(QStringLiteral("Save playlists to"), this), "Label1"), pathRow);
    UpDown1 = Named(new QSpinBox(this), "UpDown1");
    UpDown1->setRange(1, 1000);
    UpDown2 = Named(new QSpinBox(this), "UpDown2");
    UpDown2->setRange(0, 2000000000);
    form->addRow(Named(new QLabel(QStringLiteral("Number of playlists for each preset"), this), "Label2"), UpDown1);
    form->addRow(Named(new QLabel(QStringLiteral("Start number"), this), "Label3"), UpDown2);
    root->addLayout(form);
    auto *buttons = new QHBoxLayout;
    Button2 = Named(new TSuButtonAcc(QStringLiteral("Generate"), this), "Button2");
    QFont bold = Button2->font();
    bold.setBold(true);
    Button2->setFont(bold);
    btGenOpt = Named(new QToolButton(this), "btGenOpt");
    btGenOpt->setArrowType(Qt::DownArrow);
    btGenOpt->setToolTip(QStringLiteral("Generate..."));
    pmGen = new QMenu(this);
    Copycommandline1 = Named(pmGen->addAction(QStringLiteral("Copy command line"), this, [this] { CopyCommandLine(); }),
                             "Copycommandline1");
    Createevent1 = Named(pmGen->addAction(QStringLiteral("Create Event"), this, [this] { CreateEventClick(); }),
                         "Createevent1");
    // Stays disabled until SetPlayerWnd gets a handle that is not zero, because the event is sent
    // to that window.
    Createevent1->setEnabled(false);
    btGenOpt->setMenu(pmGen);
    btGenOpt->setPopupMode(QToolButton::InstantPopup);
    btPreset = Named(new TSuButtonAcc(QStringLiteral("Preset"), this), "btPreset");
    pmPreset = new QMenu(this);
    mnLoad = Named(pmPreset->addMenu(QStringLiteral("Load")), "Load1");
    Named(pmPreset->addAction(QStringLiteral("Save..."), this, [this] { SavePresetClick(); }), "Save1");
    mnDelete = Named(pmPreset->addMenu(QStringLiteral("Delete")), "Delete1");
    btPreset->setMenu(pmPreset);
    btHelp = Named(new TSuButtonAcc(QStringLiteral("?"), this), "btHelp");
    btClose = Named(new TSuButtonAcc(QStringLiteral("Close"), this), "btClose");
    buttons->addWidget(Button2);
    buttons->addWidget(btGenOpt);
    buttons->addWidget(btPreset);
    buttons->addStretch();
    buttons->addWidget(btHelp);
    buttons->addWidget(btClose);
    root->addLayout(buttons);

    connect(BitBtn8, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { GenerateClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(QStringLiteral("%1::/listsmith-multiple.htm").arg(GetHelpFileName())); });
    connect(btPath, &QToolButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), edPath->text());
        if (!d.isEmpty())
            edPath->setText(d);
    });
    FPos = new TSuPosSave(this);
    FPos->SetIniFileName(TSuPosSave::DefaultIniFileName());
    FPos->SetKey(QStringLiteral("ListsmithMultiple"));
}

TMultiGenFrm::~TMultiGenFrm() = default;

void TMultiGenFrm::SetPlayerWnd(HWND AValue)
{
    FPlayerWnd = AValue;
    Createevent1->setEnabled(AValue != 0);
}

// Replaces the whole table. Empty lines are dropped, and a line is cut at its first "=": "a=b=c"
// gives "a" and "b=c". A line without "=" goes into the first column and leaves the second one
// empty.
void TMultiGenFrm::SetRows(const QStringList &ARows)
{
    VL->setRowCount(0);
    // Rows the user has dragged live in the header as a section order. It is reset too, so that
    // the old order does not carry over to the new rows.
    VL->verticalHeader()->reset();
    for (const QString &line : ARows) {
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const int r = VL->rowCount();
        VL->insertRow(r);
        VL->setItem(r, 0, new QTableWidgetItem(eq < 0 ? line : line.left(eq)));
        VL->setItem(r, 1, new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1)));
    }
}

// Walks the rows as they appear on screen. If the third row was dragged to the top, visual row 0
// maps to logical row 2 and comes out first. A cell without an item counts as empty text, so each
// result still contains "=".
QStringList TMultiGenFrm::Rows() const
{
    QStringList r;
    for (int v = 0; v < VL->rowCount(); ++v) {
        const int i = VL->verticalHeader()->logicalIndex(v);
        r << (VL->item(i, 0) ? VL->item(i, 0)->text() : QString()) + u'=' +
                 (VL->item(i, 1) ? VL->item(i, 1)->text() : QString());
    }
    return r;
}

void TMultiGenFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    FPresetManager = new TPresetManager(BatchPresetFolder(), mnLoad, mnDelete, this,
                                        [this](QObject *S, const QString &F) { LoadPresetClick(S, F); },
                                        QStringLiteral("prs"));
    // The steps below depend on their order: translation has to come before the header captions
    // are read from the hidden labels, and the stored rows have to be in place before the test for
    // an empty table.
    FPresetManager->UpdateMenus();
    ApplyDefaultFormFont(this);
    TranslateComponent(this, GenLangFileName(), QStringLiteral("MultiGen"), QStringLiteral("Caption"), false);
    const TComGenSettings *com = ComGenSettings();
    edPath->setText(com->MultiGenPath);
    UpDown1->setValue(com->MultiGenNum);
    UpDown2->setValue(com->MultiGenStart);
    // Both line endings are accepted, since "\r\n" is reduced to "\n" before the split. An empty
    // setting splits into one empty string, which SetRows drops.
    SetRows(com->MultiGenPresets.split(QStringLiteral("\r\n")).join(u'\n').split(u'\n'));
    VL->setHorizontalHeaderLabels({findChild<QLabel *>(QStringLiteral("tc0"))->text(),
                                   findChild<QLabel *>(QStringLiteral("tc1"))->text()});
    // With no stored rows the window starts with the preset it was opened for. PresetName must
    // therefore be set before the first show.
    if (VL->rowCount() == 0 && !PresetName.isEmpty())
        SetRows({PresetName + u'=' + com->MultiGenFile});
    FPos->RestorePos();
    EnsureFormOnScreen(this);
}

// The values go into the settings object that showEvent read them from, with the rows in their
// visible order.
void TMultiGenFrm::closeEvent(QCloseEvent *AEvent)
{
    FPos->SavePos();
    TComGenSettings *com = ComGenSettings();
    com->MultiGenPath = edPath->text();
    com->MultiGenNum = UpDown1->value();
    com->MultiGenStart = UpDown2->value();
    com->MultiGenPresets = Rows().join(QStringLiteral("\r\n"));
    TFormEx::closeEvent(AEvent);
}

bool TMultiGenFrm::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // Delete removes a row only while no cell is being edited. During editing the table has a
    // QLineEdit child, and the key belongs to the text in it.
    if (AObject == VL && AEvent->type() == QEvent::KeyPress && !VL->isPersistentEditorOpen(VL->currentItem()) && !VL->findChild<QLineEdit *>() &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        DeleteClick();
        return true;
    }
    return TFormEx::eventFilter(AObject, AEvent);
}

// Both lists are filled from the same loop, so names and files pair up by position. Rows
// "Rock=r_%nn" and "Jazz=j.m3u" with path "/out", count 2 and start 1 give "-preset=Rock|Jazz",
// "-out=/out/r_%nn.m3u8|j.m3u", "-n=2" and "-s=1".
QStringList TMultiGenFrm::BuildArguments() const
{
    QStringList presets, files;
    for (const QString &row : Rows()) {
        const qsizetype eq = row.indexOf(u'=');
        presets << row.left(eq);
        files << row.mid(eq + 1);
    }
    return {QStringLiteral("-preset=") + presets.join(u'|'), QStringLiteral("-out=") + BatchFileList(edPath->text(), files),
            QStringLiteral("-n=%1").arg(UpDown1->value()), QStringLiteral("-s=%1").arg(UpDown2->value())};
}

QString TMultiGenFrm::BuildCommandLine(bool AForEvent) const
{
    QStringList parts{vc::QuoteCommandLineArg((AForEvent ? QString() : AppDir()) + QStringLiteral("Listsmith"))};
    for (const QString &a : BuildArguments())
        parts << vc::QuoteCommandLineArg(a);
    return parts.join(u' ');
}

bool TMultiGenFrm::CheckSavePath()
{
    if (!edPath->text().isEmpty())
        return true;
    MyMessageBox(QStringLiteral("Playlist save path is empty."), QStringLiteral("Path is empty"), MB_OK | MB_ICONERROR);
    return false;
}

void TMultiGenFrm::AddClick()
{
    TPresetListFrm f(this);
    if (f.exec() != QDialog::Accepted || f.PresetName.isEmpty())
        return;
    // For preset "Rock" the new row is "Rock=playlist_Rock_%nn". The table is rebuilt from Rows,
    // so an order made by dragging becomes the real row order.
    SetRows(Rows() << f.PresetName + QStringLiteral("=playlist_") + f.PresetName + QStringLiteral("_%nn"));
}

void TMultiGenFrm::DeleteClick()
{
    // Without a current row currentRow returns -1, and the first row is the one removed.
    if (VL->rowCount() > 0)
        VL->removeRow(std::max(0, VL->currentRow()));
}

void TMultiGenFrm::CopyCommandLine()
{
    if (CheckSavePath())
        QApplication::clipboard()->setText(BuildCommandLine(false));
}

void TMultiGenFrm::CreateEventClick()
{
    if (FPlayerWnd != 0 && CheckSavePath())
        SendNewEventCommand(FPlayerWnd, 0, QStringLiteral("run ") + BuildCommandLine(true));
}

TfrmLog *TMultiGenFrm::GenerateClick()
{
    if (!CheckSavePath())
        return nullptr;
    // The log window has to exist before the process starts, because its handle is passed in
    // "-p=". It has no parent and deletes itself on close, so a caller must not keep the returned
    // pointer beyond that.
    auto *log = new TfrmLog(nullptr);
    log->show();
    vc::ProcessHandle process;
    const QString error = vc::StartProcessArgs(AppDir() + QStringLiteral("Listsmith"),
                                               BuildArguments() << QStringLiteral("-p=%1").arg(log->Handle()), &process);
    if (error.isEmpty())
        log->SetProcess(process);
    return log;
}

void TMultiGenFrm::SavePresetClick()
{
    QDir().mkpath(BatchPresetFolder());
    QString name;
    const bool ok = AskPresetName ? AskPresetName(name) : MyInputQuery(QStringLiteral("Save preset"), QStringLiteral("Name:"), name);
    // The name becomes a file name, so it is cleaned first. One made up of invalid characters or
    // blanks ends up empty, and then nothing is saved.
    const QString clean = RemoveInvalidFileNameChars(name).trimmed();
    if (ok && !clean.isEmpty()) {
        TMGPresetObject p;
        p.SaveDir = edPath->text();
        p.PlaylistCount = UpDown1->value();
        p.StartNumber = UpDown2->value();
        p.PresetList = Rows();
        try {
            WriteComponentTextFile(&p, BatchPresetFolder() + clean + QStringLiteral(".prs"));
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
    FPresetManager->UpdateMenus();
}

void TMultiGenFrm::LoadPresetClick(QObject *, const QString &AFileName)
{
    // The file is read into a separate object, and the window is touched only after the read has
    // succeeded.
    TMGPresetObject p;
    try {
        ReadComponentTextFile(&p, AFileName);
    } catch (...) {
        return; // a file that cannot be read changes nothing
    }
    edPath->setText(p.SaveDir);
    // The spin boxes limit what a file can bring in: a count of 5000 is shown as 1000.
    UpDown1->setValue(p.PlaylistCount);
    UpDown2->setValue(p.StartNumber);
    SetRows(p.PresetList);
}
