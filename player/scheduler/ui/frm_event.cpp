/*
 * Builds the dialog that edits one scheduler event and carries its data from a TSchedule to the
 * controls and back. LoadEvent clones EditItem into the working copy FWork and fills the controls,
 * small handlers keep dependent controls in step, and accept checks the input before StoreEvent
 * writes to EditItem. The sweeper dialog and the artwork picker write to FWork, while the start
 * times dialog writes to the shared record of TStartTimeEditData; StoreEvent gathers from both.
 * EditItem and IsNew have to be set before the form is shown, because showEvent reads them.
 */
#include "player/scheduler/ui/frm_event.h"

#include "core/colortag.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "playback/textfiles.h"
#include "player/scheduler/ui/frm_eventactions.h"
#include "player/scheduler/ui/frm_inscommand.h"
#include "player/scheduler/ui/frm_schedulewiz.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "player/scheduler/ui/frm_tthours.h"
#include "player/scheduler/vc_commandtemplates.h"
#include "player/scheduler/vc_itemeditors.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduletiming.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace vc {

// One record for the whole process, created on the first call. LoadEvent clears its Valid flag,
// OpenHoursDialog fills it on OK and StoreEvent reads it, so start times travel from the hours
// dialog to the event without passing through FWork.
TStartTimeEditDataRec &TStartTimeEditData()
{
    static TStartTimeEditDataRec GData;
    return GData;
}

// A one-time hand-over of an action to the next editor. LoadEvent puts a text found here in place
// of the event's own action and empties it at once, so the editor opened after that does not get
// it again.
QString &PendingEventAction()
{
    static QString GAction;
    return GAction;
}

// Lets WeekStartsMonday() choose the first day; the overload below takes the choice as an
// argument.
void ArrangeDayCheckBoxes(const std::array<QCheckBox *, 7> &ABoxes, QWidget *ATabBefore, double AScale)
{
    ArrangeDayCheckBoxes(ABoxes, ATabBefore, AScale, WeekStartsMonday());
}

// Changes only where the boxes stand and their tab order. The array keeps its order with Sunday at
// index 0, so code that reads box i as day i works the same for both week starts.
void ArrangeDayCheckBoxes(const std::array<QCheckBox *, 7> &ABoxes, QWidget *ATabBefore, double AScale,
                          bool AMondayFirst)
{
    // The row starts at the leftmost box, not at box 0: after a Monday-first layout box 0 (Sunday)
    // stands at the right end. Taking the minimum lets this run again, as showEvent does, without
    // the row moving.
    int left = ABoxes[0]->x();
    for (QCheckBox *b : ABoxes)
        left = qMin(left, b->x());
    const int top = ABoxes[0]->y();
    const int width = ScaleByDPIFactor(35, AScale);
    QWidget *prev = ATabBefore;
    for (int n = 0; n < 7; ++n) {
        // With Monday first, position 0 takes index 1 (Monday) and position 6 takes index 7 % 7 =
        // 0 (Sunday).
        QCheckBox *b = ABoxes[size_t(AMondayFirst ? (n + 1) % 7 : n)];
        b->setGeometry(left, top, qMax(width, b->sizeHint().width()), b->sizeHint().height());
        const int caption = b->fontMetrics().horizontalAdvance(b->text());
        // The step to the next box follows the caption but is capped: a caption 10 pixels wide
        // gives 10 + 23 = 33 units before scaling, and one of 35 or more gives 58.
        left += ScaleByDPIFactor(qMin(caption, 35) + 23, AScale);
        // Qt accepts a tab order only between widgets of the same window, and ATabBefore may be
        // null, so both are tested before linking.
        if (prev && prev->window() == b->window())
            QWidget::setTabOrder(prev, b);
        prev = b;
    }
}

// Every supported extension becomes one more pattern inside the brackets: "mp3" would add "
// *.mp3". The extensions are expected without a leading dot, which is added here.
QString MediaOpenFilter()
{
    QString f = QStringLiteral("Media Files, Playlists (line.in *.m3u *.m3u8");
    for (const QString &e : SupportedExtensions())
        f += QStringLiteral(" *.") + e;
    return f + QLatin1Char(')');
}

void SetMediaOpenFilter(QFileDialog *ADialog)
{
    ADialog->setNameFilter(MediaOpenFilter());
}

QString EveryYearDateFormat(const QString &AShortFormat)
{
    QString f = AShortFormat;
    f.replace(QStringLiteral("yy"), QStringLiteral("**"), Qt::CaseInsensitive);
    f.replace(QStringLiteral("m"), QStringLiteral("M"), Qt::CaseInsensitive);
    return f;
}

QString GetEveryYearDateFormat()
{
    return EveryYearDateFormat(QLocale().dateFormat(QLocale::ShortFormat));
}

void PopupMenuBelowControl(QWidget *AControl, QMenu *AMenu)
{
    PopupMenuBelow(AControl, AMenu);
}

// Turns the fraction of a day number into a time of day, ignoring sign and whole days: 0.75 and
// 1.75 both give 18:00, and -0.25 gives 06:00.
QTime FracToTime(double AFrac)
{
    double f = std::fabs(AFrac);
    f -= std::floor(f);
    // Rounding to milliseconds can reach 86400000 for a fraction just below 1. That is no longer a
    // valid time of day, so the result stops at 86399999, which is 23:59:59.999.
    const int ms = qBound(0, int(std::lround(f * 86400000.0)), 86400000 - 1);
    return QTime::fromMSecsSinceStartOfDay(ms);
}

// The reverse of FracToTime: 18:00 is 64800000 ms, divided by 86400000 gives 0.75. An invalid time
// counts as midnight.
double TimeToFrac(const QTime &ATime)
{
    return ATime.isValid() ? ATime.msecsSinceStartOfDay() / 86400000.0 : 0.0;
}

// Writes a colour as the tag that goes behind a group name. A colour with a "cl" identifier uses
// the name without that prefix, so clRed gives "[#Red]"; another one is written as eight hex
// digits, so 0x00123456 gives "[##00123456]".
QString GroupColorTag(TColor AColor)
{
    QString ident;
    if (ColorToIdent(AColor, ident) && ident.startsWith(QStringLiteral("cl")))
        return QStringLiteral("[#") + ident.mid(2) + QLatin1Char(']');
    // "[#" opens the tag; the colour text "#00BBGGRR" is what the tag reader takes as hex.
    return QStringLiteral("[##") + QStringLiteral("%1").arg(AColor, 8, 16, QLatin1Char('0')).toUpper() +
           QLatin1Char(']');
}

namespace {

// A day number from the date of one picker and the time of day of another.
TDateTime PickerMoment(const QDateEdit *ADate, const QTimeEdit *ATime)
{
    // The day is cut to a whole number before the time is added, so only the time picker decides
    // the fraction: day 45000 with 12:00 gives 45000.5. SetPickers splits such a value again.
    return std::fabs(std::trunc(ToTDateTime(ADate->date()))) + TimeToFrac(ATime->time());
}

void SetPickers(QDateEdit *ADate, QTimeEdit *ATime, TDateTime AValue)
{
    // Splits at the whole day: 45000.5 puts day 45000 in the date picker and 12:00 in the time
    // picker. FracToTime drops the sign, so a negative value still gives a valid time.
    ADate->setDate(FromTDateTime(std::trunc(AValue)).date());
    ATime->setTime(FracToTime(AValue - std::trunc(AValue)));
}

} // namespace

// Fills the colour dialog's slots from lines such as "ColorA=0000FF". The name before "=" is not
// read: slots are filled in the order of the usable lines, so a skipped line leaves no gap. The
// hex value is a TColor with red in the lowest byte, so this example is red.
void LoadColorDialogCustomColors(const QStringList &ALines, bool ATrim)
{
    int i = 0;
    for (QString s : ALines) {
        if (ATrim)
            s = s.trimmed();
        const int eq = s.indexOf(QLatin1Char('='));
        bool ok = false;
        const TColor c = TColor(s.mid(eq + 1).trimmed().toUInt(&ok, 16));
        // A line without "=", a value that is not hex, or a line beyond the last slot is skipped.
        // The counter moves only when a colour is really set.
        if (eq < 0 || !ok || i >= QColorDialog::customCount())
            continue;
        QColorDialog::setCustomColor(i++, TColorToQColor(c));
    }
}

