/*
 * Builds two dialogs: one edits the sweeper repeat limits held in the player settings, the other
 * the filler options of one scheduled event. The repeat dialog loads its own values in its
 * constructor and ShowSweeperRepeatDialog stores them after OK. The fillers dialog starts with
 * default controls and relies on its caller for LoadFromEvent and StoreToEvent. Both constructors
 * create and name the widgets with English texts first, then translate them and take heights last,
 * because those steps need the finished widgets. Helpers in the unnamed namespace give both
 * dialogs the same button row and number boxes.
 */
#include "player/scheduler/ui/frm_sweepers.h"

#include "core/playerini.h"
#include "core/schedule.h"
#include "core/settingsstartup.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/uihelpers.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vc {

namespace {

// The range has to be set before a value is loaded: a new QSpinBox ends at 99 and setValue clamps
// to the range. With AMax 20160, a stored 30000 shows as 20160.
QSpinBox *NumberBox(const char *AName, int AMax, QWidget *AParent)
{
    auto *b = new QSpinBox(AParent);
    b->setObjectName(QLatin1String(AName));
    b->setRange(0, AMax);
    return b;
}

QLabel *Label(const char *AName, const QString &AText, QWidget *AParent)
{
    auto *l = new QLabel(AText, AParent);
    l->setObjectName(QLatin1String(AName));
    return l;
}

// Hands the widget back with its own type, so a control can be created, named and assigned to its
// member in one expression.
template <class T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}

// "?" on the left, the dialog's own buttons after it, OK and Cancel on the right.
QHBoxLayout *ButtonRow(QDialog *ADialog, QPushButton *&AHelp, QPushButton *&AOK, QPushButton *&ACancel,
                       QPushButton *AExtra = nullptr)
{
    auto *row = new QHBoxLayout;
    // AHelp, AOK and ACancel are references to the caller's pointers, so this function fills the
    // dialog's button members.
    AHelp = Named(new QPushButton(QStringLiteral("?"), ADialog), "btHelp");
    AHelp->setAccessibleName(QStringLiteral("Help"));
    // A push button in a QDialog is auto-default unless told otherwise and would take Enter while
    // it has the focus. With this off, Enter stays with OK.
    AHelp->setAutoDefault(false);
    // The topic brings its own "::/" separator, so it is joined straight to the help file name.
    QObject::connect(AHelp, &QPushButton::clicked, ADialog,
                     [] { ShowHelpFile(GetHelpFileName() + SweeperHelpTopic()); });
    row->addWidget(AHelp);
    if (AExtra)
        row->addWidget(AExtra);
    row->addStretch();
    AOK = Named(new QPushButton(QStringLiteral("OK"), ADialog), "btOK");
    AOK->setDefault(true);
    ACancel = Named(new QPushButton(QStringLiteral("Cancel"), ADialog), "btCancel");
    ACancel->setAutoDefault(false);
    // OK and Cancel just end the dialog with a result code; storing the controls is left to
    // whoever ran it.
    QObject::connect(AOK, &QPushButton::clicked, ADialog, &QDialog::accept);
    QObject::connect(ACancel, &QPushButton::clicked, ADialog, &QDialog::reject);
    row->addWidget(AOK);
    row->addWidget(ACancel);
    return row;
}

// A caption with its number box and unit right behind it (translated captions keep the
// box next to their own text).
QHBoxLayout *NumberRow(QLabel *ACaption, QSpinBox *ABox, QLabel *AUnit)
{
    auto *row = new QHBoxLayout;
    row->addWidget(ACaption);
    row->addWidget(ABox);
    row->addWidget(AUnit);
    row->addStretch();
    return row;
}

} // namespace

QString SweeperHelpTopic() { return QStringLiteral("::/sweepers.htm"); }

