#pragma once
// The colours of the now-playing bar's waveform and spectrum, and its two switches. The
// caller sets the controls, shows the dialog and reads them back however it was closed.
#include "controls/formbase.h"

#include "core/uihelpers.h"

#include <QComboBox>

class QCheckBox;
class QPushButton;

// A colour box: the standard, extended and system colours by name, and "Custom..." which
// picks any colour (QColorDialog); a colour not in the list shows as a custom entry.
class TColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorBox(QWidget *AParent = nullptr);
    TColor Selected() const;
    void SetSelected(TColor AColor);
    // Picks a custom colour (the dialog; tests set a picker of their own).
    std::function<bool(QColor &)> PickColor;

private:
    void Activated(int AIndex);
    int FLast = -1;
};

class TNpColorsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TNpColorsFrm(QWidget *AParent = nullptr);

    TColorBox *cbWF, *cbSpectrum, *cbPlayedFill, *cbPlayedPos;
    QCheckBox *chHidePlayed, *chTitleOnTop;
    QPushButton *btOK;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

// The options dialog's "..." on the Style card: the dialog on the held values, which it
// takes back however the dialog was closed (switches as 1 or 0).
void ShowNpColors(QWidget *AOwner, TColor &AWaveform, TColor &ASpectrum, TColor &APlayedFill, TColor &APlayedPos,
                  int &AHidePlayedFill, int &ATitleOnTop);
