/*
 * Builds two dialogs for ad tracks: one edits a single ad, the other applies chosen values to a
 * list of ads. The single dialog copies the ad into its controls when built and writes back only
 * on OK; the bulk dialog writes nothing until Apply is called. Both share the helpers that fill
 * the priority and type boxes and convert between box index and stored priority. The single dialog
 * can also start an external editor on a track and hands it a window handle, through which the
 * editor asks for the neighbouring track in the list.
 */
#include "spotwright/ui/frm_adparams.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/trackfilehandover.h"
#include "core/translations.h"
#include "spotwright/sw_program.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "playback/m3u.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_prelisten.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/sw_windowtexts.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vc::sw {

namespace {

// Empty means the default location; see CuebenchProgram. This and the profile are shared by every
// dialog in the process.
QString gCuebench;
QString gCuebenchProfile;

// Day 0 is 30 December 1899, so day 2 gives 1 January 1900.
QDate DateOfDay(qint64 ADay) { return QDate(1899, 12, 30).addDays(ADay); }

// The item index equals the hour, so callers store and restore currentIndex directly without
// parsing the text.
QComboBox *HourBox(QWidget *AParent)
{
    auto *b = new QComboBox(AParent);
    for (int h = 0; h < 24; ++h)
        b->addItem(QString::number(h));
    return b;
}

// "Start"/"End": the box, the date and the hour on one row of the form.
void AddDateRow(QWidget *AOwner, QFormLayout *AForm, const QString &ACaption, QCheckBox *&ABox, QDateEdit *&ADate,
                QComboBox *&AHour)
{
    // The three controls come back through the reference parameters, owned by AOwner. The row has
    // no label of its own, because the check box already carries the caption.
    auto *row = new QHBoxLayout;
    ABox = new QCheckBox(ACaption, AOwner);
    ADate = new QDateEdit(NowInTimeZone().date(), AOwner);
    ADate->setCalendarPopup(true);
    AHour = HourBox(AOwner);
    row->addWidget(ABox);
    row->addWidget(ADate, 1);
    auto *hour = new QLabel(QStringLiteral("Hour:"), AOwner);
    hour->setBuddy(AHour);
    row->addWidget(hour);
    row->addWidget(AHour);
    AForm->addRow(row);
}

// The form above its buttons; the controls get the names their translations use, then the
// language file's section of the dialogs is applied.
void LayOutAndTranslate(QDialog *AOwner, QFormLayout *AForm, QDialogButtonBox *AButtons,
                        std::initializer_list<std::pair<QObject *, const char *>> ANames)
{
    auto *outer = new QVBoxLayout(AOwner);
    outer->addLayout(AForm);
    outer->addWidget(AButtons);
    // The names must be set before the translation runs, since the translations are found by them.
    for (const auto &[w, n] : ANames)
        w->setObjectName(QString::fromLatin1(n));
    TranslateComponent(AOwner, LanguageFileName(), QStringLiteral("Ads.Captions"), QStringLiteral("Caption"), false);
}

// The caption is taken by value because remove edits it in place: "&Start" becomes "Start", so the
// shortcut marker doesn't end up in the accessible name.
void NameAfter(QWidget *AControl, QString ACaption)
{
    AControl->setAccessibleName(ACaption.remove(u'&'));
}

QString ColorStyle(TColor AColor)
{
    return QStringLiteral("background-color: %1;").arg(TColorToQColor(AColor).name());
}

} // namespace

// Turns a box index into the stored priority, which stays within 0 to 98. In the extended range
// the index is the priority. In the short range each entry stands for the top of its ten: index 4,
// shown as 5, gives 10 * 5 - 1 = 49, and index 8 gives 89. An index of -1 is clamped to 0.
int PriorityFromIndex(int AIndex, bool AExtended)
{
    if (AExtended)
        return std::clamp(AIndex, 0, 98);
    return std::clamp(10 * (AIndex + 1) - 1, 0, 98);
}

