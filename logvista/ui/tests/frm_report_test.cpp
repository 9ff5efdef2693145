// The report window offscreen: fields, moves, filters, styles, hour pickers and what a
// screen reader finds in its lists.
#include "controls/suacclistview.h"
#include "controls/sudatetimepicker.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "logvista/ui/frm_report.h"
#include "logvista/ui/tests/lv_ui_testutil.h"
#include "ui/vc_styles.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

#include "testsupport/filedialogs.h"
#include "testsupport/accessibilitycheck.h"

namespace {

// A shown file dialog: on a loaded machine it need not be the active modal window yet.
QFileDialog *ShownFileDialog()
{
    // The cast gives null for other windows, so visibility is asked only of a file dialog; a
    // hidden one still among the top-level widgets is passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

using lvuitest::EnsureSettings;
using lvuitest::WriteCustomFields;

// The settings and the profile belong to the fixture, not to the window, so a test can build a
// second window and see what the first one left in Ini.
class ReportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vc::InstallAccessibleControls(); // as the program does before its first window
        EnsureSettings();
        // Two custom fields follow the 19 base ones, so the available list has 21 rows: "Mood" is
        // row 19 and "Tempo" row 20.
        WriteCustomFields("Mood\nTempo\n");
    }
    // The constructor alone does not fill the window from the settings; LoadSettings does. A test
    // that needs particular stored values must therefore put them in Ini before calling this.
    std::unique_ptr<TForm7> MakeForm()
    {
        auto f = std::make_unique<TForm7>(&Ini, &Profile);
        f->LoadSettings();
        return f;
    }
    // Reads the list as shown, top to bottom. Comparing it with Ini.Fields tells apart what is
    // displayed and what is stored, which can differ.
    QStringList SelectedCaptions(const TForm7 &F) const
    {
        QStringList out;
        for (int i = 0; i < F.lvSelected->RowCount(); ++i)
            out << F.lvSelected->RowCaption(i);
        return out;
    }

    // Each window keeps plain pointers to these two. As fixture members they outlive a window held
    // by a test body's local unique_ptr.
    TReportsIni Ini;
    vc::lv::TReportProfile Profile;
};

// The window is a window to a reader, not a "filler"; every control it reaches is named and
// its pickers read their date or hour.
TEST_F(ReportWindow, EveryFocusableControlIsNamedAndThePickersRead)
{
    auto f = MakeForm();
    f->show();
    QAccessibleInterface *w = QAccessible::queryAccessibleInterface(f.get());
    EXPECT_EQ(w->role(), QAccessible::Window);
    const std::vector<vctest::TAccFinding> found = vctest::AccessibilityFindings(f.get());
    std::cout << "Logvista: " << vctest::CountFindings(found, QStringLiteral("no name")) << " unnamed, "
              << vctest::CountFindings(found, QStringLiteral("neither")) << " unreadable" << std::endl;
    // The finding lines go into the failure message, so a failed run names the controls concerned
    // and not just their number.
    EXPECT_TRUE(found.empty()) << vctest::FindingLines(found).join(QLatin1Char('\n')).toStdString();
    const QList<TSuDateTimePicker *> pickers = f->findChildren<TSuDateTimePicker *>();
    // Without this the loop below would pass with nothing checked if the window had no pickers.
    ASSERT_FALSE(pickers.isEmpty());
    for (TSuDateTimePicker *p : pickers) {
        SCOPED_TRACE(p->objectName().toStdString());
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(p);
        // Must stop the test here, since the next line goes through this pointer.
        ASSERT_NE(a->textInterface(), nullptr);
        EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()), p->text());
        EXPECT_FALSE(p->text().isEmpty());
    }
}

TEST_F(ReportWindow, CustomFieldTwoIsStoredAsMinusTwo)
{
    auto f = MakeForm();
    ASSERT_EQ(f->lvAvailable->RowCount(), 21);
    EXPECT_EQ(f->BaseFieldCount, 19);
    // Base fields are stored by their row, custom ones by a negative number counted from 1: row 20
    // is 20 - 19 + 1 = 2, stored as "-2", while row 7 stays "7".
    f->AddField(20);
    f->AddField(7);
    EXPECT_EQ(Ini.Fields, QStringList({"-2", "7"}));
    EXPECT_EQ(SelectedCaptions(*f), QStringList({"Tempo", "Length"}));
    f.reset();
    // The station dropped its second custom field: the stored -2 shows nothing.
    WriteCustomFields("Mood\n");
    // The new window reads the shortened custom field file. With only "Mood" left, -2 matches no
    // field, so the list skips it and shows just base field 7.
    f = MakeForm();
    EXPECT_EQ(SelectedCaptions(*f), QStringList({"Length"}));
    EXPECT_EQ(Ini.Fields, QStringList({"-2", "7"})); // kept until the list is changed
}