// Writes the slots as "ColorA=..." to at most "ColorP=...", the form that
// LoadColorDialogCustomColors reads back. The mask keeps the three colour bytes, so each value has
// six digits.
QStringList ColorDialogCustomColors()
{
    QStringList l;
    // The hex digits come out in lower case, so the whole line is put in upper case and the word
    // "Color" is then restored. The limit of 16 keeps the letters within A to P.
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
        l << QStringLiteral("Color%1=%2")
                 .arg(QChar(QLatin1Char('A').unicode() + i))
                 .arg(QColorToTColor(QColorDialog::customColor(i)) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                 .toUpper()
                 .replace(QStringLiteral("COLOR"), QStringLiteral("Color"));
    return l;
}

namespace {

// The profile's custom colours into the colour dialog.
void LoadCustomColors(bool ATrim)
{
    // Without a profile the dialog keeps the custom colours it already has; SaveCustomColors
    // likewise does nothing then.
    if (TProfile *p = Profile())
        LoadColorDialogCustomColors(p->CustomColors, ATrim);
}

void SaveCustomColors()
{
    if (TProfile *p = Profile())
        p->CustomColors = ColorDialogCustomColors();
}

// The colour the user picked, or false on Cancel.
bool PickColor(QWidget *AOwner, TColor AStart, bool ATrim, TColor &AColor)
{
    LoadCustomColors(ATrim);
    // The start colour may be a system colour such as clWindow, which is a code and not an RGB
    // value, so ColorToRGB resolves it before it becomes a QColor.
    const QColor c = QColorDialog::getColor(TColorToQColor(ColorToRGB(AStart)), AOwner);
    // Cancel gives an invalid colour. AColor and the profile's custom colours then stay as they
    // were, so callers may use AColor only after a true result.
    if (!c.isValid())
        return false;
    AColor = QColorToTColor(c);
    SaveCustomColors();
    return true;
}

QLabel *Hidden(QLabel *ALabel)
{
    ALabel->hide();
    return ALabel;
}

} // namespace

// Creates all controls first, connects the handlers after that, and then runs the handlers once. A
// handler may touch controls from several rows, so connecting one earlier could reach a pointer
// that is not set yet. The event itself is loaded later, by LoadEvent.
TEventFrm::TEventFrm(QWidget *AParent) : TFormEx(AParent)
{
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("EventFrm"));
    setWindowTitle(QStringLiteral("Event"));
    // The object names are more than labels for debugging: showEvent looks up "lbDelete", "lbPlay"
    // and "exp0" to "exp3" by name, and an item whose label is not found keeps its present text.
    auto named = [](auto *W, const char *AName) {
        W->setObjectName(QString::fromLatin1(AName));
        return W;
    };
    auto check = [&](const char *AName, const char *ACaption) {
        return named(new QCheckBox(QString::fromUtf8(ACaption), this), AName);
    };
    auto label = [&](const char *AName, const char *ACaption) {
        return named(new QLabel(QString::fromUtf8(ACaption), this), AName);
    };
    auto button = [&](const char *AName, const char *ACaption) {
        return named(new QPushButton(QString::fromUtf8(ACaption), this), AName);
    };
    auto spin = [&](const char *AName, int AMin, int AMax, int AValue) {
        auto *s = named(new QSpinBox(this), AName);
        s->setRange(AMin, AMax);
        s->setValue(AValue);
        return s;
    };

    auto *main = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    main->addLayout(g);
    // The current grid row. It goes up with the last item placed in a row, so a control added to
    // an existing row must come before the call that holds r++.
    int r = 0;

    chEnabledEvent = check("chEnabledEvent", "Enabled event");
    g->addWidget(chEnabledEvent, r++, 0, 1, 4);
    g->addWidget(label("Label5", "Playlist/track filename or command:"), r++, 0, 1, 4);
    _file = named(new QComboBox(this), "_file");
    _file->setEditable(true);
    // Typed text must not become a new entry in the list of command templates.
    _file->setInsertPolicy(QComboBox::NoInsert);
    _file->addItems(CommandTemplates());
    // Filling the list selects its first entry, so the index is reset to leave the action field
    // empty.
    _file->setCurrentIndex(-1);
    // Takes the place of _file while the action has several lines. Its text is for display and is
    // not stored; the real lines are in TmpFilename.
    edMultipleActns = named(new QLineEdit(QStringLiteral("(multiple actions)"), this), "edMultipleActns");
    edMultipleActns->setReadOnly(true);
    edMultipleActns->hide();
    Button4 = button("Button4", "Select file");
    BitBtn1 = button("BitBtn1", "Wizard");
    BitBtn1->setToolTip(QStringLiteral("Wizard"));
    BitBtn3 = button("BitBtn3", "Multiple");
    BitBtn3->setToolTip(QStringLiteral("Multiple event actions"));
    btEdit = button("btEdit", "Edit action");
    auto *actRow = new QHBoxLayout;
    actRow->addWidget(_file, 1);
    actRow->addWidget(edMultipleActns, 1);
    actRow->addWidget(Button4);
    actRow->addWidget(BitBtn1);
    actRow->addWidget(BitBtn3);
    actRow->addWidget(btEdit);
    g->addLayout(actRow, r++, 0, 1, 4);

    // Start.
    Label1 = check("Label1", "Date:");
    _date = named(new QDateEdit(this), "_date");
    _date->setCalendarPopup(true);
    // Kept so that EveryYearChanged can bring the year back after the item is unchecked. Both date
    // pickers use this one format.
    FDefaultDateFormat = _date->displayFormat();
    btDate = named(new QToolButton(this), "btDate");
    btDate->setText(QStringLiteral("..."));
    pmDate = new QMenu(this);
    Everyyear1 = pmDate->addAction(QStringLiteral("Every year"));
    Everyyear1->setCheckable(true);
    // This button and rbHours have the same parent, so Qt keeps them exclusive; one start time is
    // the mode before an event is loaded.
    Label2 = named(new QRadioButton(QStringLiteral("One start time"), this), "Label2");
    Label2->setChecked(true);
    _time = named(new QTimeEdit(this), "_time");
    rbHours = named(new QRadioButton(QStringLiteral("Hours"), this), "rbHours");
    Button5 = button("Button5", "...");
    auto *startRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, _date, btDate, Label2, _time, rbHours, Button5})
        startRow->addWidget(w);
    startRow->addStretch();
    g->addLayout(startRow, r++, 0, 1, 4);

    // Repeats.
    cbRepeat = check("cbRepeat", "Repeat every");
    nbRepeatPer = spin("nbRepeatPer", 1, 50000, 1);
    // Makes a right click emit customContextMenuRequested, which opens the interval list instead
    // of the spin box's own menu.
    nbRepeatPer->setContextMenuPolicy(Qt::CustomContextMenu);
    Label4 = label("Label4", "min");
    Label7 = check("Label7", "Limit the number of repeats to");
    nbRepeatCnt = spin("nbRepeatCnt", 1, 1440, 1);
    Label6 = label("Label6", "times");
    Label10 = label("Label10", "Last repeat @");
    lbRepeatFriendly = label("lbRepeatFriendly", "");
    imgRptWarning = label("imgRptWarning", "⚠");
    imgRptWarning->setToolTip(QStringLiteral("The repeats span a day or more."));
    imgRptError = label("imgRptError", "⛔");
    imgRptError->setToolTip(QStringLiteral("The repeats span two days or more."));
    imgRptWarning->hide();
    imgRptError->hide();
    pmInterval = new QMenu(this);
    const std::pair<const char *, int> intervals[] = {
        {"1 hour", 60},     {"2 hours", 120},   {"3 hours", 180},  {"4 hours", 240},   {"6 hours", 360},
        {"8 hours", 480},   {"12 hours", 720},  {"24 hours", 1440}, {"36 hours", 2160}, {"2 days", 2880},
        {"3 days", 4320},   {"5 days", 7200},   {"1 week", 10080}};
    for (const auto &[caption, minutes] : intervals) {
        QAction *a = pmInterval->addAction(QString::fromLatin1(caption));
        // Intervals up to 720 minutes (12 hours) are shown. The entries from 24 hours upwards are
        // in the menu but hidden.
        a->setVisible(minutes <= 720);
        connect(a, &QAction::triggered, this, [this, m = minutes] {
            nbRepeatPer->setValue(m);
            UpdateRepeats();
        });
    }
    auto *repRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{cbRepeat, nbRepeatPer, Label4, lbRepeatFriendly, Label7,
                                                       nbRepeatCnt, Label6, imgRptWarning, imgRptError, Label10})
        repRow->addWidget(w);
    repRow->addStretch();
    g->addLayout(repRow, r++, 0, 1, 4);

    // Days and weeks.
    GroupBox1 = check("GroupBox1", "Days of week:");
    auto *dayRow = new QWidget(this);
    // Sunday comes first. The index of a caption is also the index in cb and the position in the
    // event's Days, so the order must not change with the language or the first day of the week.
    static const char *dayCaptions[] = {"s", "m", "t", "w", "th", "fr", "sa"};
    for (int i = 0; i < 7; ++i) {
        cb[size_t(i)] = new QCheckBox(QString::fromLatin1(dayCaptions[i]), dayRow);
        cb[size_t(i)]->setObjectName(QStringLiteral("cb_%1").arg(i));
    }
    cb_all = new QCheckBox(QStringLiteral("all"), dayRow);
    cb_all->setObjectName(QStringLiteral("cb_all"));
    cb_all->hide();
    ArrangeDayCheckBoxes(cb, GroupBox1, 1.0);
    // The day boxes are placed by hand and the row has no layout to work out its size, so it is
    // set here: seven boxes at the widest step of 35 + 23 = 58.
    dayRow->setMinimumSize(DPISize(7 * 58), DPISize(24));
    chWeeks = check("chWeeks", "Weeks");
    static const char *weekCaptions[] = {"1st", "2nd", "3rd", "4th", "Last"};
    auto *weekRow = new QHBoxLayout;
    weekRow->addWidget(chWeeks);
    for (int i = 0; i < 5; ++i) {
        chw[size_t(i)] = new QCheckBox(QString::fromLatin1(weekCaptions[i]), this);
        chw[size_t(i)]->setObjectName(QStringLiteral("chw%1").arg(i + 1));
        weekRow->addWidget(chw[size_t(i)]);
    }
    weekRow->addStretch();
    g->addWidget(GroupBox1, r, 0);
    g->addWidget(dayRow, r++, 1, 1, 3);
    g->addLayout(weekRow, r++, 0, 1, 4);

    // Insertion.
    rightnow = check("rightnow", "Run without waiting for playing track to finish");
    g->addWidget(rightnow, r++, 0, 1, 4);
    lbInsertPosition = label("lbInsertPosition", "Insert position");
    cbInsertPosition = named(new QComboBox(this), "cbInsertPosition");
    // The position in this list is the stored meaning: StoreEvent turns index 1 to 4 into one flag
    // each and index 0 into none. The translation keys "inspos0" to "inspos4" use the same index,
    // so the order has to stay.
    cbInsertPosition->addItems({QStringLiteral("Queue after the playing track"), QStringLiteral("Replace playlist"),
                                QStringLiteral("Replace scheduled tracks"),
                                QStringLiteral("Queue after the scheduled tracks"),
                                QStringLiteral("Insert at the end of the playlist")});
    lbInsertType = label("lbInsertType", "Insert as");
    cbInsertType = named(new QComboBox(this), "cbInsertType");
    cbInsertType->addItems({QStringLiteral("Scheduled tracks"), QStringLiteral("Regular playlist tracks")});
    g->addWidget(lbInsertPosition, r, 0);
    g->addWidget(cbInsertPosition, r, 1);
    g->addWidget(lbInsertType, r, 2);
    g->addWidget(cbInsertType, r++, 3);
    cbShuffle = check("cbShuffle", "Shuffle before inserting");
    chSetArtwork = check("chSetArtwork", "Set artwork");
    btSetArtwork = button("btSetArtwork", "...");
    chTaskNameIsTitle = check("chTaskNameIsTitle", "Send task name instead of track titles to server");
    chStartEarlier = check("chStartEarlier", "Start earlier to make it end at Start Time");
    g->addWidget(cbShuffle, r, 0);
    g->addWidget(chSetArtwork, r, 1);
    g->addWidget(btSetArtwork, r++, 2);
    g->addWidget(chTaskNameIsTitle, r, 0, 1, 2);
    g->addWidget(chStartEarlier, r++, 2, 1, 2);

    // Overlay.
    cbAbove = check("cbAbove", "Overlay playback");
    cbAbove->setToolTip(QStringLiteral("Event will be played within its own player, together with playlist"));
    lbAboveAirDetails = label("lbAboveAirDetails", "");
    Label3 = label("Label3", "Set music level to:");
    tbgain = named(new QSlider(Qt::Horizontal, this), "tbgain");
    tbgain->setRange(0, 100);
    Label13 = label("Label13", "0");
    chPausePlaylist = check("chPausePlaylist", "Pause playlist while event is playing");
    chOverrideRelay = check("chOverrideRelay", "Priority over the relay");
    g->addWidget(cbAbove, r, 0);
    g->addWidget(lbAboveAirDetails, r++, 1, 1, 3);
    g->addWidget(Label3, r, 0);
    g->addWidget(tbgain, r, 1, 1, 2);
    g->addWidget(Label13, r++, 3);
    g->addWidget(chPausePlaylist, r, 0, 1, 2);
    g->addWidget(chOverrideRelay, r++, 2, 1, 2);

    // Conditions.
    chDoNotActionWhenStop = check("chDoNotActionWhenStop", "Do not run if the playlist is stopped");
    chDoNotRunIfHaveScheduled =
        check("chDoNotRunIfHaveScheduled", "Do not run if there are scheduled tracks in the playlist");
    g->addWidget(chDoNotActionWhenStop, r, 0, 1, 2);
    g->addWidget(chDoNotRunIfHaveScheduled, r++, 2, 1, 2);
    chMaxTimeWaitOn = check("chMaxTimeWaitOn", "Maximum time to wait in the queue");
    uMaxTimeWaitMin = spin("uMaxTimeWaitMin", 0, 1440, 0);
    Label9 = label("Label9", "min");
    uMaxTimeWaitSec = spin("uMaxTimeWaitSec", 0, 60, 0);
    cbWaitAction = named(new QComboBox(this), "cbWaitAction");
    cbWaitAction->addItems({QStringLiteral("Delete"), QStringLiteral("Play")});
    auto *waitRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{chMaxTimeWaitOn, uMaxTimeWaitMin, Label9, uMaxTimeWaitSec,
                                                       label("Label14", "Action"), cbWaitAction})
        waitRow->addWidget(w);
    waitRow->addStretch();
    g->addLayout(waitRow, r++, 0, 1, 4);
    chDurationLimit = check("chDurationLimit", "Duration limit");
    nbDurationLimit = spin("nbDurationLimit", 0, INT_MAX, 0);
    chFillers = check("chFillers", "Insert a sweeper before event startup");
    btFillers = button("btFillers", "Sweepers...");
    auto *limRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{chDurationLimit, nbDurationLimit, label("Label15", "sec"),
                                                       chFillers, btFillers})
        limRow->addWidget(w);
    limRow->addStretch();
    g->addLayout(limRow, r++, 0, 1, 4);

    // DTMF.
    chDTMF = check("chDTMF", "DTMF");
    edDTMF = named(new QLineEdit(this), "edDTMF");
    chEndDTMF = check("chEndDTMF", "End DTMF");
    edEndDTMF = named(new QLineEdit(this), "edEndDTMF");
    chDTMFOnly = check("chDTMFOnly", "Start by DTMF only");
    auto *dtmfRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{chDTMF, edDTMF, chEndDTMF, edEndDTMF, chDTMFOnly})
        dtmfRow->addWidget(w);
    g->addLayout(dtmfRow, r++, 0, 1, 4);

    // Expiry.
    cbExpires = named(new QComboBox(this), "cbExpires");
    // The index is stored as DelTaskAction. ConfirmPastExpiry also relies on 1 being delete and 2
    // being disable.
    cbExpires->addItems({QStringLiteral("No expiration"), QStringLiteral("Delete event"),
                         QStringLiteral("Disable event"), QStringLiteral("Expires")});
    DateDelCheck = check("DateDelCheck", "");
    DateDel = named(new QDateEdit(this), "DateDel");
    DateDel->setCalendarPopup(true);
    TimeDel = named(new QTimeEdit(this), "TimeDel");
    btExpDate = named(new QToolButton(this), "btExpDate");
    btExpDate->setText(QStringLiteral("..."));
    pmExpDate = new QMenu(this);
    Everyyear2 = pmExpDate->addAction(QStringLiteral("Every year"));
    Everyyear2->setCheckable(true);
    auto *expRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{cbExpires, DateDelCheck, DateDel, btExpDate, TimeDel})
        expRow->addWidget(w);
    expRow->addStretch();
    g->addLayout(expRow, r++, 0, 1, 4);

    // Name, group and colours.
    g->addWidget(label("Label11", "Task name/description (optional):"), r, 0);
    edTaskName = named(new QLineEdit(this), "edTaskName");
    g->addWidget(edTaskName, r++, 1, 1, 3);
    g->addWidget(label("Label12", "Group:"), r, 0);
    edGroupName = named(new QComboBox(this), "edGroupName");
    edGroupName->setEditable(true);
    edGroupName->setInsertPolicy(QComboBox::NoInsert);
    g->addWidget(edGroupName, r, 1);
    g->addWidget(label("Label16", "Colors:"), r, 2);
    Panel1 = label("Panel1", "Abcd");
    Panel1->setAutoFillBackground(true);
    Panel1->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal, so eventFilter watches the colour sample for the mouse
    // release and opens PopupMenu1.
    Panel1->installEventFilter(this);
    g->addWidget(Panel1, r++, 3);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Change font color..."), this, [this] { ChangeColor(false); });
    PopupMenu1->addAction(QStringLiteral("Change background color..."), this, [this] { ChangeColor(true); });
    PopupMenu1->addAction(QStringLiteral("Change group color..."), this, &TEventFrm::ChangeGroupColor);
    PopupMenu1->addAction(QStringLiteral("Reset to default"), this, &TEventFrm::ResetColors);

    // Hidden captions the translation fills.
    for (const auto &[n, t] : std::initializer_list<std::pair<const char *, const char *>>{
             {"lbDelete", "Delete"}, {"lbPlay", "Play"}, {"exp0", "No expiration"}, {"exp1", "Delete event"},
             {"exp2", "Disable event"}, {"exp3", "Expires"}})
        Hidden(label(n, t));

    auto *buttons = new QHBoxLayout;
    Button3 = button("Button3", "?");
    btDefault = button("btDefault", "Set default");
    Button6 = button("Button6", "Delete Event");
    Button7 = button("Button7", "Save as new");
    Button1 = button("Button1", "OK");
    Button1->setDefault(true);
    Button2 = button("Button2", "Cancel");
    buttons->addWidget(Button3);
    buttons->addWidget(btDefault);
    buttons->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{Button6, Button7, Button1, Button2})
        buttons->addWidget(w);
    main->addLayout(buttons);

    // Creating: the time format and the outcome flags.
    const bool clock24 = Profile() && Profile()->ForceClock24h;
    if (clock24) {
        _time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        TimeDel->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    }
    DeleteItem = false;
    SaveAsNew = false;

    // Handlers.
    for (QDateTimeEdit *picker : std::initializer_list<QDateTimeEdit *>{_date, _time, DateDel, TimeDel})
        SelectSectionOnClick(picker);
    connect(_file, &QComboBox::editTextChanged, this, [this] { ActionTextChanged(); });
    // Uses clicked and not toggled because UpdateActionControls may uncheck this box itself; with
    // toggled that would call the method again from within.
    connect(cbAbove, &QCheckBox::clicked, this, [this] { UpdateActionControls(CurrentAction()); });
    // Lets a click on the read-only field open the list of actions, see eventFilter.
    edMultipleActns->installEventFilter(this);
    connect(Button4, &QPushButton::clicked, this, &TEventFrm::SelectFile);
    connect(BitBtn1, &QPushButton::clicked, this, &TEventFrm::OpenWizard);
    connect(BitBtn3, &QPushButton::clicked, this, &TEventFrm::OpenActionsDialog);
    connect(btEdit, &QPushButton::clicked, this, &TEventFrm::EditAction);
    connect(Label1, &QCheckBox::toggled, this, [this] { DateChecked(); });
    connect(btDate, &QToolButton::clicked, this, [this] { PopupMenuBelowControl(btDate, pmDate); });
    connect(btExpDate, &QToolButton::clicked, this, [this] { PopupMenuBelowControl(btExpDate, pmExpDate); });
    connect(Everyyear1, &QAction::toggled, this, [this] { EveryYearChanged(_date, Everyyear1); });
    connect(Everyyear2, &QAction::toggled, this, [this] { EveryYearChanged(DateDel, Everyyear2); });
    connect(Label2, &QRadioButton::toggled, this, [this] { StartTimeClicked(); });
    connect(rbHours, &QRadioButton::toggled, this, [this] { StartTimeClicked(); });
    connect(Button5, &QPushButton::clicked, this, &TEventFrm::OpenHoursDialog);
    connect(_time, &QTimeEdit::timeChanged, this, [this] { UpdateRepeats(); });
    connect(nbRepeatPer, &QSpinBox::valueChanged, this, [this] { UpdateRepeats(); });
    connect(nbRepeatCnt, &QSpinBox::valueChanged, this, [this] { UpdateRepeats(); });
    connect(nbRepeatPer, &QWidget::customContextMenuRequested, this,
            [this] { PopupMenuBelowControl(nbRepeatPer, pmInterval); });
    connect(cbRepeat, &QCheckBox::toggled, this, [this] { RepeatClicked(); });
    connect(Label7, &QCheckBox::toggled, this, [this] { RepeatClicked(); });
    connect(cbExpires, &QComboBox::currentIndexChanged, this, [this] { ExpiresChanged(); });
    connect(DateDelCheck, &QCheckBox::toggled, this, [this] { DateDelChecked(); });
    connect(GroupBox1, &QCheckBox::toggled, this, [this] { DaysOfWeekClicked(); });
    connect(cb_all, &QCheckBox::toggled, this, [this] { AllDaysClicked(); });
    for (QCheckBox *b : cb)
        connect(b, &QCheckBox::toggled, this, [this] { DayClicked(); });
    connect(chWeeks, &QCheckBox::toggled, this, [this] { WeeksClicked(); });
    connect(chDTMF, &QCheckBox::toggled, this, [this] { DTMFClicked(); });
    connect(chFillers, &QCheckBox::toggled, this, [this] { FillersClicked(); });
    connect(chDurationLimit, &QCheckBox::toggled, this, [this] { DurationLimitClicked(); });
    connect(tbgain, &QSlider::valueChanged, this, [this](int V) { Label13->setText(QString::number(V)); });
    connect(btFillers, &QPushButton::clicked, this, &TEventFrm::OpenFillersDialog);
    connect(btSetArtwork, &QPushButton::clicked, this, &TEventFrm::OpenArtworkPicker);
    connect(Button6, &QPushButton::clicked, this, &TEventFrm::DeleteEventClicked);
    connect(Button7, &QPushButton::clicked, this, &TEventFrm::SaveAsNewClicked);
    connect(btDefault, &QPushButton::clicked, this, [this] { SetDefaultClicked(); });
    connect(Button3, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/scheduler_options.htm")); });
    connect(Button1, &QPushButton::clicked, this, &TEventFrm::accept);
    connect(Button2, &QPushButton::clicked, this, &TEventFrm::reject);

    // The handlers so far have not run for the start values, as a signal comes only with a change.
    // Each is called once here so that enabled and visible states match the boxes even if no event
    // gets loaded.
    SetSampleColors(clWindowText, clWindow);
    StartTimeClicked();
    RepeatClicked();
    ExpiresChanged();
    DTMFClicked();
    FillersClicked();
    DurationLimitClicked();
    DateChecked();
    WeeksClicked();
    DaysOfWeekClicked();
}

