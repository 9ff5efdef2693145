// The options dialog's value pages: each control with the setting it edits and the
// conversion between what it shows and what is stored. A row's load and save are made
// together, so the two cannot drift apart.
#include "player/settings/frm_settings.h"
#include "player/settings/frm_settings_filetypes.h"
#include "player/settings/frm_settings_lists.h"
#include "player/settings/secretedit.h"

#include "player/settings/frm_settings_style.h"
#include "player/settings/settings_values.h"

#include "audio/funcs_bass.h"
#include "player/panels/frm_defaultartwork.h"
#include "player/settings/frm_advancedsettings.h"
#include "player/settings/frm_autoexec.h"
#include "player/settings/settings_apply.h"
#include "player/settings/frm_customencoder.h"
#include "player/settings/frm_emailsettings.h"
#include "player/settings/frm_ftpsettings.h"
#include "player/settings/frm_hotkey.h"
#include "player/settings/frm_micbed.h"
#include "player/settings/frm_np_colors.h"
#include "player/settings/frm_sidechain.h"
#include "player/panels/frm_micdsp.h"
#include "player/settings/frm_mysql.h"
#include "player/settings/frm_sqlite.h"
#include "player/settings/frm_startupoptions.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "playback/playbacksettings.h"
#include "playback/ui/filetypes_widgets.h"
#include "core/services.h"
#include "core/systemini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <QListWidget>

#include <cmath>
#include <memory>

// Lays out one card as a scrolled column of rows (label, control, unit), so long
// translations wrap or scroll instead of being cut.
class TSettingsPage
{
public:
    // The page object is only a builder: the widgets belong to the card and the bindings to the
    // form, and both outlive it. ACard must already have a layout. Column and Host have to be set
    // before NewForm, which uses both.
    TSettingsPage(TfrmSettings *AForm, QWidget *ACard) : F(AForm)
    {
        auto *scroll = new QScrollArea(ACard);
        // Lets the content take the width of the viewport, so that long labels can wrap. Otherwise
        // the content would keep its preferred size and scroll sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Keeps the scroll area out of the tab order, so Tab goes from one control to the next
        // without stopping on the area around them.
        scroll->setFocusPolicy(Qt::NoFocus);
        ACard->layout()->addWidget(scroll);
        auto *content = new QWidget;
        Column = new QVBoxLayout(content);
        scroll->setWidget(content);
        Host = content;
        NewForm();
    }
    // The end of the builder's scope marks the page as complete. The stretch pushes the rows to
    // the top; a row put into Column later would land below the empty space.
    ~TSettingsPage() { Column->addStretch(1); }

    // Rows added from here on go into the group box, because Parent and Form now point to it.
    // Groups do not nest: EndGroup returns to the page itself, not to an outer group.
    void Group(const char *AName, const QString &ATitle)
    {
        auto *g = new QGroupBox(ATitle, Host);
        g->setObjectName(QLatin1String(AName));
        Column->addWidget(g);
        Parent = g;
        Form = new QFormLayout(g);
        Setup(Form);
    }
    // Starts a new plain form below the group instead of going back to the earlier one, so the
    // rows appear on screen in the order of the calls.
    void EndGroup()
    {
        Parent = Host;
        NewForm();
    }

    // Without AObj the box gets no binding, and the caller adds one of its own. With it, the
    // lambdas keep the bare AObj and AProp pointers, so the object must live as long as the
    // bindings are used and the name should be a string literal. The same holds for the other
    // bound rows.
    QCheckBox *Check(const char *AName, const QString &ACaption, QObject *AObj = nullptr, const char *AProp = nullptr)
    {
        auto *c = new QCheckBox(ACaption, Parent);
        c->setObjectName(QLatin1String(AName));
        Form->addRow(c);
        if (Bind(AObj, AProp))
            F->AddBinding([=] { c->setChecked(AObj->property(AProp).toBool()); },
                          [=] { AObj->setProperty(AProp, c->isChecked()); });
        return c;
    }

    // The limits also act on stored values. The spin box moves a number outside AMin to AMax to
    // the nearest limit when it is loaded, and OK then stores that limit: with a minimum of 1000,
    // a stored 500 becomes 1000.
    QSpinBox *Int(const char *AName, const QString &ALabel, const QString &AUnit, QObject *AObj, const char *AProp,
                  int AMin, int AMax)
    {
        auto *b = new QSpinBox(Parent);
        b->setRange(AMin, AMax);
        Row(AName, ALabel, b, AUnit);
        if (Bind(AObj, AProp))
            F->AddBinding([=] { b->setValue(AObj->property(AProp).toInt()); },
                          [=] { AObj->setProperty(AProp, b->value()); });
        return b;
    }

    enum TMsKind { msSeconds, msWholeSeconds };
    // Milliseconds shown as seconds (with one decimal unless whole seconds).
    QDoubleSpinBox *Ms(const char *AName, const QString &ALabel, const QString &AUnit, QObject *AObj, const char *AProp,
                       double AMin, double AMax, TMsKind AKind = msSeconds, int ADecimals = 2)
    {
        auto *b = Number(AName, ALabel, AUnit, AMin, AMax, AKind == msWholeSeconds ? 0 : ADecimals);
        // The result is not tested, so unlike Check or Int this row needs an object: the bindings
        // below read from it unconditionally.
        Bind(AObj, AProp);
        // The box counts in seconds and the setting in milliseconds, so 5 is saved as 5000.
        // Without decimals a stored fraction of a second cannot be shown, and OK writes back a
        // full second.
        if (AKind == msWholeSeconds)
            F->AddBinding([=] { b->setValue(vc::MsToWholeSeconds(AObj->property(AProp).toInt())); },
                          [=] { AObj->setProperty(AProp, int(std::lround(b->value())) * 1000); });
        else
            F->AddBinding([=] { b->setValue(vc::MsToSeconds(AObj->property(AProp).toInt())); },
                          [=] { AObj->setProperty(AProp, vc::SecondsToMs(b->value())); });
        return b;
    }

    // A linear threshold shown in dB.
    QDoubleSpinBox *Db(const char *AName, const QString &ALabel, QObject *AObj, const char *AProp, double AMin, double AMax)
    {
        // The box holds one decimal, so OK stores the threshold that belongs to the shown tenth of
        // a decibel, not the exact number that was loaded. AObj is required here too.
        auto *b = Number(AName, ALabel, QStringLiteral("dB"), AMin, AMax, 1);
        Bind(AObj, AProp);
        F->AddBinding([=] { b->setValue(vc::ThresholdToDb(AObj->property(AProp).toDouble())); },
                      [=] { AObj->setProperty(AProp, vc::DbToThreshold(b->value())); });
        return b;
    }

    // A number stored as shown; an integer setting takes the rounded value.
    QDoubleSpinBox *Real(const char *AName, const QString &ALabel, const QString &AUnit, QObject *AObj,
                         const char *AProp, double AMin, double AMax, int ADecimals, double AStep = 1)
    {
        auto *b = Number(AName, ALabel, AUnit, AMin, AMax, ADecimals);
        // Replaces the step that Number derived from the decimals. The default of 1 moves by whole
        // units even when the box shows a fraction.
        b->setSingleStep(AStep);
        Bind(AObj, AProp);
        // The type is asked once, while the row is built, so AObj must exist already at this
        // point. For an integer property a box value of 2.6 is stored as 3; other types take the
        // number as it is.
        const bool isInt = AObj->property(AProp).typeId() == QMetaType::Int;
        F->AddBinding([=] { b->setValue(AObj->property(AProp).toDouble()); },
                      [=] {
                          if (isInt)
                              AObj->setProperty(AProp, int(std::lround(b->value())));
                          else
                              AObj->setProperty(AProp, b->value());
                      });
        return b;
    }

    // A list whose entry index is the stored value (AOffset added); no entry for a value
    // outside it, and then OK stores -1, or leaves the setting when AKeepUnmatched.
    QComboBox *List(const char *AName, const QString &ALabel, const QStringList &AEntries, QObject *AObj = nullptr,
                    const char *AProp = nullptr, int AOffset = 0, bool AKeepUnmatched = false)
    {
        auto *c = new QComboBox(Parent);
        c->addItems(AEntries);
        Row(AName, ALabel, c, QString());
        if (Bind(AObj, AProp))
            F->AddBinding(
                [=] {
                    // With AOffset 1 a stored 3 selects index 2, and saving index 2 gives 3 again.
                    // A number without an entry leaves the box empty, so an unknown setting does
                    // not look like a valid choice.
                    const int i = AObj->property(AProp).toInt() - AOffset;
                    c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
                },
                [=] {
                    // Nothing was chosen and the stored number has no entry. Returning here keeps
                    // that number, where the line below would replace it with -1.
                    if (c->currentIndex() < 0 && AKeepUnmatched)
                        return;
                    AObj->setProperty(AProp, c->currentIndex() < 0 ? -1 : c->currentIndex() + AOffset);
                });
        return c;
    }

    // A value bar in the unit beside it; the value is shown next to it.
    QSlider *Bar(const char *AName, const QString &ALabel, const QString &AUnit, QObject *AObj, const char *AProp,
                 int AMin, int AMax)
    {
        auto *s = new QSlider(Qt::Horizontal, Parent);
        s->setRange(AMin, AMax);
        auto *value = new QLabel(Parent);
        // The label is named after the control with "Value" added, which is how a page can find it
        // again, as BuildPlayback does with the cart volume.
        value->setObjectName(QLatin1String(AName) + QStringLiteral("Value"));
        QObject::connect(s, &QSlider::valueChanged, value,
                         [value, AUnit](int AValue) { value->setText(QStringLiteral("%1 %2").arg(AValue).arg(AUnit)); });
        // Needed because valueChanged comes only on a change. If the loaded value equals the
        // slider's starting position, the label would otherwise stay empty.
        value->setText(QStringLiteral("%1 %2").arg(s->value()).arg(AUnit));
        Row(AName, ALabel, s, QString(), value);
        if (Bind(AObj, AProp))
            F->AddBinding([=] { s->setValue(AObj->property(AProp).toInt()); },
                          [=] { AObj->setProperty(AProp, s->value()); });
        return s;
    }

    // AObj may be null for a field whose page adds its own binding. AAccessibleName is for rows
    // with an empty label, which would otherwise have no name for a screen reader.
    QLineEdit *Text(const char *AName, const QString &ALabel, QObject *AObj, const char *AProp,
                    const QString &AAccessibleName = QString())
    {
        auto *e = new QLineEdit(Parent);
        Row(AName, ALabel, e, QString());
        if (!AAccessibleName.isEmpty())
            e->setAccessibleName(AAccessibleName);
        if (Bind(AObj, AProp))
            F->AddBinding([=] { e->setText(AObj->property(AProp).toString()); },
                          [=] { AObj->setProperty(AProp, e->text()); });
        return e;
    }

