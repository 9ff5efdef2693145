/*
 * Edits the users and their permissions, one user at a time. EditIdx names the user whose data the
 * right-hand widgets hold, or is -1 for none; StoreUser copies the widgets into that user and
 * ShowUser copies the other way. StoreUser runs before another row is shown, before a user is
 * added and on OK, so edits reach the list in memory early, but only OK writes the users and the
 * system settings out. List rows and user indexes are the same numbers throughout, and user 0 is
 * the main administrator, who cannot be deleted here.
 */
#include "player/onair/frm_uacmanage.h"

#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "player/onair/vc_dialogparts.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QPointer<TUACManageFrm> GDialog;

// Row i of the table is tied to permission TUACPerm(i), for showing as well as for storing, so
// reordering rows would make a box edit another permission. A new permission needs its row at the
// same position; a missing row still compiles, with null strings.
struct TPermBox
{
    const char *Name;
    const char *Caption;
};
// By bit.
constexpr TPermBox PermBoxes[UACPermCount] = {
    {"chAdmin", "Administrator (full access)"},
    {"chClose", "Close program"},
    {"chSettings", "Change Settings"},
    {"chBroadcast", "Broadcast on/off"},
    {"chEvents", "Modify scheduled events"},
    {"chRunNow", "Use the Run Now button"},
    {"chProfile", "Profile save/load"},
    {"chProfileDelete", "Profile delete"},
    {"chPlayback", "Playback control"},
    {"chDSP", "Change DSP settings"},
    {"chMoveUI", "Modify UI layout"},
    {"chAddDelTabs", "Add, rename, delete tabs"},
    {"chPlaylistLayout", "Modify playlist layout"},
    {"chEditPlaylist", "Edit playlist"},
    {"chListsmith", "Listsmith"},
    {"chSpotwright", "Spotwright"},
    {"chTrackvault", "Trackvault"},
    {"chChangeLogo", "Change Logo Image"},
    {"chEditCartWall", "Edit cart wall"},
};

