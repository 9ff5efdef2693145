/*
 * Runs the one open form that edits the fade and mix values held in a profile's file types. Item 1
 * of the type array feeds the Music group, and the items from 2 on feed the combo box and the
 * controls below it. The two halves are stored differently: a change to a file type goes into the
 * profile as soon as a control signals it, while the Music values stay in their controls until
 * done() copies them back. Values are loaded on the first show, not in the constructor. Closing
 * then runs the ProfileChanged hook, and the form deletes itself once control is back in the event
 * loop.
 */
#include "player/settings/frm_crossfades.h"

#include "player/settings/settings_dialog.h"
#include "player/settings/settings_values.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/uihelpers.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace vc {

// clNone marks a type without a background of its own, which then takes the playlist's. The font
// colour falls back separately, so a type may have its own background and still use the profile's
// text colour.
QColor FileTypeBackColor(const TProfile &AProfile, const TPlFileType &AType)
{
    return TColorToQColor(AType.BackColor == clNone ? AProfile.PlaylistBg : AType.BackColor);
}

QColor FileTypeFontColor(const TProfile &AProfile, const TPlFileType &AType)
{
    return TColorToQColor(AType.Color == clNone ? AProfile.MainFont->Color : AType.Color);
}

// Paints rows that carry a colour role by hand, so the type's colours appear whatever the widget
// style would do with them. Rows with neither role go to the standard delegate. If just one role
// is set, the other yields a default QBrush: no fill for a missing background, black text for a
// missing foreground.
void TFileTypeColorDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                   const QModelIndex &AIndex) const
{
    const QVariant back = AIndex.data(Qt::BackgroundRole), fore = AIndex.data(Qt::ForegroundRole);
    if (!back.isValid() && !fore.isValid()) {
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
        return;
    }
    // A selected row drops the type's colours for the palette's highlight pair; otherwise the
    // current row could not be told from its neighbours.
    const bool selected = AOption.state & QStyle::State_Selected;
    // The view uses the same painter for other rows, so the pen and font set here have to be
    // undone by the restore() at the end.
    APainter->save();
    APainter->fillRect(AOption.rect, selected ? AOption.palette.highlight() : back.value<QBrush>());
    APainter->setPen(selected ? AOption.palette.highlightedText().color() : fore.value<QBrush>().color());
    APainter->setFont(AOption.font);
    APainter->drawText(AOption.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       AIndex.data(Qt::DisplayRole).toString());
    APainter->restore();
}

} // namespace vc

namespace {

// Being a QPointer, it also turns null when the form is destroyed along with its parent, so a
// later ShowCrossfadesDialog builds a new form.
QPointer<TCrossfadeFrm> TheCrossfadeFrm;

// The file-type fields by the controls' tags.
enum TFTTag { tgIsMix = 1, tgIsFadeOut, tgMix, tgFadeOut, tgDoNotMix, tgIsFadeIn, tgFadeIn, tgOverrideMix,
              tgMixPointDetect, tgMixPointThreshold, tgStartFadeoutOnMix };

// Dynamic property that ties a control to the field it edits. A control without it reads as 0,
// which no TFTTag uses, so the switch in cbjinmixClick falls to its default.
const char *const TagProperty = "Tag";

// ATag 0 leaves the property unset; the Music controls are made this way because WriteMusic reads
// them by name.
QCheckBox *Check(QWidget *AParent, const char *AName, const QString &ACaption, int ATag = 0)
{
    auto *c = new QCheckBox(ACaption, AParent);
    c->setObjectName(QLatin1String(AName));
    if (ATag)
        c->setProperty(TagProperty, ATag);
    return c;
}

// The unit is seconds or dB depending on the caller, always with one decimal and steps of 0.1.
TSuNumberBox *Number(QWidget *AParent, const char *AName, double AMin, double AMax, int ATag = 0)
{
    auto *b = new TSuNumberBox(AParent);
    b->setObjectName(QLatin1String(AName));
    b->SetMode(TNumberBoxMode::nbmFloat);
    b->SetDecimal(1);
    b->SetSmallStep(0.1);
    b->SetMinValue(AMin);
    b->SetMaxValue(AMax);
    if (ATag)
        b->setProperty(TagProperty, ATag);
    return b;
}

// Thresholds beyond what a rule holds (-80..+60 dB) would be stored and then shown as
// something else, so the boxes stop there.
constexpr double MinThresholdDb = -80.0, MaxThresholdDb = 60.0;

// The threshold to show; the rule keeps the limited amplitude.
double ShownThreshold(TPlFileType &AType)
{
    // The clamp writes to the profile's object, so merely showing a type can change an
    // out-of-range threshold. It has to come before the conversion, since an amplitude of 0 has no
    // finite level in dB.
    AType.MixPointThreshold = std::clamp(AType.MixPointThreshold, vc::MinThresholdAmp, vc::MaxThresholdAmp);
    return vc::ThresholdToDb(AType.MixPointThreshold);
}

// One row "check box, number, unit" of a group's grid.
void Row(QGridLayout *AGrid, int ARow, QCheckBox *ACheck, TSuNumberBox *ABox, QLabel *AUnit)
{
    AGrid->addWidget(ACheck, ARow, 0);
    if (ABox)
        AGrid->addWidget(ABox, ARow, 1);
    if (AUnit)
        AGrid->addWidget(AUnit, ARow, 2);
}

// Turns a caption into a name for screen readers: "&Mix" gives "Mix". text() returns a copy, so
// the button keeps its shortcut mark.
QString CaptionOf(const QAbstractButton *AButton)
{
    return AButton->text().remove(u'&');
}

} // namespace