// Defined here, where TSchedule is a complete type, as FWork and FClone need that to delete what
// they hold.
TEventFrm::~TEventFrm() = default;

// Gives the working copy and creates it when LoadEvent has not done so, which lets the side
// dialogs use it at any time. Without an EditItem the copy is a blank event.
TSchedule &TEventFrm::Work()
{
    if (!FWork) {
        FWork = std::make_unique<TSchedule>();
        if (EditItem)
            EditItem->CloneTo(FWork.get());
    }
    return *FWork;
}

// Hands the event made by "Save as new" to the caller, who owns it from then on. The result is
// null when that button was not used or when the event has already been taken. EditItem still
// points at the same object, so it is valid only as long as the caller keeps it.
std::unique_ptr<TSchedule> TEventFrm::TakeNewEvent()
{
    return std::move(FClone);
}

QString TEventFrm::DefaultEventFileName()
{
    return UsrDir() + QStringLiteral("Presets/DefaultEvent.sdl");
}

// TmpFilename is filled only for an action of several lines. While it holds text it counts before
// the combo box, which may still show an older single line.
QString TEventFrm::CurrentAction() const
{
    return TmpFilename.isEmpty() ? _file->currentText() : TmpFilename;
}

// FFont and FBack keep the values as given, and only the palette gets resolved RGB colours. An
// event with clWindow therefore stays tied to the system colour when stored, and does not turn
// into today's RGB value.
void TEventFrm::SetSampleColors(TColor AFont, TColor ABack)
{
    FFont = AFont;
    FBack = ABack;
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, TColorToQColor(ColorToRGB(ABack)));
    pal.setColor(QPalette::WindowText, TColorToQColor(ColorToRGB(AFont)));
    Panel1->setPalette(pal);
}

