/*
 * Builds the modal dialogs that create or edit special playlist entries, and turns their fields
 * into one-line entry texts such as "pause #45" or "DTMF=123". A Show function creates its form on
 * the stack, fills it from an existing entry where it takes one, runs it, and writes its output
 * parameters after OK. Forms with a broadcast title share ConfirmWithTitle, which also updates the
 * title history in the profile. Small prompts for a line of text and for a program work the same
 * way. RegisterPanelItemEditors puts these functions into the shared ItemEditors table, through
 * which other code reaches them.
 */
#include "player/panels/frm_additem.h"
#include "player/panels/frm_container.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "platform/speech/speech.h"
#include "playback/reporting.h"
#include "playback/textfiles.h"
#include "player/panels/frm_defaultartwork.h"
#include "player/panels/panel_widgets.h"
#include "player/panels/teaser_dialogs.h"
#include "player/playout/ui/frm_addtracklist.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "player/scheduler/vc_itemeditors.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vc {
// Hook that plays an entry for the Test button of the speech dialog; while it is empty the button
// does nothing.
std::function<void(const QString &AEntry)> GPrelistenEntry;
} // namespace vc

namespace {

// This is whichever window is active, so a dialog opened from another dialog gets that one as its
// parent. It is null when no window of the application is active, and the new dialog then has no
// parent.
QWidget *MainWindow()
{
    return QApplication::activeWindow();
}

using vc::NamedButton;
using vc::NamedLabel;

// OK (default, Enter) and Cancel (Esc) at the bottom right.
void OkCancel(QDialog *AForm, QBoxLayout *ARoot, TSuButtonAcc *&AOK, TSuButtonAcc *&ACancel, const char *AOKName,
              const char *ACancelName, QList<QWidget *> ALeft = {})
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : ALeft)
        row->addWidget(w);
    row->addStretch(1);
    AOK = NamedButton(AForm, AOKName, QStringLiteral("OK"));
    AOK->setDefault(true);
    // accept() ends in the virtual done(), so a form can still refuse to close by overriding it,
    // as TStringQryFrm does for an empty address.
    QObject::connect(AOK, &QPushButton::clicked, AForm, &QDialog::accept);
    ACancel = NamedButton(AForm, ACancelName, QStringLiteral("Cancel"));
    QObject::connect(ACancel, &QPushButton::clicked, AForm, &QDialog::reject);
    row->addWidget(AOK);
    row->addWidget(ACancel);
    ARoot->addLayout(row);
}

TSuComboBox *TitleBox(QWidget *AParent, const char *AName)
{
    auto *c = new TSuComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->setEditable(true);
    // Enter must not add typed text to the list; the items come from the stored histories.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Adding items to an empty box makes the first one current and puts it in the edit line. Callers
// therefore set the wanted title after this call, or save it before and restore it.
void FillTitleHistory(TSuComboBox *ABox)
{
    if (TProfileStd *p = Profile())
        ABox->addItems(vc::SplitTextLines(p->TitleHistory));
}

// Shows AForm modally; on OK the title goes to the top of the title history and the entry
// is built.
template <class TForm> bool ConfirmWithTitle(TForm &AForm, TSuComboBox *ATitleBox, QString &AItem, QString &ATitle)
{
    // On Cancel neither output is touched, so the caller keeps its old entry and title.
    if (AForm.exec() != QDialog::Accepted)
        return false;
    // The title is read even when its box is hidden, so ATitle then returns whatever text the box
    // was given.
    ATitle = ATitleBox->currentText();
    if (TProfileStd *p = Profile())
        p->TitleHistory = AddToRecentList(p->TitleHistory, ATitle);
    AItem = AForm.BuildEntry();
    return true;
}

} // namespace

// ---- duration boxes ------------------------------------------------------------------------

