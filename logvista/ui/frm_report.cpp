/*
 * Lets the user choose the period, fields, sort order and filters of a play report, then previews
 * it or exports it to a file. The window and its filter dialog work on one shared TReportsIni:
 * field changes, confirmed filters and the style go into it at once, while the report type,
 * orientation, sort and page options are copied there only when the window closes. Request()
 * therefore joins the settings with the current state of the controls, Build() makes the report
 * from that, and Preview() and ExportTo() use the result. The constructor only creates the
 * controls; LoadSettings() must run after it to fill the lists and show the stored choices.
 */
#include "logvista/ui/frm_report.h"

#include "controls/stylemenu.h"
#include "controls/suacclistview.h"
#include "controls/sudatetimepicker.h"
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsfailures.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "playback/playbacksettings.h"
#include "playback/ui/filetypes_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"
#include "ui/vc_styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace vc::lv;

namespace {

// The parent owns the button, as with the other widgets here, so nobody deletes it by hand.
QPushButton *Button(const QString &AName, const QString &ACaption, QWidget *AParent)
{
    auto *b = new QPushButton(ACaption, AParent);
    b->setObjectName(AName);
    return b;
}

QString FieldKeyText(const TReportField &AField)
{
    return AField.Key;
}

} // namespace

// ---- Filters ----------------------------------------------------------------------------

TFiltersFrm::TFiltersFrm(TReportsIni *AIni, QWidget *AParent) : QDialog(AParent), FIni(AIni)
{
    // The settings are read here once and written back only in accept(), so Cancel leaves them as
    // they were. The dialog keeps just the pointer, which means AIni has to outlive it.
    setObjectName(QStringLiteral("FiltersFrm"));
    setWindowTitle(QStringLiteral("Filters"));
    auto *lay = new QVBoxLayout(this);
    auto *gbTypes = new QGroupBox(QStringLiteral("File types"), this);
    gbTypes->setObjectName(QStringLiteral("gbFileTypes"));
    auto *lt = new QVBoxLayout(gbTypes);
    // Radio buttons exclude each other through their common parent, so both must stay children of
    // this group box.
    rbAll = new QRadioButton(QStringLiteral("Include all"), gbTypes);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbSelect = new QRadioButton(QStringLiteral("Select"), gbTypes);
    rbSelect->setObjectName(QStringLiteral("rbSelect"));
    lstTypes = new QListWidget(gbTypes);
    lstTypes->setObjectName(QStringLiteral("lstTypes"));
    lt->addWidget(rbAll);
    lt->addWidget(rbSelect);
    lt->addWidget(lstTypes);
    auto *gbText = new QGroupBox(QStringLiteral("Text filters"), this);
    gbText->setObjectName(QStringLiteral("gbTextFilters"));
    auto *lx = new QGridLayout(gbText);
    cbFN = new QCheckBox(QStringLiteral("File name must contain:"), gbText);
    cbFN->setObjectName(QStringLiteral("cbFN"));
    edFN = new QLineEdit(gbText);
    cbTitle = new QCheckBox(QStringLiteral("Title must contain:"), gbText);
    cbTitle->setObjectName(QStringLiteral("cbTitle"));
    edTitle = new QLineEdit(gbText);
    lx->addWidget(cbFN, 0, 0);
    lx->addWidget(edFN, 0, 1);
    lx->addWidget(cbTitle, 1, 0);
    lx->addWidget(edTitle, 1, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so although QDialog is named here, OK ends up in TFiltersFrm::accept(),
    // which stores the choices.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(gbTypes);
    lay->addWidget(gbText);
    lay->addWidget(buttons);

    FillFileTypeChecklist(lstTypes, true, FIni->FilterFileTypes);
    // An empty list has no lines at all, so not the empty first line of "Music".
    if (lstTypes->count() > 0 && FIni->FilterFileTypes.isEmpty())
        lstTypes->item(0)->setCheckState(Qt::Unchecked);
    // Row 0 is the "Music" line, standing for plays of no file type; it is set apart in bold.
    if (lstTypes->count() > 0) {
        QFont bold = lstTypes->item(0)->font();
        bold.setBold(true);
        lstTypes->item(0)->setFont(bold);
    }
    // Both the settings and their type list can be null; the lines then simply stay uncoloured.
    const IPlaybackSettings *s = GetPlaybackSettings();
    // List rows and types are shifted by one: row 1 shows type 2, row 2 shows type 3. accept()
    // uses the same shift, so the two must change together. The second bound covers a list that is
    // longer than the types.
    if (const TFileTypesArray *types = s ? s->FileTypes() : nullptr)
        for (int row = 1; row < lstTypes->count() && row + 1 < types->Count(); ++row)
            // A type without a colour of its own ("none") keeps the list's text colour.
            if (const TColor c = types->Items(row + 1)->Color; c != clNone && c != clDefault)
                lstTypes->item(row)->setForeground(vc::TColorToQColor(c));
    (FIni->FilterFileTypesT == 1 ? rbSelect : rbAll)->setChecked(true);
    cbFN->setChecked(FIni->FilterFN);
    edFN->setText(FIni->FilterFNS);
    cbTitle->setChecked(FIni->FilterTitle);
    edTitle->setText(FIni->FilterTitleS);
    // Comes after all controls have been created, because the dialog is handed over as a whole.
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang.ini")), QStringLiteral("ReportFilters.Captions"),
                       QStringLiteral("Caption"), false);
}

