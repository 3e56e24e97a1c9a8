#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls.h"
#include "app/dispatch.h"
#include "app/messages_window.h"
#include "app/settings_store.h"
#include "app/timer.h"
#include "history/data_plan.h"
#include "history/statistics.h"
#include "history/traffic_log.h"
#include "modem/at_channel.h"
#include "modem/reply_collector.h"
#include "platform/dialup.h"
#include "platform/platform.h"
#include "traffic_window/form2.h"

namespace korvelin {

// The main window: a small always-on-top status panel with the options pane below it, the
// hidden controls that hold shared state, the tray icon and menu, and all the timers. Its
// handlers live in the folder of the subsystem they belong to; this class only composes them.
class TForm1 {
public:
    static constexpr int kCompactHeight = 143;
    static constexpr int kExpandedHeight = 263;
    static constexpr int kClientWidth = 256;

    explicit TForm1(Platform& platform);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    Platform& platform;
    Dispatcher dispatcher;   // the one entry from the toolkit into the core
    korvelin::ComPort ComPort; // the modem's AT port

    Form Form1{"Form1"};

    // --- status frames ---
    Frame Bevel3{"Bevel3", {8, 8, 241, 49}};
    Picture Image5{"Image5", {18, 22, 55, 20}};      // signal level
    // Operator above network type, each as wide as the frame leaves beside the picture: room
    // for a 16-character operator and for every network type name a stick gives.
    Label Label2{"Label2", {80, 14, 161, 16}};       // operator name
    Label Label3{"Label3", {80, 32, 161, 16}};       // network type
    Frame Bevel2{"Bevel2", {8, 64, 241, 73}};
    Label Label1{"Label1", {24, 75, 209, 14}};       // modem interface found by the scan
    Picture Image2{"Image2", {56, 108, 16, 10}};     // status lamp, left of START
    Picture Image1{"Image1", {184, 108, 16, 10}};    // status lamp, right of START
    Button Button1{"Button1", {96, 101, 65, 23}};    // START
    Button Button3{"Button3", {96, 101, 65, 23}};    // STOP, in START's place
    Label routeNote{"routeNote", {16, 125, 225, 12}}; // a connection up without the default route

    // --- options pane ---
    PageControl sPageControl1{"sPageControl1", {8, 144, 241, 113}};
    TabSheet sTabSheet1{"sTabSheet1"};  // "COM порт"
    TabSheet sTabSheet2{"sTabSheet2"};  // "PIN код"
    TabSheet sTabSheet3{"sTabSheet3"};  // "USSD, APN"
    TabSheet sTabSheet4{"sTabSheet4"};  // "Подключение"
    TabSheet sTabSheet5{"sTabSheet5"};  // "Стоимость"
    TabSheet sTabSheet6{"sTabSheet6"};  // "Расписание"
    TabSheet sTabSheet7{"sTabSheet7"};  // "Разное"
    TabSheet sTabSheet8{"sTabSheet8"};  // "Девайс"
    TabSheet sTabSheet9{"sTabSheet9"};  // "О Программе"

    Label Label10{"Label10"};           // "COM порт для NMEA"
    Edit Edit8{"Edit8"};                // AT port name, key-filtered
    Button Button6{"Button6"};          // PIN lock off
    Button Button7{"Button7"};          // PIN lock on, in Button6's place
    Edit Edit6{"Edit6"};                // PIN for the lock buttons
    Button Button4{"Button4"};          // accept PIN
    Edit Edit1{"Edit1"};                // PIN (or PUK) to enter
    Button Button2{"Button2"};          // send the USSD request in Edit2
    Edit Edit2{"Edit2"};                // USSD request text
    Button Button5{"Button5"};          // accept APN
    ComboBox AdvComboBox1{"AdvComboBox1"}; // APN, editable, with presets
    Label Label5{"Label5"};             // "Логин"
    Edit Edit3{"Edit3"};                // dial-up user name
    Label Label6{"Label6"};             // "Пароль"
    Edit Edit4{"Edit4"};                // dial-up password (masked)
    CheckBox CheckBox1{"CheckBox1"};    // connect after START
    Label Label8{"Label8"};             // "АвтоПодкл.", CheckBox1's label
    CheckBox CheckBox2{"CheckBox2"};    // disconnect at exit
    Label Label11{"Label11"};           // "АвтоОткл.", CheckBox2's label
    Label Label7{"Label7"};             // "Цена за 1 Мбайт (руб.)"
    Edit Edit5{"Edit5"};                // price of one megabyte
    Label Label9{"Label9"};             // "Текущий баланс (руб.)"
    Edit Edit7{"Edit7"};                // current balance
    Label Label12{"Label12"};           // "Начало"
    TimePicker sTimeStart{"sTimeStart"}; // schedule: connect at
    Label Label13{"Label13"};           // "Конец"
    TimePicker sTimeStop{"sTimeStop"};  // schedule: disconnect at
    CheckBox CheckBox3{"CheckBox3"};    // schedule on
    Label Label14{"Label14"};           // "Вкл.", CheckBox3's label
    Label lbl1{"lbl1"};                 // traffic window opacity caption
    TrackBar sTrackBar1{"sTrackBar1", {}, 0, 204}; // traffic window transparency
    Label lbl5{"lbl5"};                 // transparency in per cent
    Memo mmo1{"mmo1"};                  // device information
    Label lbl2{"lbl2"};                 // program name and version
    Label lbl3{"lbl3"};                 // what the program is for
    Label lbl4{"lbl4"};                 // author line

