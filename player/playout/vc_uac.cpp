/*
 * Holds the local users, decides which permissions the console grants, and mirrors three of them
 * into a small file for the companion programs. One lazily created collection and the flags for
 * login, damage and lock are shared by all the functions, and HasPerm combines them into a single
 * answer. ReadUsers fills the collection from the system settings and WriteUsers puts it back
 * there as protected text. While the stored text is unreadable, nothing is granted or stored until
 * RestoreKeyFrom or ResetUsers succeeds, or a later ReadUsers can read it.
 */
#include "player/playout/vc_uac.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/secrets.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "player/playout/playerservices.h"

#include <QFile>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace {

std::unique_ptr<TUACUsersClass> GUsersComponent;
// Becomes null by itself when the user object is destroyed. HasPerm then sees a login without a
// user and refuses, instead of following a dangling pointer.
QPointer<TUACUser> GCurrentUser;
// A login succeeded: from then on a user who is gone (deleted from the list) holds nothing.
bool GLoggedIn = false;
// The stored users could not be read: everything is refused and nothing is stored.
bool GDamaged = false;
// Only a successful Login clears this; re-reading, restoring or resetting the users leaves a
// locked console locked.
bool GLocked = false;
QString GDamageReason;
std::function<void()> GUnreadablePresenter;

// Built on first use and then kept. Reading and resetting change the contents of its collection,
// not the collection object, so the pointer returned by UAC::Users() stays the same.
TUACUsersClass &Component()
{
    if (!GUsersComponent)
        GUsersComponent = std::make_unique<TUACUsersClass>();
    return *GUsersComponent;
}

// Program flags of the denied-programs file: a user lacks the playlist generator (2),
// the advertisement scheduler (4), the track library (1).
constexpr int dpListsmith = 2;
constexpr int dpAds = 4;
constexpr int dpLibrary = 1;

// A program is listed when the console's present state refuses it or when its bit is set in
// AFlags. With AFlags 4 and nobody logged in, HasPerm grants all three, so the file holds just
// "pd2"; while locked or damaged, all three lines are written whatever AFlags says. With nothing
// denied the file is written empty, not removed.
void WriteDeniedPrograms(int AFlags)
{
    QStringList lines;
    if (!UAC::HasPerm(ucListsmith, false) || (AFlags & dpListsmith))
        lines << QStringLiteral("pd1");
    if (!UAC::HasPerm(ucAds, false) || (AFlags & dpAds))
        lines << QStringLiteral("pd2");
    if (!UAC::HasPerm(ucLibrary, false) || (AFlags & dpLibrary))
        lines << QStringLiteral("pd3");
    QByteArray data;
    for (const QString &l : lines)
        data += vc::StringToAnsi(l) + "\r\n";
    try {
        vc::WriteFileAtomically(GetPermissionsFileName(), data);
    } catch (const Exception &e) {
        // The companion programs then see the previous file: worth a line, not a stop.
        vc::WriteMainLog(QStringLiteral("Unable to write the denied-programs file: ") + e.Message(), vc::rtError);
    }
}

// Combines the users by union: one user lacking a permission is enough to deny that program. With
// an administrator and a second user who lacks only ucAds, flags becomes 4. An empty list gives 0,
// which leaves the decision to HasPerm.
void UpdateDeniedPrograms()
{
    int flags = 0;
    const TUACUsers *users = Component().Users;
    for (int i = 0; i < users->Count(); ++i) {
        const TUACUser *u = users->Items(i);
        if (!u->HasPermission(ucListsmith))
            flags |= dpListsmith;
        if (!u->HasPermission(ucAds))
            flags |= dpAds;
        if (!u->HasPermission(ucLibrary))
            flags |= dpLibrary;
    }
    WriteDeniedPrograms(flags);
}

