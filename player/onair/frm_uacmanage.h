#pragma once
// The user manager: the local users' names, passwords (never shown once stored), default
// flag and rights, and "Users must login". Edits act on the users in memory; OK writes them
// and the system settings. A name must be given and be unique ignoring case, and logins
// cannot be required while an administrator has no password. Main thread only.
#include "player/playout/vc_uac.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QWidget;

class TUACManageFrm : public QDialog
{
public:
    explicit TUACManageFrm(QWidget *AParent);

    QListWidget *lUsers = nullptr;
    QPushButton *BitBtn8 = nullptr, *BitBtn9 = nullptr;
    QLabel *Label1 = nullptr;
    QWidget *Panel1 = nullptr;
    QLineEdit *edUser = nullptr, *edPass = nullptr;
    QCheckBox *CheckBox3 = nullptr, *chDefault = nullptr, *chRequireLogin = nullptr;
    // One box per right, by its bit: chPerm[ucAdmin] is chAdmin, the others sit in
    // pnPermissions.
    QCheckBox *chPerm[UACPermCount] = {};
    QCheckBox *chAdmin = nullptr;
    QWidget *pnPermissions = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    int EditIdx = -1;

    void FormShow();
    void FillUserList();
    // The row-click step: the shown user is stored first (a refused name keeps it shown).
    void lUsersClick();
    void ShowUser();
    // False, with the reason shown, when the typed name is empty or already taken.
    bool StoreUser();
    void BitBtn8Click();
    void BitBtn9Click();
    void CheckBox3Click();
    void chAdminClick();
    void chRequireLoginClick();
    void Button1Click();
    void Button2Click();

    // The first user holding ucAdmin without a password; null when there is none.
    static const TUACUser *PasswordlessAdministrator();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;

private:
    bool FShown = false;
    bool FRequireLoginAtShow = false;
    QStackedLayout *FStack = nullptr; // "No user selected" or Panel1
};

// Creates the manager, shows it modally and frees it.
void ShowUserManagerDialog();
// The manager ShowUserManagerDialog is showing; null otherwise (tests).
TUACManageFrm *UserManagerDialog();