// The reverse of PriorityFromIndex. In the short range the division groups ten priorities under
// one entry, so 40 and 49 both select index 4.
int IndexFromPriority(int APriority, bool AExtended) { return AExtended ? APriority : APriority / 10; }

// Labels run from 1 while indexes run from 0, so the entry shown as 5 has index 4. Only the first
// and last entries carry the extra words, as in "1 (beginning)" and "9 (end)". Refilling drops the
// old selection, so callers set the index afterwards.
void GetPriorityList(QComboBox *ABox, const QString &AMinStr, const QString &AMaxStr)
{
    ABox->clear();
    const int n = Settings()->ExtendedPriorityRange ? 99 : 9;
    for (int i = 1; i <= n; ++i) {
        QString t = QString::number(i);
        if (i == 1)
            t += QStringLiteral(" (%1)").arg(AMinStr);
        else if (i == n)
            t += QStringLiteral(" (%1)").arg(AMaxStr);
        ABox->addItem(t);
    }
}

void GetAdsTypeList(QComboBox *ABox)
{
    // Keyed by the lower-case type, which both sorts the list and drops repeats that differ only
    // in case. The first spelling met is kept: "Promo" followed by "PROMO" lists just "Promo".
    QMap<QString, QString> types;
    const TAdTracks *tracks = Settings()->GetAdTracks();
    for (int i = 0; i < tracks->Count(); ++i) {
        const QString &t = tracks->GetItem(i)->GetValue()->AType;
        if (!t.isEmpty() && !types.contains(t.toLower()))
            types.insert(t.toLower(), t);
    }
    // Clearing also loses the current choice, so a caller has to set its text or index after this
    // method, not before.
    ABox->clear();
    ABox->addItems(types.values());
}

QString CuebenchProgram()
{
    return gCuebench.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Cuebench") : gCuebench;
}

void SetCuebenchProgram(const QString &AProgram) { gCuebench = AProgram; }

void SetCuebenchProfile(const QString &AProfile) { gCuebenchProfile = AProfile; }

// The handle is passed as a negative number: handle 5 becomes "--handle=-5". The list form keeps a
// file name with spaces as one argument.
QStringList CuebenchArguments(const QString &AFileName, const QString &AProfile, quint64 AHandle)
{
    return {AFileName, QStringLiteral("--profile=") + AProfile,
            QStringLiteral("--handle=") + QString::number(-qint64(AHandle))};
}