    QPlainTextEdit *Memo(const char *AName, const QString &ALabel, QObject *AObj, const char *AProp)
    {
        auto *m = new QPlainTextEdit(Parent);
        // A plain text edit normally takes Tab as input. Here it moves on to the next control, so
        // the keyboard user does not get caught in the field.
        m->setTabChangesFocus(true);
        m->setMaximumHeight(F->DPISize(80));
        Row(AName, ALabel, m, QString());
        if (Bind(AObj, AProp))
            F->AddBinding([=] { m->setPlainText(AObj->property(AProp).toString()); },
                          [=] { AObj->setProperty(AProp, m->toPlainText()); });
        return m;
    }

    // The button has no binding; callers connect it themselves. A caption such as "..." says
    // nothing when read aloud, so those callers pass an accessible name.
    QPushButton *Button(const char *AName, const QString &ACaption, const QString &AAccessibleName = QString())
    {
        auto *b = new QPushButton(ACaption, Parent);
        b->setObjectName(QLatin1String(AName));
        if (!AAccessibleName.isEmpty())
            b->setAccessibleName(AAccessibleName);
        Form->addRow(b);
        return b;
    }

    // Adds a row of text across the whole form. The device pages also create labels with empty
    // text here and have them filled when the dialog loads.
    QLabel *Label(const char *AName, const QString &AText)
    {
        auto *l = new QLabel(AText, Parent);
        l->setObjectName(QLatin1String(AName));
        Form->addRow(l);
        return l;
    }

    // Public so that pages can add widgets for which there is no helper, such as radio buttons.
    // Group, EndGroup and NewForm change both members, so read them at the moment of use and do
    // not keep a copy across those calls.
    QWidget *Parent = nullptr;
    QFormLayout *Form = nullptr;

private:
    // Lists the property among the form's bound ones and tells the caller whether there is an
    // object to bind. A row that stores a setting without coming through here has to add its entry
    // to BoundProperties itself, as BuildApi does for the password.
    bool Bind(QObject *AObj, const char *AProp)
    {
        if (AObj)
            F->BoundProperties.append({AObj, QByteArray(AProp)});
        return AObj != nullptr;
    }
    QDoubleSpinBox *Number(const char *AName, const QString &ALabel, const QString &AUnit, double AMin, double AMax,
                           int ADecimals)
    {
        auto *b = new QDoubleSpinBox(Parent);
        // Set before the range, because a double spin box rounds its limits to the decimals in
        // force.
        b->setDecimals(ADecimals);
        b->setRange(AMin, AMax);
        // A box with decimals moves by a tenth per step and one without by a full unit.
        b->setSingleStep(ADecimals ? 0.1 : 1);
        Row(AName, ALabel, b, AUnit);
        return b;
    }

    // Label, control and unit as one row; the label names the control for screen readers.
    void Row(const char *AName, const QString &ALabel, QWidget *AControl, const QString &AUnit, QWidget *AExtra = nullptr)
    {
        // The object name is the key by which the other code finds the control through Control or
        // findChild, so renaming a row means changing those places as well.
        AControl->setObjectName(QLatin1String(AName));
        auto *line = new QHBoxLayout;
        line->addWidget(AControl);
        if (AExtra)
            line->addWidget(AExtra);
        if (!AUnit.isEmpty()) {
            auto *unit = new QLabel(AUnit, Parent);
            unit->setObjectName(QLatin1String(AName) + QStringLiteral("Unit"));
            line->addWidget(unit);
        }
        // Other controls keep their natural width and leave the rest of the line empty. A slider
        // gets no stretch beside it and so fills the line.
        if (!qobject_cast<QSlider *>(AControl))
            line->addStretch(1);
        // A row without a caption spans the form, and no "lb_" label is made for it.
        if (ALabel.isEmpty()) {
            Form->addRow(line);
            return;
        }
        auto *label = new QLabel(ALabel, Parent);
        // The prefix is relied on elsewhere: BuildScheduler hides the captions of the key fields
        // by looking up "lb_" plus the field's name.
        label->setObjectName(QStringLiteral("lb_") + QLatin1String(AName));
        label->setBuddy(AControl);
        Form->addRow(label, line);
    }

    // Opens a form directly on the page for rows outside a group. The widget around it gives those
    // rows a Parent of their own, and its zero margins avoid adding space to that of the column.
    void NewForm()
    {
        auto *holder = new QWidget(Host);
        Form = new QFormLayout(holder);
        Form->setContentsMargins(0, 0, 0, 0);
        Setup(Form);
        Column->addWidget(holder);
        Parent = holder;
    }
    // Shared by plain and grouped forms so that both lay out alike: a field moves below its label
    // when the two do not fit side by side, and fields use the free width.
    static void Setup(QFormLayout *AForm)
    {
        AForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
        AForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    }

    TfrmSettings *F;
    QWidget *Host = nullptr;
    QVBoxLayout *Column = nullptr;
};

namespace {
// Returns null for an index the stack does not have, and TSettingsPage needs a real widget, so the
// indices used below must match the cards the form was made with.
QWidget *Card(QStackedWidget *AStack, int AIndex)
{
    return AStack->widget(AIndex);
}
} // namespace

// The indices are the positions of the cards in pcSettings; pages that are split into several
// cards take theirs from inner stacks. The commands are connected only after all controls exist.
// The lists come last, since their panels go below what each card already holds.
void TfrmSettings::BuildPages()
{
    BuildGeneral(pcSettings->widget(0));
    // The file types belong to a profile, so without one the card stays empty and FileTypesPage is
    // not created here.
    if (FTargets.Profile) {
        FileTypesPage = new TFileTypesPage(this, pcSettings->widget(1), FTargets.Profile);
        AddBinding([this] { FileTypesPage->FillFileTypeList(true); }, {});
    }
    BuildPlayback();
    BuildRecording(pcSettings->widget(4));
    BuildView();
    BuildSilence(pcSettings->widget(6));
    BuildBroadcast();
    BuildReport();
    BuildVideo(pcSettings->widget(9));
    BuildControls(pcSettings->widget(10));
    BuildDtmf(pcSettings->widget(11));
    BuildApi(pcSettings->widget(12));
    BuildScheduler(pcSettings->widget(13));
    BuildRelay(pcSettings->widget(14));
    ConnectPageCommands();
    // Lists is created only with a player, so code that uses it has to test it first, as the
    // custom encoder button does.
    if (FTargets.Player) {
        Lists = new TSettingsLists(this, FTargets.Player, Card(SuPageControl2, 0), Card(CardPanel1, 1),
                                   pcSettings->widget(12));
        // Only a load function: the lists write into the settings while they are being edited, so
        // there is nothing left for OK to save.
        AddBinding(
            [this] {
                Lists->FillEncoderList();
                Lists->FillHTTPRequestList();
                Lists->FillRemoteUserList();
            },
            {});
    }
}