// Changes the settings in memory only; closeEvent() of the main window writes them to disk.
void TFiltersFrm::accept()
{
    FIni->FilterFileTypesT = rbSelect->isChecked() ? 1 : 0;
    // With no lines to tick there is nothing to read, so the stored types are kept instead of
    // being replaced by an empty choice.
    if (lstTypes->count() > 0) {
        const IPlaybackSettings *s = GetPlaybackSettings();
        const TFileTypesArray *types = s ? s->FileTypes() : nullptr;
        // One line per ticked type, in list order, with an empty line for "Music". A row that has
        // no matching type is left out.
        QStringList lines;
        for (int row = 0; row < lstTypes->count(); ++row) {
            if (lstTypes->item(row)->checkState() != Qt::Checked)
                continue;
            if (row == 0)
                lines << QString();
            else if (types && row + 1 < types->Count())
                lines << types->Items(row + 1)->Id;
        }
        // Nothing ticked gives an empty text, and so would "Music" alone, since joining one empty
        // line yields no separator. The next step keeps these two apart. "Music" together with a
        // type "x" needs no such help: it gives a line break followed by x.
        FIni->FilterFileTypes = lines.join(u'\n');
        if (lines.size() == 1 && lines.first().isEmpty())
            FIni->FilterFileTypes = QStringLiteral("\n"); // "Music" alone is an empty first line
    }
    FIni->FilterFN = cbFN->isChecked();
    FIni->FilterFNS = edFN->text();
    FIni->FilterTitle = cbTitle->isChecked();
    FIni->FilterTitleS = edTitle->text();
    QDialog::accept();
}

// ---- Options ----------------------------------------------------------------------------

TOptionsFrm::TOptionsFrm(QWidget *AParent) : QDialog(AParent)
{
    // This dialog knows no settings. LoadSettings() sets its boxes, and Request() and closeEvent()
    // read them straight from here. There is no Cancel: a changed tick stays however the dialog is
    // closed.
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options"));
    auto *lay = new QVBoxLayout(this);
    cbPageNumbers = new QCheckBox(QStringLiteral("Page numbers"), this);
    cbPageNumbers->setObjectName(QStringLiteral("cbPageNumbers"));
    cbSplitPages = new QCheckBox(QStringLiteral("Split into multiple pages"), this);
    cbSplitPages->setObjectName(QStringLiteral("cbSplitPages"));
    auto *close = Button(QStringLiteral("btnClose"), QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(cbPageNumbers);
    lay->addWidget(cbSplitPages);
    lay->addWidget(close, 0, Qt::AlignRight);
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang.ini")), QStringLiteral("ReportOptions.Captions"),
                       QStringLiteral("Caption"), false);
}

// ---- the window -------------------------------------------------------------------------

TForm7::TForm7(TReportsIni *AIni, TReportProfile *AProfile, QWidget *AParent)
    : QWidget(AParent), FIni(AIni), FProfile(AProfile)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Logvista"));
    // Has to come before ApplyStyle(), which ticks an entry in the style menu made here.
    BuildControls();
    // Made once and kept hidden as a child of the window, so its boxes can be read even if the
    // user never opens it.
    Options = new TOptionsFrm(this);
    Options->hide();
    ApplyStyle(FIni->Style);
}

TForm7::~TForm7() = default;

// Finds out whether the locale's short time has an AM/PM marker, which Qt writes with the letter a
// in either case. "h:mm AP" leads to "h AP" and "HH:mm" to "H".
QString TForm7::HourFormat()
{
    QString fmt = QLocale().timeFormat(QLocale::ShortFormat);
    QString plain;
    bool quoted = false;
    for (const QChar c : fmt) {
        // Text in quotes is literal and may contain an a that is no marker: "HH:mm 'a'" must still
        // give "H". A doubled quote switches twice and so changes nothing.
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted)
            plain += c;
    }
    return plain.contains(u'a', Qt::CaseInsensitive) ? QStringLiteral("h AP") : QStringLiteral("H");
}