// The two rows, artist and track, are built from one table so that they behave alike. The settings
// are loaded at the very end, when the ranges and the label connections are in place.
TSweeperRptFrm::TSweeperRptFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("SweeperRptFrm"));
    setWindowTitle(QStringLiteral("Sweeper repeat protection"));
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    cbNoRptArtist = Named(new QCheckBox(QStringLiteral("Do not repeat artist for:"), this), "cbNoRptArtist");
    cbNoRptTrack = Named(new QCheckBox(QStringLiteral("Do not repeat track for:"), this), "cbNoRptTrack");
    // The upper limit of 20160 minutes is 14 days (14 * 1440).
    uNoRptArt = NumberBox("uNoRptArt", 20160, this);
    uNoRptTrack = NumberBox("uNoRptTrack", 20160, this);
    btArtInterval = Named(new QToolButton(this), "Edit7");
    btTrackInterval = Named(new QToolButton(this), "Edit4");
    lbArtDays = Label("lbArtDays", QString(), this);
    lbTrackDays = Label("lbTrackDays", QString(), this);
    // The table lives only as long as the constructor. Lambdas that run later must copy the
    // pointers out of it, as days and box do below, and not refer to row.
    const struct
    {
        QCheckBox *Check;
        QSpinBox *Box;
        QToolButton *Drop;
        QLabel *Days;
    } rows[] = {{cbNoRptArtist, uNoRptArt, btArtInterval, lbArtDays}, {cbNoRptTrack, uNoRptTrack, btTrackInterval, lbTrackDays}};
    int r = 0;
    for (const auto &row : rows) {
        row.Box->setAccessibleName(row.Check->text());
        row.Drop->setArrowType(Qt::DownArrow);
        row.Drop->setAccessibleName(QStringLiteral("Intervals"));
        row.Drop->setPopupMode(QToolButton::InstantPopup);
        row.Drop->setMenu(IntervalMenu(row.Box));
        row.Days->setVisible(false);
        QLabel *days = row.Days;
        QSpinBox *box = row.Box;
        // Runs on typed values and on menu choices alike, since both change the box.
        connect(box, &QSpinBox::valueChanged, this, [days](int AMinutes) { days->setText(MinutesLabelText(AMinutes)); });
        g->addWidget(row.Check, r, 0);
        g->addWidget(row.Box, r, 1);
        g->addWidget(row.Drop, r, 2);
        g->addWidget(Label(r == 0 ? "Label1" : "Label2", QStringLiteral("min"), this), r, 3);
        g->addWidget(row.Days, r, 4);
        ++r;
    }
    g->setColumnStretch(4, 1);
    root->addLayout(g);
    root->addLayout(ButtonRow(this, btHelp, btOK, btCancel));

    // The track list's repeat dialog has the same texts; its title names the track list.
    TranslateForm(this, QStringLiteral("TrackListRepeat.Captions"), false);
    // The replacement works on the translated title, so it must follow TranslateForm. A title with
    // neither spelling stays as it is.
    QString title = windowTitle();
    title.replace(QStringLiteral("Track List"), QStringLiteral("Sweeper"));
    title.replace(QStringLiteral("TrackList"), QStringLiteral("Sweeper"));
    setWindowTitle(title);
    ApplyFormSettings(this);
    // Heights are read after ApplyFormSettings, so the drop buttons match the boxes as they are
    // finally shown.
    for (const auto &row : rows)
        row.Drop->setFixedHeight(row.Box->sizeHint().height());
    LoadFromSettings();
}

// Each entry puts its minutes into ATarget, and the box's valueChanged then updates the days
// label. The longest entry, 1 week = 7 * 1440 = 10080, lies within the box's range. The dialog
// owns the menu.
QMenu *TSweeperRptFrm::IntervalMenu(QSpinBox *ATarget)
{
    static const struct
    {
        const char *Text;
        int Minutes;
    } items[] = {{"1 hour", 60},    {"3 hours", 180},   {"6 hours", 360}, {"12 hours", 720}, {"24 hours", 1440},
                 {"36 hours", 2160}, {"2 days", 2880},  {"3 days", 4320}, {"5 days", 7200},  {"1 week", 10080}};
    auto *m = new QMenu(this);
    for (const auto &it : items) {
        const int minutes = it.Minutes;
        m->addAction(QString::fromLatin1(it.Text), this, [ATarget, minutes] { ATarget->setValue(minutes); });
    }
    return m;
}

// Without player settings the controls keep their initial state, unchecked and 0.
void TSweeperRptFrm::LoadFromSettings()
{
    const TPlayerIni *p = PlayerIni();
    if (!p)
        return;
    cbNoRptArtist->setChecked(p->SwDoNotRepeatArtist);
    uNoRptArt->setValue(p->SwDoNotRepeatArtistTime);
    cbNoRptTrack->setChecked(p->SwDoNotRepeatTrack);
    uNoRptTrack->setValue(p->SwDoNotRepeatTrackTime);
    // Set by hand because valueChanged fires only on a change: a stored 0 equals the box's initial
    // value and would leave the label empty.
    lbArtDays->setText(MinutesLabelText(uNoRptArt->value()));
    lbTrackDays->setText(MinutesLabelText(uNoRptTrack->value()));
}

// The minutes are stored even when their check box is off, so a chosen period is kept while the
// protection is switched off.
void TSweeperRptFrm::StoreToSettings()
{
    TPlayerIni *p = PlayerIni();
    if (!p)
        return;
    p->SwDoNotRepeatArtist = cbNoRptArtist->isChecked();
    p->SwDoNotRepeatArtistTime = uNoRptArt->value();
    p->SwDoNotRepeatTrack = cbNoRptTrack->isChecked();
    p->SwDoNotRepeatTrackTime = uNoRptTrack->value();
}

// A new dialog is made for each call, so it starts from the current settings, and Cancel drops the
// edits with it.
void ShowSweeperRepeatDialog(QWidget *AOwner)
{
    TSweeperRptFrm f(AOwner);
    if (f.exec() == QDialog::Accepted)
        f.StoreToSettings();
}