// ---- dependent controls ---------------------------------------------------------------------

void TEventFrm::SetInsertControlsEnabled(bool AEnabled)
{
    SetControlsEnabled({rightnow, cbInsertPosition, lbInsertPosition, cbShuffle, lbInsertType, cbAbove}, AEnabled);
}

// editTextChanged also comes when the code itself sets the text; the flag keeps that from starting
// a second update inside the first.
void TEventFrm::ActionTextChanged()
{
    if (FUpdatingAction)
        return;
    UpdateActionControls(CurrentAction());
}

// The meeting point for every change of the action: typing, the file dialog, the wizard, the
// action list and loading all end here. It derives the state of the dependent controls from the
// kind of command, and it keeps a single line in _file but several lines in TmpFilename. The order
// of the steps matters, as later ones override earlier ones.
void TEventFrm::UpdateActionControls(const QString &AAction)
{
    const int kind = GetCommandKind(AAction);
    const bool canOverlay = kind == ckNone || kind == ckStop || kind == ckGetRandomPlaylist || kind == ckGenerate ||
                            kind == ckPlayRequestedSong || kind == ckGetFile;
    // A command that cannot be overlaid must not keep the mark, since StoreEvent would save it and
    // the last block below would enable the overlay controls.
    if (!canOverlay)
        cbAbove->setChecked(false);
    SetInsertControlsEnabled(canOverlay && !cbAbove->isChecked());
    // Has to follow the call above, which includes cbAbove in its list. With the overlay box
    // checked that call disables it, and the user could not uncheck it again.
    cbAbove->setEnabled(canOverlay);
    QString hint = AAction;
    hint.replace(QLatin1Char('|'), QChar(1));
    _file->setToolTip(hint);

    const QStringList lines = SplitTextLines(AAction);
    // Empty text counts as single too, so a cleared action returns to the editable field.
    const bool single = lines.size() < 2;
    if (single) {
        TmpFilename.clear();
        // Text from elsewhere (a dialog, the loaded event) is shown trimmed; what the user
        // types stays as typed, so a template's trailing blank survives.
        const QString trimmed = AAction.trimmed();
        if (_file->currentText() != AAction && _file->currentText() != trimmed) {
            // setEditText emits editTextChanged, which would bring the call back here through
            // ActionTextChanged.
            FUpdatingAction = true;
            _file->setEditText(trimmed);
            FUpdatingAction = false;
        }
    } else {
        // The combo box is hidden in this case and is not updated here, so readers of the action
        // have to ask TmpFilename first.
        TmpFilename = AAction;
    }
    BitBtn1->setEnabled(single);
    Button4->setEnabled(single);
    edMultipleActns->setVisible(!single);
    _file->setVisible(single);
    // The command kind was taken from the whole text, which says little about a list of actions,
    // so the insert controls are enabled again whatever it gave.
    if (!single)
        SetInsertControlsEnabled(true);
    UpdateEditButton();
    // Reads the overlay box after it may have been unchecked above, and runs last so that it
    // decides for rightnow and the insert position: overlay controls and playlist controls are
    // enabled in turn, not together. cbShuffle is in neither list and keeps the state from the
    // earlier steps.
    const bool above = cbAbove->isChecked();
    SetControlsEnabled({Label3, tbgain, Label13, chPausePlaylist, lbAboveAirDetails, chOverrideRelay}, above);
    SetControlsEnabled({rightnow, lbInsertPosition, cbInsertPosition, lbInsertType, cbInsertType, chTaskNameIsTitle,
                        chStartEarlier, chSetArtwork, btSetArtwork},
                       !above);
}