void TForm7::BuildControls()
{
    // Only builds and connects. The captions are the English defaults, which TranslateCaptions()
    // replaces later, and the lists stay empty until LoadSettings().
    auto *lay = new QVBoxLayout(this);

    auto *gbPeriod = new QGroupBox(QStringLiteral("Period"), this);
    gbPeriod->setObjectName(QStringLiteral("gbPeriod"));
    auto *lp = new QGridLayout(gbPeriod);
    // Each picker fills two grid columns, its label in ACol and itself in the next, which is why
    // the calls pass 0 and 2. The accessible name is the caption without its colon. Only date
    // pickers get their format here; the hour format is set in LoadSettings().
    const auto picker = [&](const QString &AName, const QString &ACaption, bool ADate, int ARow, int ACol) {
        auto *label = new QLabel(ACaption, gbPeriod);
        label->setObjectName(QStringLiteral("lbl") + AName);
        auto *p = new TSuDateTimePicker(gbPeriod);
        p->setObjectName(AName);
        p->setAccessibleName(ACaption.chopped(1));
        p->SetAssociateLabel(nullptr);
        if (ADate) {
            p->setCalendarPopup(true);
            p->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        }
        label->setBuddy(p);
        lp->addWidget(label, ARow, ACol);
        lp->addWidget(p, ARow, ACol + 1);
        return p;
    };
    dtStart = picker(QStringLiteral("dtStart"), QStringLiteral("Start date:"), true, 0, 0);
    tmStart = picker(QStringLiteral("tmStart"), QStringLiteral("Start hour:"), false, 0, 2);
    dtEnd = picker(QStringLiteral("dtEnd"), QStringLiteral("End date:"), true, 1, 0);
    tmEnd = picker(QStringLiteral("tmEnd"), QStringLiteral("End hour:"), false, 1, 2);
    dtStart->setAccessibleName(QStringLiteral("Start date"));
    dtEnd->setAccessibleName(QStringLiteral("End date"));
    tmStart->setAccessibleName(QStringLiteral("Start hour"));
    tmEnd->setAccessibleName(QStringLiteral("End hour"));
    auto *quick = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    const auto quickButton = [&](const QString &AName, const QString &ACaption, QDate AFirst, QDate ALast) {
        auto *b = Button(AName, ACaption, gbPeriod);
        // A quick choice covers whole days, so it resets the hours to 0 and 23 as well.
        connect(b, &QPushButton::clicked, this, [this, AFirst, ALast] { SetPeriod(AFirst, ALast, 0, 23); });
        quick->addWidget(b);
    };
    // Stepping back from the first of the month means no day has to be shortened, and January
    // leads to December of the year before. The last day is the first plus the month's length
    // minus one: 1 February 2024 plus 28 days is 29 February.
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate lastMonth = monthStart.addMonths(-1);
    quickButton(QStringLiteral("btnToday"), QStringLiteral("Today"), today, today);
    quickButton(QStringLiteral("btnYesterday"), QStringLiteral("Yesterday"), today.addDays(-1), today.addDays(-1));
    quickButton(QStringLiteral("btnThisMonth"), QStringLiteral("This month"), monthStart,
                monthStart.addDays(monthStart.daysInMonth() - 1));
    quickButton(QStringLiteral("btnLastMonth"), QStringLiteral("Last month"), lastMonth,
                lastMonth.addDays(lastMonth.daysInMonth() - 1));
    lp->addLayout(quick, 2, 0, 1, 4);
    lay->addWidget(gbPeriod);

    auto *row = new QHBoxLayout;
    // Report type and orientation sit in separate group boxes, so each pair of radio buttons is
    // exclusive for itself.
    auto *gbType = new QGroupBox(QStringLiteral("Report type"), this);
    gbType->setObjectName(QStringLiteral("gbReportType"));
    auto *lt = new QHBoxLayout(gbType);
    rbPlaycount = new QRadioButton(QStringLiteral("Playcount"), gbType);
    rbPlaycount->setObjectName(QStringLiteral("rbPlaycount"));
    rbList = new QRadioButton(QStringLiteral("List"), gbType);
    rbList->setObjectName(QStringLiteral("rbList"));
    lt->addWidget(rbPlaycount);
    lt->addWidget(rbList);
    auto *gbPage = new QGroupBox(QStringLiteral("Page orientation"), this);
    gbPage->setObjectName(QStringLiteral("gbOrientation"));
    auto *lo = new QHBoxLayout(gbPage);
    rbPortrait = new QRadioButton(QStringLiteral("Portrait"), gbPage);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape = new QRadioButton(QStringLiteral("Landscape"), gbPage);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    lo->addWidget(rbPortrait);
    lo->addWidget(rbLandscape);
    row->addWidget(gbType);
    row->addWidget(gbPage);
    auto *btnFilters = Button(QStringLiteral("btnFilters"), QStringLiteral("Filters..."), this);
    auto *btnOptions = Button(QStringLiteral("btnOptions"), QStringLiteral("Options..."), this);
    connect(btnFilters, &QPushButton::clicked, this, &TForm7::OpenFilters);
    // The result of exec() isn't needed, since the boxes themselves hold the choice.
    connect(btnOptions, &QPushButton::clicked, this, [this] {
        SetDefaultFormFont(Options);
        Options->exec();
    });
    row->addWidget(btnFilters);
    row->addWidget(btnOptions);
    lay->addLayout(row);

    auto *gbFields = new QGroupBox(QStringLiteral("Fields"), this);
    gbFields->setObjectName(QStringLiteral("gbFields"));
    auto *lf = new QGridLayout(gbFields);
    FAvailableLabel = new QLabel(QStringLiteral("Available fields"), gbFields);
    FAvailableLabel->setObjectName(QStringLiteral("lblAvailable"));
    FSelectedLabel = new QLabel(QStringLiteral("Selected fields"), gbFields);
    FSelectedLabel->setObjectName(QStringLiteral("lblSelected"));
    lvAvailable = new TSuAccListView(gbFields);
    lvAvailable->setObjectName(QStringLiteral("lvAvailable"));
    lvAvailable->SetAssociateLabel(FAvailableLabel);
    lvAvailable->setAccessibleName(QStringLiteral("Available fields"));
    lvSelected = new TSuAccListView(gbFields);
    lvSelected->setObjectName(QStringLiteral("lvSelected"));
    lvSelected->SetAssociateLabel(FSelectedLabel);
    lvSelected->setAccessibleName(QStringLiteral("Selected fields"));
    lvSelected->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Key")});
    lvAvailable->setHeaderHidden(true);
    connect(lvAvailable, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *AItem) { AddField(lvAvailable->indexOfTopLevelItem(AItem)); });
    connect(lvSelected, &QTreeWidget::itemDoubleClicked, this, [this] { RemoveField(); });
    // Dragging a field onto the other list adds or removes it (the group box takes removals).
    for (TSuAccListView *v : {lvAvailable, lvSelected}) {
        // In drag-only mode the views take no drops themselves, so the viewports are set to accept
        // them and eventFilter() does the work. Every change then goes through AddField() or
        // RemoveField(), which keep the settings in step with the list.
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->viewport()->setAcceptDrops(true);
        v->viewport()->installEventFilter(this);
    }
    FFieldsBox = gbFields;
    gbFields->setAcceptDrops(true);
    gbFields->installEventFilter(this);
    auto *buttons = new QVBoxLayout;
    auto *btnAdd = Button(QStringLiteral("btnAdd"), QStringLiteral("Add"), gbFields);
    auto *btnRemove = Button(QStringLiteral("btnRemove"), QStringLiteral("Remove"), gbFields);
    auto *btnUp = Button(QStringLiteral("btnUp"), QStringLiteral("Up"), gbFields);
    auto *btnDown = Button(QStringLiteral("btnDown"), QStringLiteral("Down"), gbFields);
    // With nothing selected the row is negative, and AddField() returns without adding anything.
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddField(lvAvailable->SelectedRow()); });
    connect(btnRemove, &QPushButton::clicked, this, &TForm7::RemoveField);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveField(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveField(1); });
    for (QPushButton *b : {btnAdd, btnRemove, btnUp, btnDown})
        buttons->addWidget(b);
    buttons->addStretch();
    lf->addWidget(FAvailableLabel, 0, 0);
    lf->addWidget(FSelectedLabel, 0, 2);
    lf->addWidget(lvAvailable, 1, 0);
    lf->addLayout(buttons, 1, 1);
    lf->addWidget(lvSelected, 1, 2);
    // The stretch factor gives the field lists the spare height when the window grows.
    lay->addWidget(gbFields, 1);

    auto *sortRow = new QHBoxLayout;
    auto *lblSort = new QLabel(QStringLiteral("Sort by:"), this);
    lblSort->setObjectName(QStringLiteral("lblSort"));
    cbSort = new QComboBox(this);
    cbSort->setObjectName(QStringLiteral("cbSort"));
    auto *lblDir = new QLabel(QStringLiteral("Direction:"), this);
    lblDir->setObjectName(QStringLiteral("lblDirection"));
    cbDirection = new QComboBox(this);
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    // The order matters: index 1 means descending in Request(), LoadSettings() and the saved
    // settings.
    cbDirection->addItems({QStringLiteral("Ascending"), QStringLiteral("Descending")});
    // A reader names each list after the caption before it.
    lblSort->setBuddy(cbSort);
    lblDir->setBuddy(cbDirection);
    sortRow->addWidget(lblSort);
    sortRow->addWidget(cbSort, 1);
    sortRow->addWidget(lblDir);
    sortRow->addWidget(cbDirection);
    lay->addLayout(sortRow);

    auto *bottom = new QHBoxLayout;
    auto *btnPreview = Button(QStringLiteral("btnPreview"), QStringLiteral("Preview"), this);
    FExportButton = Button(QStringLiteral("btnExport"), QStringLiteral("Export"), this);
    FStyleButton = Button(QStringLiteral("btnStyle"), QStringLiteral("Style"), this);
    auto *btnClose = Button(QStringLiteral("btnClose"), QStringLiteral("Close"), this);
    connect(btnPreview, &QPushButton::clicked, this, &TForm7::Preview);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    FExportMenu = new QMenu(this);
    // The position in this list is cast to TExportKind, so the order has to follow that enum. The
    // file filters in Export() depend on the same order.
    const QStringList exports{QStringLiteral("PDF..."), QStringLiteral("RTF..."), QStringLiteral("Text file..."),
                              QStringLiteral("CSV..."), QStringLiteral("HTML...")};
    for (int i = 0; i < exports.size(); ++i)
        connect(FExportMenu->addAction(exports[i]), &QAction::triggered, this, [this, i] { Export(TExportKind(i)); });
    connect(FExportButton, &QPushButton::clicked, this, [this] { PopupMenuBelow(FExportButton, FExportMenu); });
    FStyleMenu = new QMenu(this);
    // The empty entry becomes a separator. The other texts are also the names passed to
    // ApplyStyle(), so a reworded entry would ask for another style.
    const QStringList styles{QStringLiteral("Windows"), QString(), QStringLiteral("Glow"),
                             QStringLiteral("Slate Classico"), QStringLiteral("Windows10 SlateGray")};
    for (const QString &s : styles) {
        if (s.isEmpty()) {
            FStyleMenu->addSeparator();
            continue;
        }
        QAction *a = FStyleMenu->addAction(s);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, s] { ApplyStyle(s); });
    }
    connect(FStyleButton, &QPushButton::clicked, this, [this] { PopupMenuBelow(FStyleButton, FStyleMenu); });
    bottom->addWidget(btnPreview);
    bottom->addWidget(FExportButton);
    bottom->addWidget(FStyleButton);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    lay->addLayout(bottom);
    resize(720, 640);
}