void TfrmSettings::BuildGeneral(QWidget *ACard)
{
    TPlayerIni *P = FTargets.Player;
    TSystemIni *S = FTargets.System;
    TProfileStd *R = FTargets.Profile;
    TSettingsPage p(this, ACard);
    QCheckBox *autostart = p.Check("cbAutostart", QStringLiteral("Start at log-in"));
    // The box shows whether the autostart file exists, not a stored setting. This binding only
    // loads; it has no save part.
    AddBinding([this, autostart] { autostart->setChecked(QFile::exists(AutostartFile())); }, nullptr);
    connect(p.Button("lStartupOptions", QStringLiteral("Startup options")), &QPushButton::clicked, this, [this] {
        // Created at the first click and then kept. Its controls are filled only at that moment,
        // so what the user entered is still there when the dialog is opened again before OK.
        if (!StartupOptionsFrm) {
            StartupOptionsFrm = new TStartupOptionsFrm(FTargets.Player, this);
            StartupOptionsFrm->UpdateControls();
        }
        StartupOptionsFrm->exec();
    });
    // The counterpart of the button above: a dialog that was never opened was never filled either,
    // so there is nothing to take over from it.
    AddBinding(nullptr, [this] {
        if (StartupOptionsFrm)
            StartupOptionsFrm->UpdateSettings();
    });
    p.Check("chWatchdog", QStringLiteral("Restart the program if it crashes or hangs"), S, "IsWatchdog");
    p.Check("chAskOnclose", QStringLiteral("Ask on close"), P, "AskOnExit");
    p.Check("cbTaskbarBtn", QStringLiteral("Place button on the taskbar"), R, "Taskbar_btn");
    p.Group("gbStartup", QStringLiteral("Upon startup"));
    {
        // Both boxes have no object, because their state is read from the startup command file and
        // not from a property. The binding below only shows that state.
        QCheckBox *start = p.Check("cbStartPlay", QStringLiteral("Start playlist"));
        QCheckBox *resume = p.Check("cbResumePlay", QStringLiteral("Resume playback"));
        AddBinding(
            [this, start, resume] {
                const vc::TAutoexecState state = vc::ReadAutoexecState(AutoexecFile());
                start->setChecked(state.StartPlaylist);
                resume->setChecked(state.ResumePlaylist);
            },
            nullptr);
    }
    p.EndGroup();
    p.List("cbAddInfoStorage", QStringLiteral("Additional track information storage location"),
           {QStringLiteral("Tag (APEv2)"), QStringLiteral("Database (SQLite)"), QStringLiteral("Database (MySQL)"),
            QStringLiteral("File"), QStringLiteral("File (Subdir)")});
    {
        auto *c = Control<QComboBox>("cbAddInfoStorage");
        AddBinding(
            [S, c] {
                // The stored number is the list index plus one: 3 selects index 2, the MySQL
                // entry, and saving index 2 writes 3. A setting that was never made shows the
                // first entry, and OK then stores 1. A number with no entry leaves the box empty.
                const int v = S->property("AdditionalInfoStorage").toInt();
                const int notSet = int(TAddInfoStorageType::aiNotSet);
                c->setCurrentIndex(v == notSet ? 0 : (v - 1 >= 0 && v - 1 < c->count() ? v - 1 : -1));
            },
            [S, c] {
                // With nothing selected the stored number is kept, so opening the dialog and
                // pressing OK does not destroy a value the list cannot show.
                if (c->currentIndex() >= 0)
                    S->setProperty("AdditionalInfoStorage", c->currentIndex() + 1);
            });
    }
    connect(p.Button("btDBParams", QStringLiteral("Settings"), QStringLiteral("Database settings")), &QPushButton::clicked,
            this, [this, S] {
                // Reads the choice on screen, which may not be saved yet, so the user can pick a
                // database and set it up in one go.
                const int choice = Control<QComboBox>("cbAddInfoStorage")->currentIndex();
                if (choice < 0)
                    return;
                std::unique_ptr<QDialog> f;
                // Index 2 is the MySQL entry. All the others, the tag and file entries included,
                // open the SQLite dialog.
                if (choice == 2)
                    f = std::make_unique<TMySqlFrm>(S, this);
                else
                    f = std::make_unique<TSQLiteFrm>(S, this);
                // Accepting the database dialog asks for a restart at once, whether or not the
                // options dialog itself is closed with OK afterwards.
                if (f->exec() == QDialog::Accepted)
                    NeedRestart = true;
            });
    p.Check("cbSortList", QStringLiteral("Sort playlist by column click"), R, "AllowSort");
    p.Check("chSortSchedule", QStringLiteral("Sort scheduled events list by column click"), R, "AllowScheduleSort");
    p.Check("chStorePlaylistFN", QStringLiteral("Remember playlist file names"), R, "RememberPlaylistFilenames");
    p.Check("chStoreScheduledTracks", QStringLiteral("Do not remove scheduled tracks from the playlist on exit"), P,
            "StoreScheduledTracks");
    p.Check("chAutoRemoveStop", QStringLiteral("Remove \"stop\" commands after execution"), R, "AutoRemoveStop");
    p.Text("edVTFolder", QStringLiteral("Voice track folder:"), P, "VoiceTracksFolder");
    connect(p.Button("btAdvancedSettings", QStringLiteral("Advanced configuration...")), &QPushButton::clicked, this,
            [this] {
                TAdvancedSettingsFrm f(this, *FTargets.Player, *FTargets.System);
                f.exec();
            });
    p.List("cbPriority", QStringLiteral("Priority"), {QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High")},
           S, "Priority");
    p.List("cbClose", QStringLiteral("Close button function"), {QStringLiteral("Minimize to the notification area"), QStringLiteral("Close the program")}, R,
           "CloseBtn");
    p.List("cbVolumeType", QStringLiteral("Volume"), {QStringLiteral("Linear"), QStringLiteral("Logarithmic")});
    {
        // Lg is an ordinary member with two states, so it cannot go through the property binding
        // of List. Index 1, the logarithmic entry, stands for true.
        auto *c = Control<QComboBox>("cbVolumeType");
        AddBinding([S, c] { c->setCurrentIndex(S->Lg ? 1 : 0); }, [S, c] { S->Lg = c->currentIndex() == 1; });
    }
    p.Check("cbAutoexec", QStringLiteral("Execute a command"), P, "AutostartCommandsEnabled");
    connect(p.Button("btAutoexec", QStringLiteral("..."), QStringLiteral("Startup commands")), &QPushButton::clicked, this,
            [this] { ShowStartupCommands(this, *FTargets.Player); });
    p.Check("chPreventSleep", QStringLiteral("Prevent the computer from entering sleep mode"), S, "DisableScreensaver");
}

void TfrmSettings::BuildPlayback()
{
    TPlayerIni *P = FTargets.Player;
    TSystemIni *S = FTargets.System;
    TProfileStd *R = FTargets.Profile;
    {
        // Each card is built in its own block, so that its builder ends, and closes the page with
        // its stretch, before the next card begins.
        TSettingsPage p(this, Card(PageControl1, 0));
        // The columns are the button's name, the caption's name, the caption and the name of the
        // label for the chosen device. A row's position is the output slot given to btJinDevClick,
        // so new rows belong at the end and the order must stay.
        static const char *outSlots[][4] = {{"Button16", "lbMainDevice", "Main sound card:", "lbMixerDev"},
                                         {"Button21", "lbMonitorDevice", "Monitor:", "lbMonitorDev"},
                                         {"Button22", "lbPrelistenDevice", "Prelisten:", "lbPrelistenDev"},
                                         {"btJinDev", "lbJingleDevice", "Jingles output:", "lbJingleDev"},
                                         {"btCartDev", "lbCartDevice", "Cart wall output:", "lbCartDev"},
                                         {"btAUX1", "lbAux1Device", "AUX 1:", "lbAUX1Dev"},
                                         {"btAUX2", "lbAux2Device", "AUX 2:", "lbAUX2Dev"}};
        int slot = 0;
        for (const auto &s : outSlots) {
            p.Label(s[1], QLatin1String(s[2]));
            p.Label(s[3], QString());
            // All these buttons read "Change...", so the accessible name is taken from the caption
            // without its last character: "Monitor:" becomes "Monitor". The slot is captured by
            // value, because the counter moves on with the loop.
            connect(p.Button(s[0], QStringLiteral("Change..."), QLatin1String(s[2]).chopped(1)), &QPushButton::clicked,
                    this, [this, slot] { btJinDevClick(slot); });
            ++slot;
            if (QLatin1String(s[0]) == QLatin1String("btJinDev"))
                p.Check("chJinMixer", QStringLiteral("Main soundcard"));
            if (QLatin1String(s[0]) == QLatin1String("btCartDev"))
                p.Check("chCartMixer", QStringLiteral("Main soundcard"));
        }
        // Ties a "Main soundcard" box to the type of a slot: ticked means the slot has no device
        // of its own and is stored as odNotUsed. If the device list is missing or too short, the
        // box stays clear and OK changes nothing.
        auto slotBinding = [this, S](const char *ABox, int ASlot) {
            auto *c = Control<QCheckBox>(ABox);
            AddBinding(
                [S, c, ASlot] {
                    TOutputDevicesList *l = S->OutputDevice;
                    c->setChecked(l && ASlot < l->Count() && l->GetItem(ASlot)->DevType == TOutputDevType::odNotUsed);
                },
                [S, c, ASlot] {
                    TOutputDevicesList *l = S->OutputDevice;
                    if (l && ASlot < l->Count())
                        l->GetItem(ASlot)->DevType = c->isChecked() ? TOutputDevType::odNotUsed : TOutputDevType::odRegular;
                });
        };
        // These are positions in outSlots, counted from 0: the jingles output is row 3 and the
        // cart wall row 4. They have to follow if the table is ever reordered.
        slotBinding("chJinMixer", 3);
        slotBinding("chCartMixer", 4);
        p.Check("chProduceSilence", QStringLiteral("Produce silent output when nothing is playing"), S, "ProduceSilence");
    }
    {
        TSettingsPage p(this, Card(PageControl1, 1));
        p.Check("cbCutSilence", QStringLiteral("Remove silence at the beginning and end of tracks"), R, "CutSilence");
        p.Db("uThreshold", QStringLiteral("Threshold: start"), P, "Threshold", -60, 100);
        p.Db("uThresholdEnd", QStringLiteral("end"), P, "ThresholdEnd", -60, 100);
        // The mute group stays hidden; OK still stores its values through the box limits.
        p.Group("gbMute", QStringLiteral("Mute"));
        p.Real("mutelev", QStringLiteral("Mute level:"), QStringLiteral("dB"), R, "MuteLevel", -31, -1, 1, 0.1);
        p.Ms("edMuteFade", QStringLiteral("Fade in/out"), QStringLiteral("sec"), R, "MuteFadeTime", 0, 10);
        // Must come before EndGroup: Parent is still the group box here, and afterwards it would
        // be the plain form that follows.
        p.Parent->hide();
        p.EndGroup();
        p.Check("chLPF", QStringLiteral("Low-pass filter (LPF)"), P, "UseLPF");
        p.Int("udLPFCutOff", QStringLiteral("Low-pass cut-off"), QStringLiteral("Hz"), P, "LPFCutOffFreq", 100, 20000);
        p.Check("chHPF", QStringLiteral("High-pass filter (HPF)"), P, "UseHPF");
        p.Int("udHPFCutOff", QStringLiteral("High-pass cut-off"), QStringLiteral("Hz"), P, "HPFCutOffFreq", 0, 10000);
        p.List("cbReplayGain", QStringLiteral("ReplayGain"),
               {QStringLiteral("Off"), QStringLiteral("Use Track replay gain"), QStringLiteral("Use Album replay gain")}, P,
               "ReplayGainType");
        p.Bar("PreampRG", QStringLiteral("Preamp for tracks with ReplayGain"), QStringLiteral("dB"), P, "ReplayGainPreampRG",
              -30, 30);
        p.Bar("PreampNoRG", QStringLiteral("Preamp for tracks w/o ReplayGain"), QStringLiteral("dB"), P,
              "ReplayGainPreampNoRG", -30, 30);
        p.Int("uNetBuffer", QStringLiteral("Network playback buffer:"), QStringLiteral("ms"), P, "NetBuffer", 1000, 200000);
        p.Int("uNetReadTimeout", QStringLiteral("Network read timeout:"), QStringLiteral("ms (0=no timeout)"), P,
              "NetReadTimeout", 0, 600000);
        p.Check("chSmoothSeeking", QStringLiteral("Smooth seeking"), P, "SmoothSeek");
        p.List("chResampleQuality", QStringLiteral("Resampling quality"),
               {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2 (default)"), QStringLiteral("3"), QStringLiteral("4")},
               P, "ResampleQuality");
        p.Ms("uFlashFinishingTrack", QStringLiteral("Flash ending track"), QStringLiteral("sec"), R, "FlashFinishingTrackMs",
             0, 300, TSettingsPage::msWholeSeconds);
        p.Ms("uFlashingExclude", QStringLiteral("Exclude tracks shorter than"), QStringLiteral("sec"), R,
             "FlashFinishingExcludeMs", 0, 300, TSettingsPage::msWholeSeconds);
        p.Check("chDSPMusicOnly", QStringLiteral("Apply main DSP to playback only (skip relay and microphone)"), S,
                "SeparateMicAndMusicDSP");
        p.Check("chMuteOnPrelistenSecondary",
                QStringLiteral("Mute playlist on prelisten in secondary modules (Cuebench, Fadecraft etc)"), P,
                "MutePlaybackOnPrelistenSecondary");
        p.Check("chBeepBeforeTrackEnds", QStringLiteral("Beep (play a tone on prelisten device) before a track ends"), R,
                "BeepBeforeTrackEnd");
        p.Bar("tbBeepVolume", QStringLiteral("Beep volume"), QStringLiteral("%"), R, "BeepVolume", 0, 100);
    }
    {
        TSettingsPage p(this, Card(PageControl1, 2));
        p.Ms("uStopFadeOut", QStringLiteral("Fade out on stop"), QStringLiteral("sec"), R, "StopFadeDuration", 0, 10);
        p.Ms("uNextFadeOut", QStringLiteral("Fade out on next track"), QStringLiteral("sec"), R, "NextTrackFadeOut", 0, 10);
        // Made without an object because it treats unknown values in its own way. A stored 7
        // leaves the box empty, and OK then writes 0 for "Line", where a bound list would have
        // stored -1.
        auto *shape = p.List("cbCFShape", QStringLiteral("Crossfade curve shape"),
                             {QStringLiteral("Line"), QStringLiteral("Parabola Down"), QStringLiteral("Parabola Up")});
        AddBinding(
            [P, shape] {
                const int v = P->property("CrossfadeCurve").toInt();
                shape->setCurrentIndex(v >= 0 && v < 3 ? v : -1);
            },
            [P, shape] {
                const int i = shape->currentIndex();
                P->setProperty("CrossfadeCurve", i == 1 || i == 2 ? i : 0);
            });
        p.Check("chDoNotCrossfadeInManual", QStringLiteral("Do not fade out tracks when playlist is in manual mode"), R,
                "DoNotCrossfadeInManual");
        p.Check("chDoNotCrossfadeShort", QStringLiteral("Do not crossfade short tracks "), R, "DoNotCrossfadeShortTracks");
        p.Int("uShortTrack", QStringLiteral("Short tracks"), QStringLiteral("seconds or less"), R, "ShortTrackDuration", 0,
              600);
        p.Group("gbCartWall", QStringLiteral("Cart wall"));
        p.Ms("uCPPlFO", QStringLiteral("Playlist fade out time when starting a cart:"), QStringLiteral("sec"), R,
             "CPPlaylistFadeOut", 0, 10);
        p.Ms("uCPPlFI", QStringLiteral("Playlist fade in time on cart stop:"), QStringLiteral("sec"), R, "CPPlaylistFadeIn",
             0, 10);
        p.Bar("tbCPPlaylistVol", QStringLiteral("Playlist volume when playing a cart:"), QStringLiteral("%"), R,
              "CPPlaylistVol", 0, 100);
        // Gives the label made by Bar another name. The slider keeps updating it, since it holds a
        // pointer, but a lookup must use the new name from here on.
        Control<QLabel>("tbCPPlaylistVolValue")->setObjectName(QStringLiteral("lbCPVolV"));
        p.Check("chCPRemoveSilence", QStringLiteral("Remove silence at the beginning and end of a track"), R, "CPGapKiller");
        p.Ms("uCPFI", QStringLiteral("Cart fade in time:"), QStringLiteral("sec"), R, "CPFadeIn", 0, 10);
        p.Ms("uCPFO", QStringLiteral("Cart fade out time:"), QStringLiteral("sec"), R, "CPFadeOut", 0, 10);
        // The setting is a time, not a switch: ticked with a playlist fade-out of 2 seconds it is
        // stored as 2000, clear as 0. With a fade-out of 0 a tick therefore stores 0, and the box
        // is clear the next time the page is loaded.
        QCheckBox *delay = p.Check("chCPDelayStart", QStringLiteral("Start cart after playlist fade out ends"));
        // After the playlist fade-out's own row, so the time just stored is the one taken.
        AddBinding([R, delay] { delay->setChecked(R->CPDelayStart > 0); },
                   [R, delay] { R->CPDelayStart = delay->isChecked() ? R->CPPlaylistFadeOut : 0; });
        p.EndGroup();
        p.Group("gbAutoIntro", QStringLiteral("Auto Intro"));
        p.Int("nbAutoIntroMusicAttDb", QStringLiteral("Attenuate music while Auto Intro is being played:"),
              QStringLiteral("dB"), P, "MusicAttForAutoIntro", -30, 0);
        p.Ms("nbAutoIntroMusicAttSec", QStringLiteral("fade:"), QStringLiteral("sec"), P, "MusicAttForAutoIntoFade", 0, 5);
        p.EndGroup();
    }
    {
        TSettingsPage p(this, Card(PageControl1, 3));
        p.Int("uVTAtt", QStringLiteral("Attenuate music while voice track is being played:"), QStringLiteral("dB"), P,
              "MusicAttForVT", -30, 0);
        p.Ms("feVTAttFade", QStringLiteral("fade:"), QStringLiteral("sec"), P, "MusicAttForVTFade", 0, 5);
        p.Ms("feVTAttFadeIn", QStringLiteral("fade in:"), QStringLiteral("sec"), P, "MusicAttForVTFadeIn", 0, 5);
        p.Text("mVTBed", QStringLiteral("Voice track bed:"), P, "VTBed");
        p.Int("uBedLevel", QStringLiteral("Bed level:"), QStringLiteral("dB"), P, "VTBedLevel", -40, 0);
        p.Ms("nbVtBedFadeIn", QStringLiteral("Fade in"), QStringLiteral("sec"), P, "VTBedFadeIn", 0, 5);
        p.Ms("nbVtBedFadeOut", QStringLiteral("Fade out"), QStringLiteral("sec"), P, "VTBedFadeOut", 0, 5);
        p.Ms("feVTMargin", QStringLiteral("Voice track margin:"), QStringLiteral("sec"), P, "VTMargin", 0, 5);
        p.Ms("nb_default_intro", QStringLiteral("Default intro value"), QStringLiteral("sec"), P, "DefaultIntro", 0, 600);
        p.Ms("nb_default_outro", QStringLiteral("Default outro value"), QStringLiteral("sec"), P, "DefaultOutro", 0, 600);
        p.Check("chVTIgnoreOutro", QStringLiteral("Ignore Outro point and always play voice tracks up to Intro"), P,
                "VTIgnoreOutro");
    }
}

void TfrmSettings::BuildRecording(QWidget *ACard)
{
    TSystemIni *S = FTargets.System;
    TProfileStd *R = FTargets.Profile;
    TSettingsPage p(this, ACard);
    // Built like the table of the outputs: a row's position is the slot given to btMicInputClick.
    // Row 0 has to remain the microphone, because the hidden group starts at row 1.
    static const char *inputs[][4] = {{"btMicInput", "lbMicDevice", "Microphone:", "lbMicBtnDev"},
                                      {"btLine1Input", "lbLine1Device", "Line input 1:", "lbInput1Dev"},
                                      {"btLine2Input", "lbLine2Device", "Line input 2:", "lbInput2Dev"},
                                      {"btLine3Input", "lbLine3Device", "Line input 3:", "lbInput3Dev"}};
    int slot = 0;
    for (const auto &s : inputs) {
        // The line inputs are the advanced part of the page, shown on demand.
        if (slot == 1)
            p.Group("pnInputAdvanced", QStringLiteral("Line inputs"));
        p.Label(s[1], QLatin1String(s[2]));
        p.Label(s[3], QString());
        connect(p.Button(s[0], QStringLiteral("Change..."), QLatin1String(s[2]).chopped(1)), &QPushButton::clicked, this,
                [this, slot] { btMicInputClick(slot); });
        ++slot;
    }
    // Closes the group that was opened inside the loop, so the rows from here on belong to the
    // page again.
    p.EndGroup();
    QWidget *advanced = Control<QWidget>("pnInputAdvanced");
    advanced->hide();
    QPushButton *more = p.Button("Button7", QStringLiteral("Advanced"), QStringLiteral("Show the line inputs"));
    // Asks isHidden and not isVisible: a widget on a page that is not on screen is never visible,
    // while isHidden tells whether it was hidden itself.
    connect(more, &QPushButton::clicked, this, [advanced] { advanced->setVisible(advanced->isHidden()); });
    // Fills the empty device labels of this page and also those of the playback page, which has no
    // such binding of its own.
    AddBinding(
        [this] {
            UpdateOutputDeviceLabels();
            UpdateInputDeviceLabels();
        },
        {});
    // The desktop's sound settings, where the system has them.
    QPushButton *sound = p.Button("Button18", QStringLiteral("Sound properties"));
    // The path is empty when the program is not installed, and then the button is not shown at
    // all. The path is found once, while the page is built.
    const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    sound->setVisible(!mixer.isEmpty());
    // Started detached, so the mixer stays open when the dialog or the player is closed.
    connect(sound, &QPushButton::clicked, this, [mixer] { QProcess::startDetached(mixer, {}); });
    p.Check("chMuteMonitorWhenMic", QStringLiteral("Mute monitor sound card when the MIC is on"), R, "MuteMonitorWhenMicOn");
    p.Group("gbMicButton", QStringLiteral("MIC button"));
    p.Bar("tbMicMusicLev", QStringLiteral("Music level:"), QStringLiteral("dB"), S, "MicMusicVol", -50, -1);
    p.Ms("edMicFade", QStringLiteral("Fade out"), QStringLiteral("sec"), S, "MicMusicFadeOut", 0, 10);
    p.Ms("edMicFadeIn", QStringLiteral("Fade in"), QStringLiteral("sec"), S, "MicMusicFade", 0, 10);
    p.EndGroup();
    auto *amp = p.Bar("tbMicAmp2", QStringLiteral("Mic amplifier:"), QStringLiteral("dB"), S, "MicPreamp", -30, 30);
    Q_UNUSED(amp);
    // Switches the main window's microphone, as its own button does; unset, there is none to switch.
    QPushButton *preview = p.Button("btMicPreview", QStringLiteral("Preview"), QStringLiteral("Microphone preview"));
    preview->setCheckable(true);
    // The hook is tested here to grey out the button and again at each click, because the two
    // moments can be far apart.
    preview->setEnabled(bool(vc::SettingsApplyHooks().ToggleMicPreview));
    connect(preview, &QPushButton::clicked, this, [preview] {
        // A checkable button has already flipped itself by the time clicked arrives. Setting it to
        // what the hook returns makes it show the reported state, even if the switch did not
        // happen. setChecked does not raise clicked, so this does not repeat.
        if (vc::SettingsApplyHooks().ToggleMicPreview)
            preview->setChecked(vc::SettingsApplyHooks().ToggleMicPreview());
    });
    p.Check("chMicLocalMute", QStringLiteral("Disable local echo"), S, "MicLocalMute");
    p.Check("chPTT", QStringLiteral("Push-To-Talk"), R, "MicPushToTalk");
    connect(p.Button("btDSPMic", QStringLiteral("DSP"), QStringLiteral("Microphone DSP")), &QPushButton::clicked, this,
            [] { ShowMicDSPDialog(); });
    p.Check("chSidechain", QStringLiteral("Voice activated (sidechain compression)"), S, "MicSidechain");
    connect(p.Button("btSidechain", QStringLiteral("..."), QStringLiteral("Sidechain compressor")), &QPushButton::clicked,
            this, [this, S] {
                // Kept like the startup options dialog: filled once when it is first opened, with
                // its values taken over by the binding below only if it was opened at all.
                if (!SidechainFrm) {
                    SidechainFrm = new TSidechainFrm(S, this);
                    SidechainFrm->UpdateControls();
                }
                SidechainFrm->exec();
            });
    AddBinding(nullptr, [this] {
        if (SidechainFrm)
            SidechainFrm->UpdateSettings();
    });
    p.Check("chMicBed", QStringLiteral("Use bed"), S, "MicUseBed");
    connect(p.Button("btSelectMicBed", QStringLiteral("..."), QStringLiteral("Mic Bed")), &QPushButton::clicked, this,
            [this, S] {
                TMicBedFrm f(S, this);
                f.exec();
            });
}

void TfrmSettings::BuildView()
{
    TPlayerIni *P = FTargets.Player;
    TProfileStd *R = FTargets.Profile;
    {
        TSettingsPage p(this, Card(SuPageControl1, 0));
        // The last argument keeps a stored number that has no entry here. Such a value shows as an
        // empty box, and OK leaves it alone as long as the user picks nothing.
        p.List("cbNPVis", QStringLiteral("\"On Air\" visualization:"),
               {QStringLiteral("None"), QStringLiteral("Track Waveform"), QStringLiteral("Spectrum (bars)")}, P,
               "NowPlayingVis", 0, true);
        // Has its own binding because a change must be noticed as well. The comparison has to come
        // before the assignment, or the two texts would always be equal and
        // PlaylistTitleFormatChanged would never be set.
        QLineEdit *title = p.Text("edPlaylistTitleFormat", QStringLiteral("Title format:"), nullptr, nullptr);
        AddBinding([R, title] { title->setText(R->TitleFormat); },
                   [this, R, title] {
                       if (title->text() != R->TitleFormat)
                           PlaylistTitleFormatChanged = true;
                       R->TitleFormat = title->text();
                   });
        p.Label("lbTitleFormatHint", QStringLiteral("(%artist, %title, %year, %album, %genre, %len, %comment)"));
        p.Check("chIncludeStreamName", QStringLiteral("Include stream name in title"), R, "IncludeStreamNameInTitle");
        p.Check("chChangeStreamUrlDisplay",
                QStringLiteral("Substitute network stream URL for notifications and streaming title"), R, "HideStreamURL");
        // The field stands under the check box it belongs to and has no caption, so the last
        // argument gives it a name for screen readers.
        p.Text("edStrStreamHideURL", QString(), P, "StrStreamHideURL", QStringLiteral("Text shown for the stream address"));
        p.Check("chForce24h", QStringLiteral("Force 24h clock"), R, "ForceClock24h");
        p.Group("gbTimeZone", QStringLiteral("Change time zone (hours)"));
        // The second entry is an en dash, not a hyphen, so the sign is told by the index and never
        // by the text.
        auto *sign = p.List("cbClockAdjustSign", QStringLiteral("Sign"), {QStringLiteral("+"), QString(QChar(0x2013))});
        auto *hour = p.Int("nbHour", QStringLiteral("hour"), QString(), nullptr, nullptr, 0, 24);
        auto *minute = p.Int("nbMin", QStringLiteral("min"), QString(), nullptr, nullptr, 0, 59);
        auto *second = p.Int("nbSec", QStringLiteral("sec"), QString(), nullptr, nullptr, 0, 59);
        p.EndGroup();
        // Four controls edit one stored text. Index 1 of the sign list with 5, 30 and 0 is handed
        // over as negative, 5 hours, 30 minutes, 0 seconds; the braces follow the order of the
        // fields in TTimeZoneParts.
        AddBinding(
            [=] {
                vc::TTimeZoneParts t;
                // A text that cannot be read leaves the four controls as they are, and OK then
                // stores whatever they show.
                if (!vc::ParseTimeZoneOffset(P->TimeZoneS, t))
                    return;
                sign->setCurrentIndex(t.Negative ? 1 : 0);
                hour->setValue(t.Hours);
                minute->setValue(t.Minutes);
                second->setValue(t.Seconds);
            },
            [=] {
                P->TimeZoneS = vc::FormatTimeZoneOffset(
                    {sign->currentIndex() == 1, hour->value(), minute->value(), second->value()});
            });
        p.Int("uPlaylistSpacing", QStringLiteral("Playlist items spacing"), QString(), R, "PlaylistItemSpacing", 0, 50);
        p.Int("uSearchSpacing", QStringLiteral("Search list items spacing"), QString(), R, "SearchItemSpacing", 0, 50);
        p.List("cbFNColumn", QStringLiteral("Filename column"),
               {QStringLiteral("Full path"), QStringLiteral("File name and full path"), QStringLiteral("File name")}, R, "FnPlaylistColType");
        p.Check("chPlaylistGrid", QStringLiteral("Grid lines in a playlist"), R, "PlaylistGrid");
        p.Check("chPlaylistGridHorizontal", QStringLiteral("Horizontal grid lines only"), R, "PlaylistGridHorz");
        // The setting is a number of which this box knows only 1. Any other value shows as clear,
        // and OK then writes 0.
        QCheckBox *weather = p.Check("chShowWeather", QStringLiteral("Show weather and humidity in the main window"));
        AddBinding([R, weather] { weather->setChecked(R->MainWindowInfo == 1); },
                   [R, weather] { R->MainWindowInfo = weather->isChecked() ? 1 : 0; });
        p.Check("chFileExplorerTree", QStringLiteral("Tree View in File Explorer tabs"), P, "UseExplorerTree");
        p.List("cbNPBarTrackTitle", QStringLiteral("Nowplaying bar track title"),
               {QStringLiteral("Playlist title"), QStringLiteral("Broadcast title")}, R, "NowPlayingBarTrackTitle");
    }
    BuildStyle(Card(SuPageControl1, 1));
}

void TfrmSettings::BuildStyle(QWidget *ACard)
{
    TProfileStd *R = FTargets.Profile;
    TSettingsPage p(this, ACard);
    // The style page puts its rows into the current form, so they come before the rows added
    // below. It keeps no link to the builder itself, only to the widget and form it is given.
    StylePage = new TStylePage(this, p.Parent, p.Form, FTargets.DataFolder);
    // The colour dialog is given the form's own copies and not the profile. They are filled and
    // stored by the binding below, so the profile changes only with OK.
    connect(p.Button("Button12", QStringLiteral("..."), QStringLiteral("Nowplaying Colors")), &QPushButton::clicked, this,
            [this] {
                ShowNpColors(this, FNPWFColor, FNPSpectrumColor, FNPPlayedFillColor, FNPPlayedPosColor, FNPHidePlayedFill,
                             FNPTitleOnTop);
            });
    AddBinding(
        [this, R] {
            StylePage->LoadFromProfile(*R);
            FNPWFColor = R->NPWFColor;
            FNPSpectrumColor = R->NPSpectrumColor;
            FNPPlayedFillColor = R->NPPlayedFillColor;
            FNPPlayedPosColor = R->NPPlayedPosColor;
            FNPHidePlayedFill = R->NPHidePlayedFill ? 1 : 0;
            FNPTitleOnTop = R->NPTitleOnTop ? 1 : 0;
        },
        [this, R] {
            StylePage->SaveToProfile(*R);
            // Each pair joins a copy on the form with the profile field it belongs to. A copy
            // equal to clNone means that there is no colour to store, and the profile keeps the
            // one it has.
            for (auto [field, target] : {std::pair{FNPWFColor, &R->NPWFColor}, std::pair{FNPSpectrumColor, &R->NPSpectrumColor},
                                         std::pair{FNPPlayedFillColor, &R->NPPlayedFillColor},
                                         std::pair{FNPPlayedPosColor, &R->NPPlayedPosColor}})
                if (field != clNone)
                    *target = field;
            R->NPHidePlayedFill = FNPHidePlayedFill == 1;
            R->NPTitleOnTop = FNPTitleOnTop == 1;
            // Runs after the style page has saved, so these zeros replace any clock colours it may
            // have written.
            if (FResetClockLabelColor) {
                R->ClockFontColor = 0;
                R->HourFontColor = 0;
            }
        });
    // Binds a list of percentages through the text of its entries: a stored 125 is looked up as
    // "125%". If there is no such entry, AFirstWhenAbsent decides between the first entry and an
    // empty box. The inner lambdas capture by value, because they run long after this function has
    // returned.
    auto percent = [&](const char *AName, const QString &ALabel, const QStringList &AEntries, const char *AProp,
                       bool AFirstWhenAbsent) {
        auto *c = p.List(AName, ALabel, AEntries);
        AddBinding(
            [=] {
                const int i = c->findText(QString::number(R->property(AProp).toInt()) + QLatin1Char('%'));
                c->setCurrentIndex(i >= 0 ? i : (AFirstWhenAbsent ? 0 : -1));
            },
            [=] { R->setProperty(AProp, vc::PercentEntryValue(c->currentText())); });
    };
    p.List("cbIconSet", QStringLiteral("Interface icons"), {QStringLiteral("Flat"), QStringLiteral("Color")});
    p.List("cbPlaylistIcons", QStringLiteral("Playlist icons"), {QStringLiteral("Blue"), QStringLiteral("Solid")});
    // For lists in which an empty box would make no sense: a stored index outside the list shows
    // the first entry, and OK then stores 0. The list has to exist already, as it is looked up by
    // name.
    auto firstWhenAbsent = [&](const char *AName, const char *AProp) {
        auto *c = Control<QComboBox>(AName);
        AddBinding(
            [=] {
                const int v = R->property(AProp).toInt();
                c->setCurrentIndex(v >= 0 && v < c->count() ? v : 0);
            },
            [=] { R->setProperty(AProp, c->currentIndex()); });
    };
    firstWhenAbsent("cbIconSet", "IconSetIdx");
    firstWhenAbsent("cbPlaylistIcons", "PlaylistIconSet");
    const QStringList icons = {QStringLiteral("100%"), QStringLiteral("110%"), QStringLiteral("125%"), QStringLiteral("150%"),
                               QStringLiteral("175%"), QStringLiteral("200%"), QStringLiteral("225%")};
    percent("cbIconSize", QStringLiteral("Icon size"), icons, "IconScalePercent", true);
    percent("cbPlaylistIconSize", QStringLiteral("Icon size"), icons, "PlaylistIconScalePercent", true);
    // The last argument is false, so a zoom that is not among these entries leaves the box empty
    // instead of appearing as 100%.
    percent("cbSecondaryZoom", QStringLiteral("Secondary windows zoom"),
            {QStringLiteral("100%"), QStringLiteral("110%"), QStringLiteral("115%"), QStringLiteral("120%"),
             QStringLiteral("125%"), QStringLiteral("130%")},
            "SecondaryFormScalePercent", false);
    p.Int("uTabSize", QStringLiteral("Tab size"), QString(), R, "TabSize", 0, 100);
    // The system's selection style leaves no colour to choose.
    auto selection = [&](const char *ABox, const char *AProp, const char *ASample, const char *ALabel) {
        // The four names are the box, its property, the colour sample and the caption of the
        // sample. The last two are looked up at each change and skipped if they do not exist.
        QCheckBox *c = p.Check(ABox, QStringLiteral("System selection style"), R, AProp);
        auto follow = [this, c, ASample, ALabel] {
            for (const char *n : {ASample, ALabel})
                if (auto *w = findChild<QWidget *>(QLatin1String(n)))
                    w->setEnabled(!c->isChecked());
        };
        connect(c, &QCheckBox::toggled, this, follow);
        // The signal alone is not enough: loading a value the box already has raises no toggled.
        // This load runs after the one Check has added, so it sees the loaded state and sets the
        // sample to match.
        AddBinding(follow, nullptr);
    };
    selection("chStyleSystemSelection", "SelectionSystem", "pnPlaylistSelectionColor", "lbSelectionColor");
    selection("chStyleListsSelection", "SelectionSystemLists", "pnListsSelectionColor", "lbSelectionColorSecondary");
}

void TfrmSettings::BuildSilence(QWidget *ACard)
{
    TProfileStd *R = FTargets.Profile;
    TSettingsPage p(this, ACard);
    p.Check("cbQuiet", QStringLiteral("On"), R, "QOn");
    p.Bar("tbTime", QStringLiteral("Interval"), QStringLiteral("sec"), R, "QInterval", 1, 600);
    p.Db("uQThreshold", QStringLiteral("Silence Threshold:"), R, "QThreshold", -90, 100);
    p.Group("gbSilenceAction", QStringLiteral("Upon silence detection"));
    // The position in the array is the stored action minus one. The buttons share the group box as
    // parent, which makes them exclude one another.
    QRadioButton *actions[3];
    const char *names[3][2] = {{"RadioButton1", "Play next track"},
                               {"RadioButton2", "Start playlist from the beginning"},
                               {"RadioButton3", "Load auxiliary playlist"}};
    for (int i = 0; i < 3; ++i) {
        actions[i] = new QRadioButton(QLatin1String(names[i][1]), p.Parent);
        actions[i]->setObjectName(QLatin1String(names[i][0]));
        p.Form->addRow(actions[i]);
    }
    // One button has to be set from the start, so that the choice is never empty. Loading the page
    // replaces this.
    actions[0]->setChecked(true);
    AddBinding(
        [R, actions] {
            const int v = R->QAction;
            // A stored 3 selects index 2 and a stored 2 index 1. Any other number falls back to
            // the first action, and OK then stores 1.
            actions[v == 2 ? 1 : (v == 3 ? 2 : 0)]->setChecked(true);
        },
        [R, actions] { R->QAction = actions[0]->isChecked() ? 1 : (actions[1]->isChecked() ? 2 : 3); });
    p.EndGroup();
    p.Text("edList", QStringLiteral("Auxiliary playlist:"), R, "QList");
    p.Check("chLoadAuxWhenEmpty", QStringLiteral("Always load auxiliary playlist if main playlist is empty"), R,
            "QLoadAuxWhenEmpty");
    p.Check("chShuffleAuxList", QStringLiteral("Shuffle the auxiliary playlist before inserting"), R, "QShuffleAux");
}

void TfrmSettings::BuildBroadcast()
{
    TPlayerIni *P = FTargets.Player;
    TSystemIni *S = FTargets.System;
    {
        TSettingsPage p(this, Card(SuPageControl2, 0));
        // TSettingsLists also looks this box up by name: an output ticked in the list is started
        // at once only while it is checked.
        p.Check("cbBroadcast", QStringLiteral("Broadcasting enabled"), P, "bEnableBroadcast");
        QComboBox *encSrc = p.List("cbEncSrc", QStringLiteral("Source:"),
                                   {QStringLiteral("Audio mix"), QStringLiteral("Input 1 (LINE.IN)"),
                                    QStringLiteral("Input 2"), QStringLiteral("Input 3")},
                                   P, "BroadcastSource");
        // The user's choice only: loading the page does not count as a change.
        connect(encSrc, &QComboBox::activated, this, [this] { EncoderSrcChanged = true; });
        p.Check("chBroadcastIntro", QStringLiteral("Play intro file on connection"), P, "PlayIntro");
        p.Text("edBroadcastIntro", QString(), P, "IntroFile", QStringLiteral("Intro file"));
        p.Check("chShowOnAir", QStringLiteral("Show ON AIR when broadcasting is turned on"), P, "ShowOnAir");
        // Created before the group, so that it stands above the part it opens. The group starts
        // hidden and each click turns it over.
        QPushButton *advanced = p.Button("btBrAdvanced", QStringLiteral("Advanced"), QStringLiteral("Show the proxy server"));
        p.Group("Panel10", QStringLiteral("Proxy"));
        p.Text("edBroadcastProxy", QStringLiteral("Proxy server:"), S, "BroadcastProxy");
        p.EndGroup();
        QWidget *proxy = Control<QWidget>("Panel10");
        proxy->hide();
        connect(advanced, &QPushButton::clicked, this, [proxy] { proxy->setVisible(proxy->isHidden()); });
        p.Check("chStartPlaybackOnConnect", QStringLiteral("Start playback after connected to a server"), P,
                "StartPlaybackOnConnect");
        p.Check("chReconnectImmFirstTime", QStringLiteral("Immediately reconnect when disconnected the first time"), P,
                "ReconnectImmediatelyFirstTime");
        // ShowCustomEncoders returns before the list is refilled, so the descriptions pick up
        // renamed encoders. Lists is made after this page and only with a player, hence the test
        // at the click.
        connect(p.Button("btCustomEncoders", QStringLiteral("Custom encoders...")), &QPushButton::clicked, this, [this] {
            ShowCustomEncoders(this, FTargets.Player, FTargets.DataFolder,
                               [](QObject *AForm, const QString &ASection, bool AFrames, const QString &AProp) {
                                   TranslateForm(AForm, ASection, AFrames, AProp);
                               });
            // The outputs' descriptions name their custom encoders.
            if (Lists)
                Lists->FillEncoderList();
        });
    }
    {
        TSettingsPage p(this, Card(SuPageControl2, 1));
        // Bound by hand like the playlist title format: the new text is compared with the stored
        // one first, and EncoderTitleFormatChanged records a difference before it is overwritten.
        QPlainTextEdit *format = p.Memo("edTitleFormat", QStringLiteral("Title"), nullptr, nullptr);
        AddBinding([P, format] { format->setPlainText(P->BroadcastTitleFormat); },
                   [this, P, format] {
                       if (format->toPlainText() != P->BroadcastTitleFormat)
                           EncoderTitleFormatChanged = true;
                       P->BroadcastTitleFormat = format->toPlainText();
                   });
        p.Group("gbStationInfo", QStringLiteral("Station Info"));
        p.Text("ed_title", QStringLiteral("Name:"), P, "sStreamTitle");
        p.Text("ed_url", QStringLiteral("URL:"), P, "sStreamUrl");
        p.Text("ed_desc", QStringLiteral("Description:"), P, "sStreamDescription");
        p.Text("ed_genre", QStringLiteral("Genre:"), P, "sStreamGenre");
        p.Text("ed_ICQ", QStringLiteral("ICQ"), P, "sBroadcastICQ");
        p.Text("ed_AIM", QStringLiteral("AIM"), P, "sBroadcastAIM");
        p.Text("ed_IRC", QStringLiteral("IRC"), P, "sBroadcastIRC");
        p.EndGroup();
        p.Text("edStationLogo", QStringLiteral("Station Logo:"), P, "StationLogo");
        p.Check("chSendTrackArtwork", QStringLiteral("Send playing track artwork"), P, "SendTrackArtwork");
        // The index is stored as it is: 0 updates the title at the start of a track and 1
        // periodically.
        p.List("cbTitleUpdatePeriod", QStringLiteral("Update title"),
               {QStringLiteral("On track start"), QStringLiteral("Periodically")}, P, "BroadcastTitleUpdateType");
        p.Int("nbMetaUpdatePeriod", QStringLiteral("Period"), QStringLiteral("sec"), P, "BroadcastTitleUpdatePeriod", 1, 600);
    }
}

void TfrmSettings::BuildReport()
{
    TPlayerIni *P = FTargets.Player;
    {
        TSettingsPage p(this, Card(CardPanel1, 0));
        p.Check("cbReport", QStringLiteral("Create report"), P, "MakeReport");
        p.Check("cbReportSaveTrackNum", QStringLiteral("Save track number in the reports"), P, "ShowTrackNumberInReport");
        p.Text("edSaveLogTo", QStringLiteral("Reports folder"), P, "sReportFolder");
        p.Check("chStoreAddInfo", QStringLiteral("Store track information in report (required for Logvista)"), P,
                "StoreTrackInfoInReport");
        p.Check("chNetworkTitles", QStringLiteral("Add network stream track titles to the report"), P,
                "NetworkStreamTitlesInReport");
        p.Group("grpNowPlaying", QStringLiteral("Now playing"));
        p.Check("chExportTitle", QStringLiteral("Save playing track title to file"), P, "bEnableExport");
        p.Text("edExportFile", QStringLiteral("Filename"), P, "XMLExportFileName");
        // Neither list is bound to a property, because an older stored format may have to be split
        // into both of them first.
        auto *format = p.List("rgExportFormat", QStringLiteral("Format"),
                              {QStringLiteral("XML"), QStringLiteral("TXT"), QStringLiteral("Template")});
        auto *encoding = p.List("cbExportEncoding", QStringLiteral("Encoding"),
                                {QStringLiteral("UTF8 BOM"), QStringLiteral("UTF8"), QStringLiteral("ANSI (Windows-1252)")});
        // The older format is converted for the view only; OK stores the result.
        AddBinding(
            [this, P, format, encoding] {
                format->setItemText(2, npTemplate->text()); // the translated word
                // Works on copies, so showing the page does not alter the settings. An
                // iExportFormat of -1 means there is nothing old to convert, and the two newer
                // settings are taken directly.
                int f = P->ExportFormat, e = P->ExportEncoding;
                if (P->iExportFormat != -1)
                    vc::ConvertOldExportFormat(P->iExportFormat, f, e);
                format->setCurrentIndex(f >= 0 && f < format->count() ? f : -1);
                encoding->setCurrentIndex(e >= 0 && e < encoding->count() ? e : -1);
            },
            [P, format, encoding] {
                P->ExportFormat = format->currentIndex();
                P->ExportEncoding = encoding->currentIndex();
                // Marks the older setting as used up. Without this the next load would convert it
                // again and hide the format and encoding just saved.
                P->iExportFormat = -1;
            });
        p.Check("chIncludeNextTrack", QStringLiteral("Include next track info"), P, "IncludeNextTrack");
        p.Check("chExportArtwork", QStringLiteral("Save artwork"), P, "ArtworkExport");
        // Adds a "..." button that picks a file for AEdit. The builder is captured by reference
        // because this lambda is called only while the page is being made; the click handler
        // outlives it and therefore copies what it needs.
        auto artworkPicker = [this, &p](QLineEdit *AEdit, const char *AName, std::function<QString()> ACurrent) {
            connect(p.Button(AName, QStringLiteral("..."), QStringLiteral("Select %1").arg(AEdit->accessibleName())),
                    &QPushButton::clicked, this, [this, AEdit, ACurrent] {
                        const QFileInfo current(ACurrent());
                        // The dialog opens in the folder of the file now in use, with the name
                        // from the field but without its last extension: "cover.png" is offered as
                        // "cover".
                        const QString start = current.absoluteDir().filePath(QFileInfo(AEdit->text()).completeBaseName());
                        QString selected;
                        const QString picked = QFileDialog::getSaveFileName(
                            this, QString(), start, QStringLiteral("PNG (*.png);;JPEG (*.jpg)"), &selected);
                        if (picked.isEmpty())
                            return;
                        QString fn = picked;
                        // A name typed without an extension gets the one of the chosen filter, so
                        // "cover" becomes "cover.jpg" under the JPEG filter and "cover.png"
                        // otherwise. A name that already has an extension is kept.
                        if (QFileInfo(fn).suffix().isEmpty())
                            fn += selected.startsWith(QLatin1String("JPEG")) ? QStringLiteral(".jpg") : QStringLiteral(".png");
                        AEdit->setText(vc::DataFolderName(fn, FTargets.DataFolder));
                    });
        };
        artworkPicker(p.Text("edArtworkFN", QStringLiteral("Artwork filename"), P, "ArtworkExportFileName"),
                      "btExportArtworkSelect", [] { return GetArtworkExportFileName(); });
        artworkPicker(p.Text("edNextArtworkFN", QStringLiteral("Next track artwork filename"), P, "ArtworkExportFileNameNext"),
                      "btExportArtworkNextSelect", [] { return GetNextArtworkExportFileName(); });
        p.Check("cbFTPOn", QStringLiteral("Copy to FTP"), P, "bFTPOn");
        connect(p.Button("btFTPSettings", QStringLiteral("FTP settings...")), &QPushButton::clicked, this,
                [this] { ShowFTPSettings(this, *FTargets.Player); });
        connect(p.Button("btDefaultArtwork", QStringLiteral("Default artwork...")), &QPushButton::clicked, this, [this] {
            // The file name is joined on directly, so DataFolder has to end with a path separator.
            ShowDefaultArtworkDialog(this, QStringLiteral("Default Artwork"), FTargets.DataFolder + QStringLiteral("nocover.png"));
        });
        p.EndGroup();
        p.Group("grpPrevArtwork", QStringLiteral("Previous tracks artwork"));
        p.Check("chSavePrevArtwork", QStringLiteral("Save previous tracks artwork"), P, "ArtworkExportRecent");
        artworkPicker(p.Text("edArtworkPreviousFN", QStringLiteral("Filename"), P, "ArtworkExportFileNameRecent",
                             QStringLiteral("Previous tracks artwork filename")),
                      "btSelectRecentFN", [] { return GetRecentArtworkExportFileName(0); });
        p.EndGroup();
    }
    {
        TSettingsPage p(this, Card(CardPanel1, 1));
        p.Check("cbUseHttp", QStringLiteral("Use HTTP Request (send artist/title/duration info to specified URL)"), P,
                "bHTTPOn");
        connect(p.Button("btnEmailSettings", QStringLiteral("E-mail settings...")), &QPushButton::clicked, this,
                [this] { ShowEmailSettings(this, *FTargets.Player); });
    }
}

void TfrmSettings::BuildVideo(QWidget *ACard)
{
    TPlayerIni *P = FTargets.Player;
    TSystemIni *S = FTargets.System;
    TSettingsPage p(this, ACard);
    p.Check("chEnableVideo", QStringLiteral("Enable video playback support"), S, "EnableVideo");
    p.Check("cbShowVideoWindow", QStringLiteral("Display the video window when video playback begins"), P,
            "bShowVideoWindow");
    p.Check("chVideoFullscreen", QStringLiteral("Show video in fullscreen on monitor:"), P, "bVideoGoFullscreen");
    // Starts empty and without a binding: the entries depend on the screens connected and are made
    // at each load.
    auto *monitors = p.List("cbVideoMonitors", QStringLiteral("Monitor"), {});
    AddBinding(
        [P, monitors] {
            // A load can happen more than once, and without clearing first the monitors would be
            // listed again below the old ones.
            monitors->clear();
            const QList<QScreen *> screens = QGuiApplication::screens();
            for (int i = 0; i < screens.size(); ++i) {
                // Qt gives the size in scaled units. Multiplying by the screen's ratio brings back
                // real pixels: 1280 by 720 at 1.5 is listed as 1920x1080.
                const QSize sz = screens[i]->size() * screens[i]->devicePixelRatio();
                monitors->addItem(QStringLiteral("Monitor %1 (%2x%3)").arg(i + 1).arg(sz.width()).arg(sz.height()));
            }
            // If the stored screen is no longer connected, the box is empty and OK stores -1
            // instead of silently choosing another screen.
            const int v = P->iVideoMonitorNum;
            monitors->setCurrentIndex(v >= 0 && v < monitors->count() ? v : -1);
        },
        [P, monitors] { P->iVideoMonitorNum = monitors->currentIndex(); });
    p.Check("chVideoWindowTop", QStringLiteral("Video window always on top"), P, "bVideoWindowAlwaysTop");
    p.Check("chhideVideoOnAudioTrack", QStringLiteral("Hide video window when audio track is played"), P,
            "HideVideoWindowOnAudioTrack");
    p.Check("chImageNoVideo", QStringLiteral("Show image when no video is playing"), P, "VideoShowImageNoVideo");
    p.Text("edImageNoVideoPath", QString(), P, "VideoShowImageNoVideoPath", QStringLiteral("Image file"));
    p.Group("gbVideoEngine", QStringLiteral("Video playback engine"));
    QLabel *plugin = p.Label("lbPluginInstalled", QStringLiteral("Plugin installed."));
    plugin->setStyleSheet(QStringLiteral("color: green"));
    plugin->setVisible(IsLibVLCAvailable());
    p.EndGroup();
}

void TfrmSettings::BuildControls(QWidget *ACard)
{
    TProfileStd *R = FTargets.Profile;
    TSettingsPage p(this, ACard);
    p.Group("gbEnabledControls", QStringLiteral("Enabled controls"));
    p.Check("cbcbreak", QStringLiteral("\"Stop after this track\" button"), R, "btnBreak");
    p.Check("cbcrnd", QStringLiteral("\"Shuffle\" button"), R, "btnShuffle");
    QCheckBox *volume = p.Check("cbcvolume", QStringLiteral("Volume control"));
    AddBinding([R, volume] { volume->setChecked(R->ctrVolume); },
               [R, volume] {
                   R->ctrVolume = volume->isChecked();
                   // With the volume control switched off the user has nothing to set the level
                   // with, so it is put to a fixed 1000. It is not restored when the control is
                   // switched on again.
                   if (!R->ctrVolume)
                       R->Volume = 1000;
               });
    p.Check("cbcrepeat", QStringLiteral("\"Repeat track\" button"), R, "btnRepeat");
    p.Check("cbcrepeatlist", QStringLiteral("\"Repeat List\" button"), R, "btnRepeatList");
    p.Check("chControlManual", QStringLiteral("\"Manual\" Scheduler option"), R, "btnManual");
    p.Check("chSchedulerOn", QStringLiteral("\"On\" scheduler option"), R, "btnSchedulerOn");
    p.Check("chPrelistenMutePlaylist", QStringLiteral("Prelisten: Mute playback "), R, "AllowPrelistenMutePlaylist");
    p.EndGroup();
    p.List("cbPlayFunction", QStringLiteral("Play button function when playlist is paused:"),
           {QStringLiteral("Unpause"), QStringLiteral("Start track")}, R, "PlayButtonFunction");
    p.List("cbMouseDblFunction", QStringLiteral("Mouse double-click function in the playlist:"),
           {QStringLiteral("Do nothing"), QStringLiteral("Play track"), QStringLiteral("Prelisten track"),
            QStringLiteral("Play track if it is currently playing playlist, otherwise prelisten"),
            QStringLiteral("Open Cuebench")},
           R, "PlaylistDoubleClickFunction");
    p.List("cbMouseDoubleOtherLists", QStringLiteral("Mouse double-click function in file explorer and search:"),
           {QStringLiteral("Prelisten"), QStringLiteral("Add to the playlist")}, R, "OtherListsDoubleClickFunction");
    connect(p.Button("btHotKeys", QStringLiteral("Hot Keys...")), &QPushButton::clicked, this,
            [this, R] { ShowHotKeysDialog(this, *R); });
}

void TfrmSettings::BuildDtmf(QWidget *ACard)
{
    TPlayerIni *P = FTargets.Player;
    TSettingsPage p(this, ACard);
    p.Group("gbDtmfSource", QStringLiteral("Check DTMF on:"));
    // Stored numbers: 0 first line input, 1 the stream address, 2 and 3 the other inputs.
    const char *names[4][2] = {{"chDTMFLineIn", "Input 1 (LINE.IN)"},
                               {"chDTMFUrl", "URL"},
                               {"chDtmfInput2", "Input 2"},
                               {"chDtmfInput3", "Input 3"}};
    // The position in this array is the stored number, so the order of names must not change. As
    // in BuildSilence, the shared parent makes the buttons exclusive.
    QRadioButton *sources[4];
    for (int i = 0; i < 4; ++i) {
        sources[i] = new QRadioButton(QLatin1String(names[i][1]), p.Parent);
        sources[i]->setObjectName(QLatin1String(names[i][0]));
        p.Form->addRow(sources[i]);
    }
    AddBinding(
        [P, sources] {
            // An exclusive group does not let its checked button be cleared, so the rule is lifted
            // for that moment. After the loop none is set, and a stored number outside 0 to 3
            // leaves it that way.
            for (QRadioButton *b : sources)
                b->setAutoExclusive(false), b->setChecked(false), b->setAutoExclusive(true);
            if (P->DTMFSource >= 0 && P->DTMFSource < 4)
                sources[P->DTMFSource]->setChecked(true);
        },
        [P, sources] {
            // If no button is set, nothing is written, so a number this page cannot show survives
            // OK.
            for (int i = 0; i < 4; ++i)
                if (sources[i]->isChecked())
                    P->DTMFSource = i;
        });
    p.Text("edDTMFUrl", QStringLiteral("Stream address"), P, "DTMFUrl");
    p.EndGroup();
    // The setting is a linear level while the bar moves in whole decibels, so the binding is made
    // by hand. OK stores the level that belongs to the decibels shown, rounded from what was
    // loaded.
    auto *level = p.Bar("tbDTMFLev", QStringLiteral("Minimum DTMF signal level"), QStringLiteral("dB"), nullptr, nullptr,
                        -60, -1);
    AddBinding([P, level] { level->setValue(int(std::lround(vc::ThresholdToDb(P->DTMFThreshold)))); },
               [P, level] { P->DTMFThreshold = vc::DbToThreshold(level->value()); });
    p.Int("uDTMFFrame", QStringLiteral("DTMF checking frame before"), QStringLiteral("minutes"), P, "DTMFPeriod", -1000000,
          1000000);
    p.Int("uDTMFFrameAfter", QStringLiteral("after"), QStringLiteral("minutes"), P, "DTMFPeriodAfter", -1000000, 1000000);
    auto *delay = p.Int("flDTMFDelay", QStringLiteral("Delay event startup by (seconds):"), QString(), nullptr, nullptr, 0, 10);
    AddBinding([P, delay] { delay->setValue(int(std::lround(P->DTMFDelay))); },
               [this, P, delay] {
                   // The buffer is resized only if the delay really differs, not at each OK. The
                   // callback may be unset and takes milliseconds: 4 seconds are passed as 4000.
                   if (double(delay->value()) != P->DTMFDelay) {
                       if (ResizeDtmfBuffer)
                           ResizeDtmfBuffer(delay->value() * 1000);
                       P->DTMFDelay = delay->value();
                   }
               });
    p.List("cbDTMFChannelMode", QStringLiteral("Channel processing mode"),
           {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Left + Right"),
            QStringLiteral("Left - Right (counterphase)")},
           P, "DTMFChannelMode");
    p.Check("chDTMFSkipExitFT", QStringLiteral("Skip DTMF exit if any of the following file type are playing"), P,
            "DTMFSkipExitFT");
    // The file types the switch above names: the station's own (the two built-in ones are
    // never listed), row i standing for file type i + 2.
    auto *types = new QListWidget(p.Parent);
    types->setObjectName(QStringLiteral("lvFT2"));
    types->setAccessibleName(QStringLiteral("File types that skip the DTMF exit"));
    types->setMinimumHeight(ScaleByDPI(110));
    p.Form->addRow(types);
    TProfileStd *prof = FTargets.Profile;
    AddBinding([P, types, prof] {
                   FillFileTypeChecklist(types, false, P->DTMFSkipExitFTSelected, prof ? prof->GetFileTypes() : nullptr);
               },
               [P, types, prof] {
                   // Without a profile the file types come from the playback settings instead, and
                   // there may be none at all, which the loop below tests for.
                   const IPlaybackSettings *s = GetPlaybackSettings();
                   const TFileTypesArray *all = prof ? prof->GetFileTypes() : s ? s->FileTypes() : nullptr;
                   QStringList ids;
                   // Both counts limit the loop, since the ticked row i is looked up as entry i +
                   // 2: the first row stands for the third file type.
                   for (int i = 0; all && i < types->count() && i + 2 < all->Count(); ++i)
                       if (types->item(i)->checkState() == Qt::Checked)
                           ids << all->GetItem(i + 2)->Id;
                   P->DTMFSkipExitFTSelected = ids.join(QStringLiteral("\r\n"));
               });
    // Any edit of the detector's settings makes the caller start it again.
    for (QWidget *w : ACard->findChildren<QWidget *>()) {
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && w->objectName() != QLatin1String("chDTMFSkipExitFT"))
            connect(b, &QAbstractButton::clicked, this, [this] { NeedReinitDtmf = true; });
        else if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            connect(e, &QLineEdit::textEdited, this, [this] { NeedReinitDtmf = true; });
        else if (auto *s = qobject_cast<QSlider *>(w))
            connect(s, &QSlider::valueChanged, this, [this] { NeedReinitDtmf = true; });
        else if (auto *n = qobject_cast<QSpinBox *>(w))
            connect(n, &QSpinBox::valueChanged, this, [this] { NeedReinitDtmf = true; });
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::currentIndexChanged, this, [this] { NeedReinitDtmf = true; });
    }
}