// Asks EditSpecialItem with the last argument true and takes 1 as the sign that the action has an
// editor; EditAction passes false there and waits for 2. It reads the state of Button4, so
// UpdateActionControls must set that button first.
void TEventFrm::UpdateEditButton()
{
    QString item, title;
    btEdit->setEnabled(Button4->isEnabled() &&
                       EditSpecialItem(_file->currentText(), QString(), item, title, true, true) == 1);
}

// Repeats belong to one start time, so the hours mode disables them. The count and its label also
// need the limit box and are set after the general call. UpdateRepeats comes last because it
// checks whether cbRepeat is enabled.
void TEventFrm::StartTimeClicked()
{
    const bool one = Label2->isChecked();
    Button5->setEnabled(rbHours->isChecked());
    SetControlsEnabled({_time, cbRepeat, nbRepeatPer, Label7, Label6, Label4}, one);
    nbRepeatCnt->setEnabled(one && Label7->isChecked());
    Label6->setEnabled(one && Label7->isChecked());
    UpdateRepeats();
}

// The count needs both the limit box and the single start time, the same condition as in
// StartTimeClicked, so it does not matter which of the two runs last.
void TEventFrm::RepeatClicked()
{
    nbRepeatCnt->setEnabled(Label7->isChecked() && Label2->isChecked());
    Label6->setEnabled(nbRepeatCnt->isEnabled());
    Label10->setVisible(cbRepeat->isChecked() && Label7->isChecked());
    UpdateRepeats();
}

// The count includes the first start, so the last one is count - 1 intervals later: from 09:00
// every 30 minutes, 4 times, gives 30 * 3 = 90 minutes and 10:30. The time wraps at midnight, so
// 23:00 plus 120 minutes shows 01:00.
void TEventFrm::UpdateLastRepeatLabel()
{
    const int added = cbRepeat->isChecked() ? nbRepeatPer->value() * (nbRepeatCnt->value() - 1) : 0;
    const QTime last = _time->time().addSecs(qint64(added) * 60);
    const bool clock24 = Profile() && Profile()->ForceClock24h;
    Label10->setText(InterfaceString(21) + QLatin1Char(' ') +
                     (clock24 ? last.toString(QStringLiteral("HH:mm:ss")) : QLocale().toString(last, QLocale::LongFormat)));
}

// Judges the time between the first and the last start. Every 60 minutes, 25 times, spans 60 * 24
// = 1440 minutes and gives the warning; 49 times spans 2880 and gives the error. An interval above
// 1440 is an error whatever the count. Without a limit, or in the hours mode, neither sign is
// shown.
void TEventFrm::UpdateRepeats()
{
    UpdateLastRepeatLabel();
    const int per = nbRepeatPer->value();
    const qint64 span = qint64(per) * (nbRepeatCnt->value() - 1);
    bool error = false, warning = false;
    if (cbRepeat->isChecked() && Label7->isChecked() && cbRepeat->isEnabled()) {
        error = span >= 2880 || per > 1440;
        warning = !error && span >= 1440 && span < 2880;
    }
    imgRptError->setVisible(error);
    imgRptWarning->setVisible(warning);
    FormatMinutesLabel(per, lbRepeatFriendly);
}

// Index 0 means no expiry, so its fields are hidden. They keep their values, and StoreEvent still
// writes them.
void TEventFrm::ExpiresChanged()
{
    const bool on = cbExpires->currentIndex() > 0;
    SetControlsVisible({TimeDel, DateDel, DateDelCheck, btExpDate}, on);
    DateDelChecked();
}

void TEventFrm::DateDelChecked()
{
    btExpDate->setEnabled(DateDelCheck->isChecked());
    DateDel->setEnabled(DateDelCheck->isChecked());
}

// Changes only how the date looks. The picker keeps its full date including the year; the yearly
// repeat is stored from the menu item as a flag of its own.
void TEventFrm::EveryYearChanged(QDateEdit *ADate, QAction *AItem)
{
    ADate->setDisplayFormat(AItem->isChecked() ? GetEveryYearDateFormat() : FDefaultDateFormat);
}

// FDayTag stops the two handlers from calling each other: setting the seven boxes would run
// DayClicked, which unchecks cb_all while its state is still being copied.
void TEventFrm::AllDaysClicked()
{
    if (FDayTag)
        return;
    FDayTag = true;
    for (QCheckBox *b : cb)
        b->setChecked(cb_all->isChecked());
    FDayTag = false;
}

void TEventFrm::DayClicked()
{
    if (FDayTag)
        return;
    FDayTag = true;
    // Without the flag this would run AllDaysClicked when "all" was checked and clear every day,
    // including the one the user has just clicked.
    cb_all->setChecked(false);
    FDayTag = false;
}

void TEventFrm::DaysOfWeekClicked()
{
    cb_all->setEnabled(GroupBox1->isChecked());
    for (QCheckBox *b : cb)
        b->setEnabled(GroupBox1->isChecked());
}

