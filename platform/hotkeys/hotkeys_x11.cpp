// Global keys on X11: passive grabs on the root window of our own connection, read on the
// main thread through a socket notifier.
#include "platform/hotkeys/hotkeys_backend.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

namespace vc {

namespace {

constexpr uint32_t KeysymNumLock = 0xFF7F;

// One grab as the server knows it: a key code with an exact modifier mask. A hot key makes four of
// these for each key code, all with the same Id, and they are kept because an ungrab has to name
// the same pair.
struct TGrab
{
    int Id = 0;
    xcb_keycode_t Code = 0;
    uint16_t Mods = 0;
};

// FConn is null exactly when the backend is unusable, and FWhy then says why. The methods test
// FConn before touching the server, so a lost display leaves an object that does nothing.
class TX11HotKeys : public THotKeyBackend
{
public:
    explicit TX11HotKeys(const QString &ADisplay)
    {
        const QByteArray name = ADisplay.toLocal8Bit();
        int screenNo = 0;
        FConn = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNo);
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // that object must still be disconnected.
        if (!FConn || xcb_connection_has_error(FConn)) {
            FWhy = QStringLiteral("cannot connect to the X display %1")
                       .arg(name.isEmpty() ? qEnvironmentVariable("DISPLAY") : ADisplay);
            Disconnect();
            return;
        }
        // screenNo is the default screen named by the display string; the iterator has to be
        // stepped to it one by one.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConn));
        for (int i = 0; i < screenNo && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            FWhy = QStringLiteral("the X display has no screen");
            Disconnect();
            return;
        }
        FRoot = it.data->root;
        FSymbols = xcb_key_symbols_alloc(FConn);
        // Needs both FConn and FSymbols, and must run before the first Grab(), which builds its
        // lock masks from it.
        FNumLock = FindModifierOf(KeysymNumLock);
        FNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(FConn), QSocketNotifier::Read);
        // The notifier is also the context object, so the connection ends with it and the lambda
        // cannot run on a destroyed backend.
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { ReadEvents(); });
    }

    ~TX11HotKeys() override { Disconnect(false); }

    QString Name() const override { return QStringLiteral("x11"); }
    QString UnavailableReason() const override { return FWhy; }

    void SetHotKeys(const QList<THotKey> &AKeys) override
    {
        if (!FConn)
            return;
        // The ungrabs go out before the new grabs on the same connection, and the server handles
        // them in that order, so a key in both lists is taken afresh under its new id.
        for (const TGrab &g : FGrabs)
            xcb_ungrab_key(FConn, g.Code, FRoot, g.Mods);
        FGrabs.clear();
        FActive.clear();
        for (const THotKey &k : AKeys)
            if (Grab(k))
                FActive.append(k.Id);
        // Needed above all for an empty list: no checked grab has then pushed the ungrabs out of
        // the buffer.
        xcb_flush(FConn);
        // Replies read above may have queued key events without the socket turning readable.
        QTimer::singleShot(0, FNotifier.get(), [this] { ReadEvents(); });
    }

    QList<int> ActiveIds() const override { return FActive; }