void TfrmSettings::BuildApi(QWidget *ACard)
{
    TPlayerIni *P = FTargets.Player;
    TSettingsPage p(this, ACard);
    p.Check("chAPIEnable", QStringLiteral("Enable Remote Control"), P, "RemoteEnable");
    auto *port = p.Int("uRemotePort", QStringLiteral("Listen on port:"), QString(), P, "RemotePort", 1, 65535);
    // Filling the box with the stored port also raises valueChanged. Until InitFinished is set,
    // this must not count as a change, or merely opening the dialog would ask for a restart.
    connect(port, &QSpinBox::valueChanged, this, [this] {
        if (InitFinished)
            NeedRestart = true;
    });
    // The box never holds the stored password, so "Show password" shows only what was typed
    // or generated now.
    auto *password = new TSecretEdit(p.Parent);
    password->setObjectName(QStringLiteral("edRemotePassword"));
    password->setAccessibleName(QStringLiteral("Password"));
    auto *passwordLabel = new QLabel(QStringLiteral("Password:"), p.Parent);
    passwordLabel->setObjectName(QStringLiteral("lb_edRemotePassword"));
    passwordLabel->setBuddy(password);
    p.Form->addRow(passwordLabel, password);
    // Bind is not used for this row, so the property is entered in the form's list here.
    BoundProperties.append({P, QByteArray("RemotePassword")});
    // Only the fact that a password exists is passed to the field on loading. On OK the field gets
    // the stored string itself and writes to it.
    AddBinding([P, password] { password->ShowStored(!P->RemotePassword.isEmpty()); },
               [P, password] { password->StoreInto(P->RemotePassword); });
    connect(p.Button("btRemoteGenerate", QStringLiteral("Generate"), QStringLiteral("Generate password")),
            &QPushButton::clicked, password, [password] { password->SetTyped(vc::GeneratePassword()); });
    QCheckBox *show = p.Check("chShowPassword", QStringLiteral("Show password"));
    connect(show, &QCheckBox::toggled, password,
            [password](bool AOn) { password->setEchoMode(AOn ? QLineEdit::Normal : QLineEdit::Password); });
    p.Check("chAPILocalhostOnly", QStringLiteral("Allow connections from localhost only"), P, "RemoteLocalhostOnly");
}