void TEventFrm::WeeksClicked()
{
    for (QCheckBox *b : chw)
        b->setEnabled(chWeeks->isChecked());
}

// Hides the fields but leaves their text, so switching DTMF off and on again loses nothing.
void TEventFrm::DTMFClicked()
{
    SetControlsVisible({edDTMF, chEndDTMF, edEndDTMF, chDTMFOnly}, chDTMF->isChecked());
}

void TEventFrm::FillersClicked()
{
    btFillers->setEnabled(chFillers->isChecked());
}

void TEventFrm::DurationLimitClicked()
{
    nbDurationLimit->setEnabled(chDurationLimit->isChecked());
}

// Without a date the picker is only disabled. Its day still goes into the stored Time, and UseDate
// tells that it does not count.
void TEventFrm::DateChecked()
{
    _date->setEnabled(Label1->isChecked());
    btDate->setEnabled(Label1->isChecked());
}

// ---- load and store ---------------------------------------------------------------------------

void TEventFrm::LoadEvent()
{
    VC_ASSERT_MAIN_THREAD();
    if (!EditItem)
        return;
    // Tells showEvent that the controls are filled, so it neither puts in the current time nor
    // loads again over the user's edits. It is set only when there is an event; without one,
    // showEvent still fills in the current time.
    noupd = true;
    // Drops start times accepted in an earlier editor; StoreEvent would otherwise write them into
    // this event.
    TStartTimeEditData().Valid = false;
    // The editor works on a copy; the caller's event changes only through OK.
    FWork = std::make_unique<TSchedule>();
    EditItem->CloneTo(FWork.get());
    TSchedule &e = *FWork;
    chEnabledEvent->setChecked(e.EnabledEvent);
    if (!PendingEventAction().isEmpty()) {
        // The pending action goes into the working copy, so the caller's event gets it with OK and
        // not before.
        e.FileName = PendingEventAction();
        PendingEventAction().clear();
    }
    TmpFilename.clear();
    FUpdatingAction = true;
    _file->setEditText(e.FileName);
    FUpdatingAction = false;
    UpdateActionControls(e.FileName);
    SetPickers(_date, _time, e.Time);
    EditItem->AdditionalTimeArr.clear();
    Label1->setChecked(e.UseDate);
    rightnow->setChecked(e.Imm);
    cbAbove->setChecked(e.Above);
    // When an event has more than one of these flags, the first in this order wins:
    // ClearMainPlaylist with Enqueue shows index 1. StoreEvent then writes that single flag and
    // clears the others.
    cbInsertPosition->setCurrentIndex(e.ClearMainPlaylist ? 1 : e.DelPrev ? 2 : e.Enqueue ? 3 : e.AddToPlaylistEnd ? 4 : 0);
    cbInsertType->setCurrentIndex(e.DoNotMarkAsScheduled ? 1 : 0);
    tbgain->setValue(e.MuteLev);
    Label13->setText(QString::number(tbgain->value()));
    chDoNotActionWhenStop->setChecked(e.DoNotRunIfStopped);
    chSetArtwork->setChecked(e.SetArtwork);
    chPausePlaylist->setChecked(e.PausePlaylist);
    cbShuffle->setChecked(e.Shuffle);
    nbRepeatPer->setValue(e.nRepeatPer);
    nbRepeatCnt->setValue(e.nRepeat);
    Label7->setChecked(e.RepeatLimit);
    cbRepeat->setChecked(e.bRepeat);
    // A number outside the list is moved to the nearest entry, so 7 shows index 3 and a negative
    // one shows index 0.
    cbExpires->setCurrentIndex(qBound(0, e.DelTaskAction, 3));
    ExpiresChanged();
    SetPickers(DateDel, TimeDel, e.DelTaskTime);
    DateDelCheck->setChecked(e.DelTaskUseDate);
    Everyyear2->setChecked(e.DelTaskEveryYear);
    // Called directly because toggled is not emitted when the item already had this state.
    EveryYearChanged(DateDel, Everyyear2);
    edTaskName->setText(e.TaskName);
    GroupBox1->setChecked(e.UseDaysOfWeek);
    // Types 1 and 2 share one radio button. FHours remembers which of the two it was; StoreEvent
    // needs it to write the type back, and OpenHoursDialog to choose the page.
    if (e.TimeType == 1 || e.TimeType == 2)
        rbHours->setChecked(true);
    else
        Label2->setChecked(true);
    FHours = e.TimeType == 1;
    chMaxTimeWaitOn->setChecked(e.MaxTimeWaitOn);
    // The minutes box ends at 1440: the 60 seconds box takes the last minute of a longer wait.
    const int waitMin = qBound(0, e.MaxTimeWaitSec / 60, uMaxTimeWaitMin->maximum());
    // Example: 90 seconds give 1 minute and 30 seconds. 86460 seconds would be 1441 minutes, so
    // the box takes 1440 and the seconds box the remaining 60, and storing gives 1440 * 60 + 60 =
    // 86460 again. Longer waits are cut to that value.
    uMaxTimeWaitMin->setValue(waitMin);
    uMaxTimeWaitSec->setValue(qBound(0, e.MaxTimeWaitSec - waitMin * 60, uMaxTimeWaitSec->maximum()));
    chTaskNameIsTitle->setChecked(e.TaskNameAsTitle);
    chDTMF->setChecked(e.DTMFOn);
    edDTMF->setText(e.DTMFString);
    chEndDTMF->setChecked(e.DTMFExitOn);
    edEndDTMF->setText(e.DTMFExitString);
    chDTMFOnly->setChecked(e.DTMFOnly);
    DTMFClicked();
    chDoNotRunIfHaveScheduled->setChecked(e.DoNotRunIfHasScheduled);
    chStartEarlier->setChecked(e.StartEarlier);
    // The sample shows the stored colours as they are, so storing gives them back unchanged.
    SetSampleColors(e.FontColor, e.BackColor);
    edGroupName->setEditText(e.GroupName);
    chOverrideRelay->setChecked(e.OverrideRelay);
    cbWaitAction->setCurrentIndex(qBound(0, e.MaxTimeWaitAction, 1));
    chFillers->setChecked(e.UseFillers);
    FillersClicked();
    Everyyear1->setChecked(e.EveryYear);
    EveryYearChanged(_date, Everyyear1);
    nbDurationLimit->setValue(e.DurationLimit);
    chDurationLimit->setChecked(e.IsDurationLimit);
    DurationLimitClicked();
    DateDelChecked();
    // Filling the boxes is not a user's click, so DayClicked must not react to it.
    FDayTag = true;
    for (size_t i = 0; i < 7; ++i)
        cb[i]->setChecked(e.Days[i] != '0');
    FDayTag = false;
    chWeeks->setChecked(e.UseWeeks);
    for (size_t i = 0; i < 5; ++i)
        chw[i]->setChecked(e.Weeks[i] != '0');
    // The handlers are called even where setChecked has just run, because a box whose state did
    // not change emitted nothing.
    WeeksClicked();
    DaysOfWeekClicked();
    DateChecked();
    StartTimeClicked();
    RepeatClicked();
    // The first call came before the overlay mark was loaded, and setChecked does not emit
    // clicked. This second call works with the loaded mark, and removes it if the action cannot be
    // overlaid.
    UpdateActionControls(e.FileName);
}