void TForm7::TranslateCaptions()
{
    // Needs the field lists and the sort box filled already, because it replaces the texts by
    // index.
    TSuMemIniFile ini(GetLangFileName(QStringLiteral("lang.ini")));
    const QString section = QStringLiteral("Report.Captions");
    const QStringList captions = TranslatedFieldCaptions(GetLangFileName(QStringLiteral("lang.ini")), FAvailable);
    for (int i = 0; i < lvAvailable->RowCount() && i < captions.size(); ++i) {
        lvAvailable->topLevelItem(i)->setText(0, captions[i]);
        // Stored here as well because AddField(), ShowSelected() and Request() take their captions
        // from FAvailable, not from the list on screen.
        FAvailable[i].Caption = captions[i];
        // Sort entry 0 is "No sort", so field 0 is entry 1. Custom fields have no entry, and the
        // test stops the index before it runs past the box: with 19 standard fields there are 20
        // entries, and field 18 is the last one set.
        if (i + 1 < cbSort->count())
            cbSort->setItemText(i + 1, captions[i]);
    }
    // The current text is the default, so a caption missing from the language file leaves the
    // English one in place.
    cbSort->setItemText(0, ini.ReadString(section, QStringLiteral("S0"), cbSort->itemText(0)));
    cbDirection->setItemText(0, ini.ReadString(section, QStringLiteral("S1"), cbDirection->itemText(0)));
    cbDirection->setItemText(1, ini.ReadString(section, QStringLiteral("S2"), cbDirection->itemText(1)));
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang.ini")), section, QStringLiteral("Caption"), false);
}

