#pragma once
// "Save Preset": a preset's name and group before the main window saves it. Preset names
// are file names and compare exactly, as the files do.
#include "controls/formbase.h"

#include <QStringList>

class QComboBox;
class TSuButtonAcc;
class TSuEdit;

class TSavePresetFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TSavePresetFrm(QWidget *AParent = nullptr);
    TSuEdit *edName;
    QComboBox *cbGroup;
    TSuButtonAcc *btOK, *btCancel;
    // The names of the other presets (sorted, each once).
    QStringList Presets;

    void OkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

// Every "*.genprs" file of the preset folder (folders skipped): its name into APresets,
// its group, when it has one, once into the combo's items.
void FillPresetGroups(QComboBox *ACombo, QStringList &APresets);

// True and the name and group as typed after OK.
bool ShowSavePresetDialog(QString &AName, QString &AGroup, QWidget *AParent = nullptr);
