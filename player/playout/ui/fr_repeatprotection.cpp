/*
 * Edits a repeat-protection record through four rows built alike, each with a check box, a minutes
 * counter and a button that opens a menu of ready intervals. Init binds the record and copies it
 * into the controls; the rows change nothing in it until UpdateItem copies them back. The record
 * is borrowed, so it must outlive its use here. One menu serves all four rows, and FMenuCounter
 * remembers which row opened it.
 */
#include "player/playout/ui/fr_repeatprotection.h"

#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "core/playedtracks.h"
#include "core/uihelpers.h"
#include "ui/uihelpers_widgets.h"
#include "player/playout/ui/frm_artists.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

// Paired by index with IntervalCaptions: entry 3 is 720 minutes, shown as "12 hours". A change to
// one table needs the same change in the other and in the constructor's loop bound.
const int TfrRepeatProtection::IntervalMinutes[10] = {60, 180, 360, 720, 1440, 2160, 2880, 4320, 7200, 10080};

namespace {

const char *const IntervalCaptions[10] = {"1 hour",   "3 hours", "6 hours", "12 hours", "24 hours",
                                          "36 hours", "2 days",  "3 days",  "5 days",   "1 week"};

// Two weeks: 14 * 1440 minutes, twice the longest menu entry.
constexpr int MaxMinutes = 20160;

} // namespace

QString TfrRepeatProtection::IntervalCaption(int AIndex)
{
    // AIndex must be 0 to 9; it is not checked.
    return QString::fromLatin1(IntervalCaptions[AIndex]);
}

TfrRepeatProtection::TfrRepeatProtection(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frRepeatProtection"));
    auto *grid = new QGridLayout(this);
    struct TDef
    {
        const char *Check, *Caption, *Counter, *Edit;
    };
    // The order gives Rules[0] to Rules[3] their meaning: UpdateUI and UpdateItem address artist,
    // track, album and track title by these positions.
    const TDef defs[4] = {{"chNoRptArt", "Do not repeat artist for:", "uNoRptArt", "Edit7"},
                          {"chNoRptTrack", "Do not repeat track for:", "uNoRptTrack", "Edit4"},
                          {"chNoRptAlbum", "Do not repeat album for:", "uNoRptAlbum", "Edit5"},
                          {"chNoRptTrackTitle", "Do not repeat track title for:", "uNoRptTrackTitle", "ButtonedEdit1"}};
    pmInterval = new QMenu(this);
    pmInterval->setObjectName(QStringLiteral("pmInterval"));
    for (int i = 0; i < 10; ++i) {
        QAction *a = pmInterval->addAction(QString::fromLatin1(IntervalCaptions[i]));
        // Captured by value below, so each action keeps its own interval after the loop has moved
        // on.
        const int minutes = IntervalMinutes[i];
        connect(a, &QAction::triggered, this, [this, minutes] { ChooseInterval(minutes); });
    }
    for (int i = 0; i < 4; ++i) {
        TRule &r = Rules[i];
        r.Check = new QCheckBox(QString::fromLatin1(defs[i].Caption), this);
        r.Check->setObjectName(QLatin1String(defs[i].Check));
        r.Counter = new QSpinBox(this);
        r.Counter->setObjectName(QLatin1String(defs[i].Counter));
        r.Counter->setRange(0, MaxMinutes);
        r.Counter->setAccessibleName(r.Check->text());
        r.Drop = new QToolButton(this);
        r.Drop->setObjectName(QLatin1String(defs[i].Edit));
        r.Drop->setArrowType(Qt::DownArrow);
        r.Drop->setAccessibleName(QStringLiteral("Intervals"));
        r.Unit = new QLabel(QStringLiteral("min"), this);
        r.Days = new QLabel(this);
        r.Days->setVisible(false);
        grid->addWidget(r.Check, i, 0);
        grid->addWidget(r.Counter, i, 1);
        grid->addWidget(r.Drop, i, 2);
        grid->addWidget(r.Unit, i, 3);
        grid->addWidget(r.Days, i, 4);
        QSpinBox *counter = r.Counter;
        QLabel *days = r.Days;
        connect(counter, &QSpinBox::valueChanged, this, [counter, days] { ShowUpDownMinutes(counter, days); });
        connect(r.Drop, &QToolButton::clicked, this, [this, counter, drop = r.Drop] {
            // Noted before the menu opens, because the menu's actions know only their minutes and
            // ChooseInterval needs the target row.
            FMenuCounter = counter;
            PopupMenuBelow(drop, pmInterval);
        });
    }
    chCheckLastPlayed = new QCheckBox(QStringLiteral("Check last played tag"), this);
    chCheckLastPlayed->setObjectName(QStringLiteral("chCheckLastPlayed"));
    btMultipleArtists = new TSuButtonAcc(QStringLiteral("Multiple Artists"), this);
    btMultipleArtists->setObjectName(QStringLiteral("btMultipleArtists"));
    // Push buttons in a QDialog are auto-default, so without this Enter could open the artists
    // window instead of confirming the dialog.
    btMultipleArtists->setAutoDefault(false);
    grid->addWidget(chCheckLastPlayed, 4, 0, 1, 3);
    grid->addWidget(btMultipleArtists, 5, 0);
    grid->setColumnStretch(4, 1);
    connect(btMultipleArtists, &QPushButton::clicked, this, [this] { ShowMultipleArtists(FRepeat, this); });
}