void TfrmSettings::BuildScheduler(QWidget *ACard)
{
    TPlayerIni *P = FTargets.Player;
    TProfileStd *R = FTargets.Profile;
    TSettingsPage p(this, ACard);
    p.Int("uFlashTime", QStringLiteral("Scheduler event flashing time (sec):"), QString(), R, "ScheduleAnnounceTime", 0,
          1000);
    p.Int("nbScheduleFlashInterval", QStringLiteral("Flashing interval"), QStringLiteral("ms"), R, "ScheduleFlashInterval",
          0, 10000);
    p.Int("uGenerateTimeout",
          QStringLiteral("Maximum time to generate playlist by schedule (using \"generate\" command), seconds"), QString(), P,
          "GenerationTimeout", 2, 20000);
    p.Check("chDoNotStartWhenPaused", QStringLiteral("Do not start any scheduled events when the playlist is currently paused"),
            R, "DonotStartEventsWhenPaused");
    p.Check("chDoNotStartEventsMic", QStringLiteral("Do not start scheduled events when the MIC is on"), R,
            "DoNotStartEventsWhenMicOn");
    p.Check("chSchedulerDoNotStartPlayback", QStringLiteral("Do not start playback of the event if the playlist is stopped"),
            R, "DoNotStartEventsWhenPlaylistStopped");
    // The deviation is kept in milliseconds but edited in whole seconds: the upper limit of 1200
    // is stored as 1200000.
    p.Ms("uSweeperDelta", QStringLiteral("Sweeper selection: allowed duration deviation"), QStringLiteral("sec"), P,
         "SweeperDelta", 0, 1200, TSettingsPage::msWholeSeconds);
    p.Ms("edScheduleFade", QStringLiteral("Playlist fade in/out when overlay event is playing"), QStringLiteral("sec"), R,
         "ScheduleFadeTime", 0, 10);
    p.Ms("uOverlayFadeIn", QStringLiteral("Overlay playback fade in"), QStringLiteral("sec"), R, "OverlayFadeIn", 0, 10);
    p.Ms("uOverlayFadeOut", QStringLiteral("fade out"), QStringLiteral("sec"), R, "OverlayFadeOut", 0, 10);
    p.Check("chOverlayTitles",
            QStringLiteral("Send track titles from Overlay events when playlist is paused or muted by the event"), R,
            "SendOverlayEventsTitlesWhenPaused");
    p.List("cbWeatherSource", QStringLiteral("Weather data source"),
           {QStringLiteral("OpenWeatherMap"), QStringLiteral("AccuWeather")}, P, "WeatherDataSource");
    QLineEdit *owm = p.Text("edOwmApiKey", QStringLiteral("OpenWeatherMap API key (leave empty to use the default key)"), P,
                            "OpenWeatherMapApiKey");
    QLineEdit *accu = p.Text("edAccuKey", QStringLiteral("AccuWeather API key (leave empty to use the default key)"), P,
                             "AccuWeatherApiKey");
    // Service keys are secrets: masked like the remote password.
    owm->setEchoMode(QLineEdit::Password);
    accu->setEchoMode(QLineEdit::Password);
    // The keys are shown only on demand, all together.
    QList<QWidget *> keys{owm, accu};
    // Row has named the captions with this prefix. They are separate widgets and would stay on the
    // page if only the fields were hidden.
    for (const char *n : {"lb_edOwmApiKey", "lb_edAccuKey"})
        if (auto *l = Control<QWidget>(n))
            keys << l;
    for (QWidget *w : keys)
        w->hide();
    connect(p.Button("btWeatherSettings", QStringLiteral("Settings"), QStringLiteral("Weather service keys")),
            &QPushButton::clicked, this, [keys] {
                // One answer is used for all of them, so fields and captions cannot get out of
                // step. Asking each one separately would let a single odd one turn the wrong way
                // at each click.
                const bool show = keys.front()->isHidden();
                for (QWidget *w : keys)
                    w->setVisible(show);
            });
}