    // --- hidden state controls ---
    Memo Memo1{"Memo1"};                // the reply buffer: all received since the last command
    Memo Memo2{"Memo2"};                // scratch: SIM state, network type, raw USSD, SMS text
    Memo Memo3{"Memo3"};                // scratch: decoded USSD, SMS answer and sender
    Label Label4{"Label4"};             // port name found by the scan
    Label lbl6{"lbl6"};                 // "1" once the traffic window exists
    Picture Image3{"Image3"};           // busy tray icon
    Picture Image4{"Image4"};           // normal tray icon
    Picture Image6{"Image6"};           // signal: no bar
    Picture Image7{"Image7"};           // one bar
    Picture Image8{"Image8"};           // two bars
    Picture Image9{"Image9"};           // three bars
    Picture Image10{"Image10"};         // four bars
    Picture Image11{"Image11"};         // five bars

    // --- tray icon and its menu ---
    TrayIcon CoolTrayIcon1{"CoolTrayIcon1"};
    MenuItem e1{"e1", "Открыть"};
    MenuItem N17{"N17", "Опции"};
    MenuItem N14{"N14", "-"};
    MenuItem N1{"N1", "Вкл. Модем"};
    MenuItem N21{"N21", "-"};
    MenuItem N19{"N19", "Подключить"};
    MenuItem N20{"N20", "Отключить"};
    MenuItem N15{"N15", "Трафик"};
    MenuItem N18{"N18", "ПереРегистрация"};
    MenuItem N4{"N4", "Баланс"};
    MenuItem N5{"N5", "*100#"};
    MenuItem N6{"N6", "*102#"};
    MenuItem SMS1{"SMS1", "SMS"};
    MenuItem N11{"N11", "Прочитать входящие"};
    MenuItem N12{"N12", "Удалить прочитанные"};
    MenuItem N7{"N7", "Тип Сети"};
    MenuItem N10{"N10", "AUTO"};
    MenuItem N8{"N8", "GPRS/EDGE"};
    MenuItem N9{"N9", "UMTS/HSDPA"};
    MenuItem N16{"N16", "-"};
    MenuItem N3{"N3", "АвтоСтарт"};
    MenuItem N2{"N2", "Автозагрузка"};
    MenuItem N13{"N13", "-"};
    MenuItem Exit1{"Exit1", "Выход"};
    std::vector<MenuItem*> PopupMenu1;  // the tray menu's top level, in order

    // --- timers ---
    Timer Timer1{"Timer1", 60000, false};           // operator refresh
    Timer Timer2{"Timer2", 5000, false};            // wait for the port, automatic start
    Timer Timer3{"Timer3", 500, false};             // USSD answer poll
    Timer Timer4{"Timer4", 17000, false};           // signal level
    Timer Timer5{"Timer5", 5000, false};            // wait for the port after the mode switch
    Timer Timer6{"Timer6", 500, false};             // SMS reading
    Timer Timer7{"Timer7", 3000, false};            // SMS items after START
    Timer TimerStatus{"TimerStatus", 1000, true};   // connection status tick
    Timer TimerStart{"TimerStart", 1000, false};    // schedule: connect
    Timer TimerStop{"TimerStop", 1000, false};      // schedule: disconnect

    // Every control of the window by name, for views and tests.
    std::vector<Control*> controls();
    std::vector<Timer*> timers();