// An empty error string means the program started. On failure the user is told here, so callers
// need not report it again.
bool StartCuebench(const QString &AFileName, quint64 AHandle)
{
    const QString error = vc::StartProcessArgs(CuebenchProgram(), CuebenchArguments(AFileName, gCuebenchProfile, AHandle));
    if (error.isEmpty())
        return true;
    MyMessageBox(QStringLiteral("Cuebench error: ") + vc::CompanionStartFailure(CuebenchProgram(), error),
                 QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    return false;
}

// A folder is searched with all its subfolders, a single file is returned if its extension is
// supported, and anything else, such as a missing path, gives an empty list.
QStringList SupportedFilesOf(const QString &APath)
{
    QStringList files;
    const QFileInfo fi(APath);
    if (fi.isDir()) {
        QDirIterator it(APath, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (IsSupportedExtension(vc::EntryFileExt(f)))
                files << f;
        }
        // The directory iterator promises no order, so sorting gives the same track order each
        // time.
        files.sort();
    } else if (fi.isFile() && IsSupportedExtension(vc::EntryFileExt(APath)))
        files << APath;
    return files;
}

// ---- the single dialog -----------------------------------------------------------------------

TAdParamsFrm::TAdParamsFrm(TAdTrackPar *AAd, const QStringList &AGroups, QWidget *AParent)
    : QDialog(AParent), A(AAd), FColor(clWindow)
{
    setObjectName(QStringLiteral("AdParamsFrm"));
    setWindowTitle(QStringLiteral("Ad Properties"));
    // These texts are created before the translation is applied and read back after it, with an
    // empty default, when the priority list and the group prompt need them.
    HiddenText(this, "str0", QStringLiteral("beginning"));
    HiddenText(this, "str1", QStringLiteral("end"));
    HiddenText(this, "lbEnterGroup", QStringLiteral("Enter group name"));
    setAcceptDrops(true);
    auto *form = new QFormLayout;
    chActive = new QCheckBox(QStringLiteral("Active"), this);
    form->addRow(chActive);
    AddDateRow(this, form, QStringLiteral("Start"), chStart, dtStart, cbStartH);
    AddDateRow(this, form, QStringLiteral("End"), chEnd, dtEnd, cbEndH);
    for (QCheckBox *b : {chStart, chEnd})
        connect(b, &QCheckBox::toggled, this, &TAdParamsFrm::UpdateEnabled);
    cbPriority = new QComboBox(this);
    cbPriority->setMaxVisibleItems(16);
    form->addRow(QStringLiteral("Priority"), cbPriority);
    cbType = new QComboBox(this);
    cbType->setEditable(true);
    cbType->setMaxVisibleItems(16);
    form->addRow(QStringLiteral("Type"), cbType);
    edName = new QLineEdit(this);
    form->addRow(QStringLiteral("Display name"), edName);
    cbGroup = new QComboBox(this);
    QStringList groups = AGroups;
    // Empty names are dropped because the blank entry, meaning no group, is added separately as
    // index 0. With groups B and a the box reads: blank, a, B, "...".
    groups.removeAll(QString());
    std::sort(groups.begin(), groups.end(), [](const QString &X, const QString &Y) {
        return X.compare(Y, Qt::CaseInsensitive) < 0;
    });
    cbGroup->addItem(QString());
    cbGroup->addItems(groups);
    cbGroup->addItem(QStringLiteral("..."));
    // The activated signal comes from user choices only, so setCurrentIndex calls in this class
    // don't open the new-group prompt. The last entry is always "...", which is why it is
    // recognised by position rather than by text.
    connect(cbGroup, &QComboBox::activated, this, [this](int AIndex) {
        if (AIndex == cbGroup->count() - 1)
            NewGroupChosen();
        else
            FPrevGroup = AIndex;
    });
    form->addRow(QStringLiteral("Display group"), cbGroup);
    auto *colorRow = new QHBoxLayout;
    btColor = new QPushButton(this);
    btColor->setObjectName(QStringLiteral("cbColor"));
    auto *btReset = new QPushButton(QStringLiteral("Reset"), this);
    colorRow->addWidget(btColor, 1);
    colorRow->addWidget(btReset);
    connect(btColor, &QPushButton::clicked, this, [this] {
        QColor c = TColorToQColor(FColor);
        if (PickColorWithCustom(c, Settings()->CustomColors, this)) {
            FColor = QColorToTColor(c);
            btColor->setStyleSheet(ColorStyle(FColor));
        }
    });
    connect(btReset, &QPushButton::clicked, this, [this] {
        FColor = clWindow;
        btColor->setStyleSheet(ColorStyle(FColor));
    });
    form->addRow(QStringLiteral("Bg color"), colorRow);
    mmComment = new QPlainTextEdit(this);
    mmComment->setMaximumHeight(60);
    form->addRow(QStringLiteral("Comment"), mmComment);

    lbTracks = new QListWidget(this);
    lbTracks->setObjectName(QStringLiteral("lbTracks"));
    lbTracks->setContextMenuPolicy(Qt::CustomContextMenu);
    lbTracks->setMouseTracking(true);
    connect(lbTracks, &QWidget::customContextMenuRequested, this, &TAdParamsFrm::TracksMenu);
    connect(lbTracks, &QListWidget::itemDoubleClicked, this, [this] { PrelistenSelected(); });
    connect(lbTracks, &QListWidget::itemClicked, this, [this] {
        if (QGuiApplication::keyboardModifiers() & Qt::AltModifier)
            PrelistenSelected();
    });
    auto *tracksRow = new QHBoxLayout;
    tracksRow->addWidget(lbTracks, 1);
    auto *tracksButtons = new QVBoxLayout;
    auto *btPlus = new QPushButton(QStringLiteral("+"), this);
    auto *btMinus = new QPushButton(QStringLiteral("-"), this);
    btMinus->setToolTip(QStringLiteral("Delete"));
    tracksButtons->addWidget(btPlus);
    tracksButtons->addWidget(btMinus);
    tracksButtons->addStretch(1);
    tracksRow->addLayout(tracksButtons);
    connect(btPlus, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, QString(), Settings()->AdsDir, GetAudioFileFilter());
        // A cancelled file dialog returns no files, and then the remembered folder must stay as it
        // was; files.first() also needs a non-empty list.
        if (files.isEmpty())
            return;
        AddTracks(files);
        Settings()->AdsDir = WithSlash(QFileInfo(files.first()).absolutePath());
    });
    // Deleting a list item takes it out of the list, and deleting null does nothing when no row is
    // current. The file on disk is untouched.
    connect(btMinus, &QPushButton::clicked, this, [this] { delete lbTracks->currentItem(); });
    form->addRow(QStringLiteral("Tracks"), tracksRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The values are written to the ad before accept, so the caller of exec sees the finished ad
    // as soon as it returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        btOkClick();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    LayOutAndTranslate(this, form, buttons,
                       {{chActive, "chActive"}, {chStart, "chStart"}, {chEnd, "chEnd"}, {dtStart, "dtStart"},
                        {dtEnd, "dtEnd"}, {cbStartH, "cbStartH"}, {cbEndH, "cbEndH"}, {cbPriority, "cbPriority"},
                        {cbType, "cbType"}, {cbGroup, "cbGroup"}, {edName, "edName"}, {mmComment, "mmComment"}});
    // A reader names the dates after their boxes, and the colour and the tracks after their
    // rows' captions (the translated ones).
    NameAfter(dtStart, chStart->text());
    NameAfter(dtEnd, chEnd->text());
    for (auto [w, row] : {std::pair<QWidget *, QLayout *>{btColor, colorRow}, {lbTracks, tracksRow}})
        if (auto *l = qobject_cast<QLabel *>(form->labelForField(row)))
            NameAfter(w, l->text());
    // Has to follow the translation, or the first and last entries would show the untranslated
    // words.
    GetPriorityList(cbPriority, HiddenText(this, "str0", QString()), HiddenText(this, "str1", QString()));
    // Both defaults mean priority 49: index 49 in the extended range, and index 4 in the short
    // one, where 10 * 5 - 1 = 49.
    cbPriority->setCurrentIndex(Settings()->ExtendedPriorityRange ? 49 : 4);
    cbStartH->setCurrentIndex(0);
    cbEndH->setCurrentIndex(23);
    dtStart->setDate(NowInTimeZone().date());
    dtEnd->setDate(NowInTimeZone().date());
    if (A)
        LoadAd();
    AllowTrackFileMessages();
    // This window receives the editor's requests for another track; other messages get the default
    // handling. The step arrives in an unsigned WPARAM, so the casts bring -1 back as a negative
    // int, and the LPARAM holds the window to answer.
    FWnd = AllocateHWnd(
        [this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            if (AMsg != kTrackFileRequest)
                return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
            TrackFileRequest(int(int64_t(AWParam)), HWND(ALParam));
            return 0;
        },
        QStringLiteral("TAdParamsFrm"));
}