// Writes all controls into AEvent, or into EditItem when AEvent is null, so in that case EditItem
// must be set. SetDefaultClicked passes a temporary event; accept passes EditItem.
void TEventFrm::StoreEvent(TSchedule *AEvent)
{
    TSchedule &e = AEvent ? *AEvent : *EditItem;
    e.EnabledEvent = chEnabledEvent->isChecked();
    e.FileName = TmpFilename.isEmpty() ? _file->currentText() : TmpFilename;
    e.Time = PickerMoment(_date, _time);
    e.UseDate = Label1->isChecked();
    e.EveryYear = Everyyear1->isChecked();
    e.Imm = rightnow->isChecked();
    e.Above = cbAbove->isChecked();
    const int pos = cbInsertPosition->currentIndex();
    // At most one of the four flags can be true. Index 0, queue after the playing track, is stored
    // as none of them.
    e.ClearMainPlaylist = pos == 1;
    e.DelPrev = pos == 2;
    e.Enqueue = pos == 3;
    e.AddToPlaylistEnd = pos == 4;
    e.DoNotMarkAsScheduled = cbInsertType->currentIndex() == 1;
    e.MuteLev = tbgain->value();
    e.DoNotRunIfStopped = chDoNotActionWhenStop->isChecked();
    e.SetArtwork = chSetArtwork->isChecked();
    e.PausePlaylist = chPausePlaylist->isChecked();
    e.Shuffle = cbShuffle->isChecked();
    e.bRepeat = cbRepeat->isChecked();
    e.nRepeatPer = nbRepeatPer->value();
    e.RepeatLimit = Label7->isChecked();
    e.nRepeat = nbRepeatCnt->value();
    e.DelTaskAction = cbExpires->currentIndex();
    e.DelTaskTime = PickerMoment(DateDel, TimeDel);
    e.DelTaskUseDate = DateDelCheck->isChecked();
    e.DelTaskEveryYear = Everyyear2->isChecked();
    e.TaskName = edTaskName->text();
    e.UseDaysOfWeek = GroupBox1->isChecked();
    for (size_t i = 0; i < 7; ++i)
        e.Days[i] = cb[i]->isChecked() ? '1' : '0';
    e.UseWeeks = chWeeks->isChecked();
    for (size_t i = 0; i < 5; ++i)
        e.Weeks[i] = chw[i]->isChecked() ? '1' : '0';
    // The reverse of the loading step: 0 for one start time, and with the hours button 1 or 2 by
    // the page last used.
    e.TimeType = Label2->isChecked() ? 0 : (FHours ? 1 : 2);
    const TStartTimeEditDataRec &st = TStartTimeEditData();
    // The start times have no controls in this form. If the hours dialog was accepted, its record
    // is used. Otherwise EditItem keeps what it has, and a different target gets the times from
    // the working copy. AdditionalTimeArr is emptied whenever the text is replaced, so it cannot
    // hold entries of the old text.
    if (st.Valid) {
        e.Hours = st.Hours;
        e.Minutes = st.Minutes;
        e.Seconds = st.Seconds;
        e.AdditionalTime = st.AddTime;
        e.AdditionalTimeArr.clear();
    } else if (&e != EditItem) {
        // Another event (the default, a clone) gets the start times the editor shows.
        e.Hours = Work().Hours;
        e.Minutes = Work().Minutes;
        e.Seconds = Work().Seconds;
        e.AdditionalTime = Work().AdditionalTime;
        e.AdditionalTimeArr.clear();
    }
    // The hours mode needs one character for each of the 24 hours. A text of another length is
    // replaced by 24 zeros, which selects no hour.
    if (e.TimeType == 1 && e.Hours.size() != 24)
        e.Hours = QString(24, QLatin1Char('0'));
    e.MaxTimeWaitOn = chMaxTimeWaitOn->isChecked();
    e.MaxTimeWaitSec = uMaxTimeWaitMin->value() * 60 + uMaxTimeWaitSec->value();
    e.MaxTimeWaitAction = cbWaitAction->currentIndex();
    e.TaskNameAsTitle = chTaskNameIsTitle->isChecked();
    e.DTMFOn = chDTMF->isChecked();
    e.DTMFString = edDTMF->text();
    e.DTMFExitOn = chEndDTMF->isChecked();
    e.DTMFExitString = edEndDTMF->text();
    e.DTMFOnly = chDTMFOnly->isChecked();
    e.DoNotRunIfHasScheduled = chDoNotRunIfHaveScheduled->isChecked();
    e.StartEarlier = chStartEarlier->isChecked();
    e.FontColor = FFont;
    e.BackColor = FBack;
    e.GroupName = edGroupName->currentText();
    e.OverrideRelay = chOverrideRelay->isChecked();
    e.UseFillers = chFillers->isChecked();
    e.IsDurationLimit = chDurationLimit->isChecked();
    e.DurationLimit = nbDurationLimit->value();
    // What the sweeper dialog and the artwork picker chose while the editor was open.
    if (FWork) {
        // These values are not shown in the editor's own controls, so they come from the working
        // copy. If there is none, the target keeps its own.
        e.FillersSource = FWork->FillersSource;
        e.FillerMaxAmount = FWork->FillerMaxAmount;
        e.FillerMinAmount = FWork->FillerMinAmount;
        e.FillersRecurse = FWork->FillersRecurse;
        e.FillerAllowMax = FWork->FillerAllowMax;
        e.FillerMultiple = FWork->FillerMultiple;
        e.SetArtworkFN = FWork->SetArtworkFN;
    }
    // The fields from here on are not edited by the user. They go back to fixed start values with
    // each store, so nothing worked out for the old settings is carried over.
    e.StartFlag = false;
    e.TimeToStart.clear();
    e.Flashing = false;
    e.ItemDuration = -1;
    e.ItemDurationTS = 0;
    e.IntTimeToStart = 2147483647.0;
}

