#pragma once
// "Local users cannot be read": says why every permission is refused (the system settings
// came without the key that opens their users, or the users are damaged) and offers the two
// ways out in the same window: restore the key from a backup, or reset the users to one
// administrator once the person at the console confirms it. Neither way drops a file.
#include "controls/formbase.h"

class QLabel;
class QLineEdit;
class TSuButtonAcc;

class TUACRecoveryFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TUACRecoveryFrm(QWidget *AParent = nullptr);

    // The word the reset asks for.
    static QString ConfirmWord() { return QStringLiteral("RESET"); }
    // Shows the window once the event loop runs (the player goes on starting meanwhile).
    static void ShowLater();

    // Restore: the key file chosen; true when the users can be read again (the window
    // then closes). The reason is shown under the button otherwise.
    bool Restore();
    // Reset: the password typed twice and the word typed; the same answer.
    bool Reset();
    // Whether Reset may be pressed: a password, the same twice, and the word typed.
    bool ResetAllowed() const;

    QLabel *lbExplain, *lbRestoreResult, *lbResetResult;
    QLineEdit *edKeyFile, *edPassword, *edPassword2, *edConfirm;
    TSuButtonAcc *btBrowse, *btRestore, *btReset, *btClose;

private:
    void UpdateButtons();
};