TAdParamsFrm::~TAdParamsFrm()
{
    // The window's callback captures this dialog, so the window must not outlive it.
    if (FWnd)
        DeallocateHWnd(FWnd);
}

// Sends the editor the track before (-1) or after (1) the current row. The request is always
// answered, either with a file or with the "no track" reply. With three tracks and row 2 current,
// a step of 1 gives target 3, which is past the end, so the reply is "no track".
void TAdParamsFrm::TrackFileRequest(int AStep, HWND AEditor)
{
    const int target = lbTracks->currentRow() + AStep;
    QString err;
    // The current row is tested on its own because with no selection it is -1, and a step of 1
    // would otherwise reach row 0.
    if ((AStep == -1 || AStep == 1) && lbTracks->currentRow() >= 0 && target >= 0 && target < lbTracks->count()) {
        if (SendTrackFile(AEditor, FWnd, lbTracks->item(target)->text(), err)) {
            // The selection moves only after the file was sent, so the list keeps showing the
            // track the editor really has.
            lbTracks->setCurrentRow(target);
            return;
        }
        // Told after this message, not inside it: the editor gets its answer first.
        QTimer::singleShot(0, this, [err] { MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR); });
    }
    SendNoTrackFile(AEditor);
}

void TAdParamsFrm::LoadAd()
{
    const bool ext = Settings()->ExtendedPriorityRange;
    cbPriority->setCurrentIndex(IndexFromPriority(A->Priority, ext));
    // The list is filled first because filling clears the box; the ad's own type is then set as
    // its text.
    GetAdsTypeList(cbType);
    cbType->setCurrentText(A->AType);
    edName->setText(A->DisplayName);
    mmComment->setPlainText(A->Comment);
    const int g = A->DisplayGroup.isEmpty() ? 0 : cbGroup->findText(A->DisplayGroup);
    cbGroup->setCurrentIndex(std::max(0, g));
    FPrevGroup = cbGroup->currentIndex();
    chActive->setChecked(A->Active);
    FColor = A->BgColor;
    btColor->setStyleSheet(ColorStyle(FColor));
    chStart->setChecked(A->IsStart);
    chEnd->setChecked(A->IsEnd);
    // A start day of 0 with the box off counts as no date, so the field keeps today's date from
    // the constructor. The end date follows the same rule.
    if (A->Start != 0 || A->IsStart)
        dtStart->setDate(DateOfDay(A->Start));
    if (A->End2 != 0 || A->IsEnd)
        dtEnd->setDate(DateOfDay(A->End2));
    cbStartH->setCurrentIndex(std::clamp(A->StartH, 0, 23));
    cbEndH->setCurrentIndex(std::clamp(A->EndH, 0, 23));
    lbTracks->clear();
    for (const QString &f : A->AltTracks)
        lbTracks->addItem(f);
    PaintTrackColors();
    // Called directly because setChecked sends toggled only when the state changes. A box that
    // stays unchecked would otherwise leave its date and hour enabled.
    UpdateEnabled();
}