// Compares without regard to case, so "anna" is taken once "Anna" exists. AExceptIdx is the user
// being named, which lets it keep its own name.
bool NameTaken(const QString &AName, int AExceptIdx)
{
    const TUACUsers *users = UAC::Users();
    for (int i = 0; i < users->Count(); ++i)
        if (i != AExceptIdx && users->Items(i)->Username.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QPushButton *Button(QWidget *AParent, const char *AName, const QString &ACaption)
{
    QPushButton *b = vc::NewNamedButton(AParent, AName, ACaption);
    // Push buttons in a QDialog are auto-default and would answer Enter when focused; with this
    // off, Enter goes to Button1, the dialog's default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TUACManageFrm::TUACManageFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("UACManage"));
    setWindowTitle(QStringLiteral("Users"));
    auto *root = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    root->addLayout(groups);

    auto *g1 = new QGroupBox(QStringLiteral("Users"), this);
    g1->setObjectName(QStringLiteral("GroupBox1"));
    auto *l1 = new QVBoxLayout(g1);
    lUsers = new QListWidget(g1);
    lUsers->setObjectName(QStringLiteral("lUsers"));
    lUsers->setUniformItemSizes(true);
    l1->addWidget(lUsers, 1);
    auto *addDel = new QHBoxLayout;
    BitBtn8 = Button(g1, "BitBtn8", QStringLiteral("+"));
    BitBtn8->setAccessibleName(QStringLiteral("Add user"));
    BitBtn9 = Button(g1, "BitBtn9", QStringLiteral("-"));
    BitBtn9->setAccessibleName(QStringLiteral("Delete user"));
    addDel->addWidget(BitBtn8);
    addDel->addWidget(BitBtn9);
    addDel->addStretch();
    l1->addLayout(addDel);
    groups->addWidget(g1);

    auto *g2 = new QGroupBox(QStringLiteral("Account settings"), this);
    g2->setObjectName(QStringLiteral("GroupBox2"));
    // Two pages: Label1 while no user is selected, Panel1 with the account's fields otherwise.
    FStack = new QStackedLayout(g2);
    QStackedLayout *stack = FStack;
    Label1 = new QLabel(QStringLiteral("No user selected"), g2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    stack->addWidget(Label1);
    Panel1 = new QWidget(g2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    stack->addWidget(Panel1);
    auto *p = new QGridLayout(Panel1);
    auto *label2 = new QLabel(QStringLiteral("Username:"), Panel1);
    label2->setObjectName(QStringLiteral("Label2"));
    edUser = new QLineEdit(Panel1);
    edUser->setObjectName(QStringLiteral("edUser"));
    label2->setBuddy(edUser);
    auto *label3 = new QLabel(QStringLiteral("Password:"), Panel1);
    label3->setObjectName(QStringLiteral("Label3"));
    edPass = new QLineEdit(Panel1);
    edPass->setObjectName(QStringLiteral("edPass"));
    edPass->setEchoMode(QLineEdit::Password);
    label3->setBuddy(edPass);
    CheckBox3 = new QCheckBox(QStringLiteral("Show"), Panel1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    chDefault = new QCheckBox(QStringLiteral("Default user"), Panel1);
    chDefault->setObjectName(QStringLiteral("chDefault"));
    for (int i = 0; i < UACPermCount; ++i) {
        chPerm[i] = new QCheckBox(QString::fromLatin1(PermBoxes[i].Caption), Panel1);
        chPerm[i]->setObjectName(QLatin1String(PermBoxes[i].Name));
    }
    chAdmin = chPerm[ucAdmin];
    auto *label4 = new QLabel(QStringLiteral("Permissions"), Panel1);
    label4->setObjectName(QStringLiteral("Label4"));
    pnPermissions = new QWidget(Panel1);
    pnPermissions->setObjectName(QStringLiteral("pnPermissions"));
    // Top to bottom, then left to right.
    auto *perms = new QGridLayout(pnPermissions);
    perms->setContentsMargins(0, 0, 0, 0);
    constexpr int rows = 9;
    // Starts at 1 because the administrator box stays on Panel1, outside the widget chAdminClick
    // disables; inside it, the box could not be unticked again. The other 18 fill two columns of
    // nine: box 9 lands in row 8 of column 0, box 10 in row 0 of column 1.
    for (int i = 1; i < UACPermCount; ++i) {
        chPerm[i]->setParent(pnPermissions);
        perms->addWidget(chPerm[i], (i - 1) % rows, (i - 1) / rows);
    }
    p->addWidget(label2, 0, 0);
    p->addWidget(edUser, 0, 1);
    p->addWidget(label3, 1, 0);
    p->addWidget(edPass, 1, 1);
    p->addWidget(CheckBox3, 1, 2);
    p->addWidget(chDefault, 2, 1, 1, 2);
    p->addWidget(chAdmin, 3, 1, 1, 2);
    p->addWidget(label4, 4, 0, 1, 3);
    p->addWidget(pnPermissions, 5, 0, 1, 3);
    groups->addWidget(g2, 1);

    auto *bottom = new QHBoxLayout;
    chRequireLogin = new QCheckBox(QStringLiteral("Users must login to use Vellacast"), this);
    chRequireLogin->setObjectName(QStringLiteral("chRequireLogin"));
    bottom->addWidget(chRequireLogin);
    bottom->addStretch();
    Button1 = Button(this, "Button1", QStringLiteral("OK"));
    Button1->setDefault(true);
    Button2 = Button(this, "Button2", QStringLiteral("?"));
    Button2->setAccessibleName(QStringLiteral("Help"));
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    root->addLayout(bottom);

    // currentRowChanged also fires when code changes the row, which is why FillUserList and
    // lUsersClick block the list's signals around their own changes.
    connect(lUsers, &QListWidget::currentRowChanged, this, [this] { lUsersClick(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
    connect(chAdmin, &QCheckBox::toggled, this, [this] { chAdminClick(); });
    // clicked rather than toggled, so FormShow's setChecked does not write back to the settings.
    connect(chRequireLogin, &QCheckBox::clicked, this, [this] { chRequireLoginClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TUACManageFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TUACManageFrm::FormShow()
{
    TranslateForm(this, QStringLiteral("UACManage"), false);
    ApplyFormSettings(this);
    FillUserList();
    const TSystemIni *sys = SystemIni();
    // Kept for done(), which takes back only a requirement that was switched on in this dialog.
    FRequireLoginAtShow = sys && sys->RequireLogin;
    chRequireLogin->setChecked(FRequireLoginAtShow);
    EditIdx = -1;
    FStack->setCurrentWidget(Label1);
}

void TUACManageFrm::FillUserList()
{
    // Without the block, clearing the list would run lUsersClick, which could store the widgets in
    // the middle of a refill. As no signal comes out, callers must bring EditIdx and the
    // right-hand page up to date themselves.
    const QSignalBlocker block(lUsers);
    lUsers->clear();
    const TUACUsers *users = UAC::Users();
    for (int i = 0; i < users->Count(); ++i)
        lUsers->addItem(users->Items(i)->Username);
    lUsers->setCurrentRow(-1);
}

void TUACManageFrm::lUsersClick()
{
    // The user being left is stored first. If its name is refused, the selection goes back to its
    // row, silently so that this handler is not entered again, and the typed values stay for
    // correction.
    if (EditIdx != -1 && !StoreUser()) {
        const QSignalBlocker block(lUsers);
        lUsers->setCurrentRow(EditIdx);
        return;
    }
    EditIdx = lUsers->currentRow();
    FStack->setCurrentWidget(EditIdx == -1 ? static_cast<QWidget *>(Label1) : Panel1);
    ShowUser();
}

void TUACManageFrm::ShowUser()
{
    TUACUsers *users = UAC::Users();
    if (EditIdx < 0 || EditIdx >= users->Count())
        return;
    const TUACUser *u = users->Items(EditIdx);
    // The main administrator's password is its own: another administrator can neither
    // see nor set it.
    const TUACUser *cur = UAC::CurrentUser();
    const bool guarded =
        UAC::HasPerm(ucAdmin, false) && cur && EditIdx == 0 && users->Items(0)->Username != cur->Username;
    // The read-only state is more than display: StoreUser checks it and leaves a guarded password
    // alone.
    edPass->setReadOnly(guarded);
    CheckBox3->setVisible(!guarded);
    edUser->setText(u->Username);
    // The stored password is never shown. StoreUser takes an empty box as "unchanged", so a
    // password can be replaced here but not removed.
    edPass->clear();
    chDefault->setChecked(u->DefaultUser);
    // The first user's administrator box is locked, so that right cannot be switched on or off
    // here.
    chAdmin->setEnabled(EditIdx != 0);
    for (int i = 0; i < UACPermCount; ++i) {
        // Blocked so that chAdmin's toggled signal does not run chAdminClick halfway through; it
        // is called once after the loop.
        const QSignalBlocker block(chPerm[i]);
        chPerm[i]->setChecked((u->Permissions & UACPermBit(TUACPerm(i))) != 0);
    }
    chAdminClick();
}

// Copies the widgets into the user at EditIdx. Returns false only when the name is refused, and
// both name checks come before the first write, so a refused user is unchanged. With no user
// selected there is nothing to store and the result is true.
bool TUACManageFrm::StoreUser()
{
    TUACUsers *users = UAC::Users();
    if (EditIdx < 0 || EditIdx >= users->Count())
        return true;
    // Two users of one name (ignoring case) would let the first matching password win.
    const QString name = edUser->text();
    if (name.trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Please enter a user name."), QStringLiteral("Users"), MB_OK | MB_ICONERROR);
        edUser->setFocus();
        return false;
    }
    if (NameTaken(name, EditIdx)) {
        MyMessageBox(QStringLiteral("The user name \"%1\" is already in use.").arg(name), QStringLiteral("Users"),
                     MB_OK | MB_ICONERROR);
        edUser->setFocus();
        return false;
    }
    TUACUser *u = users->Items(EditIdx);
    u->Username = name;
    if (!edPass->isReadOnly() && !edPass->text().isEmpty())
        u->Password = edPass->text();
    // At most one user is the default: ticking the box clears the flag on all users before setting
    // it on this one. Unticking it clears only this user's flag, which may leave no default.
    if (chDefault->isChecked())
        for (int i = 0; i < users->Count(); ++i)
            users->Items(i)->DefaultUser = false;
    u->DefaultUser = chDefault->isChecked();
    // The mask is rebuilt from the boxes alone. Boxes greyed out under an administrator still
    // count, so the single permissions are kept for when the administrator right is taken away.
    TUACPerms perms = 0;
    for (int i = 0; i < UACPermCount; ++i)
        if (chPerm[i]->isChecked())
            perms |= UACPermBit(TUACPerm(i));
    u->Permissions = perms;
    if (QListWidgetItem *row = lUsers->item(EditIdx))
        row->setText(name);
    return true;
}

void TUACManageFrm::BitBtn8Click()
{
    if (EditIdx != -1 && !StoreUser())
        return;
    TUACUsers *users = UAC::Users();
    TUACUser *u = users->Add();
    // Numbered by the count, past any name already taken.
    int n = users->Count();
    while (NameTaken(QStringLiteral("User%1").arg(n), u->Index()))
        ++n;
    u->Username = QStringLiteral("User%1").arg(n);
    // The old user was stored above, so EditIdx is reset before the refill. Selecting the last row
    // then fires lUsersClick, which opens the new user without storing anything.
    EditIdx = -1;
    FillUserList();
    lUsers->setCurrentRow(lUsers->count() - 1);
}

void TUACManageFrm::BitBtn9Click()
{
    const int sel = lUsers->currentRow();
    const QString caption = QStringLiteral("Delete User");
    if (sel == 0) {
        MyMessageBox(QStringLiteral("Can not delete admin user."), caption, MB_OK | MB_ICONERROR);
        return;
    }
    if (sel < 0) {
        MyMessageBox(QStringLiteral("No user selected."), caption, MB_OK | MB_ICONERROR);
        return;
    }
    TUACUsers *users = UAC::Users();
    if (sel >= users->Count())
        return;
    // Compares the objects, not the names: the account in use must not be removed from under the
    // session.
    if (users->Items(sel) == UAC::CurrentUser()) {
        MyMessageBox(QStringLiteral("Can not delete currently logged in user."), caption, MB_OK | MB_ICONERROR);
        return;
    }
    if (MyMessageBox(InterfaceString(31), caption, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    users->Delete(sel);
    // Must be reset before lUsersClick runs: after deleting row 2, index 2 belongs to the next
    // user, and StoreUser would write the deleted user's fields into it.
    EditIdx = -1;
    FillUserList();
    // Called by hand because FillUserList emits no signal; with no row selected it switches to the
    // "No user selected" page.
    lUsersClick();
}

void TUACManageFrm::CheckBox3Click()
{
    edPass->setEchoMode(CheckBox3->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TUACManageFrm::chAdminClick()
{
    // Only greys the boxes out; their ticks remain as they were.
    pnPermissions->setEnabled(!chAdmin->isChecked());
}

void TUACManageFrm::chRequireLoginClick()
{
    // Changes the settings in memory at once. Button1Click saves them, and done() may take the
    // change back.
    if (TSystemIni *sys = SystemIni())
        sys->RequireLogin = chRequireLogin->isChecked();
}

// Returns the first administrator with an empty password, or null if there is none. It reads the
// stored users, so a password still in the edit box counts only after StoreUser.
const TUACUser *TUACManageFrm::PasswordlessAdministrator()
{
    const TUACUsers *users = UAC::Users();
    for (int i = 0; i < users->Count(); ++i) {
        const TUACUser *u = users->Items(i);
        if ((u->Permissions & UACPermBit(ucAdmin)) && u->Password.isEmpty())
            return u;
    }
    return nullptr;
}

void TUACManageFrm::Button1Click()
{
    VC_ASSERT_MAIN_THREAD();
    // Stored before the check below, so that a password typed just now counts. ShowUser then
    // reloads the page and empties the password box, which matters when a later step fails and the
    // dialog stays open.
    if (!StoreUser())
        return;
    ShowUser();
    // A required login that an administrator passes with an empty box locks nothing.
    if (chRequireLogin->isChecked()) {
        if (const TUACUser *u = PasswordlessAdministrator()) {
            MyMessageBox(QStringLiteral("Users must log in, but the administrator \"%1\" has no password. "
                                        "Please give it a password first.")
                             .arg(u->Username),
                         QStringLiteral("Users"), MB_OK | MB_ICONERROR);
            return;
        }
    }
    // The users go first: if they cannot be written, the dialog stays open and the system settings
    // are not saved either.
    if (!UAC::WriteUsers()) {
        MyMessageBox(QStringLiteral("The users could not be stored."), QStringLiteral("Users"), MB_OK | MB_ICONERROR);
        return;
    }
    if (TSystemIni *sys = SystemIni())
        sys->Save();
    accept();
}

void TUACManageFrm::Button2Click()
{
    ShowHelpFile(GetHelpFileName() + QStringLiteral("::/user_account_management.htm"));
}

void TUACManageFrm::done(int AResult)
{
    // Left any other way, a required login is taken back while it could be passed with an
    // empty password.
    if (AResult != QDialog::Accepted) {
        // accept() and reject() both end in done(), so Escape and the close button come through
        // here as well. A requirement that was already on when the dialog opened is left alone, as
        // is one where each administrator has a password.
        TSystemIni *sys = SystemIni();
        if (sys && sys->RequireLogin && !FRequireLoginAtShow && PasswordlessAdministrator())
            sys->RequireLogin = false;
    }
    QDialog::done(AResult);
}

void ShowUserManagerDialog()
{
    VC_ASSERT_MAIN_THREAD();
    TUACManageFrm f(nullptr);
    GDialog = &f;
    f.exec();
    GDialog = nullptr;
}

TUACManageFrm *UserManagerDialog() { return GDialog.data(); }