// Returns true when storing may go on. Only delete and disable without a date are checked: at
// 14:00 an expiry of 13:30 brings the question, while 15:00 passes without it.
bool TEventFrm::ConfirmPastExpiry()
{
    // Without a date, a "delete" or "disable" whose time of day has passed acts on the next
    // tick: a new event would be gone at once.
    const int action = cbExpires->currentIndex();
    if ((action != 1 && action != 2) || DateDelCheck->isChecked())
        return true;
    // The comparison is strict, so an expiry at exactly the current time counts as passed.
    if (TimeDel->time() > NowInTimeZone().time())
        return true;
    const QString what = action == 1 ? QStringLiteral("deleted") : QStringLiteral("disabled");
    return MyMessageBox(QStringLiteral("The expiry time has already passed today, so the event will be %1 at "
                                       "once. Continue?")
                            .arg(what),
                        QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Both checks come before StoreEvent, so a refusal leaves the dialog open and the event unchanged.
void TEventFrm::accept()
{
    // With several actions the combo box may well be empty, so the action is missing only if
    // TmpFilename is empty as well.
    if (_file->currentText().trimmed().isEmpty() && TmpFilename.isEmpty()) {
        MyMessageBox(InterfaceString(12), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    if (!ConfirmPastExpiry())
        return;
    StoreEvent(EditItem);
    TFormEx::accept();
}

// ---- buttons ---------------------------------------------------------------------------------

void TEventFrm::DeleteEventClicked()
{
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete event(s)"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The dialog closes as rejected and stores nothing. The flag is what separates this from
    // Cancel, so the caller has to look at it even when the dialog was not accepted.
    DeleteItem = true;
    reject();
}

// Points EditItem at a clone and then goes the way of OK, so the edits go into the clone and the
// original event keeps its values. The caller sees SaveAsNew and fetches the clone with
// TakeNewEvent.
void TEventFrm::SaveAsNewClicked()
{
    if (!EditItem)
        return;
    // When accept refuses, the dialog stays open and the button can be clicked again; the clone
    // made the first time is then used again.
    if (!FClone) {
        // The clone stays with this form until the caller takes it after OK; a Cancel frees it.
        FClone = std::make_unique<TSchedule>();
        EditItem->CloneTo(FClone.get());
        EditItem = FClone.get();
    }
    SaveAsNew = true;
    accept();
}

// Saves the present controls as the default for events without closing the dialog. They are stored
// into a temporary event, so EditItem is not touched. Returns true once the file is written; a
// failure is shown to the user and gives false.
bool TEventFrm::SetDefaultClicked()
{
    TSchedule tmp;
    StoreEvent(&tmp);
    try {
        TIniFile ini;
        WriteEventToIni(ini, QStringLiteral("DefaultEvent"), tmp);
        const QString fn = DefaultEventFileName();
        // mkpath also succeeds when the folder already exists, so this throws only if the folder
        // really cannot be made.
        if (!QDir().mkpath(QFileInfo(fn).absolutePath()))
            throw Exception(QStringLiteral("Cannot create the folder ") + QFileInfo(fn).absolutePath());
        WriteFileAtomically(fn, ScheduleFileBytes(ini));
    } catch (const std::exception &ex) {
        MyMessageBox(QStringLiteral("Error saving default option set for event: ") + QString::fromUtf8(ex.what()),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TEventFrm::ChangeColor(bool ABackground)
{
    TColor c = 0;
    if (!PickColor(this, ABackground ? FBack : FFont, false, c))
        return;
    if (ABackground)
        SetSampleColors(FFont, c);
    else
        SetSampleColors(c, FBack);
}

// Appends the colour as a tag to the group name, as the event has no separate field for it: red
// for "News" gives "News[#Red]". A blank name is refused, since a tag alone would name no group.
void TEventFrm::ChangeGroupColor()
{
    QString name = edGroupName->currentText();
    if (name.trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Group name is empty!"), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    TColor start = ExtractColorTag(name);
    // clNone and clDefault are no colours the dialog could show, so it starts from the window
    // colour.
    if (start == clNone || start == clDefault)
        start = clWindow;
    TColor c = 0;
    if (!PickColor(this, start, true, c))
        return;
    edGroupName->setEditText(name + GroupColorTag(c));
}

void TEventFrm::ResetColors()
{
    SetSampleColors(clWindowText, clWindow);
}

// Shows the times accepted earlier in this editor, or those of the working copy if there are none.
// The result goes to the shared record and reaches the event when StoreEvent runs; Cancel changes
// nothing.
void TEventFrm::OpenHoursDialog()
{
    THoursFrm f(this);
    f.ShowPage(FHours ? 0 : 1);
    TStartTimeEditDataRec &st = TStartTimeEditData();
    const TSchedule &src = Work();
    QString hours = st.Valid ? st.Hours : src.Hours;
    if (hours.size() != 24)
        hours = QString(24, QLatin1Char('0'));
    f.edMinutes->setText(st.Valid ? st.Minutes : src.Minutes);
    // Text that is no number gives 0, and a number too large is cut, so "75" shows 59.
    f.nbSecond->setValue(qBound(0, (st.Valid ? st.Seconds : src.Seconds).trimmed().toInt(), 59));
    f.SetControlsFromString(hours);
    f.FTimeArr = ParseAdditionalTimes(st.Valid ? st.AddTime : src.AdditionalTime);
    if (f.exec() != QDialog::Accepted)
        return;
    // Set only after OK. From here on StoreEvent and a second opening of this dialog take the
    // times from the record.
    st.Valid = true;
    st.Hours = f.GetStringFromControls();
    st.Minutes = f.edMinutes->text();
    st.Seconds = QString::number(f.nbSecond->value());
    st.AddTime = FormatAdditionalTimes(f.FTimeArr);
    FHours = f.rbHours->isChecked();
}

// Reads and writes the working copy, so a Cancel of the editor also drops the sweeper settings
// accepted here.
void TEventFrm::OpenFillersDialog()
{
    TFillersFrm f(this);
    f.LoadFromEvent(Work());
    if (f.exec() == QDialog::Accepted)
        f.StoreToEvent(Work());
}

void TEventFrm::OpenArtworkPicker()
{
    const auto &pick = ItemEditors().SelectDefaultArtwork;
    QString fn = Work().SetArtworkFN;
    // The picker is a hook that may be unset; the button then does nothing. It works on a copy of
    // the name, which is taken over only when it answers true.
    if (pick && pick(QStringLiteral("Event artwork"), fn))
        Work().SetArtworkFN = fn;
}

// Offers the current action as a list, one entry for each line that is not empty. After OK blank
// entries are dropped and the rest joined, and UpdateActionControls sorts out the outcome: two
// entries go to TmpFilename, one goes back to the combo box, and none leaves the action empty.
void TEventFrm::OpenActionsDialog()
{
    TEventActionsFrm f(this);
    f.MediaFilter = MediaOpenFilter();
    QStringList items;
    if (!TmpFilename.isEmpty()) {
        for (const QString &l : SplitTextLines(TmpFilename))
            if (!l.isEmpty())
                items << l;
    } else if (!_file->currentText().isEmpty()) {
        items << _file->currentText();
    }
    f.SetActions(items);
    if (f.exec() != QDialog::Accepted)
        return;
    QStringList kept;
    for (const QString &s : f.Actions())
        if (!s.trimmed().isEmpty())
            kept << s;
    UpdateActionControls(kept.join(QStringLiteral("\r\n")));
}

void TEventFrm::OpenWizard()
{
    QString res;
    if (!ShowScheduleWizard(res, this, false))
        return;
    // Goes through the common update and not straight into _file, so a result of several lines is
    // handled as well.
    UpdateActionControls(res);
}

void TEventFrm::EditAction()
{
    QString item, title;
    if (EditSpecialItem(_file->currentText(), QString(), item, title, true, false) == 2)
        UpdateActionControls(item);
}

void TEventFrm::SelectFile()
{
    QFileDialog dlg(this);
    dlg.setFileMode(QFileDialog::ExistingFile);
    SetMediaOpenFilter(&dlg);
    const QFileInfo cur(_file->currentText());
    // The file dialog starts in the folder of the current action only if the setting asks for it
    // and the action is an existing file; a command or an address gives no folder.
    if (PlayerIni() && PlayerIni()->EventDirFromFilename && cur.isFile())
        dlg.setDirectory(cur.absolutePath());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    UpdateActionControls(dlg.selectedFiles().first());
}

// ---- showing ----------------------------------------------------------------------------------

void TEventFrm::TranslateEventForm()
{
    TranslateForm(this, QStringLiteral("Schedule.Captions"), false);
    TranslateForm(this, QStringLiteral("Schedule.Hints"), false, QStringLiteral("Hint"));
    // The two lists' items: "inspos0".."inspos4" and "instype0".."instype1"; the built-in
    // text stays where the file has none.
    const TIniFile lang(GetLangFileName(), TIniFile::TQuotes::Raw);
    const QString section = QStringLiteral("Schedule.Captions");
    for (int i = 0; i < cbInsertPosition->count(); ++i)
        cbInsertPosition->setItemText(
            i, lang.ReadString(section, QStringLiteral("inspos%1").arg(i), cbInsertPosition->itemText(i)));
    for (int i = 0; i < cbInsertType->count(); ++i)
        cbInsertType->setItemText(
            i, lang.ReadString(section, QStringLiteral("instype%1").arg(i), cbInsertType->itemText(i)));
    // Removes one colon from the end of captions that sit on check boxes and radio buttons:
    // "Date:" becomes "Date". It has to follow the translation, which may bring a colon with it.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{GroupBox1, Label2, rbHours, Label1})
        if (b->text().endsWith(QLatin1Char(':')))
            b->setText(b->text().chopped(1));
}

// Translation and form settings come first, because the steps after them copy translated texts and
// measure captions. Loading the event follows once the controls have their final texts.
void TEventFrm::showEvent(QShowEvent *AEvent)
{
    TranslateEventForm();
    ApplyFormSettings(this);
    // The label repeats the tooltip, so the translated hint serves both and needs no caption of
    // its own.
    lbAboveAirDetails->setText(cbAbove->toolTip());
    // The constructor placed the boxes by the built-in captions; translated ones can have other
    // widths, so the row is laid out again.
    ArrangeDayCheckBoxes(cb, GroupBox1, 1.0);
    const int w = _time->fontMetrics().horizontalAdvance(_time->text()) + DPISize(31);
    _time->setFixedWidth(qBound(DPISize(87), w, DPISize(114)));
    // Start values for a form without a loaded event. If EditItem is set, LoadEvent below replaces
    // them with the event's own times.
    if (!noupd) {
        const QDateTime now = NowInTimeZone();
        _date->setDate(now.date());
        DateDel->setDate(now.date());
        _time->setTime(now.time());
        TimeDel->setTime(now.time());
    }
    Label9->setText(Label4->text());
    // The drop-down items take their texts from hidden labels, as the translation works on
    // captions. The same is done below for the four expiry items.
    for (int i = 0; i < 2; ++i)
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(i ? "lbPlay" : "lbDelete")))
            cbWaitAction->setItemText(i, l->text());
    Everyyear2->setText(Everyyear1->text());
    for (int i = 0; i < 4; ++i)
        if (auto *l = findChild<QLabel *>(QStringLiteral("exp%1").arg(i)))
            cbExpires->setItemText(i, l->text());
    // An event that is still being created can be neither deleted nor copied, so both buttons are
    // for existing ones.
    Button6->setVisible(!IsNew);
    Button7->setVisible(!IsNew);
    // Loads on the first showing if the caller has not done so. Once loaded, hiding and showing
    // the form again keeps what the user has entered.
    if (!noupd)
        LoadEvent();
    if (_file->lineEdit())
        _file->lineEdit()->deselect();
    if (edGroupName->lineEdit())
        edGroupName->lineEdit()->deselect();
    TFormEx::showEvent(AEvent);
}

// Gives two controls without a click signal a reaction to the mouse: the colour sample opens its
// menu, and the field for several actions opens their list. Returning true ends the handling of
// that release; everything else goes to the base class.
bool TEventFrm::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AObject == Panel1 && AEvent->type() == QEvent::MouseButtonRelease) {
        PopupMenuBelowControl(Panel1, PopupMenu1);
        return true;
    }
    if (AObject == edMultipleActns && AEvent->type() == QEvent::MouseButtonRelease) {
        OpenActionsDialog();
        return true;
    }
    return TFormEx::eventFilter(AObject, AEvent);
}

} // namespace vc