// Copies every control back into the ad. Dates and hours are stored even when their boxes are off;
// IsStart and IsEnd record whether they are switched on.
void TAdParamsFrm::btOkClick()
{
    A->Active = chActive->isChecked();
    A->IsStart = chStart->isChecked();
    A->IsEnd = chEnd->isChecked();
    A->StartH = cbStartH->currentIndex();
    A->EndH = cbEndH->currentIndex();
    A->Start = DayNumber(dtStart->date());
    A->End2 = DayNumber(dtEnd->date());
    // The index only has meaning under the range setting that filled the box, so the setting must
    // be the same here as when the dialog was built.
    A->Priority = PriorityFromIndex(cbPriority->currentIndex(), Settings()->ExtendedPriorityRange);
    A->PriorityUpdated = true;
    A->AType = cbType->currentText();
    A->DisplayName = edName->text();
    // The "..." entry is a command, not a group, so if it is still current the ad is stored with
    // no group.
    A->DisplayGroup = cbGroup->currentIndex() == cbGroup->count() - 1 ? QString() : cbGroup->currentText();
    A->Comment = mmComment->toPlainText();
    A->BgColor = FColor;
    QStringList tracks;
    for (int i = 0; i < lbTracks->count(); ++i)
        tracks << lbTracks->item(i)->text();
    // Tracks are stored in row order, including those shown in red as missing.
    A->AltTracks = tracks;
}