TFillersFrm::TFillersFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("SweeperFrm"));
    setWindowTitle(QStringLiteral("Fillers"));
    auto *root = new QVBoxLayout(this);
    lbFillers = Label("lbFillers", QStringLiteral("Folder with fillers:"), this);
    edFillers = Named(new QLineEdit(this), "edFillers");
    edFillers->setAccessibleName(lbFillers->text());
    Button3 = Named(new QToolButton(this), "Button3");
    Button3->setText(QStringLiteral("..."));
    Button3->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    // Both menu entries write to the same edit, so the source is one string that holds either a
    // folder or a playlist path. The pickers start at the present text and return an empty string
    // on Cancel, which leaves the edit unchanged.
    menu->addAction(QStringLiteral("Select folder..."), this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), edFillers->text());
        if (!d.isEmpty())
            edFillers->setText(d);
    });
    menu->addAction(QStringLiteral("Select playlist..."), this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), edFillers->text(),
                                                       QStringLiteral("M3U Playlist (*.m3u *.m3u8)"));
        if (!f.isEmpty())
            edFillers->setText(f);
    });
    Button3->setMenu(menu);
    chSubfolders = Named(new QCheckBox(QStringLiteral("Include subfolders"), this), "chSubfolders");
    lbFillerAmt = Label("lbFillerAmt", QStringLiteral("Maximum time to fill:"), this);
    // Both time boxes count seconds up to 1800, which is 30 minutes.
    uFillerAmt = NumberBox("uFillerAmt", 1800, this);
    lbFillerAmtUnit = Label("lbFillerAmtUnit", QStringLiteral("sec"), this);
    lbSweeperMin = Label("lbSweeperMin", QStringLiteral("Minimum time to sweep"), this);
    uSweeperMin = NumberBox("uSweeperMin", 1800, this);
    lbSweeperMinUnit = Label("lbSweeperMinUnit", QStringLiteral("sec"), this);
    chAllowMax = Named(new QCheckBox(QStringLiteral("Allow inserting a sweeper instead of two or more tracks"), this),
                       "chAllowMax");
    chMultipleSweepers =
        Named(new QCheckBox(QStringLiteral("Allow selection of more than one sweeper"), this), "chMultipleSweepers");
    btRepeat = Named(new QPushButton(QStringLiteral("Repeat protection..."), this), "btRepeat");
    btRepeat->setAutoDefault(false);
    // The repeat dialog stores to the player settings on its own OK. Cancelling the fillers dialog
    // afterwards does not undo that.
    connect(btRepeat, &QPushButton::clicked, this, [this] { ShowSweeperRepeatDialog(this); });

    root->addWidget(lbFillers);
    auto *source = new QHBoxLayout;
    source->addWidget(edFillers, 1);
    source->addWidget(Button3);
    root->addLayout(source);
    root->addWidget(chSubfolders);
    root->addLayout(NumberRow(lbFillerAmt, uFillerAmt, lbFillerAmtUnit));
    root->addLayout(NumberRow(lbSweeperMin, uSweeperMin, lbSweeperMinUnit));
    root->addWidget(chAllowMax);
    root->addWidget(chMultipleSweepers);
    root->addStretch();
    root->addLayout(ButtonRow(this, btHelp, btOK, btCancel, btRepeat));

    TranslateForm(this, QStringLiteral("SweeperFrm.Captions"), false);
    // The captions are read after TranslateForm, so the accessible names are in the user's
    // language.
    uFillerAmt->setAccessibleName(lbFillerAmt->text());
    uSweeperMin->setAccessibleName(lbSweeperMin->text());
    ApplyDefaultFormFont(this);
    Button3->setFixedHeight(edFillers->sizeHint().height());
}

// Call it before showing the dialog, as the constructor loads no event. The two amounts are
// clamped to 0 to 1800 by their boxes.
void TFillersFrm::LoadFromEvent(const TSchedule &AEvent)
{
    edFillers->setText(AEvent.FillersSource);
    chSubfolders->setChecked(AEvent.FillersRecurse);
    uFillerAmt->setValue(AEvent.FillerMaxAmount);
    uSweeperMin->setValue(AEvent.FillerMinAmount);
    chAllowMax->setChecked(AEvent.FillerAllowMax);
    chMultipleSweepers->setChecked(AEvent.FillerMultiple);
}

// Writes the same six fields that LoadFromEvent reads and leaves the rest of the event alone. A
// new option has to be added to both.
void TFillersFrm::StoreToEvent(TSchedule &AEvent) const
{
    AEvent.FillersSource = edFillers->text();
    AEvent.FillersRecurse = chSubfolders->isChecked();
    AEvent.FillerMaxAmount = uFillerAmt->value();
    AEvent.FillerMinAmount = uSweeperMin->value();
    AEvent.FillerAllowMax = chAllowMax->isChecked();
    AEvent.FillerMultiple = chMultipleSweepers->isChecked();
}

} // namespace vc
