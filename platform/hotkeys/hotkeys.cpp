/*
 * Picks one way for the session to deliver global keys and hides it behind TGlobalHotKeys, which
 * forwards its calls to a single owned backend. An activation travels the other way: the backend
 * calls OnActivated with an id, and the wrapper emits it as the Activated signal. There is a
 * backend object even where global keys cannot be had, so no caller tests for null; the reason
 * text alone tells the two cases apart. QtKeyToKeysym turns stored Qt keys into the X symbols that
 * the X11 backend grabs.
 */
#include "platform/hotkeys/hotkeys.h"

#include "platform/hotkeys/hotkeys_backend.h"

#include <QHash>

namespace vc {

THotKeyBackend::~THotKeyBackend() = default;

namespace {

// Stands in where no global keys exist: it accepts any list, holds none of it and never calls
// OnActivated. AWhy must not be empty, because Available() reads an empty reason as success.
class TNoHotKeys : public THotKeyBackend
{
public:
    explicit TNoHotKeys(QString AWhy) : FWhy(std::move(AWhy)) {}
    QString Name() const override { return QStringLiteral("none"); }
    QString UnavailableReason() const override { return FWhy; }
    void SetHotKeys(const QList<THotKey> &) override {}
    QList<int> ActiveIds() const override { return {}; }

private:
    QString FWhy;
};

std::unique_ptr<THotKeyBackend> ChooseBackend()
{
    // The session type decides first; WAYLAND_DISPLAY counts only when the type is empty. With
    // type "x11" and WAYLAND_DISPLAY set, the result is still X11; with type "tty" and DISPLAY
    // set, X11 is tried as well.
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    const bool wayland =
        session == QLatin1String("wayland") || (session.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
                                                !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (wayland) {
        // Grabs through the X compatibility server would only see keys typed into X windows.
        QString why;
        // A null result leaves its cause in why, which ends up inside the message below. X11 is
        // not tried after this, even if DISPLAY is set.
        if (auto portal = MakePortalHotKeys(QDBusConnection::sessionBus(), why))
            return portal;
        return MakeNoHotKeys(QStringLiteral("the Wayland desktop offers no global shortcuts (%1)").arg(why));
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return MakeX11HotKeys({});
    return MakeNoHotKeys(QStringLiteral("no graphical session"));
}

} // namespace

std::unique_ptr<THotKeyBackend> MakeNoHotKeys(const QString &AWhy)
{
    return std::make_unique<TNoHotKeys>(AWhy);
}

TGlobalHotKeys::TGlobalHotKeys(QObject *AOwner) : QObject(AOwner), FBackend(ChooseBackend())
{
    // The lambda holds a bare this, which is sound only because the destructor clears it before
    // the backend goes.
    FBackend->OnActivated = [this](int AId) { emit Activated(AId); };
}

TGlobalHotKeys::TGlobalHotKeys(std::unique_ptr<THotKeyBackend> ABackend) : FBackend(std::move(ABackend))
{
    FBackend->OnActivated = [this](int AId) { emit Activated(AId); };
}

std::unique_ptr<TGlobalHotKeys> TGlobalHotKeys::ForPortal(const QDBusConnection &ABus)
{
    QString why;
    std::unique_ptr<THotKeyBackend> b = MakePortalHotKeys(ABus, why);
    if (!b)
        b = MakeNoHotKeys(QStringLiteral("the desktop offers no global shortcuts (%1)").arg(why));
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<TGlobalHotKeys>(new TGlobalHotKeys(std::move(b)));
}

// Does not return null when the display cannot be reached; the object then reports Available() as
// false.
std::unique_ptr<TGlobalHotKeys> TGlobalHotKeys::ForX11Display(const QString &ADisplay)
{
    return std::unique_ptr<TGlobalHotKeys>(new TGlobalHotKeys(MakeX11HotKeys(ADisplay)));
}

// Members are destroyed after this body, so the callback is cleared first and a backend shutting
// down cannot emit through a half-destroyed object.
TGlobalHotKeys::~TGlobalHotKeys()
{
    FBackend->OnActivated = nullptr;
}

void TGlobalHotKeys::SetHotKeys(const QList<THotKey> &AKeys)
{
    FBackend->SetHotKeys(AKeys);
}

QList<int> TGlobalHotKeys::ActiveIds() const
{
    return FBackend->ActiveIds();
}

// Asked anew on each call, since the answer can change: the X11 backend sets a reason when its
// connection is lost later.
bool TGlobalHotKeys::Available() const
{
    return FBackend->UnavailableReason().isEmpty();
}

QString TGlobalHotKeys::UnavailableReason() const
{
    return FBackend->UnavailableReason();
}

QString TGlobalHotKeys::BackendName() const
{
    return FBackend->Name();
}

// Ranges are computed and the rest is looked up. Callers take 0 as "cannot be grabbed".
uint32_t QtKeyToKeysym(int AQtKey)
{
    const bool keypad = (AQtKey & Qt::KeypadModifier) != 0;
    const int k = AQtKey & ~int(Qt::KeyboardModifierMask);
    // Number-pad keys never fall through to the main block, as a pad 5 and a plain 5 are different
    // symbols. Pad 5 gives 0xFFB0 + 5 = 0xFFB5.
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return 0xFFB0 + uint32_t(k - Qt::Key_0); // KP_0..KP_9
        switch (k) {
        case Qt::Key_Asterisk: return 0xFFAA; // KP_Multiply
        case Qt::Key_Plus: return 0xFFAB;     // KP_Add
        case Qt::Key_Minus: return 0xFFAD;    // KP_Subtract
        case Qt::Key_Period: return 0xFFAE;   // KP_Decimal
        case Qt::Key_Slash: return 0xFFAF;    // KP_Divide
        case Qt::Key_Enter: return 0xFF8D;    // KP_Enter
        default: return 0;
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'a' + uint32_t(k - Qt::Key_A); // the unshifted symbol names the key
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + uint32_t(k - Qt::Key_0);
    // F24 gives 0xFFBE + 23 = 0xFFD5. F35 gives 0xFFE0, the last value before Shift at 0xFFE1.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35)
        return 0xFFBE + uint32_t(k - Qt::Key_F1);
    // Built once, on the first call that gets this far. Play and play/pause share one symbol, so
    // the two Qt keys name the same X key.
    static const QHash<int, uint32_t> table = {
        {Qt::Key_Backspace, 0xFF08},   {Qt::Key_Tab, 0xFF09},          {Qt::Key_Return, 0xFF0D},
        {Qt::Key_Enter, 0xFF8D},       {Qt::Key_Pause, 0xFF13},        {Qt::Key_ScrollLock, 0xFF14},
        {Qt::Key_Escape, 0xFF1B},      {Qt::Key_Home, 0xFF50},         {Qt::Key_Left, 0xFF51},
        {Qt::Key_Up, 0xFF52},          {Qt::Key_Right, 0xFF53},        {Qt::Key_Down, 0xFF54},
        {Qt::Key_PageUp, 0xFF55},      {Qt::Key_PageDown, 0xFF56},     {Qt::Key_End, 0xFF57},
        {Qt::Key_Print, 0xFF61},       {Qt::Key_Insert, 0xFF63},       {Qt::Key_Menu, 0xFF67},
        {Qt::Key_NumLock, 0xFF7F},     {Qt::Key_Shift, 0xFFE1},        {Qt::Key_Control, 0xFFE3},
        {Qt::Key_CapsLock, 0xFFE5},    {Qt::Key_Alt, 0xFFE9},          {Qt::Key_Delete, 0xFFFF},
        {Qt::Key_Space, 0x20},         {Qt::Key_Apostrophe, 0x27},     {Qt::Key_Comma, 0x2C},
        {Qt::Key_Minus, 0x2D},         {Qt::Key_Period, 0x2E},         {Qt::Key_Slash, 0x2F},
        {Qt::Key_Semicolon, 0x3B},     {Qt::Key_Equal, 0x3D},          {Qt::Key_BracketLeft, 0x5B},
        {Qt::Key_Backslash, 0x5C},     {Qt::Key_BracketRight, 0x5D},   {Qt::Key_QuoteLeft, 0x60},
        {Qt::Key_VolumeDown, 0x1008FF11}, {Qt::Key_VolumeMute, 0x1008FF12}, {Qt::Key_VolumeUp, 0x1008FF13},
        {Qt::Key_MediaTogglePlayPause, 0x1008FF14}, {Qt::Key_MediaPlay, 0x1008FF14},
        {Qt::Key_MediaStop, 0x1008FF15}, {Qt::Key_MediaPrevious, 0x1008FF16}, {Qt::Key_MediaNext, 0x1008FF17},
    };
    return table.value(k, 0);
}

} // namespace vc