// Builds and connects the controls but loads no values; showEvent does that. The profile is kept
// as a plain pointer and written to as late as done(), so it has to outlive the form.
TCrossfadeFrm::TCrossfadeFrm(TProfile *AProfile, vc::TCrossfadeHooks AHooks, QWidget *AParent)
    : TFormEx(AParent), FProfile(AProfile), FHooks(std::move(AHooks))
{
    setObjectName(QStringLiteral("CrossfadeFrm"));
    setWindowTitle(QStringLiteral("Crossfades"));
    // A window of its own and not modal: the rest of the program stays usable while the form is
    // open, which is why the profile and the type list can change under it.
    setWindowFlag(Qt::Window);
    setModal(false);
    auto *root = new QVBoxLayout(this);

    GroupBox5 = new QGroupBox(QStringLiteral("Music"), this);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    auto *mg = new QGridLayout(GroupBox5);
    cbmusmix = Check(GroupBox5, "cbmusmix", QStringLiteral("Mix"));
    musmix = Number(GroupBox5, "musmix", 0, 60);
    Label23 = vc::NamedLabel(GroupBox5, "Label23", QStringLiteral("sec"));
    chDetectMix = Check(GroupBox5, "chDetectMix", QStringLiteral("Trigger mix at"));
    uMixThreshold = Number(GroupBox5, "uMixThreshold", MinThresholdDb, MaxThresholdDb);
    lbMixDb = vc::NamedLabel(GroupBox5, "lbMixDb", QStringLiteral("dB"));
    cbmusfade = Check(GroupBox5, "cbmusfade", QStringLiteral("Fade out"));
    musfade = Number(GroupBox5, "musfade", 0, 60);
    Label24 = vc::NamedLabel(GroupBox5, "Label24", QStringLiteral("sec"));
    chFadeOutOnMix = Check(GroupBox5, "chFadeOutOnMix", QStringLiteral("Start fading out on mix"));
    cbmusfadein = Check(GroupBox5, "cbmusfadein", QStringLiteral("Fade in"));
    musin = Number(GroupBox5, "musin", 0, 60);
    Label22 = vc::NamedLabel(GroupBox5, "Label22", QStringLiteral("sec"));
    Row(mg, 0, cbmusmix, musmix, Label23);
    Row(mg, 1, chDetectMix, uMixThreshold, lbMixDb);
    Row(mg, 2, cbmusfade, musfade, Label24);
    Row(mg, 3, chFadeOutOnMix, nullptr, nullptr);
    Row(mg, 4, cbmusfadein, musin, Label22);
    root->addWidget(GroupBox5);

    GroupBox7 = new QGroupBox(QStringLiteral("File types"), this);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    auto *fg = new QGridLayout(GroupBox7);
    cbFileType = new QComboBox(GroupBox7);
    cbFileType->setObjectName(QStringLiteral("cbFileType"));
    cbFileType->setMaxVisibleItems(10);
    // The combo box is the delegate's parent, so the delegate is freed together with it.
    cbFileType->setItemDelegate(new vc::TFileTypeColorDelegate(cbFileType));
    btnEditTypes = vc::NamedButton(GroupBox7, "btnEditTypes", QStringLiteral("File types..."));
    cbjinmix = Check(GroupBox7, "cbjinmix", QStringLiteral("Mix"), tgIsMix);
    jinmix = Number(GroupBox7, "jinmix", 0, 60, tgMix);
    Label25 = vc::NamedLabel(GroupBox7, "Label25", QStringLiteral("sec"));
    chFTDetectMix = Check(GroupBox7, "chFTDetectMix", QStringLiteral("Trigger mix at"), tgMixPointDetect);
    uFTMixThreshold = Number(GroupBox7, "uFTMixThreshold", MinThresholdDb, MaxThresholdDb, tgMixPointThreshold);
    lb904 = vc::NamedLabel(GroupBox7, "lb904", QStringLiteral("dB"));
    cbjinfade = Check(GroupBox7, "cbjinfade", QStringLiteral("Fade out"), tgIsFadeOut);
    jinfade = Number(GroupBox7, "jinfade", 0, 60, tgFadeOut);
    Label26 = vc::NamedLabel(GroupBox7, "Label26", QStringLiteral("sec"));
    chFTFadeOutOnMix = Check(GroupBox7, "chFTFadeOutOnMix", QStringLiteral("Start fading out on mix"), tgStartFadeoutOnMix);
    cbjinfadein = Check(GroupBox7, "cbjinfadein", QStringLiteral("Fade in"), tgIsFadeIn);
    jinfadein = Number(GroupBox7, "jinfadein", 0, 60, tgFadeIn);
    Label1 = vc::NamedLabel(GroupBox7, "Label1", QStringLiteral("sec"));
    chFileTypeOverrideMix = Check(GroupBox7, "chFileTypeOverrideMix", QStringLiteral("Override mix with the previous track"),
                                  tgDoNotMix);
    flOverrideMix = Number(GroupBox7, "flOverrideMix", 0, 60, tgOverrideMix);
    lb0563 = vc::NamedLabel(GroupBox7, "lb0563", QStringLiteral("sec"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(cbFileType, 1);
    typeRow->addWidget(btnEditTypes);
    fg->addLayout(typeRow, 0, 0, 1, 3);
    Row(fg, 1, cbjinmix, jinmix, Label25);
    Row(fg, 2, chFTDetectMix, uFTMixThreshold, lb904);
    Row(fg, 3, cbjinfade, jinfade, Label26);
    Row(fg, 4, chFTFadeOutOnMix, nullptr, nullptr);
    Row(fg, 5, cbjinfadein, jinfadein, Label1);
    Row(fg, 6, chFileTypeOverrideMix, flOverrideMix, lb0563);
    root->addWidget(GroupBox7);

    auto *buttons = new QHBoxLayout;
    btEditSettings = vc::NamedButton(this, "btEditSettings", QStringLiteral("Fading settings..."));
    Button1 = vc::NamedButton(this, "Button1", QStringLiteral("?"));
    Button1->setAccessibleName(QStringLiteral("Help"));
    Button2 = vc::NamedButton(this, "Button2", QStringLiteral("OK"));
    Button2->setDefault(true);
    buttons->addWidget(btEditSettings);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    // Toggling a Music box just refreshes which controls are enabled; nothing reaches the profile
    // until WriteMusic.
    for (QCheckBox *c : {cbmusmix, chDetectMix, cbmusfade, chFadeOutOnMix, cbmusfadein})
        connect(c, &QCheckBox::toggled, this, &TCrossfadeFrm::UpdateEnabledStates);
    // The control is captured and passed on as the sender, so one handler can serve all the
    // file-type controls and pick the field by tag.
    for (QCheckBox *c : {cbjinmix, chFTDetectMix, cbjinfade, chFTFadeOutOnMix, cbjinfadein, chFileTypeOverrideMix})
        connect(c, &QCheckBox::toggled, this, [this, c] { cbjinmixClick(c); });
    for (TSuNumberBox *b : {jinmix, uFTMixThreshold, jinfade, jinfadein, flOverrideMix})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { cbjinmixClick(b); });
    connect(cbFileType, &QComboBox::currentIndexChanged, this, &TCrossfadeFrm::cbFileTypeChange);
    connect(btnEditTypes, &QPushButton::clicked, this, &TCrossfadeFrm::btnEditTypesClick);
    connect(btEditSettings, &QPushButton::clicked, this, [this] {
        if (FHooks.OpenSettings)
            FHooks.OpenSettings(2, 1);
    });
    connect(Button1, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/crossfades.htm")); });
    // There is no Cancel: OK takes the same path as the other ways of closing, and the values are
    // kept in each case.
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
}

TCrossfadeFrm::~TCrossfadeFrm()
{
    if (TheCrossfadeFrm == this)
        TheCrossfadeFrm = nullptr;
}

// Combo row 0 is item 2 of the array, because items 0 and 1 are not listed. With five types, rows
// 0 to 2 give items 2 to 4, and row 3 would give null. Null also comes back for an empty combo box
// or a missing profile, so callers have to test for it.
TPlFileType *TCrossfadeFrm::SelectedType() const
{
    const int i = cbFileType->currentIndex();
    TFileTypesArray *types = FProfile ? FProfile->FileTypes : nullptr;
    if (i < 0 || !types || i + 2 >= types->Count())
        return nullptr;
    return types->Items(i + 2);
}

// Rebuilds the list from the profile and selects its first type, so an earlier selection is lost.
// Rows have to be added in array order from item 2 without gaps, or the row + 2 rule in
// SelectedType would point at the wrong type.
void TCrossfadeFrm::FillFileTypes()
{
    if (!FProfile)
        return;
    ApplyFormSettings(this);
    // clear(), the first addItem() and setCurrentIndex() would each signal a changed index and
    // load a half-built list. With the signals held back, the load has to be called by hand at the
    // end.
    const QSignalBlocker block(cbFileType);
    cbFileType->clear();
    const TFileTypesArray *types = FProfile->FileTypes;
    for (int i = 2; i < types->Count(); ++i) {
        const TPlFileType *t = types->Items(i);
        cbFileType->addItem(t->Name);
        const int row = cbFileType->count() - 1;
        cbFileType->setItemData(row, QBrush(vc::FileTypeBackColor(*FProfile, *t)), Qt::BackgroundRole);
        cbFileType->setItemData(row, QBrush(vc::FileTypeFontColor(*FProfile, *t)), Qt::ForegroundRole);
    }
    QPalette pal = cbFileType->palette();
    pal.setColor(QPalette::Base, vc::TColorToQColor(FProfile->PlaylistBg));
    cbFileType->setPalette(pal);
    if (cbFileType->count() > 0)
        cbFileType->setCurrentIndex(0);
    cbFileTypeChange();
}

// Copies the selected type into the controls. With no type selected it returns early, and the
// controls keep what they showed.
void TCrossfadeFrm::cbFileTypeChange()
{
    TPlFileType *t = SelectedType();
    if (!t)
        return;
    // Setting a control fires the same signal as a user's edit. Without this flag cbjinmixClick
    // would write each value straight back, and a stored 2.25 would come back rounded to the one
    // decimal the box holds.
    SkipFTUpdate = true;
    try {
        cbjinmix->setChecked(t->IsMix);
        cbjinfade->setChecked(t->IsFadeOut);
        jinmix->SetValue(t->Mix);
        jinfade->SetValue(t->FadeOut);
        chFileTypeOverrideMix->setChecked(t->DoNotMix);
        cbjinfadein->setChecked(t->IsFadeIn);
        jinfadein->SetValue(t->FadeIn);
        flOverrideMix->SetValue(t->OverrideMix);
        chFTDetectMix->setChecked(t->MixPointDetect);
        uFTMixThreshold->SetValue(ShownThreshold(*t));
        chFTFadeOutOnMix->setChecked(t->StartFadeoutOnMix);
    } catch (...) {
        // If the flag stayed set after an exception, all later edits to file types would be
        // ignored without a sign.
        SkipFTUpdate = false;
        throw;
    }
    SkipFTUpdate = false;
    // The toggles above were ignored because of the flag, so the enabled states still belong to
    // the previous type until this call.
    UpdateEnabledStates();
}

// Stores one edited control in the selected type at once. For example, 2.5 typed into jinmix
// arrives as a number box with tag tgMix, so v is 2.5 and Mix becomes 2.5.
void TCrossfadeFrm::cbjinmixClick(QObject *ASender)
{
    if (SkipFTUpdate)
        return;
    UpdateEnabledStates();
    auto *check = qobject_cast<QCheckBox *>(ASender);
    auto *box = qobject_cast<TSuNumberBox *>(ASender);
    if (!check && !box)
        return;
    TPlFileType *t = SelectedType();
    if (!t)
        return;
    // A number box always gives false here and a check box gives 0.0 below, so a tag for a switch
    // must sit on a check box and a tag for a number on a number box. A mismatch would store false
    // or zero.
    const bool on = check && check->isChecked();
    const double v = box ? box->Value() : 0.0;
    switch (ASender->property(TagProperty).toInt()) {
    case tgIsMix: t->IsMix = on; break;
    case tgIsFadeOut: t->IsFadeOut = on; break;
    case tgMix: t->Mix = float(v); break;
    case tgFadeOut: t->FadeOut = float(v); break;
    case tgDoNotMix: t->DoNotMix = on; break;
    case tgIsFadeIn: t->IsFadeIn = on; break;
    case tgFadeIn: t->FadeIn = float(v); break;
    case tgOverrideMix: t->OverrideMix = float(v); break;
    case tgMixPointDetect: t->MixPointDetect = on; break;
    // The box shows dB but the rule holds an amplitude, hence the conversion; ShownThreshold does
    // the reverse when loading.
    case tgMixPointThreshold: t->MixPointThreshold = vc::DbToThreshold(v); break;
    case tgStartFadeoutOnMix: t->StartFadeoutOnMix = on; break;
    default: break;
    }
}

// Greys out controls whose switch is off, without altering their values: unticking Mix and ticking
// it again brings back the same seconds.
void TCrossfadeFrm::UpdateEnabledStates()
{
    auto pair = [](QWidget *A, QWidget *B, bool AOn) {
        A->setEnabled(AOn);
        B->setEnabled(AOn);
    };
    pair(musmix, Label23, cbmusmix->isChecked());
    chDetectMix->setEnabled(cbmusmix->isChecked());
    // The threshold depends on two switches. With Mix off and the trigger ticked it is disabled,
    // yet the trigger stays ticked and is stored that way.
    pair(uMixThreshold, lbMixDb, cbmusmix->isChecked() && chDetectMix->isChecked());
    pair(musfade, Label24, cbmusfade->isChecked());
    chFadeOutOnMix->setEnabled(cbmusfade->isChecked());
    pair(musin, Label22, cbmusfadein->isChecked());

    pair(jinmix, Label25, cbjinmix->isChecked());
    chFTDetectMix->setEnabled(cbjinmix->isChecked());
    pair(uFTMixThreshold, lb904, cbjinmix->isChecked() && chFTDetectMix->isChecked());
    pair(jinfade, Label26, cbjinfade->isChecked());
    chFTFadeOutOnMix->setEnabled(cbjinfade->isChecked());
    pair(jinfadein, Label1, cbjinfadein->isChecked());
    pair(flOverrideMix, lb0563, chFileTypeOverrideMix->isChecked());
}

// Copies the Music group into item 1, disabled controls included, so the numbers behind a
// switched-off option survive. An array with fewer than two items has no such entry and is left
// alone.
void TCrossfadeFrm::WriteMusic()
{
    TFileTypesArray *types = FProfile ? FProfile->FileTypes : nullptr;
    if (!types || types->Count() < 2)
        return;
    TPlFileType *m = types->Items(1);
    m->IsMix = cbmusmix->isChecked();
    m->Mix = float(musmix->Value());
    m->MixPointDetect = chDetectMix->isChecked();
    m->MixPointThreshold = vc::DbToThreshold(uMixThreshold->Value());
    m->IsFadeOut = cbmusfade->isChecked();
    m->FadeOut = float(musfade->Value());
    m->StartFadeoutOnMix = chFadeOutOnMix->isChecked();
    m->IsFadeIn = cbmusfadein->isChecked();
    m->FadeIn = float(musin->Value());
}

// Refilling afterwards picks up types that were added, removed, renamed or recoloured meanwhile;
// the first type is then selected again.
void TCrossfadeFrm::btnEditTypesClick()
{
    if (FHooks.OpenSettings)
        FHooks.OpenSettings(1, -1);
    // The dialog may have been closed meanwhile (the options dialog runs its own loop).
    if (!FClosed)
        FillFileTypes();
}

void TCrossfadeFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Show events come again, for instance when a minimised window is restored. Loading a second
    // time would replace Music edits not yet stored with the profile's old values.
    if (FShown)
        return;
    FShown = true;
    SkipFTUpdate = false;
    FillFileTypes();
    if (FProfile && FProfile->FileTypes->Count() >= 2) {
        TPlFileType *m = FProfile->FileTypes->Items(1);
        cbmusmix->setChecked(m->IsMix);
        musmix->SetValue(m->Mix);
        chDetectMix->setChecked(m->MixPointDetect);
        uMixThreshold->SetValue(ShownThreshold(*m));
        cbmusfade->setChecked(m->IsFadeOut);
        musfade->SetValue(m->FadeOut);
        chFadeOutOnMix->setChecked(m->StartFadeoutOnMix);
        cbmusfadein->setChecked(m->IsFadeIn);
        musin->SetValue(m->FadeIn);
    }
    // Translation has to come before the copying below, which takes over the finished texts for
    // captions and accessible names.
    TranslateForm(this, QStringLiteral("Form1.Captions"), false);
    TranslateForm(this, QStringLiteral("Crossfades.Captions"), false);
    // Texts shown twice are translated once.
    GroupBox7->setTitle(btnEditTypes->text().remove(QStringLiteral("...")));
    Label1->setText(Label25->text());
    lb0563->setText(Label25->text());
    cbjinfadein->setText(cbmusfadein->text());
    chFTDetectMix->setText(chDetectMix->text());
    lb904->setText(lbMixDb->text());
    chFTFadeOutOnMix->setText(chFadeOutOnMix->text());
    const QString fadeIn = CaptionOf(cbmusfadein), mix = CaptionOf(cbmusmix), detect = CaptionOf(chDetectMix),
                  fadeOut = CaptionOf(cbmusfade);
    musin->setAccessibleName(fadeIn);
    musmix->setAccessibleName(mix);
    uMixThreshold->setAccessibleName(detect);
    musfade->setAccessibleName(fadeOut);
    jinfadein->setAccessibleName(fadeIn);
    jinmix->setAccessibleName(mix);
    uFTMixThreshold->setAccessibleName(detect);
    jinfade->setAccessibleName(fadeOut);
    flOverrideMix->setAccessibleName(CaptionOf(chFileTypeOverrideMix));
    cbFileType->setAccessibleName(GroupBox7->title().trimmed());
    // A Music switch that already had its loaded state sends no toggled signal, so the enabled
    // states are set once more for the whole form.
    UpdateEnabledStates();
}

// Every way of closing (OK, Esc, the close box) ends here.
void TCrossfadeFrm::done(int AResult)
{
    TFormEx::done(AResult);
    // A second call of done() stops here, so the values are stored, the hook is run and the
    // deletion is requested once.
    if (FClosed)
        return;
    FClosed = true;
    WriteMusic();
    // Cleared before the hook runs: code called from there gets null from CrossfadeFrm(), and
    // ShowCrossfadesDialog would create a new form and not raise this closing one.
    if (TheCrossfadeFrm == this)
        TheCrossfadeFrm = nullptr;
    if (FHooks.ProfileChanged)
        FHooks.ProfileChanged();
    // Closing often starts in a click on one of the form's own buttons; deleting at once would
    // destroy that button while its signal is still being delivered.
    deleteLater();
}

TCrossfadeFrm *CrossfadeFrm()
{
    return TheCrossfadeFrm;
}

// If a form is already open, it is brought to the front and keeps the profile and hooks it was
// created with; the arguments of this call are then not used.
void ShowCrossfadesDialog(QWidget *AParent, TProfile *AProfile, vc::TCrossfadeHooks AHooks)
{
    if (!TheCrossfadeFrm)
        TheCrossfadeFrm = new TCrossfadeFrm(AProfile, std::move(AHooks), AParent);
    TheCrossfadeFrm->show();
    TheCrossfadeFrm->raise();
    TheCrossfadeFrm->activateWindow();
}