void TForm7::LoadSettings()
{
    const QString hour = HourFormat();
    tmStart->setDisplayFormat(hour);
    tmEnd->setDisplayFormat(hour);
    // Asked without custom names first, to get just the standard fields. These fill the sort box
    // too, and their number becomes BaseFieldCount.
    FAvailable = AvailableReportFields({});
    lvAvailable->clear();
    cbSort->clear();
    // This extra first entry makes each sort index one higher than the number of its field.
    cbSort->addItem(QStringLiteral("No sort"));
    for (const TReportField &f : FAvailable) {
        lvAvailable->addTopLevelItem(new QTreeWidgetItem(QStringList{f.Caption, FieldKeyText(f)}));
        cbSort->addItem(f.Caption);
    }
    // The custom fields after the standard ones; they cannot be sorted by.
    BaseFieldCount = lvAvailable->RowCount();
    const QStringList custom = LoadCustomFieldNames();
    // Now the full list, in the same order as the rows of lvAvailable. A row number is used as an
    // index into FAvailable, so the two must stay in line.
    FAvailable = AvailableReportFields(custom);
    for (int i = BaseFieldCount; i < FAvailable.size(); ++i)
        lvAvailable->addTopLevelItem(new QTreeWidgetItem(QStringList{FAvailable[i].Caption, FAvailable[i].Key}));
    // Comes before ShowSelected(), which copies the captions out of FAvailable.
    TranslateCaptions();
    SetDefaultFormFont(this);
    // The period is not among the saved settings: the window starts with the whole of today.
    SetPeriod(QDate::currentDate(), QDate::currentDate(), 0, 23);
    (FIni->PageOrientation == 1 ? rbLandscape : rbPortrait)->setChecked(true);
    (FIni->ReportType == 0 ? rbPlaycount : rbList)->setChecked(true);
    // A stored index can be beyond the list: 40 with 20 entries becomes 19. "No sort" is there in
    // any case, so the upper bound cannot fall below zero.
    cbSort->setCurrentIndex(std::clamp(FIni->SortField, 0, int(cbSort->count()) - 1));
    // Any stored value other than 1 counts as ascending.
    cbDirection->setCurrentIndex(FIni->SortDirection == 1 ? 1 : 0);
    Options->cbPageNumbers->setChecked(FIni->PageNumber);
    Options->cbSplitPages->setChecked(FIni->SplitPages);
    ShowSelected();
    lvAvailable->setHeaderHidden(true);
    lvAvailable->resizeColumnToContents(0);
    lvSelected->setColumnWidth(0, lvAvailable->columnWidth(0));
}

