// The messages window in Qt against the simulated stick: made at its first opening, newest
// first with the unread in bold, reading one, deleting the selected ones after the question,
// copying, and sending from the "Написать" form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/form1.h"
#include "app/text.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/messages_view.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/simulated_modem.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using namespace test_support;

constexpr int kBoundMs = 15000; // a busy machine's bound for a box to appear or a reply to come

// The question box's answer, given as soon as the box is up.
void answerNextQuestion(QMessageBox::StandardButton answer) {
    // The question box runs its own modal loop inside the button's click, so the answer can only
    // come from a timer firing inside that loop. The timer has no parent and polls every 20 ms
    // until a QMessageBox is the active modal widget.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Stopping the timer stops further polls, and deleteLater frees it once control is back in
        // the event loop, not from inside its own slot.
        poll->deleteLater();
        poll->stop();
        box->button(answer)->click();
    });
    poll->start(20);
}

// The members are built in declaration order: the stick before the bus that serves it, and the
// form before its view. They are destroyed in reverse, so the view goes before the form and the
// bus before the stick.
struct MessagesWindowGui : ::testing::Test {
    QApplication& app = application();
    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimulatedModem stick;
    sim::SimSerialBus bus{clock};
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    Platform platform{loop, serial, &desktop};
    TForm1 form{platform};
    Form1View view{form};

    void SetUp() override {
        bus.attach("COM3", stick);
        // The stick's own messages are cleared so the list holds only the three below, at slots 2,
        // 5 and 9.
        stick.clearSms();
        // From 18 to 20 March, stored out of order with gaps, the oldest already read.
        stick.addSmsAt(2, "+79161234567", "24/03/18,08:00:00+12", "Старое", true);
        // The CR LF in this text shows up twice below: in the list row each of the two characters
        // becomes a space ("  OK"), and in the read pane the pair becomes one line break.
        stick.addSmsAt(5, "Beeline", "24/03/20,09:30:00+12", "Новое, \"в кавычках\"\r\nOK", false);
        stick.addSmsAt(9, "+79035556677", "24/03/19,12:00:00+12", "Среднее", false);
        form.setMessagesViewMaker([this](MessagesWindow& window) {
            return std::make_shared<MessagesView>(window, form.dispatcher);
        });
        // The session as START leaves it: the port open and STOP shown.
        form.ComPort.SetPort("COM3");
        form.ComPort.Open();
        form.Button3.setVisible(true);
        form.Form1.setVisible(true);
    }
    // The messages window is dropped on the dispatcher while the form and the stick still exist.
    void TearDown() override { form.dispatcher.run([this] { form.dropMessagesWindow(); }); }

    // The cast holds because the maker set in SetUp is the only one, and it always makes a
    // MessagesView.
    MessagesView& messages() { return *std::static_pointer_cast<MessagesView>(form.messagesView); }
    QTreeWidget* list() { return child<QTreeWidget>(messages(), "messageList"); }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list()->topLevelItem(i);
            // A row is "*" for bold (unread) or a space, then the three columns joined by spaces.
            // For example, slot 5 gives "*Beeline 20.03.24 09:30 …", the time taken from
            // "24/03/20,09:30:00+12".
            out.push_back((item->font(0).bold() ? "*" : " ") + item->text(0).toStdString() + " " +
                          item->text(1).toStdString() + " " + item->text(2).toStdString());
        }
        return out;
    }
    // The selection is cleared first so that only the given rows end up selected. The indices are
    // list rows in newest-first order, not stick slots.
    void select(std::initializer_list<int> rows) {
        list()->clearSelection();
        for (int row : rows) list()->topLevelItem(row)->setSelected(true);
    }
    void click(const char* name) {
        auto* button = child<QPushButton>(messages(), name);
        ASSERT_TRUE(button && button->isEnabled()) << name;
        button->click();
    }
    QString text(const char* name) {
        QWidget* w = child(messages(), name);
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    }
};

