#pragma once
// The song-request repeat-protection dialog: the repeat-protection frame over the player's
// SongRequestRepeat rules; OK stores the frame's values, Cancel changes nothing.
#include <QDialog>

class QPushButton;
class TfrRepeatProtection;

class TRepeatSRFrm : public QDialog
{
public:
    explicit TRepeatSRFrm(QWidget *AOwner);
    // Shows the dialog modally over AOwner; true when confirmed.
    static bool ShowForm(QWidget *AOwner);

    TfrRepeatProtection *Fr = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};
