/*
 * Offers a colour combo box and a dialog that uses four of them beside two check boxes. Each
 * colour entry carries its value as item data; entry 0, "Custom...", carries none and opens a
 * picker instead. FLast remembers the last real entry, so that a cancelled pick can go back to it.
 * ShowNpColors copies the caller's values into the controls, runs the dialog and copies them back
 * without looking at how it ended.
 */
#include "player/settings/frm_np_colors.h"

#include "player/settings/settings_dialog.h"

#include "core/settingsstore.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Standard, extended and system colours, in the order the box offers them.
const char *const GColorNames[] = {
    "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver", "clRed",
    "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite", "clMoneyGreen", "clSkyBlue", "clCream",
    "clMedGray", "clActiveBorder", "clActiveCaption", "clAppWorkSpace", "clBackground", "clBtnFace", "clBtnHighlight",
    "clBtnShadow", "clBtnText", "clCaptionText", "clGrayText", "clHighlight", "clHighlightText", "clHotLight",
    "clInactiveBorder", "clInactiveCaption", "clInactiveCaptionText", "clInfoBk", "clInfoText", "clMenu", "clMenuBar",
    "clMenuHighlight", "clMenuText", "clScrollBar", "cl3DDkShadow", "cl3DLight", "clWindow", "clWindowFrame",
    "clWindowText", "clNone"};

// The outline keeps a swatch visible when its colour matches the list background. A rectangle of
// width 15 covers pixels 0 to 15, because the pen adds one.
QIcon Swatch(TColor AColor)
{
    QPixmap p(16, 16);
    p.fill(vc::TColorToQColor(AColor));
    // The temporary painter ends with this statement, so the drawing is complete before the icon
    // is made from the pixmap.
    QPainter(&p).drawRect(0, 0, 15, 15);
    return QIcon(p);
}

} // namespace

TColorBox::TColorBox(QWidget *AParent) : QComboBox(AParent)
{
    addItem(QStringLiteral("Custom..."));
    for (const char *n : GColorNames) {
        TColor c = 0;
        // A name that cannot be resolved is left out of the list. The shown text drops the "cl"
        // ("clNavy" reads "Navy"). The value is stored as uint, the same type SetSelected searches
        // for.
        if (IdentToColor(QLatin1String(n), c))
            addItem(Swatch(c), QLatin1String(n).mid(2), QVariant::fromValue(uint(c)));
    }
    // Returns false and leaves AColor alone when the dialog is cancelled, which getColor reports
    // as an invalid colour.
    PickColor = [this](QColor &AColor) {
        const QColor c = QColorDialog::getColor(AColor, this);
        if (!c.isValid())
            return false;
        AColor = c;
        return true;
    };
    // Qt sends activated for a choice by the user and not for setCurrentIndex, so selecting an
    // entry from code does not open the picker.
    connect(this, &QComboBox::activated, this, &TColorBox::Activated);
}

// "Custom..." and an empty selection have no data and give clNone.
TColor TColorBox::Selected() const
{
    const QVariant v = currentData();
    return v.isValid() ? TColor(v.toUInt()) : clNone;
}

// Searches by value first, so a colour already offered is reused. Any other gets the one custom
// entry at index 1, named like "#1a2b3c"; the "#" tells an earlier custom entry, which is removed
// first, from the named colours.
void TColorBox::SetSelected(TColor AColor)
{
    int i = findData(QVariant::fromValue(uint(AColor)));
    if (i < 0) {
        // a colour of its own: one entry after "Custom..."
        if (count() > 1 && itemText(1).startsWith(u'#'))
            removeItem(1);
        insertItem(1, Swatch(AColor), vc::TColorToQColor(AColor).name(), QVariant::fromValue(uint(AColor)));
        i = 1;
    }
    setCurrentIndex(i);
    FLast = i;
}

// Handles a choice by the user. A real entry is just remembered; "Custom..." starts the picker on
// the last colour, or on black when there was none. If the pick fails, FLast is selected again,
// and its initial -1 clears the selection.
void TColorBox::Activated(int AIndex)
{
    if (AIndex != 0) {
        FLast = AIndex;
        return;
    }
    QColor c = vc::TColorToQColor(FLast > 0 ? TColor(itemData(FLast).toUInt()) : 0);
    if (PickColor && PickColor(c))
        SetSelected(vc::QColorToTColor(c));
    else
        setCurrentIndex(FLast);
}

TNpColorsFrm::TNpColorsFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("NPColors"));
    setWindowTitle(QStringLiteral("Nowplaying Colors"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    cbWF = vc::SettingsRow(form, "cbWF", QStringLiteral("Waveform color"), new TColorBox(this));
    cbSpectrum = vc::SettingsRow(form, "cbSpectrum", QStringLiteral("Spectrum color"), new TColorBox(this));
    cbPlayedFill = vc::SettingsRow(form, "cbPlayedFill", QStringLiteral("Played - fill color"), new TColorBox(this));
    chHidePlayed = new QCheckBox(QStringLiteral("Hide"), this);
    chHidePlayed->setObjectName(QStringLiteral("chHidePlayed"));
    chHidePlayed->setAccessibleName(QStringLiteral("Hide the played fill"));
    form->addRow(chHidePlayed);
    cbPlayedPos = vc::SettingsRow(form, "cbPlayedPos", QStringLiteral("Played - position mark"), new TColorBox(this));
    chTitleOnTop = new QCheckBox(QStringLiteral("Title always on top"), this);
    chTitleOnTop->setObjectName(QStringLiteral("chTitleOnTop"));
    form->addRow(chTitleOnTop);
    btOK = vc::AddCloseButtons(this, root, true, true).OK;
}

void TNpColorsFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FShown)
        ApplyDefaultFormFont(this);
    vc::PrepareFormOnce(this, QStringLiteral("NPColors.Captions"), FShown, false);
}

void ShowNpColors(QWidget *AOwner, TColor &AWaveform, TColor &ASpectrum, TColor &APlayedFill, TColor &APlayedPos,
                  int &AHidePlayedFill, int &ATitleOnTop)
{
    TNpColorsFrm f(AOwner);
    f.cbWF->SetSelected(AWaveform);
    f.cbSpectrum->SetSelected(ASpectrum);
    f.cbPlayedFill->SetSelected(APlayedFill);
    f.cbPlayedPos->SetSelected(APlayedPos);
    // Exactly 1 counts as on. A switch passed in as 2 loads unchecked and comes back as 0.
    f.chHidePlayed->setChecked(AHidePlayedFill == 1);
    f.chTitleOnTop->setChecked(ATitleOnTop == 1);
    f.exec();
    AWaveform = f.cbWF->Selected();
    ASpectrum = f.cbSpectrum->Selected();
    APlayedFill = f.cbPlayedFill->Selected();
    APlayedPos = f.cbPlayedPos->Selected();
    AHidePlayedFill = f.chHidePlayed->isChecked() ? 1 : 0;
    ATitleOnTop = f.chTitleOnTop->isChecked() ? 1 : 0;
}
