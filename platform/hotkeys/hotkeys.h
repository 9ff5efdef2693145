#pragma once
// Keys that reach the program whatever window has the focus.
//
//   vc::TGlobalHotKeys keys;                       // the session's way, chosen on first use
//   connect(&keys, &vc::TGlobalHotKeys::Activated, [](int AId) { ... });
//   keys.SetHotKeys({{1, Qt::Key_F1, Qt::ControlModifier}, {3, Qt::Key_P, Qt::AltModifier}});
//
// On X11 each key is grabbed on the root window, also with Caps Lock and Num Lock on, so the
// lock keys do not switch it off. On Wayland the desktop portal's global shortcuts are bound
// where the desktop offers them (the desktop may ask the user to confirm them); elsewhere
// there is no way and Available() says why. Main thread only; the thread runs an event loop.
#include <QList>
#include <QObject>
#include <QString>
#include <Qt>
#include <memory>

class QDBusConnection;

namespace vc {

struct THotKey
{
    int Id = 0;
    int Key = 0; // a Qt::Key, with Qt::KeypadModifier for number-pad keys
    Qt::KeyboardModifiers Modifiers; // Shift, Control and Alt count
};

class THotKeyBackend;

class TGlobalHotKeys : public QObject
{
    Q_OBJECT

public:
    explicit TGlobalHotKeys(QObject *AOwner = nullptr);
    // Key grabs on the named X display (":5"), whatever the session is.
    static std::unique_ptr<TGlobalHotKeys> ForX11Display(const QString &ADisplay);
    // The desktop portal's shortcuts on the given bus, whatever the session is.
    static std::unique_ptr<TGlobalHotKeys> ForPortal(const QDBusConnection &ABus);
    ~TGlobalHotKeys() override;

    // Replaces every key held before by AKeys. A key that cannot be had (another program
    // holds it, no key code for it) is left out; the others still work.
    void SetHotKeys(const QList<THotKey> &AKeys);
    void Clear() { SetHotKeys({}); }
    // The ids whose keys are held now (key grabs; the portal's are bound asynchronously).
    QList<int> ActiveIds() const;

    bool Available() const;
    // Why global keys cannot be had here; empty when they can.
    QString UnavailableReason() const;
    // "x11", "portal" or "none".
    QString BackendName() const;

signals:
    void Activated(int AId);

private:
    explicit TGlobalHotKeys(std::unique_ptr<THotKeyBackend> ABackend);
    std::unique_ptr<THotKeyBackend> FBackend;
};

// The X keysym of a Qt key (number-pad keys carry Qt::KeypadModifier); 0 when none.
uint32_t QtKeyToKeysym(int AQtKey);

} // namespace vc