// Reads the stored text into the (empty) collection; raises with the reason when it
// cannot be used whole.
void ReadUsersFromSettings(const QString &AStored)
{
    const QString text = vc::UnprotectSecret(AStored);
    QStringList errors;
    // Parsed into a separate object first, so that text which turns out to be unusable halfway
    // through never reaches the live collection.
    TUACUsersClass fresh;
    vc::TextToComponent(&fresh, text.toUtf8(), &errors);
    // A value skipped could be a permission set read as a new user's wider one.
    if (!errors.isEmpty())
        throw Exception(QStringLiteral("unreadable values: ") + errors.join(QStringLiteral("; ")));
    // ReadUsers takes an empty collection to mean that nothing was stored and creates an "Admin"
    // without a password. Stored text without users must therefore count as damage.
    if (fresh.Users->Count() == 0)
        throw Exception(QStringLiteral("no user in the stored text"));
    Component().Users->Assign(fresh.Users);
}

} // namespace

bool TUACUser::HasPermission(TUACPerm APerm) const
{
    // The leading :: is needed: inside this class plain ucAdmin is the flag enumerator (value 1),
    // while UACPermBit expects the global bit index (0).
    if (Permissions & UACPermBit(::ucAdmin))
        return true;
    return (Permissions & UACPermBit(APerm)) != 0;
}

TUACUser::TUACPermFlags TUACUser::GetPermissionFlags() const
{
    return TUACPermFlags::fromInt(int(Permissions & UACAllPerms));
}

void TUACUser::SetPermissionFlags(TUACPermFlags AValue)
{
    // Drops bits beyond the last known permission. With 19 permissions the mask is 0x7FFFF, so a
    // stored bit 19 or higher is ignored.
    Permissions = TUACPerms(AValue.toInt()) & UACAllPerms;
}

// Copies the four stored values when the destination is also a user; another kind of item is left
// to the base class. A new stored property must be added here too, or it is lost whenever users
// are assigned.
void TUACUser::AssignTo(TCollectionItem *ADest) const
{
    TUACUser *d = qobject_cast<TUACUser *>(ADest);
    if (!d) {
        TCollectionItem::AssignTo(ADest);
        return;
    }
    d->Username = Username;
    d->Password = Password;
    d->DefaultUser = DefaultUser;
    d->Permissions = Permissions;
}

bool UAC::HasPerm(TUACPerm APerm, bool AMsgBox)
{
    bool allowed;
    // Tested before the login state, because otherwise a console that is locked or damaged before
    // the first login would fall into the branch that allows everything.
    if (GDamaged || GLocked)
        allowed = false;
    else if (!GLoggedIn)
        allowed = true;
    else
        allowed = GCurrentUser && GCurrentUser->HasPermission(APerm);
    if (!allowed && AMsgBox)
        MyMessageBox(QStringLiteral("You don't have permission to perform this action."), QStringLiteral("UAC"),
                     MB_ICONERROR);
    return allowed;
}

void UAC::ReadUsers()
{
    VC_ASSERT_MAIN_THREAD();
    TUACUsers *users = Component().Users;
    users->Clear();
    GCurrentUser = nullptr;
    GLoggedIn = false;
    GDamaged = false;
    GDamageReason.clear();
    const TSystemIni *sys = SystemIni();
    const QString stored = sys ? sys->Settings : QString();
    // Settings that could not be read may hold users: that is no empty list.
    const bool unknown = sys && !sys->ReadSuccessful;
    if (!stored.isEmpty() || unknown) {
        try {
            if (unknown)
                throw Exception(QStringLiteral("the system settings could not be read"));
            ReadUsersFromSettings(stored);
        } catch (const Exception &e) {
            users->Clear();
            GDamaged = true;
            GDamageReason = e.Message();
            vc::WriteMainLog(QStringLiteral("The local users cannot be read (%1): every permission is refused "
                                            "until they are restored")
                                 .arg(e.Message()),
                             vc::rtError);
        }
    }
    if (GDamaged) {
        if (GUnreadablePresenter)
            GUnreadablePresenter();
        else
            MyMessageBox(QStringLiteral("The local users stored in the system settings cannot be read. Every "
                                        "permission is refused until they are restored; they are not saved over."),
                         QStringLiteral("UAC"), MB_ICONERROR);
    }
    // Reached with an empty list only when there was no stored text to read, since a failed read
    // sets GDamaged. The new user exists only in memory until WriteUsers is called.
    if (!GDamaged && users->Count() == 0) {
        TUACUser *admin = users->Add();
        admin->Username = QStringLiteral("Admin");
        admin->Permissions = UACPermBit(::ucAdmin);
    }
    // Also runs after a failed read: the list is then empty, but HasPerm refuses everything, so
    // all three programs are denied.
    UpdateDeniedPrograms();
}