    // --- start-up, shutdown, tray and hotkeys ---
    void CoolTrayIcon1Startup(bool& showMainForm);
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void e1Click();
    void N17Click();
    void PopupMenu1Popup();
    void Exit1Click();
    void HotKey(int id);              // a registered hotkey, 1 to 12
    void SystemCommandClose();        // the title bar's close command
    void EndSession(bool ending);     // the desktop session is ending
    void ShowTrayBalloon(const std::string& title, const std::string& text);
    void ShowWindow1Click();
    void HideWindow1Click();
    // A desktop without a tray host: the window is never hidden into a tray that is not there.
    bool trayHostPresent() const;
    void TrayHostChanged();           // a tray host appeared or went away
    void WindowMinimized();           // the window system minimised the window
    bool creating = false;            // true while the main window is being created
    bool showAtStart = true;          // the tray icon's start-up decision
    bool secondInstance = false;      // set by FormCreate: another instance runs, end at once
    bool exiting = false;             // "Выход" or the session's end has begun
    bool sessionEnding = false;       // the desktop session ends: nothing may wait for a click
    bool exitErrorReported = false;   // the one report an ending program gives
    // The default error report: a box titled "Korvelin". While the program ends, only the
    // first error is reported, and while the session ends in a balloon rather than a box.
    void ReportError(const std::string& text);
    int fontScale = 1;                // the screen font check's factor for the children's fonts
    // Test hook: told each step of the start-up and the shutdown, in order, before it runs.
    std::function<void(std::string_view step)> stepHook;

    // --- settings and autostart ---
    SettingsStore& settingsStore();   // created at its first use, held until the end
    bool startHiddenFlag();           // the tray icon's start-up decision: start hidden?
    void ApplyStoredSettings();
    void SaveSettings();
    // The password field is about to be seen or used (its page opened, dialling): reads it from
    // the secret service the first time. Start-up leaves it unread, so that the service (and the
    // libraries behind it) is reached only by a user who needs the password.
    void loadPassword();
    bool AutostartValueExists(const std::string& name);
    void N2Click();
    void N3Click();
    void CheckBox1Click();
    void Label8Click();
    void CheckBox2Click();
    void Label11Click();
    void CheckBox3Click();
    void Label14Click();

    // --- AT channel ---
    void ComPortRxChar(int count);

    // --- modem session and status ---
    void Button1Click();              // START
    void Button3Click();              // STOP
    bool QuerySignal();               // false when no level could be read
    void QueryOperator();
    void QueryNetworkType();
    void QueryDeviceInfo();
    void Timer1Timer();
    void Timer4Timer();
    void Timer7Timer();
    void ComPortLineFailure();        // the line failed under a running session

    // --- discovery, mode switch, SIM readiness ---
    void FindDevicePort(const std::string& path, RegistryRoot root, const std::string& name);
    bool PortExists(const std::string& devicePath);
    bool CheckSimState();             // true when the SIM's state was read
    bool CheckSimStateAndStart();
    void N1Click();
    void Timer2Timer();
    void Timer5Timer();
    char Edit8KeyPress(char key);
    std::string ReadVolumeLabel(const std::string& drive);
    void EjectCdDrive(const std::string& drive);
    // A stick that arrives after start-up (plugged in, or out of its CD mode): the device
    // scan runs again and an empty port field takes the port it found.
    void ScanPortsClass();            // the device scan over the Ports class
    void LookForArrivedPort();
    void DevicesChanged();            // serial devices came or went
    bool modemPortPresent = false;    // the port field's device was there at the last look
    bool ModemPortArrived();          // the port field's port is there, looked for again if empty

    // --- SIM PIN ---
    void Button4Click();
    void Button6Click();
    void Button7Click();
    char Edit1KeyPress(char key);
    char Edit6KeyPress(char key);

    // --- network mode and re-registration ---
    void N10Click();
    void N8Click();
    void N9Click();
    void N18Click();

    // --- USSD ---
    void Button2Click();
    void N5Click();
    void N6Click();
    void Timer3Timer();
    char Edit2KeyPress(char key);
    void Edit2MouseMove();
    ReplyCollector ussdReply;         // what came since the request, as the answer poll reads it
    int ussdTicks = 0;                // answer-poll ticks since the request
    int ussdReleasedTick = -1;        // the tick that first saw the network release the dialogue

    // --- USSD menus: the network's +CUSD: 1 waits for a reply typed into Edit2 ---
    Button ussdCancel{"ussdCancel"};  // "Отмена": ends the menu; shown while one is open
    void ussdCancelClick();
    void OpenUssdMenu();              // an answer waits for a reply: Edit2 takes it
    void EndUssdMenu();               // Edit2 gets its code back
    void WatchUssdMenu();             // Timer3's tick while a menu waits for the user
    bool ussdMenuOpen = false;
    bool ussdWatching = false;        // Timer3 runs only to see the network end the menu
    std::string ussdCodeBefore;       // Edit2's text when the menu opened