// The Export menu's item of AText, as the user picks it.
QAction *ExportItem(TForm7 &AForm, const QString &AText)
{
    // The search covers menus at every depth below the window and compares the whole text, dots
    // included; null means that no menu has such an item.
    for (QMenu *m : AForm.findChildren<QMenu *>())
        for (QAction *a : m->actions())
            if (a->text() == AText)
                return a;
    return nullptr;
}

// A fresh window has no fields: exporting says so and writes nothing, rather than an empty
// table reported as a success.
TEST_F(ReportWindow, ExportWithoutFieldsSaysSoAndWritesNothing)
{
    auto f = MakeForm();
    f->show();
    ASSERT_TRUE(Ini.Fields.isEmpty());
    QStringList boxes;
    // Stands in for the real message box, so trigger() returns without a user. The lambda holds a
    // reference to the local boxes, which is why the old presenter goes back before the test ends.
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &, int) {
        boxes << T;
        return IDOK;
    });
    bool dialog = false;
    QTimer watch;
    // A modal dialog would keep trigger() from returning, but its event loop still runs timers.
    // The tick closes the dialog from inside, so a wrongly opened one shows up as a failed check
    // and not as a hang.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QFileDialog *d = ShownFileDialog()) {
            dialog = true;
            d->reject();
        }
    });
    watch.start(20);
    QAction *csv = ExportItem(*f, QStringLiteral("CSV..."));
    ASSERT_TRUE(csv);
    csv->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("No fields are selected"))) << boxes[0].toStdString();
    EXPECT_FALSE(dialog);
    QTemporaryDir dir;
    QString err;
    // The same refusal by the direct path, without menu or dialog: the reason comes back in err,
    // with the very text that the message box showed.
    EXPECT_FALSE(f->ExportTo(vc::lv::TExportKind::ekCsv, dir.filePath(QStringLiteral("r.csv")), &err));
    EXPECT_EQ(err, boxes[0]);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.csv"))));
    vc::SetMessageBoxPresenter(old);
}

// The export dialog opens in the user's documents (or home), not in the folder the program
// was started from, and next time in the folder of the last export.
TEST_F(ReportWindow, TheExportDialogStartsInTheUsersFoldersNotTheWorkingFolder)
{
    QTemporaryDir work, out;
    const QString keep = QDir::currentPath();
    // The working folder is moved to a temporary one that differs from the documents and home
    // folders, so a dialog opening there can be recognised.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    auto f = MakeForm();
    f->AddField(0);
    f->show();
    QStringList seen;
    QString answer;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QFileDialog *d = ShownFileDialog()) {
            seen << d->directory().absolutePath();
            // The test steers the dialog through answer: empty cancels it, a path is chosen in it.
            if (answer.isEmpty()) {
                d->reject();
            } else {
                vctest::ChooseInFileDialog(*d, answer);
            }
        }
    });
    watch.start(20);
    QStringList boxes;
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &, int) {
        boxes << T;
        return IDOK;
    });
    QAction *csv = ExportItem(*f, QStringLiteral("CSV..."));
    ASSERT_TRUE(csv);
    // Three rounds: the first is cancelled and shows the starting folder, the second exports into
    // out, the third is cancelled and shows the remembered folder. Each adds one entry to seen.
    csv->trigger();
    answer = out.filePath(QStringLiteral("r.csv"));
    csv->trigger();
    answer.clear();
    csv->trigger();
    // The folder and the presenter are put back before the checks below, so that one failing there
    // does not carry them into later tests.
    QDir::setCurrent(keep);
    vc::SetMessageBoxPresenter(old);
    ASSERT_EQ(seen.size(), 3);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(seen[0] == QDir(docs).absolutePath() || seen[0] == QDir::homePath()) << seen[0].toStdString();
    EXPECT_NE(seen[0], QDir(work.path()).absolutePath());
    EXPECT_EQ(seen[2], QDir(out.path()).absolutePath());
    EXPECT_TRUE(boxes.contains(QStringLiteral("Report exported successfully.")));
}