void TfrRepeatProtection::Init(TRepeatProtection *ARepeat)
{
    TranslateForm(this, QStringLiteral("TrackListRepeat.Captions"), false);
    for (TRule &r : Rules)
        r.Drop->setFixedHeight(r.Counter->sizeHint().height());
    // A null record leaves the controls as they are and turns UpdateItem into a no-op.
    FRepeat = ARepeat;
    if (FRepeat)
        UpdateUI();
}

// Needs a bound record, since FRepeat is dereferenced without a test; Init checks it before
// calling.
void TfrRepeatProtection::UpdateUI()
{
    const TRepeatProtection &r = *FRepeat;
    const bool on[4] = {r.DoNotRepeatArtist, r.DoNotRepeatTrack, r.DoNotRepeatAlbum, r.DoNotRepeatTrackTitle};
    const int minutes[4] = {r.DoNotRepeatArtistTime, r.DoNotRepeatTrackTime, r.DoNotRepeatAlbumTime,
                            r.DoNotRepeatTrackTitleTime};
    for (int i = 0; i < 4; ++i) {
        Rules[i].Check->setChecked(on[i]);
        // The spin box clamps to its range, so a stored 30000 shows as 20160, and the next
        // UpdateItem writes 20160 back.
        Rules[i].Counter->setValue(minutes[i]);
    }
    chCheckLastPlayed->setChecked(r.CheckLastPlayed);
    FinishInit();
}

void TfrRepeatProtection::UpdateItem()
{
    if (!FRepeat)
        return;
    TRepeatProtection &r = *FRepeat;
    r.DoNotRepeatArtist = Rules[0].Check->isChecked();
    // The minutes are stored even when the box is unchecked, so switching a rule off keeps its
    // interval for later.
    r.DoNotRepeatArtistTime = Rules[0].Counter->value();
    r.DoNotRepeatTrack = Rules[1].Check->isChecked();
    r.DoNotRepeatTrackTime = Rules[1].Counter->value();
    r.DoNotRepeatAlbum = Rules[2].Check->isChecked();
    r.DoNotRepeatAlbumTime = Rules[2].Counter->value();
    r.DoNotRepeatTrackTitle = Rules[3].Check->isChecked();
    r.DoNotRepeatTrackTitleTime = Rules[3].Counter->value();
    r.CheckLastPlayed = chCheckLastPlayed->isChecked();
}

// Refreshes each row's label explicitly, because valueChanged fires only on a real change: a
// stored 0 equals the counter's initial value and would emit nothing.
void TfrRepeatProtection::FinishInit()
{
    for (TRule &r : Rules)
        ShowUpDownMinutes(r.Counter, r.Days);
}

void TfrRepeatProtection::ChooseInterval(int AMinutes)
{
    if (!FMenuCounter)
        return;
    FMenuCounter->setValue(AMinutes);
    // Covers picking the interval the counter already shows, where setValue emits no signal.
    for (TRule &r : Rules)
        if (r.Counter == FMenuCounter)
            ShowUpDownMinutes(r.Counter, r.Days);
}