void TForm7::SetPeriod(const QDate &AFirst, const QDate &ALast, int AStartHour, int AEndHour)
{
    dtStart->setDate(AFirst);
    dtEnd->setDate(ALast);
    tmStart->setTime(QTime(AStartHour, 0));
    // End hour 23 is shown as 23:59:59 and end hour 5 as 5:00:00, but Request() reads only the
    // hour. The minutes have no effect on the report, which counts the end hour whole.
    tmEnd->setTime(QTime(AEndHour, AEndHour == 23 ? 59 : 0, AEndHour == 23 ? 59 : 0));
}

void TForm7::ShowSelected()
{
    // Rebuilds the list from the settings. Each row carries its stored field number as user data,
    // from which SyncFields() later puts the settings together again. A number skipped below stays
    // in the settings until then, as only the rows shown are written back.
    lvSelected->clear();
    for (int n : FIni->FieldNumbers()) {
        const int pos = FieldPosition(n, int(FAvailable.size()));
        if (pos < 0)
            continue; // a custom field the station no longer has
        auto *it = new QTreeWidgetItem(QStringList{FAvailable[pos].Caption, FAvailable[pos].Key});
        it->setData(0, Qt::UserRole, n);
        lvSelected->addTopLevelItem(it);
    }
}

void TForm7::SyncFields()
{
    // Replaces the stored list as a whole after each change, so the settings match the rows and
    // their order. Request() and the checks for an empty report read the fields from there.
    QList<int> numbers;
    for (int i = 0; i < lvSelected->RowCount(); ++i)
        numbers << lvSelected->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    FIni->SetFieldNumbers(numbers);
}

void TForm7::AddField(int ARow)
{
    // Catches the negative row of an empty selection as well as a row past either list.
    if (ARow < 0 || ARow >= lvAvailable->RowCount() || ARow >= FAvailable.size())
        return;
    // Standard fields are stored by position, custom ones as negative numbers counted from -1.
    // With 19 standard fields, row 18 is stored as 18, row 19 as -1 and row 20 as -2.
    // FieldPosition() turns these back into rows.
    const int n = ARow < BaseFieldCount ? ARow : BaseFieldCount - ARow - 1;
    auto *it = new QTreeWidgetItem(QStringList{FAvailable[ARow].Caption, FAvailable[ARow].Key});
    it->setData(0, Qt::UserRole, n);
    // There is no test for a field already chosen, so the same one can be added more than once.
    lvSelected->addTopLevelItem(it);
    SyncFields();
}