void TAdParamsFrm::NewGroupChosen()
{
    FTempGroup.clear();
    if (!MyInputQuery(QStringLiteral("New group"), HiddenText(this, "lbEnterGroup", QString()), FTempGroup) ||
        FTempGroup.trimmed().isEmpty()) {
        // Never "..." as a group name: back to the entry chosen before.
        cbGroup->setCurrentIndex(FPrevGroup);
        return;
    }
    // Queued so that the box is changed after its own activated handler has returned. The name is
    // kept in a member because the local scope is gone by then. With blank, "Jazz" and "...", the
    // new group goes in at index 2 and "..." moves to 3, so it remains last.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int at = cbGroup->count() - 1;
            cbGroup->insertItem(at, FTempGroup);
            cbGroup->setCurrentIndex(at);
            FPrevGroup = at;
        },
        Qt::QueuedConnection);
}

void TAdParamsFrm::AddTracks(const QStringList &APaths)
{
    for (const QString &p : APaths)
        lbTracks->addItem(p);
    // The first added file names the ad only if the name is still empty, so text the user has
    // typed is never replaced.
    if (edName->text().isEmpty() && !APaths.isEmpty())
        edName->setText(ExtractFileNameNoExt(APaths.first(), false));
    PaintTrackColors();
}

// Marks tracks whose file is not on disk in red. The check runs when the list is loaded or added
// to, so a file that vanishes later keeps its colour until the next such call.
void TAdParamsFrm::PaintTrackColors()
{
    for (int i = 0; i < lbTracks->count(); ++i) {
        QListWidgetItem *it = lbTracks->item(i);
        it->setForeground(QFileInfo(it->text()).isFile() ? palette().color(QPalette::Text) : QColor(Qt::red));
        it->setToolTip(it->text());
    }
}

void TAdParamsFrm::DeleteSelectedFromDisk()
{
    QListWidgetItem *it = lbTracks->currentItem();
    if (!it)
        return;
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete file"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    if (DeleteFileToRecycleBin(it->text()) != 0) {
        MyMessageBox(QStringLiteral("Unable to delete file."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // The row goes only after the file was deleted; a refusal or a failure above leaves the list
    // as it was.
    delete it;
}

void TAdParamsFrm::OpenSelectedInFolder()
{
    if (QListWidgetItem *it = lbTracks->currentItem())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(it->text()).absolutePath()));
}

void TAdParamsFrm::PrelistenSelected()
{
    if (QListWidgetItem *it = lbTracks->currentItem())
        ShowPrelisten(it->text(), this);
}

void TAdParamsFrm::CuebenchSelected()
{
    // The dialog's hidden window goes along as the handle, which is how the editor's requests
    // reach TrackFileRequest.
    if (QListWidgetItem *it = lbTracks->currentItem())
        StartCuebench(it->text(), quint64(FWnd));
}

