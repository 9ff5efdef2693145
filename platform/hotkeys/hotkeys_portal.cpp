// Global keys on Wayland: the desktop portal's global shortcuts. A session holds the bound
// shortcuts; a new list closes the session and binds the whole list in a new one, so no
// old key survives.
#include "platform/hotkeys/hotkeys_backend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QKeySequence>
#include <QVariantMap>

namespace {

const QString KPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString KPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString KShortcutsIface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString KRequestIface = QStringLiteral("org.freedesktop.portal.Request");
// Goes before the decimal hot key id to form the portal's shortcut id; OnShortcutActivated strips
// it again to get the number back.
const QString KIdPrefix = QStringLiteral("vellacast-hotkey-");

// One entry of the list BindShortcuts takes: on the bus a structure of a string and a
// string-to-variant map, (sa{sv}).
struct TPortalShortcut
{
    QString Id;
    QVariantMap Options;
};

// The order of the fields is the wire format, so it must stay the same here and in the reading
// operator.
QDBusArgument &operator<<(QDBusArgument &AArg, const TPortalShortcut &AValue)
{
    AArg.beginStructure();
    AArg << AValue.Id << AValue.Options;
    AArg.endStructure();
    return AArg;
}

// Registering the type with Qt D-Bus needs both directions, even though this code itself only
// sends such lists.
const QDBusArgument &operator>>(const QDBusArgument &AArg, TPortalShortcut &AValue)
{
    AArg.beginStructure();
    AArg >> AValue.Id >> AValue.Options;
    AArg.endStructure();
    return AArg;
}

} // namespace

// The macro has to stand at global scope, which is why the struct and its operators are declared
// before namespace vc opens.
Q_DECLARE_METATYPE(TPortalShortcut)