TEST_F(ReportWindow, UpAndDownStopAtTheEndsAndKeepTheHighlight)
{
    Ini.SetFieldNumbers({0, 1, 2});
    auto f = MakeForm();
    // The old highlight is cleared first, so exactly one row is selected when MoveField or
    // RemoveField looks for it.
    const auto select = [&](int ARow) {
        f->lvSelected->clearSelection();
        f->lvSelected->topLevelItem(ARow)->setSelected(true);
    };
    // The first row moved up and the last moved down have nowhere to go, so the order stays 0, 1,
    // 2.
    select(0);
    f->MoveField(-1);
    select(2);
    f->MoveField(1);
    EXPECT_EQ(Ini.FieldNumbers(), QList<int>({0, 1, 2}));
    select(1);
    // Field 1 goes from row 1 to row 0 and the highlight goes with it. RemoveField then takes out
    // field 1, not field 0, leaving 0, 2.
    f->MoveField(-1);
    EXPECT_EQ(Ini.FieldNumbers(), QList<int>({1, 0, 2}));
    EXPECT_EQ(f->lvSelected->SelectedRow(), 0);
    f->RemoveField();
    EXPECT_EQ(Ini.FieldNumbers(), QList<int>({0, 2}));
}

TEST_F(ReportWindow, FiltersOkTakesTheChoicesAndCancelLeavesThem)
{
    auto f = MakeForm();
    f->OpenFilters();
    TFiltersFrm *d = f->FiltersDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_GE(d->lstTypes->count(), 3);
    EXPECT_EQ(d->lstTypes->item(0)->text(), "Music");
    EXPECT_TRUE(d->lstTypes->item(0)->font().bold());
    d->rbSelect->setChecked(true);
    d->lstTypes->item(0)->setCheckState(Qt::Checked);
    d->lstTypes->item(1)->setCheckState(Qt::Checked); // the first station type: "Commercial"
    d->cbFN->setChecked(true);
    d->edFN->setText("rock");
    // Cancelling stores nothing but leaves the controls as they were set, so accept() on the same
    // dialog can then store those choices.
    d->reject();
    EXPECT_EQ(Ini.FilterFileTypesT, 0);
    EXPECT_FALSE(Ini.FilterFN);
    d->accept();
    EXPECT_EQ(Ini.FilterFileTypesT, 1);
    // Identifiers are joined by line breaks. Music has an empty one, so Music plus "commercial"
    // gives an empty first entry, a break, then the word.
    EXPECT_EQ(Ini.FilterFileTypes, "\ncommercial");
    EXPECT_TRUE(Ini.FilterFN);
    EXPECT_EQ(Ini.FilterFNS, "rock");

    // The chosen types select rows: a commercial by its identifier, music by having none.
    std::vector<vc::lv::TSongInfo> rows(3);
    rows[0].FN = "/m/song.mp3";
    rows[1].FN = "/ads/spot.mp3";
    rows[1].T.Identifier = "commercial";
    rows[2].FN = "/ids/id.mp3";
    rows[2].T.Identifier = "stationid";
    vc::lv::TReportFilters flt;
    flt.FileTypes = true;
    flt.FileTypeIds = Ini.FilterFileTypes;
    // Filtering shortens rows in place. The song without an identifier matches the empty entry and
    // the spot matches "commercial"; the "stationid" row drops out, so the spot stays at index 1.
    vc::lv::ApplyFilters(rows, flt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].FN, "/ads/spot.mp3");

    f->OpenFilters(); // shows what was stored
    EXPECT_TRUE(f->FiltersDialog()->rbSelect->isChecked());
    EXPECT_EQ(f->FiltersDialog()->lstTypes->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(f->FiltersDialog()->lstTypes->item(2)->checkState(), Qt::Unchecked);
}

TEST_F(ReportWindow, AStyleTheProgramDoesNotCarryFallsBackToWindows)
{
    Ini.Style = "Nonesuch";
    auto f = MakeForm();
    // Loading the window already writes the fallback name into the settings; no call to ApplyStyle
    // is needed.
    EXPECT_EQ(Ini.Style, "Windows");
    f->ApplyStyle("Glow");
    // Compared with what ValidStyleName returns, so the check holds whether or not "Glow" can be
    // used here.
    EXPECT_EQ(Ini.Style, ValidStyleName("Glow"));
}

