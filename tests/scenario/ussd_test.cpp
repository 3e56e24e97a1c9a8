#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using sim::SimulatedModem;
using test_support::StickRig;
using test_support::pullOutAroundAClick;
using ::testing::ElementsAre;

// A running session with the stick's answers 2 s after each request.
struct Ussd : ::testing::Test {
    StickRig rig;
    TForm1& form = rig.form;
    std::size_t sentBefore = 0;
    std::size_t balloonsBefore = 0;

    void SetUp() override {
        rig.startSession();
        ASSERT_TRUE(form.Button3.visible());
        mark();
    }
    void mark() {
        sentBefore = rig.stick.commandLog().size();
        balloonsBefore = rig.balloons.size();
    }
    std::vector<std::string> sent() const { return rig.commandsSince(sentBefore); }
    std::vector<std::string> balloons() const {
        return {rig.balloons.begin() + static_cast<std::ptrdiff_t>(balloonsBefore), rig.balloons.end()};
    }
    void typeInto(Edit& field, const std::string& keys) {
        for (char key : keys) field.typeKey(key);
    }
};

TEST_F(Ussd, EachWayOfAskingShowsTheDecodedAnswer) {
    struct Case {
        std::function<void(Ussd&)> ask;
        const char* command;
        const char* answer;
    } cases[] = {
        {[](Ussd& t) { t.form.N5.click(); }, "AT+CUSD=1,*100#,15", "Баланс: 123.45 р."},
        {[](Ussd& t) { t.form.N6.click(); }, "AT+CUSD=1,*102#,15", "Остаток пакета: 250 мин. и 1024 МБ"},
        {[](Ussd& t) {
             t.form.Edit2.setText("");
             t.typeInto(t.form.Edit2, "*1a0b0#\r"); // typed on the page, sent with Enter
         },
         "AT+CUSD=1,*100#,15", "Баланс: 123.45 р."},
        {[](Ussd& t) {
             t.form.Edit2.setText("*111#");
             t.form.Button2.click();
         },
         "AT+CUSD=1,*111#,15", "Неизвестный запрос"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        mark();
        c.ask(*this);
        EXPECT_THAT(sent(), ElementsAre(c.command));
        EXPECT_TRUE(form.Timer3.enabled());
        EXPECT_FALSE(form.Timer4.enabled());
        EXPECT_FALSE(form.N5.enabled());
        EXPECT_FALSE(form.Edit2.enabled());
        rig.loop.runFor(2600);
        EXPECT_THAT(balloons(), ElementsAre("Ждите...", c.answer));
        EXPECT_FALSE(form.Timer3.enabled());
        EXPECT_TRUE(form.Timer4.enabled());
        for (Control* c : std::initializer_list<Control*>{&form.N5, &form.N6, &form.N11, &form.Button2, &form.Edit2})
            EXPECT_TRUE(c->enabled()) << c->name();
    }
    EXPECT_EQ(form.Edit2.text(), "*111#");
    EXPECT_TRUE(rig.reports.empty());
}

// Answers as the network may send them: in halves, as plain text, without text, or not at all.
TEST_F(Ussd, AnswersThatComeInPiecesInPlainTextWithoutTextOrNever) {
    // The stick's own answer held back; the network's lines come at the given times instead.
    const auto networkSends = [](std::vector<std::pair<int, std::string>> lines) {
        return [lines](StickRig& r) {
            r.stick.setUnanswered("+CUSD", true);
            for (const auto& [after, line] : lines) r.stick.injectUnsolicited(r.loop.now() + after, line);
        };
    };
    const auto askBalance = [](TForm1& f) { f.N5.click(); };
    struct Case {
        std::function<void(StickRig&)> arrange;
        std::function<void(TForm1&)> ask;
        const char* last; // the balloon that ends the poll
        std::int64_t within;
    } cases[] = {
        {[](StickRig& r) { r.stick.setSplitReplies(true, 20); }, askBalance, "Баланс: 123.45 р.", 3000},
        {networkSends({{1000, ansi("+CUSD: 0,\"2500 руб\",15")}}), askBalance, "2500 руб", 1600},
        {networkSends({{1000, ansi("+CUSD: 0,\"1234 — ваш код\",15")}}), askBalance, "1234 — ваш код", 1600},
        // A release notice alone ends the poll once nothing has followed it for 3 s.
        {networkSends({{1000, "+CUSD: 2"}}), askBalance, "USSD-запрос не выполнен !", 4600},
        {networkSends({{1000, "+CUSD: 2,\"Session closed\",15"}}), askBalance, "Session closed", 4600},
        // The release of the previous dialogue, then the answer.
        {networkSends({{1000, "+CUSD: 2"}, {1700, "+CUSD: 0,\"04110430043B0430043D0441\",72"}}), askBalance, "Баланс", 2100},
        // A plain text over several lines.
        {networkSends({{1000, ansi("+CUSD: 0,\"1. Баланс\r\n2. Пакеты\",15")}}), askBalance, "1. Баланс\r\n2. Пакеты", 1600},
        // Packed septets in hex, as a Huawei E160 gives the default alphabet. Source:
        // wdoekes/asterisk-chan-dongle issue 38 (Tele2 Russia).
        {networkSends({{1000, "+CUSD: 0,\"CF2135487D2E4131DCCD25A381E02E\",15"}}), askBalance, "OCTATOK 187.24 p.", 1600},
        // UCS-2 with a character the code page lacks.
        {networkSends({{1000, "+CUSD: 0,\"0411043004DB002000310030002020BD\",72"}}), askBalance, "Ба? 10 ?", 1600},
        // An error line left from an SMS read, before the request's own OK.
        {[](StickRig& r) {
             r.stick.setUssdDelay(1500);
             r.stick.injectUnsolicited(r.loop.now() + 1, "+CMS ERROR: 321");
         },
         askBalance, "Баланс: 123.45 р.", 2100},
        {[](StickRig&) {},
         [](TForm1& f) {
             f.Edit2.setText("");
             f.Button2.click();
         },
         "USSD-запрос не выполнен !", 600},
        {[](StickRig& r) { r.stick.setUnanswered("+CUSD", true); }, [](TForm1& f) { f.N6.click(); },
         "Нет ответа на USSD-запрос !", 61000},
        // The request after an unanswered one gets a whole poll of its own.
        {[](StickRig&) {}, askBalance, "Баланс: 123.45 р.", 2600},
    };
    for (const auto& c : cases) {
        mark();
        c.arrange(rig);
        const std::int64_t asked = rig.loop.now();
        c.ask(form);
        while (form.Timer3.enabled() && rig.loop.now() - asked < 120000) rig.loop.runFor(500);
        SCOPED_TRACE(c.last);
        EXPECT_LE(rig.loop.now() - asked, c.within);
        EXPECT_THAT(balloons(), ElementsAre("Ждите...", c.last));
        EXPECT_TRUE(form.N5.enabled());
        EXPECT_TRUE(form.Timer4.enabled());
        rig.stick.setUnanswered("+CUSD", false);
        rig.stick.setSplitReplies(false);
        rig.stick.setUssdDelay(2000);
    }
    EXPECT_TRUE(rig.reports.empty());
}

TEST_F(Ussd, ASecondRequestWhileOneIsUnansweredKeepsTheSamePollPeriod) {
    rig.stick.setUssdDelay(5000);
    const std::int64_t first = rig.loop.now();
    form.N5.click();
    rig.loop.runFor(700); // the first tick gave the menu back
    form.Memo1.setText("leftover");
    form.N6.click();
    EXPECT_THAT(sent(), ElementsAre("AT+CUSD=1,*100#,15", "AT+CUSD=1,*102#,15"));
    EXPECT_EQ(form.Memo1.text(), "");
    EXPECT_FALSE(form.N5.enabled());
    // The poll still ticks on the first request's beat: 1000 ms after it, not 500 after the second.
    rig.loop.runFor(first + 1010 - rig.loop.now());
    EXPECT_TRUE(form.N5.enabled());
    rig.loop.runFor(6000);
    EXPECT_FALSE(form.Timer3.enabled());
    EXPECT_EQ(rig.lastBalloon(), "Баланс: 123.45 р."); // the first answer to come ends the poll
}

// After STOP nothing waits for the answer: the poll ends at its next tick and neither the
// controls nor the signal poll come back on a closed port.
TEST_F(Ussd, StopEndsThePollQuietly) {
    rig.stick.setUssdDelay(5000);
    form.N5.click();
    form.Button3.click();
    rig.loop.runFor(60000);
    EXPECT_FALSE(form.Timer3.enabled());
    EXPECT_FALSE(form.Timer4.enabled());
    EXPECT_FALSE(form.N5.enabled());
    EXPECT_FALSE(form.Button2.enabled());
    EXPECT_THAT(balloons(), ElementsAre("Ждите..."));
    EXPECT_TRUE(rig.reports.empty());
}

// Only what the field's key filter admits reaches the modem, however the text got there.
TEST_F(Ussd, ATextThatCouldChangeTheCommandSendsNothing) {
    const char* refused[] = {"*100#\r\nAT+CMGD=1,4", "*100#;+CMGD=1,4", "*100#\"", "*10 0#", "#100*a"};
    for (const char* text : refused) {
        mark();
        form.Edit2.setText(text);
        typeInto(form.Edit2, "\r");
        form.Button2.click();
        EXPECT_TRUE(sent().empty()) << text;
        EXPECT_THAT(balloons(), ElementsAre("USSD-запрос: только цифры, * и # !", "USSD-запрос: только цифры, * и # !"))
            << text;
        EXPECT_TRUE(form.Edit2.enabled());
        EXPECT_TRUE(form.Timer4.enabled());
    }
    // A stored request is checked the same way when it is sent.
    rig.registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "USSD", "*100#;+CMGD=1,4");
    form.ApplyStoredSettings();
    mark();
    form.Button2.click();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(rig.stick.smsCount(), 3u);
}

TEST(UssdField, TheKeyFilterAndTheHint) {
    StickRig rig;
    Edit& field = rig.form.Edit2;
    for (char key : std::string("*1a#2;B\"0 \b9")) field.typeKey(key);
    EXPECT_EQ(field.text(), "*1#29");
    EXPECT_FALSE(field.hintShown());
    rig.form.Edit2MouseMove();
    EXPECT_TRUE(field.hintShown());
    EXPECT_EQ(toUtf8(field.hint), "Пример: *100#");
}

// The stick pulled out before a request is written, or while its answer is awaited (the signal
// refresh the poll gave back meets it): one report, and the poll is over.
TEST(UssdVanishedStick, EndsThePollAndTheSessionWithOneReport) {
    for (std::int64_t unpluggedAfter : {-1, 1000})
        pullOutAroundAClick(unpluggedAfter, &TForm1::N5, [](const TForm1& f) { EXPECT_FALSE(f.Timer3.enabled()); });
}

} // namespace
} // namespace korvelin
