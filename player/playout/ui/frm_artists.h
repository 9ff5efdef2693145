#pragma once
// "Multiple Artists": whether artist texts are split into single artists for repeat
// protection, and the separator words.
#include "controls/formbase.h"

class QCheckBox;
class QPlainTextEdit;
class TRepeatProtection;
class TSuButtonAcc;

class TMultipleArtistsFrm : public TFormEx
{
    Q_OBJECT
public:
    // ARepeat null: the player settings' global keys.
    explicit TMultipleArtistsFrm(TRepeatProtection *ARepeat, QWidget *AParent = nullptr);
    void ShowValues();
    // Writes at once, whatever the dialog that opened this one does later.
    void StoreValues();

    QCheckBox *chUseMultiple;
    QPlainTextEdit *mArtistSeparator;
    TSuButtonAcc *btOK, *btCancel, *btHelp;

private:
    TRepeatProtection *FRepeat;
};

// Shows the dialog modally for ARepeat (null: the player settings' global keys).
void ShowMultipleArtists(TRepeatProtection *ARepeat, QWidget *AParent = nullptr);