    // --- SMS ---
    void N11Click();
    void N12Click();
    void Timer6Timer();
    bool ReadOneSms(int index, int number, int count);
    ReplyCollector smsReply;          // the storage reply, then each message's reply
    bool smsReading = false;          // true while the messages are asked for one by one

    // --- messages window: listing, deleting, sending ---
    ReplyCollector messagesReply;     // what came since the window's last command

    // --- new-message notices: +CMTI, asked for by AT+CNMI at START when the box is ticked ---
    CheckBox smsNotify{"smsNotify"};  // "Уведомлять о новых SMS"
    void smsNotifyClick();
    Timer newSmsTimer{"newSmsTimer", 200, false}; // reads the messages the stick announced
    void newSmsTimerTimer();
    void NoticeNewMessages(std::string_view chunk); // every chunk read: finds +CMTI lines
    std::string newSmsLine;           // the line still coming
    std::vector<int> newSmsIndexes;   // announced, not yet shown

    // --- messages window: "Сообщения" in the tray menu and on the main window ---
    MenuItem messagesItem{"messagesItem", "Сообщения"};
    // Beside the right lamp, where the frame leaves room for a short caption only: "SMS".
    Button messagesButton{"messagesButton", {204, 101, 41, 23}};
    void messagesClick();             // made at its first opening, then shown and listed anew
    void dropMessagesWindow();        // shutdown: its view, then the window
    std::unique_ptr<MessagesWindow> messagesWindow;
    // A program that shows windows gives the maker of the messages window's view; until then
    // the menu item and the button are hidden, as there would be nothing to show.
    void setMessagesViewMaker(std::function<std::shared_ptr<void>(MessagesWindow&)> make);
    std::function<std::shared_ptr<void>(MessagesWindow&)> makeMessagesView;
    std::shared_ptr<void> messagesView; // after the window, so that it goes first

    // --- dial-up connection, traffic, schedule ---
    void Button5Click();
    void N19Click();
    void N20Click();
    void TimerStatusTimer();
    void TimerStartTimer();
    void TimerStopTimer();
    bool dialUpConnected();           // the dial-up connection is up (state "connected")
    void SetModemApn(const std::string& path, RegistryRoot root, const std::string& name);
    bool WritePhonebookValue(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& value);
    ConnectionHandle DialHandle = 0;    // what the last dial gave; 0 before the first
    ConnectionHandle TrackedHandle = 0; // the connection the status tick follows; 0 for none
    // 0x2000 connected, 0x2001 disconnected, 601 none: the latest status query or dial progress.
    std::uint32_t lastConnectionState() const { return *lastConnectionState_; }
    std::vector<ConnectionRecord> previousConnections; // the list the last tick saw
    void carryBalanceAtExit();        // the exit's hang-up: the balance left goes into Edit7
    void showDefaultRoute(std::uint32_t state); // routeNote, for the followed connection

    // --- traffic and cost ---
    void restartStatistics(ConnectionHandle handle);
    void sampleStatistics();
    void connectionEnded();
    void keepCount(ConnectionHandle handle);
    void forgetCountsNotListed(const std::vector<ConnectionRecord>& connections);
    char Edit5KeyPress(char key);     // price field filter
    char Edit7KeyPress(char key);     // balance field filter
    char DecimalSeparatorChar() const;
    std::string FormatAmount(int decimals, double value) const;
    std::uint64_t SentBase = 0;       // total bytes sent at the previous sample
    std::uint64_t RecvBase = 0;       // total bytes received at the previous sample
    std::uint32_t TickBase = 0;       // tick count at the previous sample or the restart
    std::uint64_t SentRate = 0;       // bytes sent since then, hundredths of a byte per ms
    std::uint64_t RecvRate = 0;
    double TrafficMb = 0;             // both directions, megabytes of 1,000,000 bytes
    double SpeedKbs = 0;              // kilobytes of 1000 bytes per second
    double Spent = 0;                 // money spent on the followed connection
    double Balance = 0;               // balance left; survives connections
    bool balanceRecomputed = false;   // a sample of the followed connection counted Balance down
    // The followed connection's spending as its last counting sample showed it, and the part of
    // it that Edit7 has already taken off.
    double countedSpent = 0;
    double carriedSpent = 0;
    // What a connection that another took the first place from had counted, kept while it is
    // listed, so that it carries on from there when it is followed again.
    struct ConnectionCount {
        std::uint64_t sent = 0;
        std::uint64_t received = 0;
        double carriedSpent = 0;
    };
    std::vector<std::pair<ConnectionHandle, ConnectionCount>> keptCounts;

