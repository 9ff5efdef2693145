#pragma once
// "Preset": picks one of the playlist generator's presets (grouped by their Group), for
// instance for a scheduled generation; presets can be deleted here too.
#include "controls/formbase.h"

class QDialog;
class QLineEdit;
class TSuButtonAcc;
class TSuListView;

// Fills AList with the generator presets (and, with AWithGlobal, the global categories),
// grouped under one header per group.
void UpdatePresetList(TSuListView *AList, bool AWithGlobal);

class TPresetListFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TPresetListFrm(QWidget *AParent = nullptr);

    QString PresetName; // the chosen preset; empty until OK on a preset

    TSuButtonAcc *Button1; // OK
    TSuButtonAcc *Button2; // Cancel
    TSuButtonAcc *BitBtn6; // Delete
    TSuListView *L;
    QDialog *FindDialog1;
    QLineEdit *FindText;
    int FindTag = 0; // where the next search starts

    void Button1Click();
    void BitBtn6Click();
    // One search for the find dialog's text; wraps to the top after the last row.
    void FindDialog1Find();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
};