void TfrmSettings::BuildRelay(QWidget *ACard)
{
    TPlayerIni *P = FTargets.Player;
    TSettingsPage p(this, ACard);
    p.Text("edRelayTitle", QStringLiteral("Relay title format"), P, "RelayTitleFormat");
    // Never shown; OK stores the loaded values back.
    QCheckBox *wait = p.Check("chRelayWaitTrack", QStringLiteral("Wait for current track to finish"), P,
                              "RelayWaitSongToFinish");
    wait->hide();
    // The full range of int keeps the box from limiting the stored number. With narrower limits,
    // OK would change a setting the user never gets to edit.
    QSpinBox *maxWait = p.Int("uRelayMaxWait", QStringLiteral("Max time to wait"), QStringLiteral("sec"), P,
                              "RelayMaxWaitSong", INT_MIN, INT_MAX);
    maxWait->hide();
    if (QWidget *l = p.Form->labelForField(maxWait))
        l->hide();
    p.Ms("uRelayPlaylistFO", QStringLiteral("Playlist fade out when relay starts"), QStringLiteral("sec"), P,
         "RelayPlaylistFadeout", 0, 10);
    p.Ms("uRelayPlaylistFI", QStringLiteral("Playlist fade in when relay stops"), QStringLiteral("sec"), P,
         "RelayPlaylistFadeIn", 0, 10);
    p.Check("chRelayNextOnEnd", QStringLiteral("Start next song in the playlist when relay stops"), P, "RelayNextSongOnEnd");
    p.Ms("uRelayFadeIn", QStringLiteral("Relay fade in"), QStringLiteral("sec"), P, "RelayFadeIn", 0, 10);
    p.Ms("uRelayFadeOut", QStringLiteral("Relay fade out"), QStringLiteral("sec"), P, "RelayFadeOut", 0, 10);
    // Unlike the other silence thresholds, this setting is itself kept in decibels, so it goes
    // through Real without the conversion that Db makes.
    p.Real("uRelaySilenceThreshold", QStringLiteral("Silence Threshold"), QStringLiteral("dB"), P, "RelaySilenceThreshold",
           -90, 100, 1);
    p.Ms("uRelaySilenceDuration", QStringLiteral("Duration"), QStringLiteral("sec"), P, "RelaySilenceDuration", 0, 10);
    p.Int("nbRelayPlaylistVolume", QStringLiteral("Playlist volume when relay is connected"), QStringLiteral("%"), P,
          "RelayPlaylistVolume", 0, 100);
}