TEST_F(MessagesWindowGui, ListsReadsDeletesAfterTheQuestionAndCopies) {
    EXPECT_FALSE(form.messagesWindow); // nothing made until it is first opened
    auto* open = child<QPushButton>(view, "messagesButton");
    ASSERT_TRUE(open && open->isVisibleTo(&view));
    open->click();
    ASSERT_TRUE(form.messagesView);
    ASSERT_TRUE(waitFor([&] { return messages().isVisible(); }, kBoundMs));
    // The list is ordered by time, not by slot: slot 5 (20 March), then slot 9 (19 March), then
    // slot 2 (18 March). Only the stored-as-read slot 2 is not bold.
    EXPECT_EQ(rows(), (std::vector<std::string>{"*Beeline 20.03.24 09:30 Новое, \"в кавычках\"  OK",
                                                 "*+79035556677 19.03.24 12:00 Среднее",
                                                 " +79161234567 18.03.24 08:00 Старое"}));
    EXPECT_TRUE(text("messagesStatus").isEmpty());
    saveArtefact(messages(), "messages-window");

    select({0});
    EXPECT_EQ(text("messageText"), QString::fromUtf8("От: Beeline\nВремя: 20.03.24 09:30\n\nНовое, \"в кавычках\"\nOK"));
    EXPECT_FALSE(list()->topLevelItem(0)->font(0).bold()); // read now
    click("copyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Новое, \"в кавычках\"\nOK"));

    select({1, 2});
    // The answer is armed before the click because the click does not return until the box is
    // closed.
    answerNextQuestion(QMessageBox::No);
    click("deleteButton");
    EXPECT_EQ(stick.smsCount(), 3u);
    EXPECT_EQ(rows().size(), 3u);

    // After "No" the list is unchanged, so rows 1 and 2 are still the 19 and 18 March messages.
    // After "Yes" only the Beeline one is left, no longer bold since it was read above.
    select({1, 2});
    answerNextQuestion(QMessageBox::Yes);
    click("deleteButton");
    EXPECT_EQ(stick.smsCount(), 1u);
    EXPECT_EQ(rows(), std::vector<std::string>{" Beeline 20.03.24 09:30 Новое, \"в кавычках\"  OK"});

    // Opened again from the tray menu after its close: shown again, listed anew.
    messages().close();
    ASSERT_TRUE(waitFor([&] { return !messages().isVisible(); }, kBoundMs));
    // With the SIM absent the stick answers the listing with an error. The window is still shown,
    // with the error in its status line.
    stick.setSimState(sim::SimulatedModem::SimState::Absent);
    form.dispatcher.run([&] { form.messagesItem.click(); });
    ASSERT_TRUE(waitFor([&] { return messages().isVisible(); }, kBoundMs));
    EXPECT_EQ(text("messagesStatus"), QString::fromUtf8("Список не получен: Модем ответил: +CME ERROR: 10"));
}

TEST_F(MessagesWindowGui, TheFormCountsSendsAndSaysWhyNot) {
    form.dispatcher.run([&] { form.messagesClick(); });
    ASSERT_TRUE(form.messagesView);
    EXPECT_FALSE(child(messages(), "composePanel")->isVisibleTo(&messages()));
    click("composeButton");
    EXPECT_TRUE(child(messages(), "composePanel")->isVisibleTo(&messages()));

    auto* number = child<QLineEdit>(messages(), "composeNumber");
    ASSERT_TRUE(number);
    // The letter, the semicolon and the carriage return are refused, so "+7a9;1\r6" leaves
    // "+7916".
    for (QChar c : QStringLiteral("+7a9;1\r6")) pressKey(number, c.unicode(), QString(c));
    EXPECT_EQ(number->text(), "+7916");
    auto* body = child<QPlainTextEdit>(messages(), "composeText");
    struct Case {
        const char* typed;
        const char* counter;
    } cases[] = {
        {"", "0 / 160, SMS: 0"},
        {"Hello", "5 / 160, SMS: 1"},
        {"Привет", "6 / 70, SMS: 1"},
    };
    // A Latin text counts against 160 characters per SMS and a Cyrillic one against 70. An empty
    // text counts as 0 SMS.
    for (const Case& c : cases) {
        body->setPlainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(text("composeCounter"), QString::fromUtf8(c.counter)) << c.typed;
    }

    // This sends the last text set in the loop above, "Привет", to the number typed above.
    click("sendButton");
    ASSERT_EQ(stick.sentSms().size(), 1u);
    EXPECT_EQ(stick.sentSms()[0].number, "+7916");
    EXPECT_EQ(stick.sentSms()[0].text, "Привет");
    EXPECT_EQ(text("sendResult"), QString::fromUtf8("Отправлено, SMS: 1"));
    EXPECT_TRUE(body->toPlainText().isEmpty());
    saveArtefact(messages(), "messages-compose");

    // With a send failure set, the result line reports the failure and the typed text stays in the
    // form.
    stick.setSendFailure(330);
    body->setPlainText("Hi");
    click("sendButton");
    EXPECT_TRUE(text("sendResult").startsWith(QString::fromUtf8("Не отправлено: "))) << text("sendResult").toStdString();
    EXPECT_EQ(body->toPlainText(), "Hi"); // kept for another try
}

// The notice box and the menu's "Отмена" sit on the USSD page, by the USSD field they belong with.
TEST_F(MessagesWindowGui, TheUssdPageHoldsTheNoticeBoxAndTheMenusCancel) {
    // The expanded height and the USSD page make the notice box and the cancel button part of the
    // shown layout.
    form.Form1.setClientHeight(TForm1::kExpandedHeight);
    form.sPageControl1.setActivePage(2);
    auto* notify = child<QCheckBox>(view, "smsNotify");
    auto* cancel = child<QPushButton>(view, "ussdCancel");
    ASSERT_TRUE(notify && cancel);
    EXPECT_EQ(notify->text(), QString::fromUtf8("Уведомлять о новых SMS"));
    EXPECT_EQ(notify->parentWidget(), child(view, "sTabSheet3"));
    notify->click();
    EXPECT_TRUE(form.smsNotify.checked());
    EXPECT_FALSE(cancel->isVisibleTo(&view));
    form.ussdCancel.setVisible(true); // as an operator's menu opens it
    EXPECT_TRUE(cancel->isVisibleTo(&view));
    EXPECT_FALSE(notify->geometry().intersects(cancel->geometry()));
    saveArtefact(view, "messages-ussd-page");
}

} // namespace
} // namespace korvelin
