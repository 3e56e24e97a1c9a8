// The main window's settings: what start-up reads back, what the exit saves, the flags
// written the moment they change, and starting with the desktop session.
#include "app/autostart.h"
#include "app/form1.h"
#include "app/settings_store.h"
#include "app/text.h"

namespace korvelin {
namespace {

// Whatever the store has to tell the user goes out in one balloon, so that a second
// message does not replace the first.
void tellStoreNotices(TForm1& form) {
    std::string text;
    for (const auto& notice : form.settingsStore().takeNotices()) text += (text.empty() ? "" : " ") + notice;
    if (!text.empty()) form.ShowTrayBalloon("", text);
}

// Runs `steps`, then tells the store's notices, also when a step raised an error.
template <class Steps>
void withStoreNotices(TForm1& form, Steps steps) {
    try {
        steps();
    } catch (...) {
        tellStoreNotices(form);
        throw;
    }
    tellStoreNotices(form);
}

} // namespace

SettingsStore& TForm1::settingsStore() {
    if (settingsStore_) return *settingsStore_;
    settingsStore_ = std::make_unique<SettingsStore>(platform.registry, platform.secrets);
    // Typing a password while no secret service answers: the user learns, once, that it
    // will not outlive this session.
    Edit4.addObserver([this] {
        passwordUnread_ = false; // a text typed before the read wins over the stored one
        settingsStore_->notePasswordShown(Edit4.text());
        tellStoreNotices(*this);
    });
    return *settingsStore_;
}

// The flag goes with the autostart entry. One that whatever removed the entry left behind (an
// uninstaller, the user) is erased: else every later start would be hidden, with
// "Автозагрузка" unticked.
bool TForm1::startHiddenFlag() {
    if (!ReadRegistryFlag(platform.registry, kStartHiddenKeyPath, kStartHiddenValue, false)) return false;
    if (AutostartValueExists(kAutostartName)) return true;
    EraseRegistryKey(platform.registry, kStartHiddenKeyPath);
    return false;
}

// Right after the device scan has left the port it found in Label4. A value of the wrong
// type raises, and the steps after it are not made.
void TForm1::ApplyStoredSettings() {
    withStoreNotices(*this, [this] {
        SettingsStore& store = settingsStore();
        const auto read = [&store](const char* name, const char* defaultText) {
            return store.readText(kSettingsSection, name, defaultText);
        };
        Edit2.setText(read("USSD", ""));
        AdvComboBox1.setText(read("APN", ""));
        Edit3.setText(read("Login", ""));
        // Only a password to move out of the settings is read now; the secret service waits.
        if (store.passwordInSettings())
            Edit4.setText(store.readPassword());
        else
            passwordUnread_ = true;
        Edit5.setText(read("Cena", "3"));
        Edit7.setText(read("Balans", "0"));
        if (Edit7.text().empty()) Edit7.setText("0");
        Edit8.setText(store.readText(kSettingsSection, "COM", Label4.text())); // a stored port beats the scan
        N3.setChecked(store.readFlag("AutoModem"));
        // The check boxes start unchecked, so a flag that reads as on runs its click handler:
        // that writes the flag back and, for the schedule, arms TimerStart.
        CheckBox1.setChecked(store.readFlag("AutoInet"));
        CheckBox2.setChecked(store.readFlag("AutoOff"));
        restoreSchedule();
        N15.setChecked(store.readFlag("Traffic"));
        smsNotify.setChecked(store.readFlag("SmsNotify"));
        if (Edit5.text().empty()) Edit5.setText("3");
        applyStoredPlan();
    });
}

// The exit's step, run by "Выход" and again when the window is destroyed. The password
// goes to the secret service, never into the settings.
void TForm1::SaveSettings() {
    withStoreNotices(*this, [this] {
        SettingsStore& store = settingsStore();
        const auto save = [&store](const char* name, const Control& field) {
            store.writeText(kSettingsSection, name, field.text());
        };
        save("Balans", Edit7);
        save("COM", Edit8);
        // An operator's menu open at the exit holds a reply in the field, not the stored code.
        store.writeText(kSettingsSection, "USSD", ussdMenuOpen ? ussdCodeBefore : Edit2.text());
        save("APN", AdvComboBox1);
        save("Login", Edit3);
        if (!passwordUnread_) store.writePassword(Edit4.text()); // an unread one is unchanged
        save("Cena", Edit5);
        saveTrafficHistory();
    });
}

void TForm1::loadPassword() {
    if (!passwordUnread_) return;
    withStoreNotices(*this, [this] {
        std::string password = settingsStore().readPassword();
        passwordUnread_ = false;
        Edit4.setText(password);
    });
}

bool TForm1::AutostartValueExists(const std::string& name) {
    return korvelin::AutostartValueExists(platform.autostart, name);
}

// "Автозагрузка": the entry and the start-hidden flag go together. When the entry is
// refused the mark stays set and the flag unwritten; the next opening of the menu shows
// the truth.
void TForm1::N2Click() {
    if (N2.checked()) {
        N2.setChecked(false);
        DeleteAutostartValue(platform.autostart, kAutostartName);
        if (AutostartValueExists(kAutostartName)) {
            // An entry for the whole machine (an older install wrote one) that only an
            // administrator may remove: the program still starts with the session, hidden.
            N2.setChecked(true);
            ShowTrayBalloon("", ansi("Автозагрузка не отключена: её запись для всех пользователей "
                                     "может удалить только администратор."));
            return;
        }
        EraseRegistryKey(platform.registry, kStartHiddenKeyPath);
        return;
    }
    N2.setChecked(true);
    const std::string executable = platform.autostart ? platform.autostart->executablePath() : std::string();
    AddAutostartValue(platform.autostart, kAutostartName, executable);
    WriteRegistryFlag(platform.registry, kStartHiddenKeyPath, kStartHiddenValue, true);
}

// "АвтоСтарт": takes effect at the next start.
void TForm1::N3Click() {
    N3.setChecked(!N3.checked());
    settingsStore().writeFlag("AutoModem", N3.checked());
}

void TForm1::CheckBox1Click() { settingsStore().writeFlag("AutoInet", CheckBox1.checked()); }

// The label flips its box (whose handler writes the flag) and writes the flag once more.
void TForm1::Label8Click() {
    CheckBox1.setChecked(!CheckBox1.checked());
    CheckBox1Click();
}

void TForm1::CheckBox2Click() { settingsStore().writeFlag("AutoOff", CheckBox2.checked()); }

void TForm1::Label11Click() {
    CheckBox2.setChecked(!CheckBox2.checked());
    CheckBox2Click();
}

} // namespace korvelin