bool UAC::WriteUsers()
{
    VC_ASSERT_MAIN_THREAD();
    if (GDamaged) {
        vc::WriteMainLog(QStringLiteral("The local users were not saved: the stored ones could not be read"),
                         vc::rtError);
        return false;
    }
    TSystemIni *sys = SystemIni();
    if (!sys)
        return false;
    try {
        const QByteArray text = vc::ComponentToText(&Component());
        // Assigned last, after both conversions, so an exception in either leaves the previous
        // text in place. Only the settings in memory change here; the caller must save them.
        sys->Settings = vc::ProtectSecret(QString::fromUtf8(text));
    } catch (const Exception &e) {
        vc::WriteMainLog(QStringLiteral("The local users were not saved: ") + e.Message(), vc::rtError);
        return false;
    }
    return true;
}

TUACUsers *UAC::Users() { return Component().Users; }

bool UAC::Login(const QString &AName, const QString &APassword)
{
    VC_ASSERT_MAIN_THREAD();
    if (GDamaged)
        return false;
    const TUACUsers *users = Component().Users;
    TUACUser *found = nullptr;
    for (int i = 0; i < users->Count() && !found; ++i) {
        TUACUser *u = users->Items(i);
        // Name and password are tested together, so a wrong password does not end the search. With
        // "Anna"/"a" and "anna"/"b" in the list, logging in as "ANNA" with "b" finds the second
        // user.
        if (u->Username.compare(AName, Qt::CaseInsensitive) == 0 && vc::SecretsEqual(u->Password, APassword))
            found = u;
    }
    if (!found)
        return false;
    GCurrentUser = found;
    GLoggedIn = true;
    GLocked = false;
    // Emitted after all three state variables are set, so that handlers calling HasPerm already
    // get the new user's rights.
    OnUserChanged();
    // Zero flags leave out the other users' restrictions: from here the file reflects the
    // logged-in user alone.
    WriteDeniedPrograms(0);
    return true;
}

TUACUser *UAC::CurrentUser() { return GCurrentUser.data(); }

void UAC::Lock()
{
    VC_ASSERT_MAIN_THREAD();
    if (!GLocked)
        vc::WriteMainLog(QStringLiteral("Console locked"), vc::rtSystem);
    // The current user is not cleared, so CurrentUser() still returns that user while HasPerm
    // refuses everything.
    GLocked = true;
    // The companion programs learn at once that the locked console grants them nothing.
    WriteDeniedPrograms(0);
}

bool UAC::Locked() { return GLocked; }

bool UAC::UsersDamaged() { return GDamaged; }

QString UAC::DamageReason() { return GDamageReason; }

bool UAC::CanRecoverUsers()
{
    const TSystemIni *sys = SystemIni();
    return GDamaged && sys && sys->ReadSuccessful && !sys->Settings.isEmpty();
}