void TAdParamsFrm::TracksMenu(const QPoint &APos)
{
    // The menu actions work on the current item, so a right click first makes the item under the
    // pointer current. A click on the empty area keeps the earlier selection.
    if (QListWidgetItem *it = lbTracks->itemAt(APos))
        lbTracks->setCurrentItem(it);
    const bool any = lbTracks->currentItem() != nullptr;
    QMenu m;
    QList<QAction *> items;
    items << m.addAction(QStringLiteral("Open in folder"), this, &TAdParamsFrm::OpenSelectedInFolder);
    items << m.addAction(QStringLiteral("Prelisten"), QKeySequence(Qt::ALT | Qt::Key_R), this,
                         &TAdParamsFrm::PrelistenSelected);
    items << m.addAction(QStringLiteral("Cuebench"), QKeySequence(Qt::ALT | Qt::Key_1), this,
                         &TAdParamsFrm::CuebenchSelected);
    m.addSeparator();
    items << m.addAction(QStringLiteral("Delete"), this, [this] { delete lbTracks->currentItem(); });
    items << m.addAction(QStringLiteral("Delete from disk"), this, &TAdParamsFrm::DeleteSelectedFromDisk);
    // With no current item there is nothing to act on, so all the entries are disabled together.
    SetMenuItemsEnabled(items, any);
    m.exec(lbTracks->viewport()->mapToGlobal(APos));
}

void TAdParamsFrm::UpdateEnabled()
{
    dtStart->setEnabled(chStart->isChecked());
    cbStartH->setEnabled(chStart->isChecked());
    dtEnd->setEnabled(chEnd->isChecked());
    cbEndH->setEnabled(chEnd->isChecked());
}

void TAdParamsFrm::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
}

void TAdParamsFrm::dropEvent(QDropEvent *AEvent)
{
    QStringList files;
    // Links that are not local files are skipped, and folders are expanded to the supported files
    // inside them. If nothing remains, AddTracks gets an empty list and only refreshes the
    // colours.
    for (const QUrl &u : AEvent->mimeData()->urls())
        if (u.isLocalFile())
            files << SupportedFilesOf(u.toLocalFile());
    AddTracks(files);
    AEvent->acceptProposedAction();
}

// AIndex is the row being asked for and is not changed here. A valid row also becomes current in
// the list, so the selection follows the playback; a row outside the list returns false and leaves
// AFileName alone.
bool TAdParamsFrm::PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName)
{
    Q_UNUSED(AUp);
    if (AIndex < 0 || AIndex >= lbTracks->count())
        return false;
    lbTracks->setCurrentRow(AIndex);
    AFileName = lbTracks->item(AIndex)->text();
    return true;
}

int32_t TAdParamsFrm::PrelistenGetInitialIndex() { return lbTracks->currentRow(); }

// Returns 1 for OK, 2 for any other way of closing, and 0 without opening a dialog when there is
// no ad, because OK writes straight into it.
int ShowAdParamsDialog(TAdTrackPar *AAd, const QStringList &AGroups, QWidget *AParent)
{
    if (!AAd)
        return 0;
    TAdParamsFrm f(AAd, AGroups, AParent);
    return f.exec() == QDialog::Accepted ? 1 : 2;
}

// ---- the bulk edit -----------------------------------------------------------------------------