void TForm7::RemoveField()
{
    const int row = lvSelected->SelectedRow();
    if (row < 0)
        return;
    // Taking an item out of the tree passes its ownership to the caller, so it has to be deleted
    // here.
    delete lvSelected->takeTopLevelItem(row);
    SyncFields();
}

void TForm7::MoveField(int ADelta)
{
    const int row = lvSelected->SelectedRow();
    // The row needs its own test below: with nothing selected, moving down would give target 0,
    // which looks valid.
    const int to = row + ADelta;
    if (row < 0 || to < 0 || to >= lvSelected->RowCount())
        return;
    QTreeWidgetItem *it = lvSelected->takeTopLevelItem(row);
    // The target is counted after the removal, so it fits both directions. With A, B, C, moving A
    // down leaves B, C, and inserting at 1 gives B, A, C.
    lvSelected->insertTopLevelItem(to, it);
    // The selection follows the moved row, so pressing the button again moves the same field on.
    lvSelected->clearSelection();
    it->setSelected(true);
    lvSelected->setCurrentItem(it);
    SyncFields();
}

TReportRequest TForm7::Request() const
{
    // Fields and filters come from the settings, which are current for them. What the window's own
    // controls hold reaches the settings only on closing, so the lines below take it from the
    // controls.
    TReportRequest r = RequestFromSettings(*FIni, dtStart->date(), dtEnd->date(), tmStart->time().hour(),
                                           tmEnd->time().hour());
    r.ListReport = rbList->isChecked();
    r.Landscape = rbLandscape->isChecked();
    r.SortField = cbSort->currentIndex();
    r.Descending = cbDirection->currentIndex() == 1;
    r.PageNumbers = Options->cbPageNumbers->isChecked();
    r.SplitPages = Options->cbSplitPages->isChecked();
    // One caption per available field, custom ones included, in the order of FAvailable rather
    // than that of the chosen fields.
    for (const TReportField &f : FAvailable)
        r.Captions << f.Caption;
    return r;
}

TReport TForm7::Build()
{
    // Too many fields is a warning, not a failure: the report still comes back, with the columns
    // that fit.
    TReport rep = BuildReport(Request());
    if (rep.TooManyFields)
        MyMessageBox(QStringLiteral("Report can contain maximum %1 fields. Excess fields will not be shown.")
                         .arg(MaxReportFields),
                     QStringLiteral("Error"), MB_ICONWARNING);
    return rep;
}

namespace {
// A report without columns would be an empty table reported as a success.
const char *const KNoFieldsText = "No fields are selected for the report. Add at least one field.";
} // namespace

// Gives false with the reason in AError, which may be null, and lets no exception from building or
// writing the report out. The caller shows the error.
bool TForm7::ExportTo(TExportKind AKind, const QString &AFileName, QString *AError)
{
    if (FIni->FieldNumbers().isEmpty()) {
        if (AError)
            *AError = QLatin1String(KNoFieldsText);
        return false;
    }
    // Both this and the wait cursor are undone after the try block. As the handler catches
    // everything, that also happens when the export fails.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    try {
        TReport rep = Build();
        if (AKind == TExportKind::ekText || AKind == TExportKind::ekCsv)
            rep.PageNumbers = false; // the page footer is no part of a text or CSV file
        ok = ExportReport(rep, AKind, AFileName, AError);
    } catch (...) {
        if (AError)
            *AError = DescribeException(std::current_exception());
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    return ok;
}

void TForm7::Export(TExportKind AKind)
{
    // Indexed by the export kind, so the order has to match TExportKind just like the export menu.
    static const QStringList filters{QStringLiteral("PDF files (*.pdf)"), QStringLiteral("RTF files (*.rtf)"),
                                     QStringLiteral("Text files (*.txt)"), QStringLiteral("CSV files (*.csv)"),
                                     QStringLiteral("HTML files (*.html *.htm)")};
    // Tested here as well as in ExportTo(), so the user is told before being asked for a file
    // name.
    if (FIni->FieldNumbers().isEmpty()) {
        MyMessageBox(QLatin1String(KNoFieldsText), QStringLiteral("Export"), MB_ICONWARNING);
        return;
    }
    // The folder of the last export, else the user's documents: never the folder the
    // program happened to be started in.
    if (FExportFolder.isEmpty() || !QFileInfo(FExportFolder).isDir())
        FExportFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown or not exist; the home folder is the last resort.
    if (FExportFolder.isEmpty() || !QFileInfo(FExportFolder).isDir())
        FExportFolder = QDir::homePath();
    QString fn = QFileDialog::getSaveFileName(this, QStringLiteral("Export"), FExportFolder, filters[int(AKind)]);
    if (fn.isEmpty())
        return;
    // Remembered as soon as a file is chosen, whether or not the export then succeeds.
    FExportFolder = QFileInfo(fn).absolutePath();
    // "report" becomes "report.pdf" for a PDF, while a name that already has an ending, even an
    // unrelated one, is left alone.
    if (QFileInfo(fn).suffix().isEmpty())
        fn += u'.' + ExportExtension(AKind);
    QString err;
    if (ExportTo(AKind, fn, &err))
        MyMessageBox(QStringLiteral("Report exported successfully."), QStringLiteral("Export"), MB_ICONINFORMATION);
    else
        MyMessageBox(err, QStringLiteral("Error"), MB_ICONERROR);
}

