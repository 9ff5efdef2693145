/*
 * Edits the start times of an event in two ways: hour check boxes with a minute list and a second,
 * or a list of custom times with optional weekdays. The custom times live in FTimeArr, and the
 * visible list is rebuilt from it after each change, so a row number is also an index into the
 * array. Adding or editing a time goes through EditTimeItem, which runs the second dialog on a
 * copy and hands the result back only on OK. The radio buttons choose the page and also decide
 * whether the minute list is checked when the dialog is accepted.
 */
#include "player/scheduler/ui/frm_tthours.h"

#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/filetypes.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/vc_scheduletiming.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vc {

THoursFrm::THoursFrm(QWidget *AParent) : QDialog(AParent)
{
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("HoursFrm"));
    setWindowTitle(QStringLiteral("Hours"));
    auto *main = new QVBoxLayout(this);
    auto *radios = new QHBoxLayout;
    rbHours = new QRadioButton(QStringLiteral("Hours"), this);
    rbHours->setObjectName(QStringLiteral("rbHours"));
    rbMultiple = new QRadioButton(QStringLiteral("Custom"), this);
    rbMultiple->setObjectName(QStringLiteral("rbMultiple"));
    // Matches the page the stack shows first, index 0. After this, ShowPage keeps button and page
    // together.
    rbHours->setChecked(true);
    radios->addWidget(rbHours);
    radios->addWidget(rbMultiple);
    radios->addStretch();
    main->addLayout(radios);

    Pages = new QStackedWidget(this);
    auto *grid = new QWidget(Pages);
    auto *gl = new QGridLayout(grid);
    // Object names count from 1 and hours from 0: hour 13 is CheckBox14 and sits in row 13 / 6 =
    // 2, column 13 % 6 = 1. The "All" box takes the next name, CheckBox25.
    for (int k = 0; k < 24; ++k) {
        HourBoxes[size_t(k)] = new QCheckBox(QString::number(k), grid);
        HourBoxes[size_t(k)]->setObjectName(QStringLiteral("CheckBox%1").arg(k + 1));
        gl->addWidget(HourBoxes[size_t(k)], k / 6, k % 6);
    }
    CheckBox25 = new QCheckBox(QStringLiteral("All"), grid);
    CheckBox25->setObjectName(QStringLiteral("CheckBox25"));
    gl->addWidget(CheckBox25, 4, 0);
    auto *lbMinutes = new QLabel(QStringLiteral("minutes"), grid);
    lbMinutes->setObjectName(QStringLiteral("lbMinutes"));
    edMinutes = new QLineEdit(QStringLiteral("0"), grid);
    edMinutes->setObjectName(QStringLiteral("edMinutes"));
    edMinutes->setToolTip(QStringLiteral("E.g. 10 or 5, 15, 35"));
    gl->addWidget(lbMinutes, 5, 0, 1, 2);
    gl->addWidget(edMinutes, 5, 2, 1, 4);
    gl->addWidget(new QLabel(QStringLiteral("Second"), grid), 6, 0, 1, 2);
    nbSecond = new QSpinBox(grid);
    nbSecond->setObjectName(QStringLiteral("nbSecond"));
    nbSecond->setRange(0, 59);
    gl->addWidget(nbSecond, 6, 2, 1, 2);
    Pages->addWidget(grid);

    auto *custom = new QWidget(Pages);
    auto *cl = new QVBoxLayout(custom);
    cl->addWidget(new QLabel(QStringLiteral("Start time"), custom));
    lTime = new QListWidget(custom);
    lTime->setObjectName(QStringLiteral("lTime"));
    cl->addWidget(lTime);
    auto *bl = new QHBoxLayout;
    // B is a reference to the member pointer, so each call creates a button and fills its member.
    auto mk = [&](QPushButton *&B, const char *AName, const char *AHint) {
        B = new QPushButton(QString::fromLatin1(AHint), custom);
        B->setObjectName(QString::fromLatin1(AName));
        B->setToolTip(QString::fromLatin1(AHint));
        bl->addWidget(B);
    };
    mk(btAdd, "btAdd", "Add");
    mk(btEdit, "btEdit", "Edit");
    mk(btDelete, "btDelete", "Delete");
    mk(btClear, "btClear", "Clear");
    cl->addLayout(bl);
    Pages->addWidget(custom);
    main->addWidget(Pages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    main->addLayout(buttons);

    // clicked fires for the user's clicks but not for setChecked, so ShowPage can set the radio
    // buttons without being called again.
    connect(rbHours, &QRadioButton::clicked, this, [this] { ShowPage(0); });
    connect(rbMultiple, &QRadioButton::clicked, this, [this] { ShowPage(1); });
    // Works in one direction: it sets the hour boxes, while a change to a single hour leaves "All"
    // as it is.
    connect(CheckBox25, &QCheckBox::clicked, this, [this](bool AOn) {
        for (QCheckBox *b : HourBoxes)
            b->setChecked(AOn);
    });
    connect(btAdd, &QPushButton::clicked, this, &THoursFrm::AddItem);
    connect(btEdit, &QPushButton::clicked, this, &THoursFrm::EditSelected);
    connect(lTime, &QListWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(btDelete, &QPushButton::clicked, this, &THoursFrm::DeleteSelected);
    connect(btClear, &QPushButton::clicked, this, &THoursFrm::ClearItems);
    // Goes to this class's own accept, which can refuse to close the dialog.
    connect(Button1, &QPushButton::clicked, this, &THoursFrm::accept);
    connect(Button2, &QPushButton::clicked, this, &THoursFrm::reject);
}

// Gives 24 characters, one per hour from 0 to 23. With only hours 0 and 13 checked the result is
// "100000000000010000000000".
QString THoursFrm::GetStringFromControls() const
{
    QString s;
    for (const QCheckBox *b : HourBoxes)
        s += b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The inverse of GetStringFromControls on a form whose boxes are still unchecked: it turns boxes
// on but never off. A shorter string leaves the remaining hours alone, and characters after the
// 24th are ignored.
void THoursFrm::SetControlsFromString(const QString &AHours)
{
    for (int k = 0; k < 24 && k < AHours.size(); ++k)
        if (AHours.at(k) == QLatin1Char('1'))
            HourBoxes[size_t(k)]->setChecked(true);
}

// Index 0 is the hours page and 1 the custom list. Radio button and page must change together,
// because accept reads the mode from rbHours.
void THoursFrm::ShowPage(int AIndex)
{
    (AIndex == 0 ? rbHours : rbMultiple)->setChecked(true);
    Pages->setCurrentIndex(AIndex);
}

// The weekday initials go from Sunday to Saturday, the order of the day boxes in TTimeFrm. QLocale
// numbers Monday as 1 and Sunday as 7, so day 7 comes first; English gives "SMTWTFS".
QString THoursFrm::TimeItemText(const TTimeArrayItem &AItem)
{
    const QLocale loc;
    QString days;
    const QStringList names = {loc.dayName(7, QLocale::ShortFormat), loc.dayName(1, QLocale::ShortFormat),
                               loc.dayName(2, QLocale::ShortFormat), loc.dayName(3, QLocale::ShortFormat),
                               loc.dayName(4, QLocale::ShortFormat), loc.dayName(5, QLocale::ShortFormat),
                               loc.dayName(6, QLocale::ShortFormat)};
    for (const QString &n : names)
        days += n.left(1);
    const QString week = FormatWeekdaysWith(AItem.Days, AItem.UseDays, false, 0, 0, days, WeekStartsMonday());
    return loc.toString(FracToTime(AItem.Time), QLocale::LongFormat) + QStringLiteral(" [") + week +
           QLatin1Char(']');
}

// Clearing the list also drops the current row, so a caller that wants to keep it must set it
// again.
void THoursFrm::RefillTimeList()
{
    lTime->clear();
    for (const TTimeArrayItem &it : FTimeArr)
        lTime->addItem(TimeItemText(it));
}

// The new item is appended, so the list keeps the order of entry. Cancel adds nothing.
void THoursFrm::AddItem()
{
    TTimeArrayItem it;
    if (!EditTimeItem(this, it))
        return;
    FTimeArr.append(it);
    RefillTimeList();
}

void THoursFrm::EditSelected()
{
    const int i = lTime->currentRow();
    // A list can have a current row that is not selected, for instance after it merely got the
    // focus, so both are checked before the row is used.
    if (i < 0 || i >= FTimeArr.size() || !lTime->currentItem() || !lTime->currentItem()->isSelected())
        return;
    // The dialog works on a copy; the array changes only after OK.
    TTimeArrayItem it = FTimeArr.at(i);
    if (!EditTimeItem(this, it))
        return;
    FTimeArr[i] = it;
    RefillTimeList();
    // The refill has lost the selection. Restoring it lets the user edit or delete the same entry
    // again.
    lTime->setCurrentRow(i);
}

void THoursFrm::DeleteSelected()
{
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    const int i = lTime->currentRow();
    if (i < 0 || i >= FTimeArr.size() || !lTime->currentItem() || !lTime->currentItem()->isSelected())
        return;
    // Row i is item i because RefillTimeList adds the items in array order.
    FTimeArr.removeAt(i);
    RefillTimeList();
}

// Empties the whole list whatever is selected, once the user has answered Yes.
void THoursFrm::ClearItems()
{
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    FTimeArr.clear();
    RefillTimeList();
}

void THoursFrm::accept()
{
    QList<int> minutes;
    // The minute text counts only in hours mode, so unusable text left there does not block OK for
    // custom times. The parsed numbers are not kept; the call serves as a check. On failure the
    // dialog stays open with its input.
    if (rbHours->isChecked() && !ParseMinuteList(edMinutes->text(), minutes)) {
        MyMessageBox(InterfaceString(55), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

void THoursFrm::showEvent(QShowEvent *AEvent)
{
    ApplyFormSettings(this);
    TranslateForm(this, QStringLiteral("Schedule.Hours"), false);
    // The constructor keeps no member for this label, so it is found by name. It must come after
    // TranslateForm, which may replace the text: "minutes" becomes "Minutes". Repeating it on a
    // later show changes nothing.
    if (auto *l = findChild<QLabel *>(QStringLiteral("lbMinutes")); l && !l->text().isEmpty())
        l->setText(l->text().left(1).toUpper() + l->text().mid(1));
    // Shows the times already in FTimeArr when the dialog opens.
    RefillTimeList();
    QDialog::showEvent(AEvent);
}

// ---- one custom start time ------------------------------------------------------------------

TTimeFrm::TTimeFrm(QWidget *AParent) : TFormEx(AParent)
{
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("TimeFrm"));
    setWindowTitle(QStringLiteral("Time"));
    auto *main = new QVBoxLayout(this);
    _time = new QTimeEdit(this);
    _time->setObjectName(QStringLiteral("_time"));
    _time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    SelectSectionOnClick(_time);
    main->addWidget(_time);
    GroupBox1 = new QCheckBox(QStringLiteral("Days of week:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    main->addWidget(GroupBox1);
    auto *row = new QWidget(this);
    // The day boxes are placed by coordinates and not by a layout, so the row cannot work out its
    // own size. Its minimum height and width are given by hand, the width as 7 * 58 + 50 = 456
    // before scaling.
    row->setMinimumHeight(DPISize(24));
    // Sunday comes first, so index i here is also the index into the item's Days.
    static const char *captions[] = {"s", "m", "t", "w", "th", "fr", "sa"};
    for (int i = 0; i < 7; ++i) {
        cb[size_t(i)] = new QCheckBox(QString::fromLatin1(captions[i]), row);
        cb[size_t(i)]->setObjectName(QStringLiteral("cb_%1").arg(i));
    }
    cb_all = new QCheckBox(QStringLiteral("all"), row);
    cb_all->setObjectName(QStringLiteral("cb_all"));
    ArrangeDayCheckBoxes(cb, GroupBox1, 1.0);
    row->setMinimumWidth(DPISize(7 * 58 + 50));
    main->addWidget(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    main->addLayout(buttons);

    connect(GroupBox1, &QCheckBox::toggled, this, [this] { UpdateDayControls(); });
    connect(cb_all, &QCheckBox::clicked, this, [this](bool AOn) {
        FUpdating = true;
        for (QCheckBox *b : cb)
            b->setChecked(AOn);
        FUpdating = false;
    });
    connect(Button1, &QPushButton::clicked, this, &TTimeFrm::accept);
    connect(Button2, &QPushButton::clicked, this, &TTimeFrm::reject);
    // The group box starts unchecked and toggled has not fired, so the day boxes must be disabled
    // explicitly.
    UpdateDayControls();
}

// Disabling keeps the check marks, so switching the weekdays off and on again loses no choice.
void TTimeFrm::UpdateDayControls()
{
    const bool on = GroupBox1->isChecked();
    cb_all->setEnabled(on);
    for (QCheckBox *b : cb)
        b->setEnabled(on);
}

// Call it before the dialog is shown. The whole item is copied, so anything the controls do not
// cover comes back unchanged from accept.
void TTimeFrm::SetItem(const TTimeArrayItem &AItem)
{
    FItem = AItem;
    _time->setTime(FracToTime(AItem.Time));
    GroupBox1->setChecked(AItem.UseDays);
    // Needed when UseDays equals the present state, as toggled is then not sent.
    UpdateDayControls();
    // Any character but '0' counts as a chosen day, and accept writes it back as '1'. "0111110"
    // checks Monday to Friday.
    for (size_t i = 0; i < 7; ++i)
        cb[i]->setChecked(AItem.Days[i] != '0');
}

// The days are stored even when UseDays is off, so the selection is there when the item is edited
// again. Only FItem changes here; EditTimeItem copies it out.
void TTimeFrm::accept()
{
    FItem.Time = TimeToFrac(_time->time());
    FItem.UseDays = GroupBox1->isChecked();
    for (size_t i = 0; i < 7; ++i)
        FItem.Days[i] = cb[i]->isChecked() ? '1' : '0';
    TFormEx::accept();
}

void TTimeFrm::showEvent(QShowEvent *AEvent)
{
    TranslateForm(this, QStringLiteral("Schedule.Captions"), false);
    // The boxes are arranged again because translated captions can differ in width from those the
    // constructor used.
    ArrangeDayCheckBoxes(cb, GroupBox1, 1.0);
    int right = 0;
    // Takes the larger right edge of Sunday and Saturday, whichever of them stands further right.
    // If that edge is at 390, "all" goes to 400 at normal scaling.
    for (QCheckBox *b : {cb[0], cb[6]})
        right = qMax(right, b->x() + b->width());
    cb_all->move(right + DPISize(10), cb[0]->y());
    TFormEx::showEvent(AEvent);
}

// AItem supplies the starting values and is overwritten only on OK, so callers can rely on it
// being unchanged when the result is false.
bool EditTimeItem(QWidget *AOwner, TTimeArrayItem &AItem)
{
    TTimeFrm f(AOwner);
    f.SetItem(AItem);
    if (f.exec() != QDialog::Accepted)
        return false;
    AItem = f.Item();
    return true;
}

} // namespace vc
