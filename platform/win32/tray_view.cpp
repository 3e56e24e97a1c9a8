#include "platform/win32/tray_view.h"

#include "platform/win32/control_binding.h"
#include "platform/win32/pictures.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

TrayView::TrayView(TForm1& form) : form_(form) {
    icon_.setHandlers({
        .click = {},
        .doubleClick = [this] { form_.dispatcher.run([this] { form_.e1Click(); }); },
        .rightClick = [this](POINT at) { openMenu(at); },
    });
    bindIcon();
}

void TrayView::bindIcon() {
    const auto update = [this] {
        const TrayIcon& tray = form_.CoolTrayIcon1;
        icon_.setIcon(pictureIcon(tray.icon()));
        icon_.setTip(tray.text());
        icon_.setVisible(tray.visible());
        const TrayIcon::Balloon& balloon = tray.balloon();
        if (balloon.serial == balloonSerial_) return;
        balloonSerial_ = balloon.serial;
        // A lone CR breaks the line in a balloon (the SMS balloon puts one between sender and text).
        icon_.showBalloon(balloon.title, withCrLf(balloon.text), balloon.timeoutMs);
    };
    update();
    form_.CoolTrayIcon1.addObserver([alive = std::weak_ptr<char>(alive_), update] {
        if (!alive.expired()) update();
    });
}

// A separator is an item whose caption is "-"; a hidden item is left out; a command's id is
// its place in `commands` plus one.
HMENU TrayView::makeMenu(const std::vector<MenuItem*>& items, std::vector<MenuItem*>& commands) {
    HMENU menu = CreatePopupMenu();
    for (MenuItem* item : items) {
        if (!item->visible()) continue;
        if (item->isSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        if (!item->enabled()) flags |= MF_GRAYED;
        if (item->checked()) flags |= MF_CHECKED;
        const std::wstring caption = wideFromAnsi(item->text());
        if (!item->items.empty()) {
            HMENU submenu = makeMenu(item->items, commands);
            AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), caption.c_str());
            continue;
        }
        commands.push_back(item);
        AppendMenuW(menu, flags, commands.size(), caption.c_str());
    }
    return menu;
}

void TrayView::openMenu(POINT at) {
    form_.dispatcher.run([this] { form_.PopupMenu1Popup(); });
    std::vector<MenuItem*> commands;
    HMENU menu = makeMenu(form_.PopupMenu1, commands);
    // The menu closes when the user clicks elsewhere only while its owner is in the foreground.
    HWND owner = icon_.window();
    SetForegroundWindow(owner);
    const auto chosen = static_cast<std::size_t>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen >= 1 && chosen <= commands.size()) {
        MenuItem* item = commands[chosen - 1];
        form_.dispatcher.run([item] { item->click(); });
    }
}

} // namespace korvelin::win32