bool UAC::RestoreKeyFrom(const QString &AKeyFile, QString *AError)
{
    VC_ASSERT_MAIN_THREAD();
    auto fail = [AError](const QString &AText) {
        if (AError)
            *AError = AText;
        return false;
    };
    if (!CanRecoverUsers())
        return fail(QStringLiteral("The local users can be read; nothing to restore."));
    // SystemIni() needs no null test here, as CanRecoverUsers has just made one.
    const QString stored = SystemIni()->Settings;
    if (!vc::IsProtectedSecret(stored))
        return fail(QStringLiteral("The stored users are not encrypted, so no key can open them."));
    try {
        // A key that does not open the users is never put in place.
        TUACUsersClass check;
        // This trial applies the same two conditions as ReadUsersFromSettings, no skipped values
        // and at least one user, but to a local object and with the candidate key.
        QStringList errors;
        vc::TextToComponent(&check, vc::UnprotectSecretWithKeyFile(stored, AKeyFile).toUtf8(), &errors);
        if (!errors.isEmpty() || check.Users->Count() == 0)
            return fail(QStringLiteral("The key opens the stored users, but they are damaged."));
    } catch (const vc::ESecretError &) {
        return fail(QStringLiteral("This key file does not open the stored users: it belongs to another "
                                   "installation or is damaged."));
    } catch (const Exception &e) {
        return fail(e.Message());
    }
    QString kept;
    try {
        kept = vc::InstallSecretKeyFile(AKeyFile);
    } catch (const Exception &e) {
        return fail(e.Message());
    }
    vc::WriteMainLog(QStringLiteral("The key of the stored secrets was restored from %1%2")
                         .arg(AKeyFile, kept.isEmpty() ? QString() : QStringLiteral("; the former key is kept as ") + kept),
                     vc::rtSystem);
    // Reads through the normal path with the key now installed. This clears the damage state and
    // any login, so a user has to log in again to be the current one.
    ReadUsers();
    if (GDamaged)
        return fail(QStringLiteral("The users still cannot be read: ") + GDamageReason);
    OnUserChanged();
    return true;
}

bool UAC::ResetUsers(const QString &APassword, QString *AError)
{
    VC_ASSERT_MAIN_THREAD();
    auto fail = [AError](const QString &AText) {
        if (AError)
            *AError = AText;
        return false;
    };
    if (!CanRecoverUsers())
        return fail(QStringLiteral("The local users can be read; nothing to reset."));
    if (APassword.isEmpty())
        return fail(QStringLiteral("The new administrator needs a password."));
    TSystemIni *sys = SystemIni();
    const QString file = TSystemIni::FileName();
    // The copy is made before anything is changed; if it fails, the function returns with settings
    // and users untouched.
    const QString kept = DatedBackupName(file);
    try {
        // The unreadable users (and every other secret in the file) stay in the copy.
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read %1: %2").arg(file, in.errorString()));
        vc::WriteFileAtomically(kept, in.readAll());
    } catch (const Exception &e) {
        return fail(QStringLiteral("The system settings could not be kept, so nothing was reset: ") + e.Message());
    }
    const QString before = sys->Settings;
    TUACUsers *users = Component().Users;
    users->Clear();
    TUACUser *admin = users->Add();
    admin->Username = QStringLiteral("Admin");
    admin->Password = APassword;
    admin->Permissions = UACPermBit(::ucAdmin);
    // Must come before WriteUsers, which refuses to store anything while this flag is set.
    GDamaged = false;
    if (!WriteUsers() || !sys->Save()) {
        // Puts back the unreadable text and the damage state, so everything is refused again and
        // another recovery can be tried. GDamageReason still holds its old text because it is
        // cleared only after a successful save.
        sys->Settings = before;
        users->Clear();
        GDamaged = true;
        return fail(QStringLiteral("The new users could not be saved; the old ones are kept in ") + kept);
    }
    GDamageReason.clear();
    GCurrentUser = nullptr;
    GLoggedIn = false;
    vc::WriteMainLog(QStringLiteral("The local users were reset at the console to one administrator \"Admin\"; "
                                    "the former system settings are kept as %1")
                         .arg(kept),
                     vc::rtSystem);
    UpdateDeniedPrograms();
    OnUserChanged();
    return true;
}

void UAC::SetUnreadableUsersPresenter(std::function<void()> APresenter) { GUnreadablePresenter = std::move(APresenter); }

bool UAC::HasUnreadableUsersPresenter() { return bool(GUnreadablePresenter); }

bool UAC::DSPPermissionCallback() { return HasPerm(ucDSP, true); }

void UAC::Finish()
{
    // Has to precede the count test: a damaged list is empty, and fewer than two users would
    // remove the file.
    if (GDamaged) {
        // Nobody may be let past by a missing file while the users cannot be read.
        WriteDeniedPrograms(0);
        return;
    }
    if (Component().Users->Count() < 2) {
        QFile::remove(GetPermissionsFileName());
        return;
    }
    UpdateDeniedPrograms();
}