void TDurationBoxes::Create(QWidget *AParent, QGridLayout *AGrid, int ARow)
{
    auto box = [&](const char *AName, int AMax) {
        auto *b = new TSuNumberBox(AParent);
        b->setObjectName(QLatin1String(AName));
        b->SetMode(TNumberBoxMode::nbmInteger);
        b->SetMinValue(0);
        b->SetMaxValue(AMax);
        b->SetValueInt(0);
        return b;
    };
    nbHour = box("nbHour", 1000000);
    // Minutes and seconds stop at 59; anything longer has to be carried into the next larger box.
    nbMin = box("nbMin", 59);
    nbSec = box("nbSec", 59);
    lbHour = NamedLabel(AParent, "lbHour", QStringLiteral("hour"));
    lbMin = NamedLabel(AParent, "lbMin", QStringLiteral("min"));
    lbSec = NamedLabel(AParent, "lbSec", QStringLiteral("sec"));
    nbHour->SetAssociateLabel(lbHour);
    nbMin->SetAssociateLabel(lbMin);
    nbSec->SetAssociateLabel(lbSec);
    auto *row = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{nbHour, lbHour, nbMin, lbMin, nbSec, lbSec})
        row->addWidget(w);
    row->addStretch(1);
    AGrid->addLayout(row, ARow, 0, 1, 2);
}

void TDurationBoxes::SetFromEntry(const QString &AEntry)
{
    // GetPauseDuration gives milliseconds, which are split by whole units. For 5025000 ms, hours
    // are 1, minutes are 83 - 60 = 23 and seconds are 5025 - 83 * 60 = 45; a fraction of a second
    // is dropped.
    const int ms = GetPauseDuration(AEntry);
    const int hours = ms / 3600000;
    nbHour->SetValueInt(hours);
    nbMin->SetValueInt(ms / 60000 - hours * 60);
    nbSec->SetValueInt(ms / 1000 - (ms / 60000) * 60);
}

int TDurationBoxes::Seconds() const
{
    // The reverse of SetFromEntry, but in seconds: 1 h 23 min 45 s gives 3600 + 1380 + 45 = 5025.
    return nbHour->ValueInt() * 3600 + nbMin->ValueInt() * 60 + nbSec->ValueInt();
}

// ---- stream address ------------------------------------------------------------------------

