/*
 * Runs a batch of audio file checks on background workers and lets the user act on the files that
 * fail. Start passes the file names to FWorkers and keeps the returned run in FRun. The timer then
 * polls that run, turns its errors into list rows and, once the processed count reaches the total,
 * ends the run. Resetting FRun is how a run is abandoned, so code that uses it tests it first. The
 * actions match checked rows to FTracks by full path, which links what the list shows to the track
 * ids the library needs.
 */
#include "trackvault/frm_validate.h"

#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "data/db_sqlite.h"
#include "trackvault/frm_library.h"
#include "trackvault/tv_model.h"
#include "trackvault/tv_utils.h"
#include "ui/sysutils_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace vc::tv {

namespace {

const QString Section = QStringLiteral("Validate.Captions");

// Compares by the column the list is sorted by, ignoring case as the locale does.
class TResultItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Sorting calls this for pairs of rows. An item outside a list has no sort column, so column 0
    // stands in for it.
    bool operator<(const QTreeWidgetItem &AOther) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::localeAwareCompare(text(c).toLower(), AOther.text(c).toLower()) < 0;
    }
};

} // namespace

TValidateFrm::TValidateFrm(QList<TValidateTrack> ATracks, int32_t ALibraryId, QWidget *AParent)
    : TFormEx(AParent), FTracks(std::move(ATracks)), FLibraryId(ALibraryId)
{
    setObjectName(QStringLiteral("TValidateFrm"));
    setWindowTitle(QStringLiteral("Check music tracks"));
    resize(884, 561);
    setMinimumSize(780, 250);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    auto button = [this](const char *AName, const QString &ACaption) {
        auto *b = new QPushButton(ACaption, this);
        b->setObjectName(QString::fromLatin1(AName));
        return b;
    };
    auto label = [this](const char *AName, const QString &ACaption) {
        auto *l = new QLabel(ACaption, this);
        l->setObjectName(QString::fromLatin1(AName));
        return l;
    };
    Button1 = button("Button1", QStringLiteral("Start"));
    Button2 = button("Button2", QStringLiteral("Stop"));
    Button2->setEnabled(false);
    Label2 = label("Label2", QStringLiteral("Starting..."));
    Label2->hide();
    Label3 = label("Label3", QStringLiteral("Problem files found:"));
    Label4 = label("Label4", QStringLiteral("n/a"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Location"), QStringLiteral("Reason"),
                                QStringLiteral("Path")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnWidth(0, 200);
    ListView1->setColumnWidth(1, 300);
    // The reasons take the room; the full name is there for sorting and actions only.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(3, QHeaderView::Fixed);
    ListView1->setColumnWidth(3, 1);
    ListView1->header()->setSectionsClickable(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the list's key presses before the list does, which the Space handling
    // relies on.
    ListView1->installEventFilter(this);
    Label1 = label("Label1", QStringLiteral("With checked:"));
    Button4 = button("Button4", QStringLiteral("Delete from library"));
    Button5 = button("Button5", QStringLiteral("Delete from disk"));
    Button6 = button("Button6", QStringLiteral("Move to..."));
    Button7 = button("Button7", QStringLiteral("Copy to..."));
    Button3 = button("Button3", QStringLiteral("Close"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *open = PopupMenu1->addAction(QStringLiteral("Open file location"), this, [this] { Openinfolder1Click(); });
    open->setObjectName(QStringLiteral("Openinfolder1"));
    QAction *cb = PopupMenu1->addAction(QStringLiteral("Cuebench..."), this, [this] { Cuebench1Click(); });
    cb->setObjectName(QStringLiteral("Cuebench1"));
    cb->setShortcut(QKeySequence(Qt::ALT | Qt::Key_1));
    // An action held only by a popup menu does not answer its shortcut while the menu is closed;
    // adding it to the window makes Alt+1 work there.
    addAction(cb);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction *check = PopupMenu1->addAction(QStringLiteral("Check/uncheck (Space)"), this, [this] { Checkuncheck1Click(); });
    check->setObjectName(QStringLiteral("Checkuncheck1"));

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(Button1);
    top->addWidget(Button2);
    top->addWidget(Label2, 1);
    top->addWidget(Label3);
    top->addSpacing(4);
    top->addWidget(Label4);
    v->addLayout(top);
    v->addWidget(ListView1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    for (QPushButton *b : {Button4, Button5, Button6, Button7})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(Button3);
    v->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { close(); });
    int tag = 0;
    for (QPushButton *b : {Button4, Button5, Button6, Button7}) {
        // The tag is captured by value, so Button4 to Button7 keep 0 to 3, the numbers ActionClick
        // expects. A capture by reference would outlive the local variable.
        connect(b, &QPushButton::clicked, this, [this, tag] { ActionClick(tag); });
        ++tag;
    }
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int C) { SortBy(C); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(P)); });
    ChooseFolder = [](QString &ADir) { return SelectFolder(ADir); };
}

TValidateFrm::~TValidateFrm()
{
    // The window gives up its hold on the run first, then joins the workers before the members
    // they were started from are destroyed.
    FRun.reset();
    FWorkers.JoinAll();
}

void TValidateFrm::showEvent(QShowEvent *AEvent)
{
    // The captions and fonts are set up at the first showing only; a window hidden and shown again
    // keeps its state.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

void TValidateFrm::FormShow()
{
    const QString lang = GetLangFileName(QStringLiteral("lang_b.ini"));
    TranslateComponent(this, lang, Section, QStringLiteral("Caption"), false);
    SetDefaultFormFont(this);
    // The process keeps its priority: only the workers run at the lowest one, since a
    // process lowered to idle could not be raised back.
    const vc::TIniFile ini(lang, vc::TIniFile::TQuotes::Raw);
    QTreeWidgetItem *h = ListView1->headerItem();
    // The keys are c0 to c3 for the headings and s0 to s4 for the reasons. A key missing from the
    // language file leaves the text that is already there.
    for (int i = 0; i < 4; ++i)
        h->setText(i, ini.ReadString(Section, QStringLiteral("c%1").arg(i), h->text(i)));
    for (int i = 0; i < 5; ++i)
        FReasons[i] = ini.ReadString(Section, QStringLiteral("s%1").arg(i), FReasons[i]);
}

// The timer is the one sign of a run in progress, so each path that ends a run has to stop it.
bool TValidateFrm::Running() const { return Timer1->isActive(); }

void TValidateFrm::SetIdle(bool AIdle)
{
    Button1->setEnabled(AIdle);
    Button2->setEnabled(!AIdle);
}

void TValidateFrm::StopAll()
{
    // Rows a stopped worker still finds reach nobody.
    FRun.reset();
    FWorkers.StopAll();
}

void TValidateFrm::Button1Click()
{
    // Lets go of an earlier run before the list is cleared, so its late rows cannot mix with those
    // of the new one.
    StopAll();
    ListView1->clear();
    Label2->show();
    Label4->setText(QStringLiteral("n/a"));
    SetIdle(false);
    QStringList files;
    for (const TValidateTrack &t : FTracks)
        files << t.FN;
    const int seconds = SystemIni() ? SystemIni()->ValidationMinSilenceAmt : 5;
    // The factory captures copies of the reasons and the silence length, so workers are built from
    // values fixed at the start and not from the window's fields.
    const TValidateReasons reasons = FReasons;
    FRun = FWorkers.Start(files, ValidateWorkerCount(int(files.size())),
                          [seconds, reasons] { return new TValidateThread(seconds, reasons); });
    Timer1->start();
}

void TValidateFrm::AddRow(const TErrorItem &ARow)
{
    const QFileInfo fi(ARow.FN);
    QString folder = QDir::toNativeSeparators(fi.absolutePath());
    // absolutePath() ends in a separator only for a root, so "/music/a.mp3" shows "/music/" and
    // "/a.mp3" shows "/" without doubling it.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    auto *item = new TResultItem(ListView1, {fi.fileName(), folder, ARow.Err, ARow.FN});
    // Column 0 carries the check box and column 3 the unchanged full name; ActionClick reads both,
    // so their positions must stay in step with it.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
}

void TValidateFrm::TakeRows()
{
    if (!FRun)
        return;
    for (const TErrorItem &r : FRun->TakeErrors())
        AddRow(r);
}

void TValidateFrm::Timer1Timer()
{
    // A tick that comes after the run was dropped just ends the polling.
    if (!FRun) {
        Timer1->stop();
        return;
    }
    TakeRows();
    const int total = FRun->Total();
    const int done = FRun->Processed();
    // An empty track list gives a total of 0, which must not be divided by; done equals total at
    // once and the first tick finishes the run. Halves round to the even number in the default
    // rounding mode: 1 of 8 is 12.5 and shows 12%, 3 of 8 is 37.5 and shows 38%.
    if (total != 0)
        Label2->setText(QStringLiteral("Testing file %1 of %2 (%3%)")
                            .arg(done)
                            .arg(total)
                            .arg(int(std::nearbyint(double(done) / total * 100))));
    if (done != total)
        return;
    FWorkers.JoinAll();
    // A worker can add a row between the first TakeRows and the reading of the counts. Taking once
    // more after the join, and before FRun is reset, keeps such a row from being lost.
    TakeRows();
    FRun.reset();
    SetIdle(true);
    Timer1->stop();
    Label2->hide();
    Label4->setText(QString::number(ListView1->topLevelItemCount()));
}

void TValidateFrm::Button2Click()
{
    // Rows already taken stay in the list and can be acted on. The count in Label4 keeps "n/a",
    // since only a completed run fills it in.
    StopAll();
    Timer1->stop();
    SetIdle(true);
    Label2->hide();
}

void TValidateFrm::done(int AResult)
{
    // The timer goes first so that no tick works on a run that is being taken down. The workers
    // are joined before the dialog reports its result.
    Timer1->stop();
    FRun.reset();
    FWorkers.JoinAll();
    SetIdle(true);
    TFormEx::done(AResult);
}

void TValidateFrm::ActionClick(int ATag)
{
    QString folder;
    if (ATag == 2 || ATag == 3) {
        // Leaving here, before a row or file is touched, makes a cancelled folder choice change
        // nothing.
        if (!ChooseFolder || !ChooseFolder(folder) || folder.isEmpty())
            return;
    }
    QHash<QString, QTreeWidgetItem *> checked; // keys in lower case: compared without case
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = ListView1->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            checked.insert(it->text(3).toLower(), it);
    }
    // Deleting and moving change the station's files and library: asked first.
    if (!checked.isEmpty() && ATag != 3) {
        // Indexed by the tag, so it needs an entry for 0, 1 and 2; the test for 3 above keeps
        // copying out of it.
        static const char *const questions[] = {"Remove %1 track(s) from the library?",
                                                "Delete %1 file(s) from disk and remove them from the library?",
                                                "Move %1 file(s) to %2 and remove them from the library?"};
        const QString q = QString::fromLatin1(questions[ATag]).arg(checked.size()).arg(folder);
        if (MyMessageBox(q, QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    int count = 0;
    QStringList failed;
    // The loop has no step of its own because removeAt moves the next track into place i. With
    // tracks A, B, C, removing A leaves B at 0, and a step to 1 would pass over it.
    for (int i = 0; i < FTracks.size();) {
        const TValidateTrack t = FTracks[i];
        QTreeWidgetItem *row = checked.value(t.FN.toLower());
        if (!row) {
            ++i;
            continue;
        }
        // Removing from the library alone involves no file operation, so the code stays 0 and
        // counts as success.
        int code = 0;
        if (ATag == 1)
            code = DeleteFileToRecycleBin(t.FN);
        else if (ATag == 2 || ATag == 3)
            code = ShellFileOperation(t.FN, QDir(folder).filePath(QFileInfo(t.FN).fileName()), 0, ATag == 2 ? foMove : foCopy);
        if (code != 0) {
            // The file is where it was: the track and its row stay.
            failed << QStringLiteral("%1 (%2)").arg(t.FN, QString::fromLocal8Bit(std::strerror(code)));
            checked.remove(t.FN.toLower());
            ++i;
            continue;
        }
        // The library entry goes only after the file operation has succeeded, so a failed delete
        // or move does not lose the track. Copying leaves the entry alone.
        if (ATag != 3 && dmSQLite)
            dmSQLite->LibraryDeleteTrack(FLibraryId, t.TrackId);
        // The map must forget the row before it is deleted. A second track with the same path
        // would otherwise find a dangling pointer here.
        checked.remove(t.FN.toLower());
        delete row;
        // A copied track loses its row in the list but stays in FTracks, so the next Start tests
        // it again.
        if (ATag != 3)
            FTracks.removeAt(i);
        else
            ++i;
        ++count;
    }
    if (!failed.isEmpty())
        MyMessageBox(QStringLiteral("%1 file(s) could not be handled and stay as they were:\n").arg(failed.size()) +
                         failed.join(u'\n'),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    MyMessageBox(QStringLiteral("Completed. %1 items processed.").arg(count), QStringLiteral("Completed"),
                 MB_OK | MB_ICONINFORMATION);
}

QTreeWidgetItem *TValidateFrm::SelectedRow() const
{
    const QList<QTreeWidgetItem *> s = ListView1->selectedItems();
    return s.isEmpty() ? nullptr : s.first();
}

void TValidateFrm::Checkuncheck1Click()
{
    const QList<QTreeWidgetItem *> s = ListView1->selectedItems();
    if (s.isEmpty())
        return;
    // The first selected row decides for all: if it is checked and the second is not, both end up
    // unchecked.
    const Qt::CheckState to = s.first()->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (QTreeWidgetItem *it : s)
        it->setCheckState(0, to);
}

void TValidateFrm::Openinfolder1Click()
{
    if (QTreeWidgetItem *it = SelectedRow())
        OpenFolderAndSelectFile(it->text(3));
}

void TValidateFrm::Cuebench1Click()
{
    if (QTreeWidgetItem *it = SelectedRow())
        StartCuebench(it->text(3), 0, this, {});
}

void TValidateFrm::SortBy(int AColumn)
{
    FSortColumn = AColumn;
    // Also records the column as the list's sort column, which TResultItem reads when it compares.
    // Rows that arrive later are appended, not sorted in, until a heading is clicked again.
    ListView1->sortItems(AColumn, Qt::AscendingOrder);
}

bool TValidateFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ListView1 && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Space) {
        Checkuncheck1Click();
        // The key ends here. Passed on, the list's own Space handling would also act on the
        // current row and could turn its check box back.
        return true;
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

void ShowValidateFrm(const TLibraryModel &AList, int32_t ALibraryId, QWidget *AParent)
{
    QList<TValidateTrack> tracks;
    // The window works on its own copies of name and id, so its actions can shrink that list while
    // the const model stays as it is.
    for (int i = 0; i < AList.Count(); ++i)
        tracks.append({AList.Node(i).FN, AList.Node(i).TrackId});
    TValidateFrm f(std::move(tracks), ALibraryId, AParent);
    f.exec();
}

} // namespace vc::tv