void TForm7::Preview()
{
    if (FIni->FieldNumbers().isEmpty()) {
        MyMessageBox(QLatin1String(KNoFieldsText), QStringLiteral("Preview"), MB_ICONWARNING);
        return;
    }
    // rep and pages stay in this function while the paint handler refers to pages. That holds
    // because exec() returns only when the preview is closed.
    const TReport rep = Build();
    const TReportPages pages(rep, true);
    QPrinter printer(QPrinter::HighResolution);
    // The printer gets its page layout before the dialog is made on it, so the preview starts with
    // the report's paper and orientation.
    printer.setPageLayout(pages.PageLayout());
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("Preview"));
    // The dialog keeps its preview widget as a child, so it is looked up by type. If it isn't
    // found, only the 100 % zoom is lost.
    if (auto *view = dlg.findChild<QPrintPreviewWidget *>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(1.0);
    }
    // Can be emitted many times, for instance when the user changes the page setup. The pages are
    // worked out once above and merely painted again; the callback starts each new sheet.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [&pages](QPrinter *APrinter) {
        QPainter p(APrinter);
        pages.Paint(p, [APrinter] { return APrinter->newPage(); });
    });
    dlg.exec();
}

void TForm7::OpenFilters()
{
    // open() returns at once, so the dialog has to live on in a member and is removed only at the
    // next call. A new one reads the settings afresh, so edits cancelled last time don't reappear.
    delete FFilters;
    FFilters = new TFiltersFrm(FIni, this);
    SetDefaultFormFont(FFilters);
    FFilters->open();
}

void TForm7::ApplyStyle(const QString &AName)
{
    // A copy, because ApplyStyleName() gets a variable it may change. Whatever name it holds
    // afterwards is stored and ticked in the menu, also after a failure.
    QString name = AName;
    if (!ApplyStyleName(name))
        MyMessageBox(vc::StyleLoadErrorText(), QStringLiteral("Error"), MB_ICONWARNING);
    FIni->Style = name;
    CheckStyleMenu(FStyleMenu, name);
}

bool TForm7::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type t = AEvent->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop)
        return QWidget::eventFilter(AWatched, AEvent);
    // The drag enter and drag move events derive from QDropEvent, so this cast fits all three
    // types let through above.
    auto *e = static_cast<QDropEvent *>(AEvent);
    const bool toSelected = AWatched == lvSelected->viewport();
    const bool toAvailable = AWatched == lvAvailable->viewport() || AWatched == FFieldsBox;
    // Null when the drag comes from another program. It then matches neither list and is refused.
    QObject *from = e->source();
    const bool ok = (toSelected && from == lvAvailable) || (toAvailable && from == lvSelected);
    if (!ok) {
        // Refused but still reported as handled, so the view underneath doesn't go on to treat the
        // event in its own way.
        e->ignore();
        return true;
    }
    // After a move the source view would delete the dragged row itself. Copying leaves the change
    // to AddField() and RemoveField().
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (t == QEvent::Drop) {
        // The row is taken from the source list's selection, not from the data in the drag.
        if (toSelected)
            AddField(lvAvailable->SelectedRow());
        else
            RemoveField();
    }
    return true;
}

void TForm7::closeEvent(QCloseEvent *AEvent)
{
    // These choices get into the settings only here. Fields, filters and style are there already,
    // and the period isn't kept.
    FIni->PageOrientation = rbLandscape->isChecked() ? 1 : 0;
    FIni->ReportType = rbPlaycount->isChecked() ? 0 : 1;
    FIni->PageNumber = Options->cbPageNumbers->isChecked();
    FIni->SplitPages = Options->cbSplitPages->isChecked();
    FIni->SortField = cbSort->currentIndex();
    FIni->SortDirection = cbDirection->currentIndex();
    QString err;
    // A failed save is reported, but the window closes all the same, since the event is accepted
    // either way.
    if (!FIni->Save(&err))
        MyMessageBox(QStringLiteral("Error saving file (reports.ini): ") + vc::WithFullStop(err), QStringLiteral("Error"),
                     MB_ICONERROR);
    AEvent->accept();
}