TStringQryFrm::TStringQryFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("StringQryFrm"));
    setWindowTitle(QStringLiteral("Enter URL"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    Label1 = NamedLabel(this, "Label1", QStringLiteral("Enter http, ftp or mms stream URL."));
    ComboBox1 = TitleBox(this, "ComboBox1");
    ComboBox1->setMinimumWidth(360);
    ComboBox1->SetAssociateLabel(Label1);
    Label1->setBuddy(ComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Podcast"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(ComboBox1, 1, 0, 1, 2);
    grid->addWidget(CheckBox1, 2, 0, 1, 2);
    grid->addWidget(NamedLabel(this, "Label2", QStringLiteral("Stream duration, 0=infinite")), 3, 0, 1, 2);
    Dur.Create(this, grid, 4);
    lbTitle = NamedLabel(this, "Label3", QStringLiteral("Set broadcast title:"));
    Edit3 = TitleBox(this, "Edit3");
    Edit3->SetAssociateLabel(lbTitle);
    lbTitle->setBuddy(Edit3);
    grid->addWidget(lbTitle, 5, 0, 1, 2);
    grid->addWidget(Edit3, 6, 0, 1, 2);
    root->addLayout(grid);
    Button4 = NamedButton(this, "Button4", QStringLiteral("?"));
    OkCancel(this, root, Button2, Button1, "Button2", "Button1", {Button4});
    connect(Button4, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/stream_and_podcast_playback.htm")); });
    // Typed text has its own duration part (mostly none); a picked line is the
    // whole address.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &S) { Dur.SetFromEntry(S); });
    connect(ComboBox1, &QComboBox::activated, this, [this](int AIndex) {
        // The list shows addresses without their credentials, and the item data holds the full
        // text. Picking a line has to put the full address in the box, or the entry would be built
        // without its login.
        const QString whole = ComboBox1->itemData(AIndex).toString();
        ComboBox1->setEditText(whole);
        // setEditText does not emit textEdited, so the handler for typed text does not run and the
        // duration is set here.
        Dur.SetFromEntry(whole);
    });
}

void TStringQryFrm::FillHistory(const QStringList &AHistory)
{
    // Lines that yield no stream address are skipped, and of several that differ only in case the
    // first is kept, which preserves the order of the history.
    QStringList seen;
    for (const QString &line : AHistory) {
        const QString addr = GetStreamURL(line, false);
        if (addr.isEmpty() || seen.contains(addr, Qt::CaseInsensitive))
            continue;
        seen << addr;
        // The second argument is the item data that the activated handler reads back; the visible
        // text alone could not restore the address.
        ComboBox1->addItem(StripUrlCredentials(addr), addr);
    }
}

void TStringQryFrm::SetTitleVisible(bool AVisible)
{
    lbTitle->setVisible(AVisible);
    Edit3->setVisible(AVisible);
}

QString TStringQryFrm::Address() const
{
    return ComboBox1->currentText();
}

QString TStringQryFrm::BuildEntry() const
{
    // The parts follow the order address, podcast mark, duration. A podcast with 1 min 30 s set
    // gives the address followed by " podcast #90", and a duration of 0 gives " #0", which stands
    // for infinite.
    QString s = GetStreamURL(Address(), false);
    if (CheckBox1->isChecked())
        s += QStringLiteral(" podcast");
    return s + QStringLiteral(" #") + QString::number(Dur.Seconds());
}

void TStringQryFrm::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("AddURL.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

void TStringQryFrm::done(int AResult)
{
    // Returning without calling the base keeps the dialog open with its fields as they are. Cancel
    // passes through, so an empty address never blocks leaving.
    if (AResult == QDialog::Accepted && Address().isEmpty()) {
        MyMessageBox(QStringLiteral("URL required."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    TFormEx::done(AResult);
}

// AItem and ATitle are written on OK and left alone on Cancel, when the result is false. An empty
// AExistingItem means a new entry, and AExistingTitle is then not used.
bool ShowAddURLDialog(QString &AItem, QString &ATitle, const QStringList &AHistory, bool AHideTitle,
                      const QString &AExistingItem, const QString &AExistingTitle)
{
    TStringQryFrm f(MainWindow());
    f.SetTitleVisible(!AHideTitle);
    f.FillHistory(AHistory);
    if (!AExistingItem.isEmpty()) {
        f.CheckBox1->setChecked(IsPodcastEntry(AExistingItem));
        f.Dur.SetFromEntry(AExistingItem);
        // Setting the text in code does not trigger the typed-text handler, so the duration taken
        // from the whole entry one step earlier stays in the boxes.
        f.ComboBox1->setEditText(GetStreamURL(AExistingItem, false));
        f.Edit3->setEditText(AExistingTitle);
    } else {
        // FillHistory has made the first address current; a new entry must start with an empty
        // box.
        f.ComboBox1->setEditText(QString());
    }
    if (Profile()) {
        // Filling the list would replace the title with the newest history line, so the text is
        // saved around the call.
        const QString title = f.Edit3->currentText();
        FillTitleHistory(f.Edit3);
        f.Edit3->setEditText(title);
    }
    return ConfirmWithTitle(f, f.Edit3, AItem, ATitle);
}

// ---- line input ----------------------------------------------------------------------------

TFrmAddLineIn::TFrmAddLineIn(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("FrmAddLineIn"));
    setWindowTitle(QStringLiteral("Line Input"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    QLabel *lbInput = NamedLabel(this, "Label1", QStringLiteral("Input"));
    chInput = new TSuComboBox(this);
    chInput->setObjectName(QStringLiteral("chInput"));
    // The order matters: BuildEntry picks the file name by index, and ShowAddLineInDialog selects
    // by input number minus one.
    chInput->addItems({QStringLiteral("Input 1"), QStringLiteral("Input 2"), QStringLiteral("Input 3")});
    chInput->setCurrentIndex(0);
    chInput->SetAssociateLabel(lbInput);
    lbInput->setBuddy(chInput);
    grid->addWidget(lbInput, 0, 0);
    grid->addWidget(chInput, 0, 1);
    grid->addWidget(NamedLabel(this, "Label2", QStringLiteral("Enter duration, 0 = infinite")), 1, 0, 1, 2);
    Dur.Create(this, grid, 2);
    lbTitle = NamedLabel(this, "Label3", QStringLiteral("Set broadcast title:"));
    Edit3 = TitleBox(this, "Edit3");
    Edit3->SetAssociateLabel(lbTitle);
    lbTitle->setBuddy(Edit3);
    grid->addWidget(lbTitle, 3, 0, 1, 2);
    grid->addWidget(Edit3, 4, 0, 1, 2);
    root->addLayout(grid);
    OkCancel(this, root, btOK, btCancel, "Button2", "Button1");
}

void TFrmAddLineIn::SetTitleVisible(bool AVisible)
{
    lbTitle->setVisible(AVisible);
    Edit3->setVisible(AVisible);
}

QString TFrmAddLineIn::BuildEntry() const
{
    // The first input has no number in its name, and any index other than 1 or 2, including -1 for
    // no selection, falls back to it.
    QString name = QStringLiteral("line.in");
    if (chInput->currentIndex() == 1)
        name = QStringLiteral("line2.in");
    else if (chInput->currentIndex() == 2)
        name = QStringLiteral("line3.in");
    QString dir = UsrDir();
    // The separator is added when it is missing, but not to an empty folder, where it would turn
    // the name into a path from the root. Input 2 for one hour ends in "/line2.in #3600".
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir + name + QStringLiteral(" #") + QString::number(Dur.Seconds());
}

void TFrmAddLineIn::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("AddLineIn.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

bool ShowAddLineInDialog(QString &AItem, QString &ATitle, bool AHideTitle, const QString &AExistingItem,
                         const QString &AExistingTitle)
{
    TFrmAddLineIn f(MainWindow());
    f.SetTitleVisible(!AHideTitle);
    if (!AExistingItem.isEmpty()) {
        // GetLineInIndex counts inputs from 1 and the box from 0, so input 3 selects index 2.
        f.chInput->setCurrentIndex(GetLineInIndex(AExistingItem) - 1);
        f.Dur.SetFromEntry(AExistingItem);
    }
    FillTitleHistory(f.Edit3);
    // This must follow the history fill, which puts the newest title in the edit line; for a new
    // entry the title given here replaces it.
    f.Edit3->setEditText(AExistingTitle);
    return ConfirmWithTitle(f, f.Edit3, AItem, ATitle);
}

// ---- text to speech ------------------------------------------------------------------------

TAddTTSFrm::TAddTTSFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("AddTTSFrm"));
    setWindowTitle(QStringLiteral("Text-to-Speech"));
    auto *root = new QVBoxLayout(this);
    QLabel *lbText = NamedLabel(this, "Label1", QStringLiteral("Text to say:"));
    Memo1 = new TSuMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetAssociateLabel(lbText);
    // The filter lets Enter in the memo confirm the dialog; see eventFilter.
    Memo1->installEventFilter(this);
    lbText->setBuddy(Memo1);
    Button4 = NamedButton(this, "Button4", QStringLiteral("\u2026"));
    Button4->setAccessibleName(QStringLiteral("Select file"));
    Button4->setToolTip(QStringLiteral("Select file"));
    auto *top = new QHBoxLayout;
    top->addWidget(lbText);
    top->addStretch(1);
    top->addWidget(Button4);
    root->addLayout(top);
    root->addWidget(Memo1, 1);

    auto *grid = new QGridLayout;
    QLabel *lbSpeed = NamedLabel(this, "Label2", QStringLiteral("Speed:"));
    ComboBox1 = new TSuComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (int i = -9; i <= 9; ++i)
        ComboBox1->addItem(QString::number(i));
    // The items run from -9 to 9, so index 9 is speed 0.
    ComboBox1->setCurrentIndex(9);
    ComboBox1->SetAssociateLabel(lbSpeed);
    lbSpeed->setBuddy(ComboBox1);
    QLabel *lbVoice = NamedLabel(this, "Label3", QStringLiteral("Voice:"));
    cbVoices = new TSuComboBox(this);
    cbVoices->setObjectName(QStringLiteral("cbVoices"));
    cbVoices->SetAssociateLabel(lbVoice);
    lbVoice->setBuddy(cbVoices);
    grid->addWidget(lbSpeed, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(lbVoice, 1, 0);
    grid->addWidget(cbVoices, 1, 1);
    root->addLayout(grid);
    Button3 = NamedButton(this, "Button3", QStringLiteral("Test"));
    OkCancel(this, root, btOK, btCancel, "Button1", "Button2", {Button3});

    // Entry headers separate their parameters with ":" and end at ";": ids
    // holding either could not be written back.
    for (const QString &id : vc::speech::ListVoices()) {
        if (id.isEmpty() || id.contains(u':') || id.contains(u';'))
            continue;
        cbVoices->addItem(id);
        // FVoiceIds runs parallel to the items of cbVoices: the same index must mean the same
        // voice in both, so skipped ids are left out of both.
        FVoiceIds << id;
    }
    cbVoices->insertItem(0, QStringLiteral("(Default)"));
    // The empty id pairs with "(Default)" at index 0 and keeps the two lists in step. Without it
    // each voice would be read one place off.
    FVoiceIds.prepend(QString());
    // The first voice added became current and moved to index 1 with the insertion, so the default
    // has to be selected explicitly.
    cbVoices->setCurrentIndex(0);

    // Plays the entry as the fields stand now, without closing the dialog or changing the caller's
    // item.
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (vc::GPrelistenEntry)
            vc::GPrelistenEntry(BuildEntry());
    });
    connect(Button4, &QPushButton::clicked, this, [this] {
        const QString fn = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                        QStringLiteral("Text files (*.txt);;All files (*)"));
        // The file's path becomes the text of the entry; the file is not read here.
        if (!fn.isEmpty())
            Memo1->setPlainText(fn);
    });
}

void TAddTTSFrm::SetFromEntry(const QString &AEntry)
{
    Memo1->setPlainText(GetTTSText(AEntry, false));
    const int idx = ComboBox1->findText(QString::number(GetTTSParamInt(AEntry)));
    // A speed outside the list is not found and falls back to index 9, which is speed 0.
    ComboBox1->setCurrentIndex(idx >= 0 ? idx : 9);
    // An empty voice is found at 0 and an unknown one gives -1; both select the default. An entry
    // whose voice is not in the list therefore loses that voice if the dialog is confirmed.
    const int v = FVoiceIds.indexOf(GetTTSVoice(AEntry));
    cbVoices->setCurrentIndex(v > 0 ? v : 0);
}

QString TAddTTSFrm::BuildEntry() const
{
    bool ok = false;
    int speed = ComboBox1->currentText().toInt(&ok);
    if (!ok)
        speed = 0;
    const int v = cbVoices->currentIndex();
    // The separator belongs to the voice part, so the default voice leaves no stray ":" in the
    // header.
    const QString voice = v > 0 && v < FVoiceIds.size() ? QStringLiteral(":") + FVoiceIds.at(v) : QString();
    QString text = Memo1->toPlainText();
    // The pair is replaced before the single characters, so that one line break becomes one space
    // and not two. The entry has to stay on a single line.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    // The sign is written out for zero and positive speeds too. Speed -3 with voice "en" and text
    // "Hello" gives "TTS=-3:en;Hello", and speed 0 with the default voice gives "TTS=+0;Hello".
    return QStringLiteral("TTS=") + (speed < 0 ? u'-' : u'+') + QString::number(std::abs(speed)) + voice + u';' + text;
}

bool TAddTTSFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Enter in the text confirms the dialog instead of starting a new line.
    if (AWatched == Memo1 && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        // Modifiers are not looked at, so Shift+Enter confirms as well. Returning true keeps the
        // key from the memo, which would otherwise insert a line break.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

void TAddTTSFrm::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("AddTTS.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

bool ShowAddTTSDialog(QString &AItem, const QString &AExistingItem)
{
    TAddTTSFrm f(MainWindow());
    // Runs for a new entry as well, so the fields are set from whatever the parsing functions make
    // of an empty text.
    f.SetFromEntry(AExistingItem);
    if (f.exec() != QDialog::Accepted)
        return false;
    AItem = f.BuildEntry();
    return true;
}

// ---- time announcement ---------------------------------------------------------------------

TAddSayTimeFrm::TAddSayTimeFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("AddSayTimeFrm"));
    setWindowTitle(QStringLiteral("Say time"));
    auto *root = new QVBoxLayout(this);
    QLabel *lb = NamedLabel(this, "Label1", QStringLiteral("Select folder where sound files are located:"));
    Edit1 = new TSuEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->SetAssociateLabel(lb);
    lb->setBuddy(Edit1);
    Button3 = NamedButton(this, "Button3", QStringLiteral("..."));
    Button3->setAccessibleName(QStringLiteral("Select"));
    auto *row = new QHBoxLayout;
    row->addWidget(Edit1, 1);
    row->addWidget(Button3);
    root->addWidget(lb);
    root->addLayout(row);
    Button4 = NamedButton(this, "Button4", QStringLiteral("?"));
    OkCancel(this, root, btOK, btCancel, "Button1", "Button2", {Button4});
    connect(Button3, &QPushButton::clicked, this, [this] {
        QString dir = Edit1->text();
        // SelectFolder starts from the current text and reports the choice through dir; if it
        // returns false the edit keeps its text.
        if (SelectFolder(dir))
            Edit1->setText(dir);
    });
    connect(Button4, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/automatic_time_announcements.htm")); });
}

void TAddSayTimeFrm::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("AddSayTime.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

bool ShowAddSayTimeDialog(QString &AItem)
{
    TAddSayTimeFrm f(MainWindow());
    // The same profile pointer is used before and after the dialog, so the profile must stay
    // loaded while it is open. The folder is remembered on OK and not on Cancel.
    TProfileStd *p = Profile();
    if (p)
        f.Edit1->setText(p->LastTimeFolder);
    if (f.exec() != QDialog::Accepted)
        return false;
    if (p)
        p->LastTimeFolder = f.Edit1->text();
    AItem = QStringLiteral("saytime=") + f.Edit1->text();
    return true;
}

// ---- DTMF ----------------------------------------------------------------------------------

TDTMFGenFrm::TDTMFGenFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("DTMFGenFrm"));
    setWindowTitle(QStringLiteral("DTMF Tone Generator"));
    auto *root = new QVBoxLayout(this);
    QLabel *lb = NamedLabel(this, "Label1", QStringLiteral("Sequence"));
    Edit1 = new TSuEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->SetAssociateLabel(lb);
    lb->setBuddy(Edit1);
    root->addWidget(lb);
    root->addWidget(Edit1);
    OkCancel(this, root, btOK, btCancel, "Button1", "Button2");
}

void TDTMFGenFrm::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("DtmfGen.Captions"), FShown, false);
    TFormEx::showEvent(AEvent);
}

bool ShowDTMFGenDialog(QString &AItem, const QString &AExistingItem)
{
    TDTMFGenFrm f(MainWindow());
    if (!AExistingItem.isEmpty())
        f.Edit1->setText(GetDTMFSequence(AExistingItem));
    if (f.exec() != QDialog::Accepted)
        return false;
    // The sequence is passed on exactly as typed: "123" gives "DTMF=123".
    AItem = QStringLiteral("DTMF=") + f.Edit1->text();
    return true;
}

// ---- timed pause ---------------------------------------------------------------------------

TTimedPauseFrm::TTimedPauseFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("TimedPauseFrm"));
    setWindowTitle(QStringLiteral("Timed pause"));
    auto *root = new QVBoxLayout(this);
    QLabel *lb = NamedLabel(this, "Label1", QStringLiteral("Enter duration"));
    UpDown2 = new QSpinBox(this);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    // The lower limit of 1 keeps out a pause of 0 s, and the spin box forces any value set in code
    // into this range.
    UpDown2->setRange(1, 30000);
    UpDown2->setValue(1);
    lb->setBuddy(UpDown2);
    auto *row = new QHBoxLayout;
    row->addWidget(lb);
    row->addWidget(UpDown2);
    row->addWidget(NamedLabel(this, "Label2", QStringLiteral("sec")));
    row->addStretch(1);
    root->addLayout(row);
    QLabel *lbTitle = NamedLabel(this, "Label3", QStringLiteral("Set broadcast title:"));
    Edit1 = TitleBox(this, "Edit1");
    Edit1->SetAssociateLabel(lbTitle);
    lbTitle->setBuddy(Edit1);
    root->addWidget(lbTitle);
    root->addWidget(Edit1);
    OkCancel(this, root, btOK, btCancel, "Button1", "Button2");
}

QString TTimedPauseFrm::BuildEntry() const
{
    return QStringLiteral("pause #") + QString::number(UpDown2->value());
}

void TTimedPauseFrm::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("AddPause.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

bool ShowTimedPauseDialog(QString &AItem, QString &ATitle, const QString &AExistingItem, const QString &AExistingTitle)
{
    TTimedPauseFrm f(MainWindow());
    // Milliseconds are cut to whole seconds: 45000 gives 45, while 500 gives 0, which the spin box
    // raises to its minimum of 1.
    if (!AExistingItem.isEmpty())
        f.UpDown2->setValue(GetPauseDuration(AExistingItem) / 1000);
    FillTitleHistory(f.Edit1);
    f.Edit1->setEditText(AExistingTitle);
    return ConfirmWithTitle(f, f.Edit1, AItem, ATitle);
}

// ---- one-line entry ------------------------------------------------------------------------

TRenameFrm::TRenameFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("RenameFrm"));
    setWindowTitle(QStringLiteral("Rename"));
    // CustomizeWindowHint drops the default window decorations, so the title bar and close button
    // have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    edString = new TSuEdit(this);
    edString->setObjectName(QStringLiteral("edString"));
    root->addWidget(edString);
    OkCancel(this, root, btOK, Button7, "btOK", "Button7");
    setMinimumWidth(200);
    // Measured after the edit and the button row are in place, so that both count. With equal
    // minimum and maximum heights the window can be resized in width alone.
    const int h = sizeHint().height();
    setMinimumHeight(h);
    setMaximumHeight(h);
}

