#pragma once
// The ways TGlobalHotKeys gets its keys; private to this folder.
#include "platform/hotkeys/hotkeys.h"

#include <QDBusConnection>
#include <functional>

namespace vc {

class THotKeyBackend
{
public:
    virtual ~THotKeyBackend();
    virtual QString Name() const = 0;
    virtual QString UnavailableReason() const = 0;
    virtual void SetHotKeys(const QList<THotKey> &AKeys) = 0;
    virtual QList<int> ActiveIds() const = 0;
    std::function<void(int AId)> OnActivated;
};

// Root-window key grabs on an X display (empty: $DISPLAY).
std::unique_ptr<THotKeyBackend> MakeX11HotKeys(const QString &ADisplay);
// The desktop portal's global shortcuts on the session bus; null when not offered, with
// the reason in AWhy.
std::unique_ptr<THotKeyBackend> MakePortalHotKeys(const QDBusConnection &ABus, QString &AWhy);
// No way to get global keys, for the stated reason.
std::unique_ptr<THotKeyBackend> MakeNoHotKeys(const QString &AWhy);

} // namespace vc