private:
    // AFromEvent: called from the notifier's own signal, so it may not be deleted at once.
    void Disconnect(bool AFromEvent = false)
    {
        // Goes before the connection, whose descriptor it watches; watching a closed descriptor
        // would be an error.
        if (FNotifier) {
            FNotifier->setEnabled(false);
            if (AFromEvent)
                FNotifier.release()->deleteLater();
            else
                FNotifier.reset();
        }
        if (FSymbols)
            xcb_key_symbols_free(FSymbols);
        FSymbols = nullptr;
        if (FConn)
            xcb_disconnect(FConn); // the server drops our grabs with the connection
        FConn = nullptr;
    }

    // The modifier bit a key (Num Lock) is mapped to; Mod2 when it cannot be told.
    uint16_t FindModifierOf(uint32_t AKeysym)
    {
        uint16_t result = XCB_MOD_MASK_2;
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(FSymbols, AKeysym);
        if (!codes)
            return result;
        xcb_get_modifier_mapping_reply_t *map =
            xcb_get_modifier_mapping_reply(FConn, xcb_get_modifier_mapping(FConn), nullptr);
        if (map) {
            // The reply is eight rows of per key codes, one row for each modifier bit. With per =
            // 4, a match at index 18 is row 4, column 2, giving 1 << 4 = 0x10, which is Mod2.
            const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(map);
            const int per = map->keycodes_per_modifier;
            for (int m = 0; m < 8; ++m)
                for (int j = 0; j < per; ++j)
                    for (xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL; ++c)
                        if (keys[m * per + j] == *c && *c != 0)
                            result = uint16_t(1u << m);
            std::free(map);
        }
        std::free(codes);
        return result;
    }

    // Alt is taken to be Mod1, and modifiers other than these three are ignored. Control with Alt
    // gives 0x04 | 0x08 = 0x0C.
    static uint16_t XMods(Qt::KeyboardModifiers AMods)
    {
        uint16_t m = 0;
        if (AMods & Qt::ShiftModifier)
            m |= XCB_MOD_MASK_SHIFT;
        if (AMods & Qt::ControlModifier)
            m |= XCB_MOD_MASK_CONTROL;
        if (AMods & Qt::AltModifier)
            m |= XCB_MOD_MASK_1;
        return m;
    }

    // All or nothing: a key taken by another client in any lock state is given back whole.
    bool Grab(const THotKey &AKey)
    {
        const uint32_t sym = QtKeyToKeysym(AKey.Key);
        if (!sym)
            return false;
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(FSymbols, sym);
        if (!codes)
            return false;
        const uint16_t base = XMods(AKey.Modifiers);
        // A grab matches its modifier mask exactly, so each lock state needs its own. For Alt+P
        // with Num Lock on Mod2 the masks are 0x08, 0x0A, 0x18 and 0x1A.
        const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, FNumLock, uint16_t(XCB_MOD_MASK_LOCK | FNumLock)};
        std::vector<TGrab> made;
        bool ok = codes[0] != XCB_NO_SYMBOL;
        // A symbol may sit on several key codes, and each of them is grabbed.
        for (xcb_keycode_t *c = codes; ok && *c != XCB_NO_SYMBOL; ++c) {
            for (uint16_t lock : locks) {
                const uint16_t mods = base | lock;
                // Waits for the server's verdict on each grab, as a refusal because another client
                // holds the key is otherwise only reported later as an event.
                xcb_generic_error_t *err = xcb_request_check(
                    FConn, xcb_grab_key_checked(FConn, 1, FRoot, mods, *c, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                if (err) {
                    std::free(err);
                    ok = false;
                    break;
                }
                made.push_back({AKey.Id, *c, mods});
            }
        }
        std::free(codes);
        if (!ok) {
            for (const TGrab &g : made)
                xcb_ungrab_key(FConn, g.Code, FRoot, g.Mods);
            return false;
        }
        // Recorded only once the whole set succeeded, so FGrabs never holds part of a hot key.
        FGrabs.insert(FGrabs.end(), made.begin(), made.end());
        return true;
    }

    void ReadEvents()
    {
        if (!FConn)
            return;
        // Drains the queue, since xcb may have read several events at once and the socket would
        // not turn readable again for them.
        while (xcb_generic_event_t *e = xcb_poll_for_event(FConn)) {
            // The top bit only marks events sent by another client; masking it leaves the event
            // type.
            if ((e->response_type & 0x7F) == XCB_KEY_PRESS) {
                const auto *k = reinterpret_cast<const xcb_key_press_event_t *>(e);
                int id = -1;
                // The low eight bits of the state are the modifiers; the mouse buttons above them
                // are dropped, so a held button does not spoil the match. The first grab that fits
                // wins.
                for (const TGrab &g : FGrabs)
                    if (g.Code == k->detail && g.Mods == (k->state & 0xFF)) {
                        id = g.Id;
                        break;
                    }
                // The event is freed and the id copied before the callback, which may call
                // SetHotKeys and change FGrabs.
                std::free(e);
                if (id >= 0 && OnActivated)
                    OnActivated(id); // may replace the grabs
                if (!FConn)
                    return;
                continue;
            }
            std::free(e);
        }
        // Checked after the queue is drained, so key presses that came in before the loss are
        // still delivered.
        if (xcb_connection_has_error(FConn)) {
            // The X server went away: the keys are gone with it.
            FWhy = QStringLiteral("the connection to the X display was lost");
            FGrabs.clear();
            FActive.clear();
            Disconnect(true);
        }
    }

    xcb_connection_t *FConn = nullptr;
    xcb_key_symbols_t *FSymbols = nullptr;
    xcb_window_t FRoot = 0;
    // The modifier bit of Num Lock, read once on connecting.
    uint16_t FNumLock = XCB_MOD_MASK_2;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::vector<TGrab> FGrabs;
    QList<int> FActive;
    QString FWhy;
};

} // namespace

// Never null: a failed connection shows only in UnavailableReason().
std::unique_ptr<THotKeyBackend> MakeX11HotKeys(const QString &ADisplay)
{
    return std::make_unique<TX11HotKeys>(ADisplay);
}

} // namespace vc
