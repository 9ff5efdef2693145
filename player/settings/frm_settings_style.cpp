/*
 * Builds the style page of the settings form and moves its values between the widgets, a profile
 * and saved style files. One table drives it all: each row becomes a clickable sample, and the
 * same rows tell the template routines which properties to read or write. A load fills the samples
 * and then replaces "none" colours with the colour they follow; a save turns matching colours back
 * into "none". User picks change just the widgets and a few form fields until SaveToProfile or
 * SaveStyleAs runs. Style files also cover controls and fields that belong to the settings form,
 * which are reached by object name or through F.
 */
#include "player/settings/frm_settings_style.h"

#include "player/settings/frm_settings.h"
#include "player/settings/settings_values.h"

#include "core/interfacestyle.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "player/panels/frm_additem.h"
#include "ui/uihelpers_widgets.h"
#include "ui/vc_styles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {

// Decides what a sample shows and what a click does: skColor is an empty swatch that opens the
// colour picker, skFont shows "AaBb" and opens the font picker, and skTrack shows "Track" and pops
// up a menu offering both.
enum TSampleKind { skColor, skFont, skTrack };

// A sample and the settings it shows: the profile's and the style file's property names
// of its colour and its font (null: none).
struct TSampleRow
{
    // Object name of the sample widget and the key that TStylePage::Sample looks up. Several
    // routines spell these names out, so a rename here must be repeated there.
    const char *Name;
    const char *LabelName;
    const char *Label;
    TSampleKind Kind;
    // The profile and the style file need separate columns because some names differ, such as
    // "PlayingBg" against "PlayingBackground". Where an entry is null, the loops skip that half of
    // the sample on both load and save.
    const char *ProfileColor, *ProfileFont, *StyleColor, *StyleFont;
};

// Row order is part of the contract. It sets the order on the form, Activate uses a sample's
// position as an index into this table, and WriteSamples addresses rows 14 and 15 (pnTrackPreview
// and pnPlayedTrack, counting from 0) by number. A row inserted above them means changing those
// numbers too.
const TSampleRow kSamples[] = {
    {"Panel3", "lbplback", "Playlist background:", skColor, "PlaylistBg", nullptr, "PlaylistBg", nullptr},
    {"Panel2", "lbpltext", "Playlist font:", skFont, nullptr, "MainFont", nullptr, "MainFont"},
    {"Panel4", "Label417", "Window color:", skColor, "WindowColor", nullptr, "WindowColor", nullptr},
    {"Panel5", "lbWindowFont", "Window font:", skFont, nullptr, "WindowFont", nullptr, "WindowFont"},
    {"Panel6", "lbCountDownFont", "Countdown clock font:", skFont, nullptr, "CountersFont", nullptr, "CountersFont"},
    {"Panel7", "lbSecondaryFont", "Secondary windows font:", skFont, nullptr, "AuxFont", nullptr, "AuxFont"},
    {"pnSplitterColor", "lbSplitterColor", "Resize splitter color:", skColor, "SplitterColor", nullptr, "SplitterColor", nullptr},
    {"Panel8", "lbTabsColor", "Tabs color:", skColor, "TabsColor", nullptr, "TabsColor", nullptr},
    {"pnActivePlaylistTabColor", "lbActivePlaylistTabColor", "Active playlist tab", skColor, "TabsActivePlaylistColor",
     nullptr, "TabsActivePlaylistColor", nullptr},
    {"Panel9", "lbLsitsBg", "Controls background:", skColor, "ListsColor", nullptr, "ListsColor", nullptr},
    {"Panel12", "lbFrameColor", "Frame color:", skColor, "FrameColor", nullptr, "FrameColor", nullptr},
    {"Panel15", "lbCartWallFont", "Cart wall font", skFont, nullptr, "CartWallFont", nullptr, "CartWallFont"},
    {"pnPlaylistSelectionColor", "lbSelectionColor", "Selection color (playlist)", skColor, "SelectionColor", nullptr,
     "PlaylistSelectionColor", nullptr},
    {"pnListsSelectionColor", "lbSelectionColorSecondary", "Selection color (lists)", skColor, "SelectionColorLists",
     nullptr, "SelectionColorLists", nullptr},
    {"pnTrackPreview", "lbPlayingMark", "Playing track emphasizing", skTrack, "PlayingBg", "PlayingFont",
     "PlayingBackground", "PlayingFont"},
    {"pnPlayedTrack", "lbPlayedEmph", "Played track emphasizing", skTrack, "PlayedBg", "PlayedFont", "PlayedBackground",
     "PlayedFont"},
    {"Panel11", "lbPrevTrackColor", "Previous track", skTrack, "PrevTrackColor", "PrevTrackFont", "PrevTrackColor",
     "PrevTrackFont"},
    {"Panel13", "lbCurTrackColor", "Current track", skTrack, "CurTrackColor", "CurTrackFont", "CurTrackColor",
     "CurTrackFont"},
    {"Panel14", "lbNextTrackColor", "Next track", skTrack, "NextTrackColor", "NextTrackFont", "NextTrackColor",
     "NextTrackFont"},
};

