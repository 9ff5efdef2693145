#pragma once
// Local users and their permissions. One user at a time is logged in; before the first
// login everything is allowed. Every guarded command of the user interface asks
// UAC::HasPerm first. Main thread only.
//
// The users are kept in the "Settings" text of the system settings: the users object in
// the settings store's text form, encrypted whole (core/secrets.h), so no name or
// password is readable in "system.ini". Stored users that cannot be read are never
// replaced by a password-less "Admin": every permission is refused and nothing is saved
// over them until they are restored.
#include "core/settingsstore.h"
#include "core/signal.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// Bit n of a TUACPerms set is value n; the order is stored in the users' settings.
enum TUACPerm : int {
    ucAdmin,
    ucClose,
    ucSettings,
    ucBroadcast,
    ucScheduler,
    ucRunNow,
    ucProfile,
    ucProfileDelete,
    ucPlayback,
    ucDSP,
    ucMoveUI,
    ucAddDelTabs,
    ucPlaylistLayout,
    ucEditPlaylist,
    ucListsmith,
    ucAds,
    ucLibrary,
    ucLogo,
    ucCartWall,
};
constexpr int UACPermCount = ucCartWall + 1;

using TUACPerms = uint32_t;
constexpr TUACPerms UACPermBit(TUACPerm APerm) { return TUACPerms(1) << APerm; }
constexpr TUACPerms UACAllPerms = (TUACPerms(1) << UACPermCount) - 1;
// What a new user gets: everything but ucAdmin and ucBroadcast.
constexpr TUACPerms UACNewUserPerms = 0x7FFF6;

// One local user.
class TUACUser : public TCollectionItem
{
    Q_OBJECT
public:
    // The stored form of the permission set: the same names, one bit each.
    enum TUACPermFlag {
        ucAdmin = 1 << ::ucAdmin,
        ucClose = 1 << ::ucClose,
        ucSettings = 1 << ::ucSettings,
        ucBroadcast = 1 << ::ucBroadcast,
        ucScheduler = 1 << ::ucScheduler,
        ucRunNow = 1 << ::ucRunNow,
        ucProfile = 1 << ::ucProfile,
        ucProfileDelete = 1 << ::ucProfileDelete,
        ucPlayback = 1 << ::ucPlayback,
        ucDSP = 1 << ::ucDSP,
        ucMoveUI = 1 << ::ucMoveUI,
        ucAddDelTabs = 1 << ::ucAddDelTabs,
        ucPlaylistLayout = 1 << ::ucPlaylistLayout,
        ucEditPlaylist = 1 << ::ucEditPlaylist,
        ucListsmith = 1 << ::ucListsmith,
        ucAds = 1 << ::ucAds,
        ucLibrary = 1 << ::ucLibrary,
        ucLogo = 1 << ::ucLogo,
        ucCartWall = 1 << ::ucCartWall,
    };
    Q_DECLARE_FLAGS(TUACPermFlags, TUACPermFlag)
    Q_FLAG(TUACPermFlags)

private:
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(bool DefaultUser MEMBER DefaultUser)
    Q_PROPERTY(TUACPermFlags Permissions READ GetPermissionFlags WRITE SetPermissionFlags)

public:
    explicit TUACUser(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    QString Username;
    QString Password; // never shown or logged; compared with SecretsEqual
    bool DefaultUser = false;
    TUACPerms Permissions = UACNewUserPerms;

    // True with ucAdmin, else whether APerm is held.
    bool HasPermission(TUACPerm APerm) const;

    TUACPermFlags GetPermissionFlags() const;
    void SetPermissionFlags(TUACPermFlags AValue);
    void AssignTo(TCollectionItem *ADest) const override;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TUACUser::TUACPermFlags)

class TUACUsers : public TCollectionOf<TUACUser>
{
    Q_OBJECT
public:
    using TCollectionOf<TUACUser>::TCollectionOf;
};

// The root object stored: its one property holds the users.
class TUACUsersClass : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TUACUsers *Users READ GetUsers CONSTANT)
public:
    explicit TUACUsersClass(QObject *AParent = nullptr) : QObject(AParent), Users(new TUACUsers(this)) {}
    TUACUsers *GetUsers() const { return Users; }
    TUACUsers *Users; // owned
};

class UAC
{
public:
    // False while locked; true when nobody is logged in, else whether the logged-in user
    // holds APerm (or ucAdmin). When refused and AMsgBox is set the user is told; the caller then does
    // nothing. Everything is refused while the stored users cannot be read.
    static bool HasPerm(TUACPerm APerm, bool AMsgBox);

    // Reads the users from the system settings' "Settings" (nobody is logged in after
    // it). Nothing stored at all gives the one user "Admin" with ucAdmin and no password;
    // stored users that cannot be read are reported once and every permission is refused.
    // Then the denied-programs file is written for all users.
    static void ReadUsers();
    // Stores the users into the system settings' "Settings" (the file itself is saved by
    // its owner). Refused (false, logged) while the stored users could not be read.
    static bool WriteUsers();
    static TUACUsers *Users();
    // The first user whose name equals AName without regard to case and whose password
    // equals APassword exactly becomes the current user; OnUserChanged is emitted before
    // this returns, then the denied-programs file is written for that user. False (and
    // the current user unchanged) when there is no such user.
    static bool Login(const QString &AName, const QString &APassword);
    // The logged-in user; null before the first login.
    static TUACUser *CurrentUser();
    // The console is locked: every permission is refused, also while nobody has logged in
    // yet, until the next successful Login. ReadUsers keeps the lock.
    static void Lock();
    static bool Locked();
    // True when the stored users could not be read at the last ReadUsers.
    static bool UsersDamaged();
    // Why the stored users could not be read at the last ReadUsers (empty when they could).
    static QString DamageReason();
    // True while the users are unreadable although the system settings were read: the
    // ways out below apply.
    static bool CanRecoverUsers();
    // Restores the key from a backup (the "secret.key" that came with the system settings):
    // only a key that opens the stored users is put in place, the present key file kept as
    // a dated ".bak"; the users are then read again. False with the reason in AError.
    static bool RestoreKeyFrom(const QString &AKeyFile, QString *AError);
    // Replaces the unreadable users by one administrator "Admin" with APassword (not
    // empty), once the person at the console has confirmed it: the system settings file is
    // first kept whole as a dated ".bak", then saved with the new user. Nobody is logged in
    // afterwards. False with the reason in AError.
    static bool ResetUsers(const QString &APassword, QString *AError);
    // Shows why the users are unreadable and the ways out; set by the program's windows.
    // Without it ReadUsers tells the user in a message box.
    static void SetUnreadableUsersPresenter(std::function<void()> APresenter);
    static bool HasUnreadableUsersPresenter();

    // The DSP chain frames' permission test: ucDSP, telling the user when refused.
    static bool DSPPermissionCallback();
    // At program exit: with fewer than two users the denied-programs file is removed,
    // otherwise it is written once more for all users.
    static void Finish();

    // A user has logged in; the main window re-applies the rights to its controls.
    static inline vc::Signal<> OnUserChanged;
};

// The logged-in local user; null before the first login.
inline TUACUser *CurrentUACUser() { return UAC::CurrentUser(); }
