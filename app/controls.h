#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Toolkit-neutral controls: the windows' state, with the designer names. A control notifies
// its observers only when something really changed; views bind to them both ways.
namespace korvelin {

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

enum class MouseButton { Left, Right, Middle };

class Control {
public:
    using Observer = std::function<void()>;

    explicit Control(std::string name, Bounds bounds = {}) : name_(std::move(name)), bounds_(bounds) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { assign(enabled_, on); }
    bool visible() const { return visible_; }
    void setVisible(bool on) { assign(visible_, on); }
    const Bounds& bounds() const { return bounds_; }
    void setBounds(Bounds b) { assign(bounds_, b); }
    // Caption of buttons, labels, menu items, check boxes; text of edits, memos, combo boxes.
    // A window keeps its text as a C string: what is stored ends at its first NUL.
    const std::string& text() const { return text_; }
    void setText(const std::string& t) { assign(text_, t.substr(0, t.find('\0'))); }

    void addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

    // Mouse press, move and release over the control, in the control's own coordinates. A
    // pressed control keeps the mouse: every move and the release of one press come to it.
    std::function<void(MouseButton, int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseMove;
    std::function<void(MouseButton, int x, int y)> onMouseUp;

protected:
    template <class T>
    void assign(T& field, const T& value) {
        if (field == value) return;
        field = value;
        notify();
    }
    void notify() {
        for (const auto& observer : observers_) observer();
    }

private:
    std::string name_;
    Bounds bounds_;
    bool enabled_ = true;
    bool visible_ = true;
    std::string text_;
    std::vector<Observer> observers_;
};

// Anything that runs a handler when clicked: buttons, labels, pictures.
class Clickable : public Control {
public:
    using Control::Control;
    std::function<void()> onClick;
    // A click by program runs the handler exactly as a user's click does.
    void click() {
        if (onClick) onClick();
    }
};

using Button = Clickable;
using Label = Clickable;
using Frame = Control;

class Edit : public Control {
public:
    using Control::Control;
    // Key filter: returns the character to accept, or 0 to drop it.
    std::function<char(char)> onKeyPress;
    bool readOnly = false;
    bool masked = false;
    // The caret, as the 0-based start of the selection when a key comes; -1: after the text.
    int selStart = -1;
    std::string hint;
    bool hintShown() const { return hintShown_; }
    void setHintShown(bool on) { assign(hintShown_, on); }
    // The mouse moved over the field.
    std::function<void()> onMouseMove;
    // A typed character goes through the key filter; returns whether it was accepted.
    bool typeKey(char key) {
        const char accepted = onKeyPress ? onKeyPress(key) : key;
        if (accepted == 0) return false;
        if (accepted == '\b') {
            if (!text().empty()) setText(text().substr(0, text().size() - 1));
        } else {
            setText(text() + accepted);
        }
        return true;
    }

private:
    bool hintShown_ = true;
};

using Memo = Edit;

class ComboBox : public Edit {
public:
    using Edit::Edit;
    std::vector<std::string> items;
};

class CheckBox : public Control {
public:
    using Control::Control;
    std::function<void()> onClick;
    bool checked() const { return checked_; }
    // Changing the state, by the user or by program, runs the click handler.
    void setChecked(bool on) {
        if (checked_ == on) return;
        checked_ = on;
        notify();
        if (onClick) onClick();
    }

private:
    bool checked_ = false;
};

class MenuItem : public Control {
public:
    explicit MenuItem(std::string name, std::string caption = {}) : Control(std::move(name)) {
        setText(caption);
    }
    std::function<void()> onClick;
    bool checked() const { return checked_; }
    // A menu mark runs no handler.
    void setChecked(bool on) { assign(checked_, on); }
    bool isSeparator() const { return text() == "-"; }
    // Runs the handler only when the item is enabled; a hidden item still runs it.
    void click() {
        if (enabled() && onClick) onClick();
    }
    std::vector<MenuItem*> items; // submenu, in order

private:
    bool checked_ = false;
};

// A picture: holds the name of one of the program's embedded images ("" for none).
class Picture : public Control {
public:
    using Control::Control;
    const std::string& picture() const { return picture_; }
    void setPicture(const std::string& p) { assign(picture_, p); }

private:
    std::string picture_;
};

class TrackBar : public Control {
public:
    TrackBar(std::string name, Bounds bounds, int min, int max)
        : Control(std::move(name), bounds), min_(min), max_(max) {}
    std::function<void()> onChange;
    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    void setPosition(int p) {
        p = p < min_ ? min_ : p > max_ ? max_ : p;
        if (p == position_) return;
        position_ = p;
        notify();
        if (onChange) onChange();
    }

private:
    int min_;
    int max_;
    int position_ = 0;
};

// A time of day picker. Its text is the time as HH:MM:SS, 24-hour, exactly eight characters;
// any other text, or one that is no time of day, stands for 00:00:00. A change of the text
// runs onChange.
class TimePicker : public Control {
public:
    explicit TimePicker(std::string name, Bounds bounds = {}) : Control(std::move(name), bounds) {
        Control::setText("00:00:00");
    }
    std::function<void()> onChange;
    void setText(const std::string& t) {
        if (t == text()) return;
        Control::setText(t);
        if (onChange) onChange();
    }
    int seconds() const { return secondsOf(text()); }
    // Shows the time of day `s` seconds after midnight (whole days are dropped).
    void setSeconds(int s) { setText(textOf(s)); }