// Returns a pointer to the font held behind the property, or null when the property is missing or
// holds another type. WriteSamples assigns through this pointer, so it changes the target's own
// font object without calling setProperty.
TFont *FontOf(const QObject &AObject, const char *AProp)
{
    return AObject.property(AProp).value<TFont *>();
}

// Stock value of TStylePage::PickColor. False means that nothing was picked, and PickSampleColor
// then drops both the colour and the custom list.
bool DefaultPickColor(QColor &AColor, QStringList &ACustom)
{
    return PickColorWithCustom(AColor, ACustom, QApplication::activeWindow());
}

// Stock value of TStylePage::PickFont. AFont is the starting font on entry and is overwritten only
// when the dialog is accepted; AEffects tells whether underline and strikeout may survive.
bool DefaultPickFont(QFont &AFont, bool AEffects)
{
    bool ok = false;
    // On cancel getFont hands back the initial font, so the ok flag is the one way to tell a
    // cancel from an accepted but unchanged font.
    const QFont f = QFontDialog::getFont(&ok, AFont, QApplication::activeWindow());
    if (!ok)
        return false;
    AFont = f;
    if (!AEffects) {
        // The cart wall's font takes no underline or strikeout.
        AFont.setUnderline(false);
        AFont.setStrikeOut(false);
    }
    return true;
}

} // namespace

// The fixed size policy keeps the sample at its sizeHint, and strong focus lets it be reached by
// Tab as well as by click, which the key handling relies on.
TStyleSample::TStyleSample(const QString &AText, QWidget *AParent) : QFrame(AParent), FText(AText)
{
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TStyleSample::SetColor(TColor AValue)
{
    FColor = AValue;
    update();
}

void TStyleSample::SetFont(const TFont &AValue)
{
    FFont.Assign(AValue);
    // The size hint is measured from this font, so the layout has to be told to ask again; a
    // repaint alone would leave a larger font clipped in the old box.
    updateGeometry();
    update();
}

// Text samples are measured in the font they show, with 16 pixels added to the width and 8 to the
// height. Swatches without text are measured as "AaBb" in the widget's own font, so a font set on
// them cannot resize them. The width is at least 48: a text 20 pixels wide gives 36 and is raised
// to 48.
QSize TStyleSample::sizeHint() const
{
    const QFontMetrics fm(FText.isEmpty() ? font() : FFont.ToQFont());
    const int w = std::max(fm.horizontalAdvance(FText.isEmpty() ? QStringLiteral("AaBb") : FText) + 16, 48);
    return {w, fm.height() + 8};
}

void TStyleSample::paintEvent(QPaintEvent *AEvent)
{
    QPainter p(this);
    // clNone is a marker and not a paintable colour, so the background falls back to the palette's
    // base colour here, and the text to the palette's text colour below.
    p.fillRect(rect(), FColor == clNone ? palette().base().color() : vc::TColorToQColor(FColor));
    if (!FText.isEmpty()) {
        p.setFont(FFont.ToQFont());
        p.setPen(FFont.Color == clNone ? palette().text().color() : vc::TColorToQColor(FFont.Color));
        p.drawText(rect(), Qt::AlignCenter, FText);
    }
    QFrame::paintEvent(AEvent);
    if (hasFocus()) {
        QPen pen(palette().highlight().color(), 2, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// Gives the keyboard the same access as the mouse. Other keys go to the base class, so they can
// still reach the parent, for example Escape to close a dialog.
void TStyleSample::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
        emit Activated();
        return;
    default:
        QFrame::keyPressEvent(AEvent);
    }
}

// The right button works like the left one, because a track sample answers with a popup menu.
void TStyleSample::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton || AEvent->button() == Qt::RightButton)
        emit Activated();
}