TEST_F(ReportWindow, HourPickersFollowTheLocale)
{
    const QLocale old;
    // Set before the window is made, so its hour pickers start with the AM/PM format: hour 15
    // reads "3 PM".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TForm7::HourFormat(), "h AP");
    auto f = MakeForm();
    f->SetPeriod(QDate(2024, 1, 31), QDate(2024, 2, 1), 15, 23);
    EXPECT_EQ(f->tmStart->text(), "3 PM");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TForm7::HourFormat(), "H");
    QLocale::setDefault(old);
    // The request carries hours from 0 to 23 whatever the pickers display, and a change of locale
    // while the window is open does not alter them.
    const vc::lv::TReportRequest r = f->Request();
    EXPECT_EQ(r.StartHour, 15);
    EXPECT_EQ(r.EndHour, 23);
    EXPECT_EQ(r.FirstDay, QDate(2024, 1, 31));
}

TEST_F(ReportWindow, ListsAndPickersAsAScreenReaderFindsThem)
{
    auto f = MakeForm();
    QAccessibleInterface *avail = QAccessible::queryAccessibleInterface(f->lvAvailable);
    QAccessibleInterface *sel = QAccessible::queryAccessibleInterface(f->lvSelected);
    ASSERT_TRUE(avail && sel);
    EXPECT_EQ(avail->text(QAccessible::Name), "Available fields");
    EXPECT_EQ(sel->text(QAccessible::Name), "Selected fields");
    EXPECT_EQ(sel->childCount(), 0);
    // The children are the rows alone, so child 20 is the last custom field.
    ASSERT_EQ(avail->childCount(), 21);
    EXPECT_EQ(avail->child(0)->text(QAccessible::Name), "Title");
    EXPECT_EQ(int(avail->child(20)->role()), 34);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f->dtStart)->text(QAccessible::Name), "Start date");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f->tmEnd)->text(QAccessible::Name), "End hour");
}

} // namespace

namespace {

TEST_F(ReportWindow, CaptionsComeFromTheLanguageFile)
{
    const QString lang = GetLangFileName(QStringLiteral("lang.ini"));
    QDir().mkpath(QFileInfo(lang).absolutePath());
    {
        // The inner block closes the file, and so writes it out, before the window reads it.
        QFile f(lang);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // F keys number the fields and S keys the sort texts. The quotes keep the trailing space
        // of 'Interpret ', and F2 is left out to show the built-in caption.
        f.write("[Report.Captions]\r\nF0=Titel\r\nF1='Interpret '\r\nS0=Keine Sortierung\r\nS2=Absteigend\r\n"
                "btnPreview=Vorschau\r\n");
    }
    auto f = MakeForm();
    // The captions are already in the window by now; removing the file keeps the translation from
    // reaching other tests.
    QFile::remove(lang);
    EXPECT_EQ(f->lvAvailable->RowCaption(0), "Titel");
    EXPECT_EQ(f->lvAvailable->RowCaption(1), "Interpret ");
    EXPECT_EQ(f->lvAvailable->RowCaption(2), "Album"); // no key: the caption stays
    EXPECT_EQ(f->cbSort->itemText(0), "Keine Sortierung");
    // The sort choices after the first reuse the field captions, so translating F0 changes this
    // entry too.
    EXPECT_EQ(f->cbSort->itemText(1), "Titel");
    EXPECT_EQ(f->cbDirection->itemText(1), "Absteigend");
    EXPECT_EQ(f->findChild<QPushButton *>("btnPreview")->text(), "Vorschau");
    // The report's columns take the translated captions.
    f->AddField(0);
    EXPECT_EQ(f->lvSelected->RowCaption(0), "Titel");
    vc::lv::TReportRequest r = f->Request();
    // A folder that does not exist gives no log to read; the columns come from the request alone.
    r.Folder = QStringLiteral("/nonexistent");
    const vc::lv::TReport rep = vc::lv::BuildReport(r, {});
    ASSERT_EQ(rep.Columns.size(), 1u);
    EXPECT_EQ(rep.Columns[0].Field.Caption, "Titel");
}

} // namespace