    // --- schedule (with CheckBox3Click, Label14Click, TimerStartTimer, TimerStopTimer) ---
    void sTimeStartChange();
    void sTimeStopChange();
    void restoreSchedule();           // start-up: the two times, then the switch
    // The wall clock when the schedule last looked at it (armed or ticked): a tick that comes
    // late still finds a time that passed since then.
    std::optional<LocalTime> scheduleLastLook;

    // --- traffic history and data plan ---
    TabSheet planPage{"planPage"};                    // "Тариф"
    Label planAllowanceLabel{"planAllowanceLabel"};   // "Трафик в месяц (МБайт)"
    Edit planAllowanceEdit{"planAllowanceEdit"};      // the plan's allowance, 0: none; typed as the price
    Label planRenewalLabel{"planRenewalLabel"};       // "День обновления"
    Edit planRenewalEdit{"planRenewalEdit"};          // the day of the month it renews, 1 to 31
    CheckBox planHangUpCheck{"planHangUpCheck"};      // at 100 %: hang up, not only warn
    Label planHangUpLabel{"planHangUpLabel"};         // "Отключать при 100%", planHangUpCheck's label
    CheckBox dayLineCheck{"dayLineCheck"};            // the traffic window's second line
    Label dayLineLabel{"dayLineLabel"};               // "Трафик за день в окне", dayLineCheck's label
    Button statisticsButton{"statisticsButton"};      // "Статистика", on the plan's page
    MenuItem statisticsItem{"statisticsItem", "Статистика"}; // tray menu, below "Трафик"
    // Set by a program that shows windows: opens the statistics window, making it the first
    // time, so that a run that never asks for it never pays for it.
    std::function<void()> showStatistics;
    void statisticsClick();
    Statistics statistics();          // what the statistics window shows, as of now
    TrafficLog& trafficLog();         // read from its file at the first use
    DataPlan dataPlan() const;        // as the page's fields give it
    std::int64_t today() const;       // the local calendar's day
    void countTraffic(std::uint64_t sent, std::uint64_t received); // a sample's totals
    void saveTrafficHistory();        // the file now, when something changed
    void applyStoredPlan();           // start-up: the page's fields from the settings
    char planAllowanceKeyPress(char key);
    char planRenewalKeyPress(char key);
    void planHangUpClick();
    void dayLineClick();
    void showDayLine();               // the traffic window's second line, as dayLineCheck asks
    // Connections already up at the first status tick: their bytes before it are in the file
    // (or were never the program's to count).
    std::optional<std::vector<ConnectionHandle>> connectionsAtStart;

    // --- traffic window ---
    std::unique_ptr<TForm2> Form2;    // the traffic window, from CreateForm2 to DestroyForm2
    // Set by a program that shows windows: makes the traffic window's view as the window is
    // created. The view is dropped before the window goes.
    std::function<std::shared_ptr<void>(TForm2&)> makeForm2View;
    void N15Click();
    void sTrackBar1Change();
    void showTrafficWindowForSession();  // START: shown when "Трафик" is marked, else hidden
    void setTrafficWindowSignal(const std::string& picture);
    void showBalanceOnTrafficWindow();   // START: the balance field, when above 0
    void CreateForm2();               // start-up: the traffic window is created, hidden
    void DestroyForm2();              // shutdown: the traffic window goes before the main window

private:
    void wireHandlers();
    void attachTimers();

    std::unique_ptr<SettingsStore> settingsStore_;
    std::shared_ptr<void> form2View_;
    // Shared with a dial's progress handler, which may report from another thread.
    std::shared_ptr<std::atomic<std::uint32_t>> lastConnectionState_ =
        std::make_shared<std::atomic<std::uint32_t>>(kConnectionNoState);
    std::vector<ConnectionRecord> listedConnections_; // this tick's list, reused
    struct AmountField {              // a price or balance text that did not read
        std::string reportedBadText;  // reported as no number, until it changes
    };
    AmountField priceField_, balanceField_;
    std::optional<double> readAmount(const Edit& edit, AmountField& field, std::vector<std::string>& reports);
    bool passwordUnread_ = false; // the secret service holds a password not read yet
    void wireHistory();
    void tellTrafficLogNotices();
    void checkPlan();
    std::unique_ptr<TrafficLog> trafficLog_;
    PlanWarnings planWarnings_;
    std::string storedAllowance_ = "0";  // the plan's fields as the settings hold them
    std::string storedRenewalDay_ = "1";
    void storePlanField(const char* name, const Edit& field, std::string& stored);
};

} // namespace korvelin