// Creates all widgets with AParent as their parent and adds them to AFormLayout, while the page
// object itself belongs to the form. The style and button lists stay empty until LoadFromProfile
// fills them. PickColor and PickFont start with the standard dialogs and can be replaced.
TStylePage::TStylePage(TfrmSettings *AForm, QWidget *AParent, QFormLayout *AFormLayout, const QString &ADataFolder)
    : QObject(AForm), PickColor(DefaultPickColor), PickFont(DefaultPickFont), F(AForm), FDataFolder(ADataFolder)
{
    QWidget *content = AParent;
    QFormLayout *form = AFormLayout;

    auto labelled = [&](const char *AName, const QString &AText, QWidget *AField) {
        auto *l = new QLabel(AText, content);
        l->setObjectName(QLatin1String(AName));
        l->setBuddy(AField);
        form->addRow(l, AField);
        return l;
    };
    auto *styleRow = new QHBoxLayout;
    cbStyle = new QComboBox(content);
    cbStyle->setObjectName(QStringLiteral("cbStyle"));
    cbStyle->setMinimumContentsLength(12);
    auto *save = new QPushButton(QStringLiteral("Save..."), content);
    save->setObjectName(QStringLiteral("btSaveVcStyle"));
    save->setToolTip(QStringLiteral("Save style"));
    auto *del = new QPushButton(QStringLiteral("Delete"), content);
    del->setObjectName(QStringLiteral("BitBtn10"));
    del->setToolTip(QStringLiteral("Delete style"));
    styleRow->addWidget(cbStyle);
    styleRow->addWidget(save);
    styleRow->addWidget(del);
    styleRow->addStretch(1);
    auto *lbStyle = new QLabel(QStringLiteral("Style"), content);
    lbStyle->setObjectName(QStringLiteral("lbStyleName"));
    lbStyle->setBuddy(cbStyle);
    form->addRow(lbStyle, styleRow);
    connect(save, &QPushButton::clicked, this, [this] { btSaveVcStyleClick(); });
    connect(del, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    // The activated signal is sent for user choices and not for setCurrentIndex, so refilling the
    // list or selecting the profile's style name does not load a style over the samples.
    connect(cbStyle, &QComboBox::activated, this, [this](int AIndex) { LoadStyleIntoPage(cbStyle->itemText(AIndex)); });

    cbControlsStyle = new QComboBox(content);
    cbControlsStyle->setObjectName(QStringLiteral("cbControlsStyle"));
    // "Windows" goes in first so that index 0 is a theme that LoadFromProfile can fall back to;
    // the loop then skips the factory's own "Windows" entry to avoid a duplicate.
    cbControlsStyle->addItem(QStringLiteral("Windows"));
    for (const QString &k : QStyleFactory::keys())
        if (k.compare(QLatin1String("Windows"), Qt::CaseInsensitive) != 0)
            cbControlsStyle->addItem(k);
    labelled("lbControlsStyle", QStringLiteral("UI Theme:"), cbControlsStyle);
    // Fires on user choices alone. A theme change made by code has to go through SelectTheme to
    // raise the same flag.
    connect(cbControlsStyle, &QComboBox::activated, this, [this] { F->NeedRestart = true; });
    cbBtnStyle = new QComboBox(content);
    cbBtnStyle->setObjectName(QStringLiteral("cbBtnStyle"));
    labelled("lbBtnStyle", QStringLiteral("Playback control buttons style:"), cbBtnStyle);

    PopupMenu2 = new QMenu(content);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    QAction *changeFont = PopupMenu2->addAction(QStringLiteral("Change font..."));
    changeFont->setObjectName(QStringLiteral("Changefont1"));
    QAction *changeBg = PopupMenu2->addAction(QStringLiteral("Change background color..."));
    changeBg->setObjectName(QStringLiteral("Changebackgroundcolor1"));
    connect(changeFont, &QAction::triggered, this, [this] { Changefont1Click(); });
    connect(changeBg, &QAction::triggered, this, [this] { Changebackgroundcolor1Click(); });

    for (const TSampleRow &r : kSamples) {
        auto *s = new TStyleSample(r.Kind == skColor ? QString() : QLatin1String(r.Kind == skTrack ? "Track" : "AaBb"), content);
        s->setObjectName(QLatin1String(r.Name));
        // Appended in table order, which keeps FSamples[i] paired with kSamples[i]; Activate
        // depends on that.
        FSamples << s;
        auto *line = new QHBoxLayout;
        line->addWidget(s);
        if (QLatin1String(r.Name) == QLatin1String("pnActivePlaylistTabColor")) {
            auto *reset = new QPushButton(QStringLiteral("Reset"), content);
            reset->setObjectName(QStringLiteral("Button2"));
            reset->setAccessibleName(QStringLiteral("Reset the active playlist tab colour"));
            // Copies the present tabs colour. As the two are then equal, WriteSamples stores
            // "none" for the active tab, and on later loads it follows the tabs colour.
            connect(reset, &QPushButton::clicked, this,
                    [this] { Sample("pnActivePlaylistTabColor")->SetColor(Sample("Panel8")->Color()); });
            line->addWidget(reset);
        }
        if (QLatin1String(r.Name) == QLatin1String("pnPlayedTrack")) {
            auto *options = new QPushButton(QStringLiteral("Options"), content);
            options->setObjectName(QStringLiteral("btResetPlayedOptions"));
            options->setAccessibleName(QStringLiteral("Played track options"));
            auto *menu = new QMenu(options);
            menu->setObjectName(QStringLiteral("PopupMenu3"));
            QAction *reset = menu->addAction(QStringLiteral("Reset"));
            reset->setObjectName(QStringLiteral("btResetPlayed"));
            PlayedPriority1 = menu->addAction(QStringLiteral("Priority over file types"));
            PlayedPriority1->setObjectName(QStringLiteral("PlayedPriority1"));
            PlayedPriority1->setCheckable(true);
            // Copies the playlist font into the played-track sample. Its colour then equals the
            // main font's, so WriteSamples stores the font colour as "none". The sample's
            // background is left as it is.
            connect(reset, &QAction::triggered, this, [this] { Sample("pnPlayedTrack")->SetFont(Sample("Panel2")->Font()); });
            connect(options, &QPushButton::clicked, this, [options, menu] { PopupMenuBelow(options, menu); });
            line->addWidget(options);
        }
        line->addStretch(1);
        auto *l = new QLabel(QLatin1String(r.Label), content);
        l->setObjectName(QLatin1String(r.LabelName));
        l->setBuddy(s);
        s->setAccessibleName(QString(QLatin1String(r.Label)).remove(QLatin1Char(':')));
        form->addRow(l, line);
        connect(s, &TStyleSample::Activated, this, [this, s] { Activate(s); });
    }
}

// Returns null for an unknown name. Callers in this code use the result without a check, so the
// names they pass have to exist in kSamples.
TStyleSample *TStylePage::Sample(const char *AName) const
{
    for (TStyleSample *s : FSamples)
        if (s->objectName() == QLatin1String(AName))
            return s;
    return nullptr;
}

// Adds no separator of its own, so FDataFolder has to end with a slash.
QString TStylePage::StyleFolder() const
{
    return FDataFolder + QStringLiteral("Style/");
}

// Rereads the folder and keeps the selection by text, since indexes shift when files come or go.
// If the selected style is gone, findText gives -1 and the box shows no selection.
void TStylePage::FillStyleList()
{
    const QString current = cbStyle->currentText();
    cbStyle->clear();
    QStringList names;
    for (const QFileInfo &fi : QDir(StyleFolder()).entryInfoList(QDir::Files))
        if (fi.suffix().compare(QLatin1String("vcstyle"), Qt::CaseInsensitive) == 0)
            names << fi.completeBaseName();
    std::sort(names.begin(), names.end(), [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    cbStyle->addItems(names);
    cbStyle->setCurrentIndex(cbStyle->findText(current));
}

// Each subfolder of the style folder is offered as a button style, apart from "UI". The earlier
// selection is lost in the clear, so the caller has to select an entry afterwards.
void TStylePage::FillButtonStyleList()
{
    cbBtnStyle->clear();
    QStringList names = QDir(StyleFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.removeIf([](const QString &N) { return N.compare(QLatin1String("UI"), Qt::CaseInsensitive) == 0; });
    cbBtnStyle->addItems(names);
}

// Runs after a user pick to keep dependent samples in step. ReadSamples does the same copying
// itself, so a new dependency has to be added in both places.
void TStylePage::Propagate(TStyleSample *ASample)
{
    // The font samples are shown on the background they are used on.
    if (ASample == Sample("Panel3"))
        Sample("Panel2")->SetColor(ASample->Color());
    else if (ASample == Sample("Panel4")) {
        Sample("Panel5")->SetColor(ASample->Color());
        Sample("Panel6")->SetColor(ASample->Color());
        Sample("Panel7")->SetColor(ASample->Color());
    }
}

// Selects a theme by name without regard to case; an unknown name leaves nothing selected. The
// restart flag is raised only if the index really changes, and it is never lowered here, so an
// earlier request stays in force.
void TStylePage::SelectTheme(const QString &AName, bool AMarkRestart)
{
    const int before = cbControlsStyle->currentIndex();
    const int i = cbControlsStyle->findText(AName, Qt::MatchFixedString);
    cbControlsStyle->setCurrentIndex(i);
    if (AMarkRestart && before != i)
        F->NeedRestart = true;
}

// One routine reads a profile and a style file: property names differ, the rules do not.
namespace {
// Fills the samples from any object with the named properties. The loop must finish before the
// "none" colours are resolved, because those steps read the playlist background, tabs colour and
// main font just loaded. Example: if PlayedBg is clNone and PlaylistBg is 0x202020, the
// played-track sample ends up at 0x202020.
template <class TSource>
void ReadSamples(TStylePage &APage, const TSource &ASource, bool AStyle)
{
    for (const TSampleRow &r : kSamples) {
        TStyleSample *s = APage.Sample(r.Name);
        if (const char *c = AStyle ? r.StyleColor : r.ProfileColor)
            s->SetColor(ASource.property(c).toUInt());
        if (const char *f = AStyle ? r.StyleFont : r.ProfileFont)
            if (TFont *font = FontOf(ASource, f))
                s->SetFont(*font);
    }
    TStyleSample *bg = APage.Sample("Panel3");
    TStyleSample *tabs = APage.Sample("Panel8");
    TStyleSample *active = APage.Sample("pnActivePlaylistTabColor");
    // "None" means that the active tab has no colour of its own, so the sample shows the one it
    // follows.
    if (active->Color() == clNone)
        active->SetColor(tabs->Color());
    for (const char *n : {"pnTrackPreview", "pnPlayedTrack"}) {
        TStyleSample *s = APage.Sample(n);
        if (s->Color() == clNone)
            s->SetColor(bg->Color());
        if (s->Font().Color == clNone) {
            // Changes just the colour on a copy and passes it through SetFont, which also
            // refreshes the sample; face, size and style stay as loaded.
            TFont f;
            f.Assign(s->Font());
            f.Color = APage.Sample("Panel2")->Font().Color;
            s->SetFont(f);
        }
    }
    // These samples have no colour property of their own. Their background is there for display
    // and has to be set again after each load.
    APage.Sample("Panel2")->SetColor(bg->Color());
    for (const char *n : {"Panel5", "Panel6", "Panel7"})
        APage.Sample(n)->SetColor(APage.Sample("Panel4")->Color());
    APage.PlayedPriority1->setChecked(ASource.property("PlayedPriorityFT").toBool());
}

// The counterpart of ReadSamples. It first writes the plain sample values, then overwrites the
// following colours with clNone, so that order must stay. If the playlist background is 0x202020
// and the played-track sample shows 0x202020, clNone is stored, and the track follows a later
// background change. The same happens when the user picks an equal colour on purpose.
template <class TTarget>
void WriteSamples(TStylePage &APage, TTarget &ATarget, bool AStyle)
{
    for (const TSampleRow &r : kSamples) {
        TStyleSample *s = APage.Sample(r.Name);
        if (const char *c = AStyle ? r.StyleColor : r.ProfileColor)
            ATarget.setProperty(c, s->Color());
        if (const char *f = AStyle ? r.StyleFont : r.ProfileFont)
            if (TFont *font = FontOf(ATarget, f))
                font->Assign(s->Font());
    }
    // Colours that follow another colour are kept as "none".
    const TColor bg = APage.Sample("Panel3")->Color();
    const TColor mainFont = APage.Sample("Panel2")->Font().Color;
    if (APage.Sample("pnActivePlaylistTabColor")->Color() == APage.Sample("Panel8")->Color())
        ATarget.setProperty("TabsActivePlaylistColor", clNone);
    // Rows 14 and 15 are the playing and the played track, the same two that ReadSamples resolves
    // by name; both places have to cover the same rows.
    for (int i = 14; i <= 15; ++i) {
        const TSampleRow &r = kSamples[i];
        if (APage.Sample(r.Name)->Color() == bg)
            ATarget.setProperty(AStyle ? r.StyleColor : r.ProfileColor, clNone);
        if (TFont *font = FontOf(ATarget, AStyle ? r.StyleFont : r.ProfileFont); font && font->Color == mainFont)
            font->Color = clNone;
    }
    ATarget.setProperty("PlayedPriorityFT", APage.PlayedPriority1->isChecked());
}
} // namespace

// Sets the samples first, then fills the lists, and last selects entries, since a selection needs
// its list. An unknown style name leaves the style box without a selection, while an unknown theme
// or button style falls back to the first entry. No restart is requested, as this just shows what
// is already stored.
void TStylePage::LoadFromProfile(const TProfileStd &AProfile)
{
    FCustomColors = AProfile.CustomColors;
    ReadSamples(*this, AProfile, false);
    FillStyleList();
    FillButtonStyleList();
    cbStyle->setCurrentIndex(cbStyle->findText(AProfile.CurrentStyleName));
    const int theme = cbControlsStyle->findText(ValidStyleName(AProfile.WindowStyle), Qt::MatchFixedString);
    cbControlsStyle->setCurrentIndex(theme >= 0 ? theme : 0);
    const int skin = cbBtnStyle->findText(AProfile.PlaybackButtonStyle);
    // With no button style folders there is no entry 0 to fall back to, so the index becomes -1.
    cbBtnStyle->setCurrentIndex(skin >= 0 ? skin : (cbBtnStyle->count() ? 0 : -1));
}

// Copies the page into the profile, writing through to the profile's own font objects. A box
// without a selection is stored as an empty string.
void TStylePage::SaveToProfile(TProfileStd &AProfile)
{
    WriteSamples(*this, AProfile, false);
    AProfile.CustomColors = FCustomColors;
    AProfile.CurrentStyleName = cbStyle->currentText();
    AProfile.WindowStyle = cbControlsStyle->currentText();
    AProfile.PlaybackButtonStyle = cbBtnStyle->currentText();
}

// Shows a style on the page and on other controls of the settings form. Those controls are looked
// up by object name and skipped if they are not found, so renaming one there silently detaches it
// from styles.
void TStylePage::FromStyle(const TVcStyle &AStyle)
{
    ReadSamples(*this, AStyle, true);
    auto check = [this](const char *AName, bool AValue) {
        if (auto *c = F->findChild<QCheckBox *>(QLatin1String(AName)))
            c->setChecked(AValue);
    };
    check("chStyleSystemSelection", AStyle.SelectionSystem);
    check("chStyleListsSelection", AStyle.SelectionSystemLists);
    // The number is matched against the box's texts, so 125 looks for the entry "125%"; with no
    // such entry the index is set to -1.
    if (auto *zoom = F->findChild<QComboBox *>(QStringLiteral("cbSecondaryZoom")))
        zoom->setCurrentIndex(zoom->findText(QString::number(AStyle.SecondaryFormScalePercent) + QLatin1Char('%')));
    // QAbstractSpinBox has no value() of its own, so the number goes through the "value" property
    // that the concrete spin boxes provide.
    if (auto *tab = F->findChild<QAbstractSpinBox *>(QStringLiteral("uTabSize")))
        tab->setProperty("value", AStyle.TabSize);
    // The index comes from a file and may not fit the list, so anything outside 0 to count - 1
    // becomes "no selection".
    if (auto *c = F->findChild<QComboBox *>(QStringLiteral("cbIconSet")))
        c->setCurrentIndex(AStyle.IconSetIdx >= 0 && AStyle.IconSetIdx < c->count() ? AStyle.IconSetIdx : -1);
    if (auto *c = F->findChild<QComboBox *>(QStringLiteral("cbPlaylistIcons")))
        c->setCurrentIndex(AStyle.PlaylistIconSet >= 0 && AStyle.PlaylistIconSet < c->count() ? AStyle.PlaylistIconSet : -1);
    F->FNPWFColor = AStyle.NPWFColor;
    F->FNPSpectrumColor = AStyle.NPSpectrumColor;
    F->FNPPlayedFillColor = AStyle.NPPlayedFillColor;
    F->FNPPlayedPosColor = AStyle.NPPlayedPosColor;
    // The form keeps these two flags as numbers; 1 is what ToStyle reads back as true, and any
    // other value counts as false.
    F->FNPHidePlayedFill = AStyle.NPHidePlayedFill ? 1 : 0;
    F->FNPTitleOnTop = AStyle.NPTitleOnTop ? 1 : 0;
    cbBtnStyle->setCurrentIndex(cbBtnStyle->findText(AStyle.PlaybackButtonStyle));
    // There is no separate look for one desktop version here.
    QString theme = AStyle.WindowStyle;
    if (theme.compare(QLatin1String("Windows10"), Qt::CaseInsensitive) == 0)
        theme = QStringLiteral("Windows");
    // Unlike loading a profile, this may switch the theme away from the present one, so a change
    // has to request a restart.
    SelectTheme(theme, true);
}

// Collects the values that FromStyle spreads out, so a setting added to one has to be added to the
// other. A missing checkbox is saved as unchecked, while a missing zoom, tab size or icon control
// leaves the style's existing value alone.
void TStylePage::ToStyle(TVcStyle &AStyle)
{
    WriteSamples(*this, AStyle, true);
    auto checked = [this](const char *AName) {
        auto *c = F->findChild<QCheckBox *>(QLatin1String(AName));
        return c && c->isChecked();
    };
    AStyle.SelectionSystem = checked("chStyleSystemSelection");
    AStyle.SelectionSystemLists = checked("chStyleListsSelection");
    if (auto *zoom = F->findChild<QComboBox *>(QStringLiteral("cbSecondaryZoom")))
        AStyle.SecondaryFormScalePercent = vc::PercentEntryValue(zoom->currentText());
    if (auto *tab = F->findChild<QAbstractSpinBox *>(QStringLiteral("uTabSize")))
        AStyle.TabSize = tab->property("value").toInt();
    if (auto *c = F->findChild<QComboBox *>(QStringLiteral("cbIconSet")))
        AStyle.IconSetIdx = c->currentIndex();
    if (auto *c = F->findChild<QComboBox *>(QStringLiteral("cbPlaylistIcons")))
        AStyle.PlaylistIconSet = c->currentIndex();
    AStyle.NPWFColor = F->FNPWFColor;
    AStyle.NPSpectrumColor = F->FNPSpectrumColor;
    AStyle.NPPlayedFillColor = F->FNPPlayedFillColor;
    AStyle.NPPlayedPosColor = F->FNPPlayedPosColor;
    AStyle.NPHidePlayedFill = F->FNPHidePlayedFill == 1;
    AStyle.NPTitleOnTop = F->FNPTitleOnTop == 1;
    AStyle.PlaybackButtonStyle = cbBtnStyle->currentText();
    AStyle.WindowStyle = cbControlsStyle->currentText();
}

// Loads a style into the widgets and the form's fields without touching the profile. Reserved
// names are accepted here, although saving and deleting refuse them.
void TStylePage::LoadStyleIntoPage(const QString &AName)
{
    if (!vc::IsUsableStyleName(AName) && !vc::IsReservedStyleName(AName))
        return;
    F->FResetClockLabelColor = true;
    TVcStyle style(FDataFolder);
    // An empty handler drops whatever the style reports through this sink while it is being read.
    style.MessageSink = [](const QString &, const QString &, int) {};
    style.Read(AName);
    FromStyle(style);
}

bool TStylePage::SaveStyleAs(const QString &AName)
{
    if (!vc::IsUsableStyleName(AName))
        return false;
    // The name must not lead out of the style folder, whatever the file system makes of it.
    const QString folder = QDir(StyleFolder()).absolutePath();
    // The folder has to exist before the comparison below, because canonicalFilePath returns an
    // empty string for a path that does not exist.
    QDir().mkpath(folder);
    const QString target = QFileInfo(TVcStyle::GetFN(FDataFolder, AName)).absoluteFilePath();
    // The file's parent must be the style folder itself, either with links resolved or as written;
    // both forms are accepted so that a style folder reached through a link still works. A target
    // such as Style/sub/x.vcstyle has the parent Style/sub and is refused.
    if (QFileInfo(target).absolutePath() != QFileInfo(folder).canonicalFilePath()
        && QFileInfo(target).absolutePath() != folder)
        return false;
    TVcStyle style(FDataFolder);
    ToStyle(style);
    return style.Save(AName);
}

void TStylePage::btSaveVcStyleClick()
{
    QString name = cbStyle->currentText();
    if (!MyInputQuery(QStringLiteral("Style name"), QStringLiteral("Style name"), name))
        return;
    // Trimmed before the checks, so that a name of blanks counts as empty and a reserved name with
    // spaces around it is still recognised.
    name = name.trimmed();
    if (vc::IsReservedStyleName(name)) {
        MyMessageBox(QStringLiteral("This style is reserved, please use a different name."), QStringLiteral("Style"),
                     MB_ICONWARNING);
        return;
    }
    if (!vc::IsUsableStyleName(name)) {
        MyMessageBox(QStringLiteral("A style name cannot be empty or hold \"/\", \"\\\" or \"..\"."), QStringLiteral("Style"),
                     MB_ICONWARNING);
        return;
    }
    if (!SaveStyleAs(name))
        return;
    FillStyleList();
    // FillStyleList restores the previous selection, so the newly saved name has to be selected
    // explicitly.
    cbStyle->setCurrentIndex(cbStyle->findText(name));
}

// Deletes the selected style's file after a confirmation. The samples keep their present look, and
// the refilled list ends up without a selection once the name is gone.
void TStylePage::BitBtn10Click()
{
    const QString name = cbStyle->currentText();
    if (cbStyle->currentIndex() < 0 || name.isEmpty())
        return;
    if (vc::IsReservedStyleName(name)) {
        MyMessageBox(QStringLiteral("This style is reserved and can't be deleted."), QStringLiteral("Delete"), MB_ICONWARNING);
        return;
    }
    if (!vc::IsUsableStyleName(name))
        return;
    if (MyMessageBox(QStringLiteral("Are you sure you want to delete this style?"), QStringLiteral("Delete"),
                     MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    TVcStyle(FDataFolder).Delete(name);
    FillStyleList();
}

bool TStylePage::PickSampleColor(TStyleSample *ASample)
{
    QColor c = vc::TColorToQColor(ASample->Color());
    // The picker works on a copy of the custom colours, so a cancelled dialog leaves the page's
    // list unchanged. An accepted list serves the next pick and reaches the profile in
    // SaveToProfile.
    QStringList custom = FCustomColors;
    if (!PickColor || !PickColor(c, custom))
        return false;
    FCustomColors = custom;
    ASample->SetColor(vc::QColorToTColor(c));
    // Has to follow SetColor, because Propagate reads the new colour from the sample.
    Propagate(ASample);
    return true;
}

void TStylePage::Activate(TStyleSample *ASample)
{
    // The position in FSamples doubles as the row number in kSamples; a widget that is not in the
    // list gives -1 and is ignored.
    const qsizetype i = FSamples.indexOf(ASample);
    if (i < 0)
        return;
    switch (kSamples[i].Kind) {
    case skColor:
        PickSampleColor(ASample);
        break;
    case skFont: {
        QFont f = ASample->Font().ToQFont();
        // Panel15 is the cart wall font, the one sample whose picker is asked to leave out
        // underline and strikeout.
        const bool effects = ASample != Sample("Panel15");
        if (PickFont && PickFont(f, effects)) {
            TFont t;
            // Starts from the present font because a QFont carries no colour, while TFont does;
            // FromQFont then applies the picked font on top.
            t.Assign(ASample->Font());
            t.FromQFont(f);
            ASample->SetFont(t);
        }
        break;
    }
    case skTrack:
        // popup returns at once, so the sample has to be remembered before the menu opens for the
        // two menu handlers to know which one they act on.
        FColorChangeControl = ASample;
        PopupMenu2->popup(ASample->mapToGlobal(ASample->rect().bottomLeft()));
        break;
    }
}

// Works on the track sample whose menu was opened last and does nothing if there was none. Effects
// are allowed here, as track fonts may be underlined or struck out.
void TStylePage::Changefont1Click()
{
    if (!FColorChangeControl)
        return;
    QFont f = FColorChangeControl->Font().ToQFont();
    if (PickFont && PickFont(f, true)) {
        TFont t;
        t.Assign(FColorChangeControl->Font());
        t.FromQFont(f);
        FColorChangeControl->SetFont(t);
    }
}

// Uses the same route as a plain colour swatch. Propagate has no effect for track samples, since
// nothing else takes its background from them.
void TStylePage::Changebackgroundcolor1Click()
{
    if (FColorChangeControl)
        PickSampleColor(FColorChangeControl);
}