    // The time a picker's text stands for, in seconds since midnight.
    static int secondsOf(const std::string& t) {
        if (t.size() != 8 || t[2] != ':' || t[5] != ':') return 0;
        int fields[3] = {};
        for (int i = 0; i < 3; ++i) {
            const char high = t[i * 3];
            const char low = t[i * 3 + 1];
            if (high < '0' || high > '9' || low < '0' || low > '9') return 0;
            fields[i] = (high - '0') * 10 + (low - '0');
        }
        if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return 0;
        return fields[0] * 3600 + fields[1] * 60 + fields[2];
    }
    // The text of the time of day `s` seconds after midnight.
    static std::string textOf(int s) {
        s = ((s % 86400) + 86400) % 86400;
        const int fields[3] = {s / 3600, s / 60 % 60, s % 60};
        std::string t;
        for (int field : fields) {
            if (!t.empty()) t += ':';
            t += static_cast<char>('0' + field / 10);
            t += static_cast<char>('0' + field % 10);
        }
        return t;
    }
};

class TabSheet : public Control {
public:
    using Control::Control;
};

class PageControl : public Control {
public:
    using Control::Control;
    std::vector<TabSheet*> pages;
    int activePage() const { return active_; } // 0-based
    void setActivePage(int index) { assign(active_, index); }

private:
    int active_ = 0;
};

// A window: its text is the caption, its bounds' width and height the client size.
class Form : public Control {
public:
    using Control::Control;
    int clientHeight() const { return bounds().height; }
    // The window keeps its top-left corner and grows or shrinks downward.
    void setClientHeight(int h) {
        Bounds b = bounds();
        b.height = h;
        setBounds(b);
    }
    // Asks the view to bring the window to the front and give it the keyboard focus.
    void requestFocus() {
        ++focusRequests_;
        notify();
    }
    int focusRequests() const { return focusRequests_; }
    // The whole window is drawn with one opacity, 0 (invisible) to 255 (opaque).
    int opacity() const { return opacity_; }
    void setOpacity(int value) { assign(opacity_, value); }
    // Asks the view to minimise the window (it stays visible, on the taskbar).
    void requestMinimize() {
        ++minimizeRequests_;
        notify();
    }
    int minimizeRequests() const { return minimizeRequests_; }

private:
    int focusRequests_ = 0;
    int minimizeRequests_ = 0;
    int opacity_ = 255;
};

// The notification-area icon: its picture, hint, and the balloon it shows.
class TrayIcon : public Control {
public:
    using Control::Control;
    struct Balloon {
        std::string title;
        std::string text;
        int timeoutMs = 0;
        int serial = 0; // bumps with every balloon, so a repeated text is still a new one
    };
    const std::string& icon() const { return icon_; }
    void setIcon(const std::string& picture) { assign(icon_, picture); }
    const Balloon& balloon() const { return balloon_; }
    void showBalloon(const std::string& title, const std::string& text, int timeoutMs) {
        balloon_ = Balloon{title, text, timeoutMs, balloon_.serial + 1};
        notify();
    }

private:
    std::string icon_;
    Balloon balloon_;
};

// Enables or disables several controls at once.
inline void setEnabled(std::initializer_list<Control*> controls, bool on) {
    for (Control* c : controls) c->setEnabled(on);
}

} // namespace korvelin
