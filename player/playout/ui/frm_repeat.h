#pragma once
// "TrackList Repeat Protection": the rules of track lists without a preset, kept in the
// player settings' global keys.
#include "controls/formbase.h"

class TfrRepeatProtection;
class TSuButtonAcc;

class TfrmRepeat : public TFormEx
{
    Q_OBJECT
public:
    explicit TfrmRepeat(QWidget *AParent = nullptr);
    // Shows the dialog modally; OK writes the rules into the player settings.
    static void ShowForm(QWidget *AOwner);

    // Controls from and to the player settings' global keys.
    void LoadFromSettings();
    void StoreToSettings();

    TfrRepeatProtection *Frame;
    TSuButtonAcc *btOK, *btCancel;
};