TBulkEditFrm::TBulkEditFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("BulkEditFrm"));
    setWindowTitle(QStringLiteral("Editor"));
    HiddenText(this, "str0", QStringLiteral("beginning"));
    HiddenText(this, "str1", QStringLiteral("end"));
    auto *form = new QFormLayout;
    chActive = new QCheckBox(QStringLiteral("Active"), this);
    // The partial state means "leave this as it is in each ad", so it is the starting state of all
    // three boxes.
    chActive->setTristate(true);
    chActive->setCheckState(Qt::PartiallyChecked);
    form->addRow(chActive);
    AddDateRow(this, form, QStringLiteral("Start"), chStart, dtStart, cbStartH);
    AddDateRow(this, form, QStringLiteral("End"), chEnd, dtEnd, cbEndH);
    for (QCheckBox *b : {chStart, chEnd}) {
        b->setTristate(true);
        b->setCheckState(Qt::PartiallyChecked);
        // Uses stateChanged rather than toggled, because a partial box already counts as checked
        // and going from partial to checked would send no toggled signal.
        connect(b, &QCheckBox::stateChanged, this, &TBulkEditFrm::UpdateEnabled);
    }
    cbStartH->setCurrentIndex(-1);
    cbEndH->setCurrentIndex(-1);
    cbPriority = new QComboBox(this);
    form->addRow(QStringLiteral("Priority"), cbPriority);
    cbType = new QComboBox(this);
    cbType->setEditable(true);
    GetAdsTypeList(cbType);
    // Filling a box selects its first entry, so the index is reset to -1 and the text cleared;
    // otherwise Apply would give that type to every ad.
    cbType->setCurrentIndex(-1);
    cbType->setCurrentText(QString());
    form->addRow(QStringLiteral("Type"), cbType);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK only closes the dialog here. The controls keep their values, and Apply reads them
    // afterwards.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    LayOutAndTranslate(this, form, buttons,
                       {{chActive, "chActive"}, {chStart, "chStart"}, {chEnd, "chEnd"}, {dtStart, "dtStart"},
                        {dtEnd, "dtEnd"}, {cbStartH, "cbStartH"}, {cbEndH, "cbEndH"}, {cbPriority, "cbPriority"},
                        {cbType, "cbType"}});
    // A reader names the dates after their boxes (the translated captions).
    NameAfter(dtStart, chStart->text());
    NameAfter(dtEnd, chEnd->text());
    GetPriorityList(cbPriority, HiddenText(this, "str0", QString()), HiddenText(this, "str1", QString()));
    // Index -1 means no priority chosen, which Apply takes as "keep each ad's own".
    cbPriority->setCurrentIndex(-1);
    UpdateEnabled();
}

void TBulkEditFrm::UpdateEnabled()
{
    // Compared with Checked explicitly, since isChecked is also true for the partial state and
    // would enable fields that Apply ignores.
    const bool s = chStart->checkState() == Qt::Checked, e = chEnd->checkState() == Qt::Checked;
    dtStart->setEnabled(s);
    cbStartH->setEnabled(s);
    dtEnd->setEnabled(e);
    cbEndH->setEnabled(e);
}

// Writes only the values the user has set; everything else in each ad stays untouched. The list
// may be empty, but its pointers must not be null.
void TBulkEditFrm::Apply(const QList<TAdTrackPar *> &AAds) const
{
    // An hour left unchosen is the start or the end of the day, never -1.
    const int startH = cbStartH->currentIndex() < 0 ? 0 : cbStartH->currentIndex();
    const int endH = cbEndH->currentIndex() < 0 ? 23 : cbEndH->currentIndex();
    const bool ext = Settings()->ExtendedPriorityRange;
    // The type counts as chosen only if the text matches the current list entry. With index -1,
    // the starting state, no ad's type is changed.
    const bool typeChosen = cbType->currentIndex() >= 0 && cbType->currentText() == cbType->itemText(cbType->currentIndex());
    for (TAdTrackPar *a : AAds) {
        if (chActive->checkState() != Qt::PartiallyChecked)
            a->Active = chActive->checkState() == Qt::Checked;
        // Checked and unchecked both write the hour and date; they differ only in the IsStart
        // flag. Unchecking with no hour picked therefore stores hour 0 and the date shown.
        if (chStart->checkState() != Qt::PartiallyChecked) {
            a->IsStart = chStart->checkState() == Qt::Checked;
            a->StartH = startH;
            a->Start = DayNumber(dtStart->date());
        }
        if (chEnd->checkState() != Qt::PartiallyChecked) {
            a->IsEnd = chEnd->checkState() == Qt::Checked;
            a->EndH = endH;
            a->End2 = DayNumber(dtEnd->date());
        }
        // PriorityUpdated is set only along with a new priority, so ads whose priority was left
        // alone are not marked.
        if (cbPriority->currentIndex() >= 0) {
            a->Priority = PriorityFromIndex(cbPriority->currentIndex(), ext);
            a->PriorityUpdated = true;
        }
        if (typeChosen)
            a->AType = cbType->currentText();
    }
}

} // namespace vc::sw
