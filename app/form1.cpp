/*
 * Builds the main window's initial state and connects it to the core. The constructor gives
 * controls their Windows-1251 captions, first enabled and visible flags, pictures, the page list
 * and the tray menu tree. Only then does it wire handlers, history and timers, so none of that
 * setup fires a handler. Handler lambdas capture this, tying each callback to this object.
 * Serial-port events are wrapped in the dispatcher here, and the receive handler passes each chunk
 * to three reply collectors, the new-message watcher, the signal-notice scan and the Memo1 reply
 * buffer.
 */
#include "app/form1.h"

#include <algorithm>

#include "app/text.h"
#include "modem/signal_notice.h"

namespace korvelin {
namespace {

// The preset APN names of the APN box, most common first.
const char* const kPresetApns[] = {
    "internet",           "internet.beeline.ru", "home.beeline.ru",   "internet.mts.ru",
    "internet.tele2.ru",  "internet.nw",         "internet.ural",     "internet.sib",
    "internet.kvk",       "internet.volga",      "internet.dv",       "internet.center",
    "internet.usi.ru",    "inet.ycc.ru",         "internet.etk.ru",   "internet.smarts.ru",
    "www.kyivstar.net",   "internet.life.com.by",
};

// Converts a UTF-8 literal to the core's Windows-1251 text before storing it as the caption.
void setCaption(Control& c, const char* utf8) { c.setText(ansi(utf8)); }

// A 0-based index into sPageControl1.pages, so it names sTabSheet4, the fourth page.
constexpr int kConnectionPage = 3; // "Подключение", where the password field is

} // namespace

TForm1::TForm1(Platform& p) : platform(p), ComPort(p.serial) {
    Form1.setText(ansi("Korvelin v2.2.3"));
    // 143 is the status panel alone: the options pane's top edge is at 144, and its 113-pixel
    // height ends at 257, inside the 263 of the expanded height.
    Form1.setBounds({0, 0, kClientWidth, kCompactHeight});
    Form1.setVisible(false);

    setCaption(Label1, "Устройство не найдено");
    setCaption(Button1, "СТАРТ");
    Button1.setEnabled(false);
    setCaption(Button3, "СТОП");
    // STOP has START's exact bounds; hiding it leaves START as the one shown.
    Button3.setVisible(false);

    sPageControl1.pages = {&sTabSheet1, &sTabSheet2, &sTabSheet3, &sTabSheet4, &sTabSheet5,
                           &sTabSheet6, &sTabSheet7, &sTabSheet8, &sTabSheet9};
    const char* const pageCaptions[] = {"COM порт",  "PIN код",    "USSD, APN",
                                        "Подключение", "Стоимость", "Расписание",
                                        "Разное",    "Девайс",     "О Программе"};
    // pageCaptions is indexed by the page count, so the two lists must stay the same length, nine
    // each.
    for (std::size_t i = 0; i < sPageControl1.pages.size(); ++i)
        setCaption(*sPageControl1.pages[i], pageCaptions[i]);
    // Runs before wireHandlers adds the page observer, so opening on page 1, "PIN код", does not
    // load the password.
    sPageControl1.setActivePage(1);

    setCaption(Label10, "COM порт для NMEA");
    setCaption(Button6, "PIN  (Выкл.)");
    setCaption(Button7, "PIN  (Вкл.)");
    setCaption(Button4, "Принять PIN");
    for (Control* c : std::initializer_list<Control*>{&Button6, &Button7, &Edit6, &Button4, &Edit1})
        c->setEnabled(false);
    // A PIN is a secret: its fields show dots, as the password field does.
    Edit1.masked = true;
    Edit6.masked = true;
    // Button7 shares Button6's place, so only the lock-off button shows at start.
    Button7.setVisible(false);

    setCaption(Button2, "USSD-запрос");
    Button2.setEnabled(false);
    Edit2.setEnabled(false);
    Edit2.hint = ansi("Пример: *100#");
    Edit2.setHintShown(false); // until the mouse first moves over the field
    setCaption(ussdCancel, "Отмена");
    setCaption(smsNotify, "Уведомлять о новых SMS");
    ussdCancel.setVisible(false);
    setCaption(Button5, "Принять APN");
    // Pushed in the table's order, so "internet" is the combo box's first item.
    for (const char* apn : kPresetApns) AdvComboBox1.items.push_back(apn);

    setCaption(Label5, "Логин");
    setCaption(Label6, "Пароль");
    Edit4.masked = true;
    setCaption(Label8, "АвтоПодкл.");
    setCaption(Label11, "АвтоОткл.");
    setCaption(Label7, "Цена за 1 Мбайт (руб.)");
    setCaption(Label9, "Текущий баланс (руб.)");
    setCaption(Label12, "Начало");
    setCaption(Label13, "Конец");
    setCaption(Label14, "Вкл.");
    CheckBox3.setEnabled(false);
    Label14.setEnabled(false);
    setCaption(lbl1, "Прозрачность окна \"Трафик\"");
    setCaption(lbl5, "0%");
    mmo1.readOnly = true;
    setCaption(lbl2, "Korvelin v2.2.3");
    setCaption(lbl3, "Программа предназначена для работы с девайсом ZTE-MF626 и ему подобным.");
    setCaption(lbl4, "Korvelin developers");

    for (Control* c : std::initializer_list<Control*>{&Memo1, &Memo2, &Memo3, &Label4, &lbl6, &Image3,
                                                      &Image4, &Image6, &Image7, &Image8, &Image9,
                                                      &Image10, &Image11})
        c->setVisible(false);
    lbl6.setText("0");
    Image3.setPicture("TRAYBUSY");
    Image4.setPicture("TRAY");
    const char* const signalPictures[] = {"SIGNAL0", "SIGNAL1", "SIGNAL2", "SIGNAL3", "SIGNAL4", "SIGNAL5"};
    Picture* signal[] = {&Image6, &Image7, &Image8, &Image9, &Image10, &Image11};
    // Index i gets SIGNALi, so the picture matches the bar count: Image9, the three-bar picture,
    // gets "SIGNAL3".
    for (int i = 0; i < 6; ++i) signal[i]->setPicture(signalPictures[i]);
    // The visible signal picture starts at the no-bar image.
    Image5.setPicture("SIGNAL0");

    CoolTrayIcon1.setText("Korvelin");
    CoolTrayIcon1.setIcon("TRAY");
    CoolTrayIcon1.setVisible(false); // put in place once this instance holds the single-instance lock
    // The menu captions are written in the declarations as UTF-8; the core's text is Windows-1251.
    for (MenuItem* m : {&e1, &N17, &N14, &N1, &N21, &N19, &N20, &N15, &N18, &N4, &N5, &N6, &SMS1, &N11, &N12,
                        &N7, &N10, &N8, &N9, &N16, &N3, &N2, &N13, &Exit1})
        m->setText(ansi(m->text()));
    N4.items = {&N5, &N6};
    SMS1.items = {&N11, &N12};
    N7.items = {&N10, &N8, &N9};
    // Seventeen top-level entries; N5, N6, N11, N12, N10, N8 and N9 are reached only through N4,
    // SMS1 and N7.
    PopupMenu1 = {&e1, &N17, &N14, &N1, &N21, &N19, &N20, &N15, &N18, &N4,
                  &SMS1, &N7, &N16, &N3, &N2, &N13, &Exit1};
    N20.setVisible(false);
    // Every submenu command starts disabled.
    for (MenuItem* m : {&N5, &N6, &N11, &N12, &N10, &N8, &N9}) m->setEnabled(false);

    // The messages window, after "SMS" in the tray menu and beside START on the window.
    messagesItem.setText(ansi(messagesItem.text()));
    // SMS1 is at index 10, so the item goes in at 11 and the menu grows to 18 entries; this must
    // follow the assignment above, which would otherwise drop it.
    PopupMenu1.insert(std::find(PopupMenu1.begin(), PopupMenu1.end(), &SMS1) + 1, &messagesItem);
    setCaption(messagesButton, "SMS");
    messagesItem.setVisible(false);
    messagesButton.setVisible(false);

    // Wiring comes last: while the state above was set, every onClick, onChange and page observer
    // was still empty, so nothing ran.
    wireHandlers();
    wireHistory();
    attachTimers();
}

// Points each control, menu item, port event and timer at its same-named member; every lambda
// captures this.
void TForm1::wireHandlers() {
    Button1.onClick = [this] { Button1Click(); };
    Button3.onClick = [this] { Button3Click(); };
    Button2.onClick = [this] { Button2Click(); };
    Button4.onClick = [this] { Button4Click(); };
    Button5.onClick = [this] { Button5Click(); };
    Button6.onClick = [this] { Button6Click(); };
    Button7.onClick = [this] { Button7Click(); };
    Edit8.onKeyPress = [this](char key) { return Edit8KeyPress(key); };
    Edit5.onKeyPress = [this](char key) { return Edit5KeyPress(key); };
    Edit7.onKeyPress = [this](char key) { return Edit7KeyPress(key); };
    CheckBox1.onClick = [this] { CheckBox1Click(); };
    CheckBox2.onClick = [this] { CheckBox2Click(); };
    CheckBox3.onClick = [this] { CheckBox3Click(); };
    Label8.onClick = [this] { Label8Click(); };
    Label11.onClick = [this] { Label11Click(); };
    Label14.onClick = [this] { Label14Click(); };
    sTimeStart.onChange = [this] { sTimeStartChange(); };
    sTimeStop.onChange = [this] { sTimeStopChange(); };
    sTrackBar1.onChange = [this] { sTrackBar1Change(); };
    // The "Подключение" page shows the password field.
    sPageControl1.addObserver([this] {
        // The observer runs on any change of the page control, such as its bounds, not only on
        // page switches, so the page is checked each time.
        if (sPageControl1.activePage() == kConnectionPage) loadPassword();
    });

    e1.onClick = [this] { e1Click(); };
    N17.onClick = [this] { N17Click(); };
    N1.onClick = [this] { N1Click(); };
    N19.onClick = [this] { N19Click(); };
    N20.onClick = [this] { N20Click(); };
    N15.onClick = [this] { N15Click(); };
    N18.onClick = [this] { N18Click(); };
    N5.onClick = [this] { N5Click(); };
    N6.onClick = [this] { N6Click(); };
    N11.onClick = [this] { N11Click(); };
    N12.onClick = [this] { N12Click(); };
    N10.onClick = [this] { N10Click(); };
    N8.onClick = [this] { N8Click(); };
    N9.onClick = [this] { N9Click(); };
    N3.onClick = [this] { N3Click(); };
    N2.onClick = [this] { N2Click(); };
    Exit1.onClick = [this] { Exit1Click(); };

    // The PIN and USSD fields: Enter presses their button, typed keys are filtered.
    Edit1.onKeyPress = [this](char key) { return Edit1KeyPress(key); };
    Edit6.onKeyPress = [this](char key) { return Edit6KeyPress(key); };
    Edit2.onKeyPress = [this](char key) { return Edit2KeyPress(key); };
    // This is Edit's own argument-less onMouseMove, which hides Control's coordinate version of
    // the same name.
    Edit2.onMouseMove = [this] { Edit2MouseMove(); };
    ussdCancel.onClick = [this] { ussdCancelClick(); };
    smsNotify.onClick = [this] { smsNotifyClick(); };
    newSmsTimer.onTimer = [this] { newSmsTimerTimer(); };
    messagesItem.onClick = [this] { messagesClick(); };
    messagesButton.onClick = [this] { messagesClick(); };

    // These events come from the port, not the toolkit, so they are wrapped in the dispatcher
    // here; an error in the handler is reported and the rest of it abandoned.
    ComPort.OnRxChar = [this](int count) { dispatcher.run([this, count] { ComPortRxChar(count); }); };
    // Not dispatched: each written command empties Memo1, which is why the reply buffer holds only
    // what came since the last command.
    ComPort.OnWriteText = [this] { Memo1.setText(""); };
    ComPort.OnLineFailure = [this] { dispatcher.run([this] { ComPortLineFailure(); }); };

    Timer1.onTimer = [this] { Timer1Timer(); };
    Timer2.onTimer = [this] { Timer2Timer(); };
    Timer3.onTimer = [this] { Timer3Timer(); };
    Timer4.onTimer = [this] { Timer4Timer(); };
    Timer5.onTimer = [this] { Timer5Timer(); };
    Timer6.onTimer = [this] { Timer6Timer(); };
    Timer7.onTimer = [this] { Timer7Timer(); };
    TimerStatus.onTimer = [this] { TimerStatusTimer(); };
    TimerStart.onTimer = [this] { TimerStartTimer(); };
    TimerStop.onTimer = [this] { TimerStopTimer(); };
}

// timers() omits newSmsTimer, so it is attached on its own; code that walks timers() does not
// reach it.
void TForm1::attachTimers() {
    for (Timer* t : timers()) t->attach(platform.loop, dispatcher);
    newSmsTimer.attach(platform.loop, dispatcher);
}

std::vector<Timer*> TForm1::timers() {
    return {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5, &Timer6, &Timer7, &TimerStatus, &TimerStart, &TimerStop};
}

// Menu items, the tray icon and Form1 itself are not in this list.
std::vector<Control*> TForm1::controls() {
    return {&Bevel3, &Image5, &Label2, &Label3, &Bevel2, &Label1, &Image2, &Image1, &Button1, &Button3, &routeNote,
            &sPageControl1, &sTabSheet1, &sTabSheet2, &sTabSheet3, &sTabSheet4, &sTabSheet5,
            &sTabSheet6, &sTabSheet7, &sTabSheet8, &sTabSheet9, &Label10, &Edit8, &Button6, &Button7,
            &Edit6, &Button4, &Edit1, &Button2, &Edit2, &Button5, &AdvComboBox1, &Label5, &Edit3,
            &Label6, &Edit4, &CheckBox1, &Label8, &CheckBox2, &Label11, &Label7, &Edit5, &Label9,
            &Edit7, &Label12, &sTimeStart, &Label13, &sTimeStop, &CheckBox3, &Label14, &lbl1,
            &sTrackBar1, &lbl5, &mmo1, &lbl2, &lbl3, &lbl4, &Memo1, &Memo2, &Memo3, &Label4, &lbl6,
            &Image3, &Image4, &Image6, &Image7, &Image8, &Image9, &Image10, &Image11,
            &planPage, &planAllowanceLabel, &planAllowanceEdit, &planRenewalLabel, &planRenewalEdit,
            &planHangUpCheck, &planHangUpLabel, &dayLineCheck, &dayLineLabel, &statisticsButton,
            &messagesButton};
}

// The receive event: the chunk just read is added to the reply buffer, which holds all that
// came since the last command was written (a reply comes in several reads on real sticks).
// A stick that talks on while nothing is written leaves only the newest bytes.
void TForm1::ComPortRxChar(int count) {
    const std::string chunk = ComPort.ReadText(count);
    // Each collector gets the same chunk, for the USSD answer poll, the SMS reader and the
    // messages window.
    ussdReply.add(chunk);
    smsReply.add(chunk);
    messagesReply.add(chunk);
    NoticeNewMessages(chunk);
    std::string buffer = Memo1.text() + chunk;
    // The offset is the old buffer's length, where this chunk begins: with 10 bytes kept and a
    // 6-byte chunk it is 10. The scan runs before the trim below.
    takeSignalNotices(*this, buffer, buffer.size() - chunk.size());
    // Keeps the newest kLimit bytes: a buffer five bytes over the limit loses its first five.
    if (buffer.size() > ReplyCollector::kLimit) buffer.erase(0, buffer.size() - ReplyCollector::kLimit);
    // setText keeps only what precedes the first NUL, so a NUL byte ends Memo1 there, though the
    // collectors already got the whole chunk; an unchanged text notifies no observer.
    Memo1.setText(buffer);
}

} // namespace korvelin