void TRenameFrm::showEvent(QShowEvent *AEvent)
{
    // FShown has to be tested before it is handed to PrepareFormOnce; the default font is applied
    // while the flag is still unset.
    if (!FShown)
        ApplyDefaultFormFont(this);
    vc::PrepareFormOnce(this, QStringLiteral("RenameForm.Captions"), FShown, false);
    TFormEx::showEvent(AEvent);
}

// AValue is both the starting text and the result, and stays unchanged on Cancel. The prompt is
// ignored, so the window caption has to tell the user what to enter.
bool MyInputQuery(const QString &ACaption, const QString & /*APrompt*/, QString &AValue)
{
    TRenameFrm f(MainWindow());
    f.setWindowTitle(ACaption);
    f.edString->setText(AValue);
    if (f.exec() != QDialog::Accepted)
        return false;
    AValue = f.edString->text();
    return true;
}

QString MyInputBox(const QString &ACaption, const QString &APrompt, const QString &ADefault)
{
    QString value = ADefault;
    // Cancel returns the default, so a caller cannot tell it from OK on unchanged text;
    // MyInputQuery is the one to use where that matters.
    return MyInputQuery(ACaption, APrompt, value) ? value : ADefault;
}

// ---- program picker ------------------------------------------------------------------------

TFrmRun::TFrmRun(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("FrmRun"));
    setWindowTitle(QStringLiteral("Select program"));
    auto *root = new QVBoxLayout(this);
    QLabel *lb = NamedLabel(this, "Label1", QStringLiteral("Type the name of a program, document, or URL:"));
    Edit1 = new TSuEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->SetAssociateLabel(lb);
    lb->setBuddy(Edit1);
    Edit1->setMinimumWidth(320);
    root->addWidget(lb);
    root->addWidget(Edit1);
    Button1 = NamedButton(this, "Button1", QStringLiteral("Browse..."));
    OkCancel(this, root, btOK, btCancel, "Button2", "Button3", {Button1});
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Programs here are files with the execute bit, whatever their name.
        QFileDialog d(this);
        d.setFileMode(QFileDialog::ExistingFile);
        // Qt's own dialog is used because it applies the directory filter set below. AllDirs keeps
        // folders listed, so the user can still browse to a program.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setFilter(QDir::AllDirs | QDir::Executable | QDir::Files | QDir::NoDotAndDotDot);
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            Edit1->setText(d.selectedFiles().constFirst());
    });
}

