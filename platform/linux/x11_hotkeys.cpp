#include "platform/linux/x11_hotkeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace korvelin {
namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;
constexpr xcb_keysym_t kAltLeftKeysym = 0xffe9;

// Digits are their own keysyms; letters are grabbed by their unshifted (lower-case) keysym.
xcb_keysym_t keysymOf(char key) {
    if (key >= 'A' && key <= 'Z') return static_cast<xcb_keysym_t>(key - 'A' + 'a');
    return static_cast<xcb_keysym_t>(static_cast<unsigned char>(key));
}

template <class T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter<T>>;

std::vector<xcb_keycode_t> keycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> codes;
    XcbPtr<xcb_keycode_t> list(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* p = list.get(); p && *p != XCB_NO_SYMBOL; ++p) codes.push_back(*p);
    return codes;
}

// The modifier bit a key is mapped to (NumLock and Alt are usually Mod2 and Mod1, not always).
std::uint16_t modifierMaskOf(xcb_connection_t* c, xcb_key_symbols_t* symbols, xcb_keysym_t keysym,
                             std::uint16_t fallback) {
    const std::vector<xcb_keycode_t> codes = keycodesOf(symbols, keysym);
    XcbPtr<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!reply || codes.empty()) return fallback;
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (std::count(codes.begin(), codes.end(), map[modifier * perModifier + i]))
                return static_cast<std::uint16_t>(1u << modifier);
    return fallback;
}

} // namespace

struct X11HotKeys::Impl {
    struct Grab {
        std::vector<xcb_keycode_t> codes;
        std::uint16_t modifiers = 0;
        std::vector<std::pair<xcb_keycode_t, std::uint16_t>> taken;
        std::function<void()> onPress;
    };

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    std::uint16_t altMask = XCB_MOD_MASK_1;
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, Grab> grabs;
    bool readQueued = false; // a read of the queued events waits for the message loop

    // The locks are left out when matching, so a hotkey works whatever NumLock and CapsLock say.
    std::uint16_t lockFree(std::uint16_t state) const {
        return state & ~(numLockMask | XCB_MOD_MASK_LOCK) & 0xff;
    }

    void readEvents() {
        readQueued = false;
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            XcbPtr<xcb_generic_event_t> event(raw);
            if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            const std::function<void()> onPress = handlerFor(press->detail, lockFree(press->state));
            // The handler may process messages (and so come back in here) or ungrab keys.
            if (onPress) onPress();
        }
        if (xcb_connection_has_error(connection)) notifier->setEnabled(false);
    }

    std::function<void()> handlerFor(xcb_keycode_t code, std::uint16_t state) const {
        for (const auto& [id, grab] : grabs)
            if (grab.modifiers == state && std::count(grab.codes.begin(), grab.codes.end(), code)) return grab.onPress;
        return {};
    }
};

X11HotKeys::X11HotKeys(const std::string& display) : impl_(std::make_unique<Impl>()) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    impl_->connection = c;
    impl_->root = screens.data->root;
    impl_->symbols = xcb_key_symbols_alloc(c);
    impl_->numLockMask = modifierMaskOf(c, impl_->symbols, kNumLockKeysym, XCB_MOD_MASK_2);
    impl_->altMask = modifierMaskOf(c, impl_->symbols, kAltLeftKeysym, XCB_MOD_MASK_1);
    impl_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [impl = impl_.get()] { impl->readEvents(); });
}

X11HotKeys::~X11HotKeys() {
    if (!impl_->connection) return;
    impl_->notifier.reset();
    xcb_key_symbols_free(impl_->symbols);
    xcb_disconnect(impl_->connection); // the server drops the grabs with the connection
}

bool X11HotKeys::connected() const { return impl_->connection != nullptr; }

bool X11HotKeys::grab(int id, int modifiers, char key, std::function<void()> onPress) {
    if (!impl_->connection || impl_->grabs.count(id)) return false;
    Impl::Grab grab;
    grab.codes = keycodesOf(impl_->symbols, keysymOf(key));
    grab.modifiers = (modifiers & Desktop::kAlt) ? impl_->altMask : 0;
    grab.onPress = std::move(onPress);
    const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, impl_->numLockMask,
                                   static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | impl_->numLockMask)};
    // All the grabs go out first and are checked afterwards: one round trip, not one each.
    std::vector<std::pair<std::pair<xcb_keycode_t, std::uint16_t>, xcb_void_cookie_t>> sent;
    for (xcb_keycode_t code : grab.codes) {
        for (std::uint16_t lock : locks) {
            const std::uint16_t mask = grab.modifiers | lock;
            sent.push_back({{code, mask},
                            xcb_grab_key_checked(impl_->connection, 1, impl_->root, mask, code, XCB_GRAB_MODE_ASYNC,
                                                 XCB_GRAB_MODE_ASYNC)});
        }
    }
    for (const auto& [combination, cookie] : sent) {
        // BadAccess: another client holds this combination; it stays missing.
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(impl_->connection, cookie));
        if (!error) grab.taken.push_back(combination);
    }
    if (grab.taken.empty()) return false;
    impl_->grabs[id] = std::move(grab);
    // Replies waited for above may have pulled key events into the queue, where the notifier
    // never sees them. They are read from the message loop, as every key is: a grab runs in
    // the start-up, before the settings a hotkey's action relies on are in place.
    if (!impl_->readQueued) {
        impl_->readQueued = true;
        QMetaObject::invokeMethod(impl_->notifier.get(), [impl = impl_.get()] { impl->readEvents(); },
                                  Qt::QueuedConnection);
    }
    return true;
}

void X11HotKeys::ungrab(int id) {
    const auto it = impl_->grabs.find(id);
    if (it == impl_->grabs.end()) return;
    for (const auto& [code, mask] : it->second.taken) xcb_ungrab_key(impl_->connection, code, impl_->root, mask);
    xcb_flush(impl_->connection);
    impl_->grabs.erase(it);
}

} // namespace korvelin