namespace vc {

namespace {

// The portal's trigger text: modifiers, then the key's symbol name.
QString TriggerText(const THotKey &AKey)
{
    // Control with F1 gives "CTRL+F1", and Alt with P gives "ALT+p". Other modifiers in the key
    // are ignored.
    QStringList parts;
    if (AKey.Modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (AKey.Modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (AKey.Modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    const int k = AKey.Key & ~int(Qt::KeyboardModifierMask);
    // Letters are written in lower case because the symbol name of the unshifted key is "p", while
    // QKeySequence would give "P".
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        parts << QString(QChar('a' + (k - Qt::Key_A)));
    else
        parts << QKeySequence(k).toString(QKeySequence::PortableText);
    return parts.join('+');
}

// Works as a chain of asynchronous steps: SetHotKeys asks for a session, OnSessionCreated binds
// the keys in it, and OnBound marks them active. At most one request is listened to at a time, and
// a refusal at either step ends the chain with no active ids.
class TPortalHotKeys : public QObject, public THotKeyBackend
{
    Q_OBJECT

public:
    explicit TPortalHotKeys(const QDBusConnection &ABus) : FBus(ABus)
    {
        // Both the entry and its list must be registered before a list is put into a message, or
        // Qt D-Bus cannot marshal it.
        qDBusRegisterMetaType<TPortalShortcut>();
        qDBusRegisterMetaType<QList<TPortalShortcut>>();
        // The whole message: its arguments are read by hand, whatever their exact types.
        FBus.connect(KPortalService, KPortalPath, KShortcutsIface, QStringLiteral("Activated"), this,
                     SLOT(OnShortcutActivated(QDBusMessage)));
    }
    ~TPortalHotKeys() override { CloseSession(); }

    QString Name() const override { return QStringLiteral("portal"); }
    QString UnavailableReason() const override { return {}; }
    QList<int> ActiveIds() const override { return FActive; }

    // Returns before anything is bound. The old session and the old request are dropped first, so
    // a late answer to the previous list cannot start binding the new one.
    void SetHotKeys(const QList<THotKey> &AKeys) override
    {
        CloseSession();
        FActive.clear();
        FKeys.clear();
        // An entry with key 0 is an unset hot key and is left out of the request.
        for (const THotKey &k : AKeys)
            if (k.Key)
                FKeys.append(k);
        ++FGeneration;
        // An empty list stops here with the old session closed, which is how Clear() releases
        // everything.
        if (FKeys.isEmpty())
            return;
        QVariantMap options;
        // Two separate tokens: the first names the request object that will carry the answer, the
        // second names the session.
        options[QStringLiteral("handle_token")] = NewToken();
        options[QStringLiteral("session_handle_token")] = NewToken();
        Request(QStringLiteral("CreateSession"), {options}, options[QStringLiteral("handle_token")].toString(),
                SLOT(OnSessionCreated(uint, QVariantMap)));
    }

private slots:
    void OnSessionCreated(uint AResponse, const QVariantMap &AResults)
    {
        // A request answers once, so its subscription goes before anything else, including the
        // early returns.
        DropRequest();
        if (AResponse != 0)
            return; // the user or the desktop refused: no keys
        // A string by the portal's documentation; some send an object path.
        const QVariant handle = AResults.value(QStringLiteral("session_handle"));
        FSession = handle.metaType() == QMetaType::fromType<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                               : handle.toString();
        // Without a handle there is nothing to bind to, and an empty FSession means "no session"
        // everywhere else in the class.
        if (FSession.isEmpty())
            return;
        QList<TPortalShortcut> list;
        for (const THotKey &k : FKeys) {
            TPortalShortcut s;
            s.Id = KIdPrefix + QString::number(k.Id);
            // Text for the user, counted from one: id 0 is shown as 1. The shortcut id above keeps
            // the plain number.
            s.Options[QStringLiteral("description")] = QStringLiteral("Vellacast hot key %1").arg(k.Id + 1);
            // Only a preference; the desktop may settle on another trigger, so activations are
            // matched by id and never by key.
            s.Options[QStringLiteral("preferred_trigger")] = TriggerText(k);
            list.append(s);
        }
        QVariantMap options;
        options[QStringLiteral("handle_token")] = NewToken();
        Request(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(FSession)), QVariant::fromValue(list), QString(), options},
                options[QStringLiteral("handle_token")].toString(), SLOT(OnBound(uint, QVariantMap)));
    }

    // ActiveIds() stays empty until this answer arrives, however long the user takes over a
    // confirmation.
    void OnBound(uint AResponse, const QVariantMap &)
    {
        DropRequest();
        if (AResponse != 0)
            return;
        for (const THotKey &k : FKeys)
            FActive.append(k.Id);
    }

    void OnShortcutActivated(const QDBusMessage &AMsg)
    {
        const QVariantList args = AMsg.arguments();
        // Arguments are the session path, then the shortcut id. The session must be the current
        // one, so a signal still under way from a closed session is dropped, and with no session
        // open nothing gets through.
        if (args.size() < 2 || qdbus_cast<QDBusObjectPath>(args.at(0)).path() != FSession || FSession.isEmpty())
            return;
        const QString id = args.at(1).toString();
        if (!id.startsWith(KIdPrefix))
            return;
        bool ok = false;
        // Only a suffix that is wholly a number counts; toInt reports failure through ok, since 0
        // is itself a valid id.
        const int n = id.mid(KIdPrefix.size()).toInt(&ok);
        if (ok && OnActivated)
            OnActivated(n);
    }

private:
    // FTokens is never reset, so no token repeats within this object. For the first list the
    // endings are 1_1 (request), 1_2 (session) and 1_3 (binding); a second list then starts at
    // 2_4.
    QString NewToken() { return QStringLiteral("vellacast%1_%2").arg(FGeneration).arg(++FTokens); }

    // The portal answers on a request object whose path follows from our bus name and the
    // token; listening before the call means no answer is missed.
    void Request(const QString &AMethod, const QVariantList &AArgs, const QString &AToken, const char *ASlot)
    {
        DropRequest();
        // The portal builds the path from the unique bus name without its colon and with dots as
        // underscores: ":1.42" becomes "1_42", and the path ends in "request/1_42/" and the token.
        QString sender = FBus.baseService().mid(1);
        sender.replace('.', '_');
        FRequestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, AToken);
        FRequestSlot = ASlot;
        FBus.connect(KPortalService, FRequestPath, KRequestIface, QStringLiteral("Response"), this, ASlot);
        QDBusMessage m = QDBusMessage::createMethodCall(KPortalService, KPortalPath, KShortcutsIface, AMethod);
        m.setArguments(AArgs);
        // The direct reply is not waited for; the outcome comes through the Response signal
        // subscribed to above.
        FBus.asyncCall(m);
    }

    // Harmless to call twice: an empty path means nothing is listened to. Path and slot must be
    // those used to connect, or the disconnect would match nothing.
    void DropRequest()
    {
        if (FRequestPath.isEmpty())
            return;
        FBus.disconnect(KPortalService, FRequestPath, KRequestIface, QStringLiteral("Response"), this, FRequestSlot);
        FRequestPath.clear();
    }

    void CloseSession()
    {
        DropRequest();
        if (FSession.isEmpty())
            return;
        // Sent without waiting, so the destructor and SetHotKeys do not block on the portal.
        FBus.asyncCall(QDBusMessage::createMethodCall(KPortalService, FSession,
                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                      QStringLiteral("Close")));
        FSession.clear();
    }

    QDBusConnection FBus;
    QList<THotKey> FKeys;
    QList<int> FActive;
    // Object path of the open session; empty when there is none.
    QString FSession;
    // Path of the request being waited for; empty when none is.
    QString FRequestPath;
    // Points at the string made by SLOT(), a literal, so nothing has to free it.
    const char *FRequestSlot = nullptr;
    int FGeneration = 0;
    int FTokens = 0;
};

} // namespace

std::unique_ptr<THotKeyBackend> MakePortalHotKeys(const QDBusConnection &ABus, QString &AWhy)
{
    QDBusConnection bus = ABus;
    if (!bus.isConnected()) {
        AWhy = QStringLiteral("no session bus");
        return nullptr;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(KPortalService, KPortalPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m.setArguments({KShortcutsIface, QStringLiteral("version")});
    // Reading the interface's version property shows whether the desktop has global shortcuts at
    // all; the number itself is not used. The call blocks the calling thread for up to 3 seconds.
    const QDBusMessage reply = bus.call(m, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Some errors carry no text, and then the error's name serves as the reason.
        AWhy = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return nullptr;
    }
    return std::make_unique<TPortalHotKeys>(bus);
}

} // namespace vc

#include "hotkeys_portal.moc"