void TFrmRun::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("Run.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

// ---- registration --------------------------------------------------------------------------

namespace vc {

// Fills the table that ItemEditors returns by reference, so it has to run before an editor is
// called through that table. Lambdas adapt the dialogs whose parameters differ from what the
// table's callers pass.
void RegisterPanelItemEditors()
{
    TItemEditors &e = ItemEditors();
    e.AddTTS = &ShowAddTTSDialog;
    e.AddTrackListEvent = [](QString &ARes) { return ShowAddTrackListDialog(ARes, nullptr, nullptr, true); };
    e.AddTrackList = [](QString &AItem, const QString &AExisting) {
        // The dialog takes a pointer to the existing entry, and null marks a new one, so an empty
        // string is turned into null.
        return ShowAddTrackListDialog(AItem, AExisting.isEmpty() ? nullptr : &AExisting);
    };
    e.AddURL = &ShowAddURLDialog;
    e.TimedPause = &ShowTimedPauseDialog;
    e.DTMFGen = &ShowDTMFGenDialog;
    e.Teaser = [](QString &AItem, QString &ATitle, const QString &AExistingItem, const QString &AExistingTitle,
                  int AFlags) { return EditTeaser(AItem, ATitle, AExistingItem, AExistingTitle, uint32_t(AFlags)); };
    e.AddLineIn = &ShowAddLineInDialog;
    e.AddSayTime = &ShowAddSayTimeDialog;
    e.Container = &ShowContainerDialog;
    e.InputQuery = &MyInputQuery;
    e.SelectPreset = [](QString &APresetName) {
        TPresetListFrm f(QApplication::activeWindow());
        // OK without a preset name counts as Cancel, so a true result comes with a name that is
        // not empty.
        if (f.exec() != QDialog::Accepted || f.PresetName.isEmpty())
            return false;
        APresetName = f.PresetName;
        return true;
    };
    e.SelectProgram = [](QString &ACommandLine) {
        TFrmRun f(QApplication::activeWindow());
        if (f.exec() != QDialog::Accepted)
            return false;
        // Written on OK alone, and taken as typed, so an empty line can be returned with true.
        ACommandLine = f.Edit1->text();
        return true;
    };
    e.SelectDefaultArtwork = [](const QString &ACaption, QString &AFileName) {
        SelectDefaultArtwork(QApplication::activeWindow(), ACaption, AFileName);
        return true;
    };
}

} // namespace vc
