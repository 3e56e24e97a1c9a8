/*
 * Tests listing, deleting and sending SMS through a form whose session runs against a simulated
 * stick. Each test checks both the result handed back and the exact AT commands the stick
 * received. The Messages fixture starts a session in SetUp and notes how long the stick's command
 * log already is, so commands() gives only what the test itself caused. Every call runs inside
 * form.dispatcher.run, and its outcome comes back in SmsListing, SmsSendResult or a failure
 * string. The closing table checks size and split counting alone, with no stick.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modem/sms_list.h"
#include "modem/sms_send.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using sim::SimulatedModem;
using test_support::StickRig;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Messages : ::testing::Test {
    StickRig rig;
    TForm1& form = rig.form;
    std::size_t logBefore = 0;

    void SetUp() override {
        rig.startSession();
        // Taken after startSession so that the session's own start-up commands never show up in
        // commands().
        logBefore = rig.stick.commandLog().size();
    }
    std::vector<std::string> commands() const { return rig.commandsSince(logBefore); }
    // Passes both strings through ansi() before sendSms, and runs the send on the form's
    // dispatcher like a user action would.
    SmsSendResult send(const std::string& number, const std::string& utf8Text) {
        SmsSendResult result;
        form.dispatcher.run([&] { result = sendSms(form, ansi(number), ansi(utf8Text)); });
        return result;
    }
    SmsListing list() {
        SmsListing listing;
        form.dispatcher.run([&] { listing = listMessages(form); });
        return listing;
    }
    std::vector<std::pair<std::string, std::string>> sent() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& s : rig.stick.sentSms()) out.emplace_back(s.number, s.text);
        return out;
    }
};

TEST_F(Messages, TheListingGivesEveryMessageWithItsIndexAndTheStickMarksThemRead) {
    // Index 7 leaves a gap after the three stored messages at 0 to 2. The text holds a quote, line
    // breaks and a line reading OK, and the expected listing shows it whole, so none of these end
    // the message early.
    rig.stick.addSmsAt(7, "+79035556677", "24/03/18,08:00:00+12", "Gap, \"quoted\"\r\nOK\r\nmore", false);
    SmsListing listing = list();
    ASSERT_EQ(listing.state, SmsListing::State::Listed) << toUtf8(listing.failure);
    std::vector<std::string> shown;
    for (const ListedSms& m : listing.messages)
        shown.push_back(std::to_string(m.index) + (m.unread ? "*" : " ") + toUtf8(m.sender) + ": " + toUtf8(m.text));
    // A star marks a message the first listing still reports as unread.
    EXPECT_THAT(shown, ElementsAre("0*+79161234567: Баланс пополнен на 100.00 р. Спасибо!",
                                   "1*Beeline: Welcome to the Beeline network",
                                   "2*Билайн: Balance 95,40 rub, bonus 120 min",
                                   "7*+79035556677: Gap, \"quoted\"\r\nOK\r\nmore"));
    EXPECT_EQ(commands(), std::vector<std::string>{"AT+CMGL=\"ALL\""});
    // The listing pauses the signal poll while it talks to the stick and must start it again when
    // it is done.
    EXPECT_TRUE(form.Timer4.enabled()); // the signal poll is back
    EXPECT_TRUE(form.N11.enabled());

    // A second listing finds every message read, because the first listing made the stick mark
    // them.
    listing = list();
    ASSERT_EQ(listing.messages.size(), 4u);
    for (const ListedSms& m : listing.messages) EXPECT_FALSE(m.unread) << m.index;
}

TEST_F(Messages, AnEmptySimListsNothingAndAFailedListingSaysWhy) {
    rig.stick.clearSms();
    EXPECT_EQ(list().state, SmsListing::State::Listed);
    EXPECT_TRUE(list().messages.empty());

    // The stick's error line is shown verbatim after a prefix, while a stick that stays silent
    // gives the no-answer text instead.
    rig.stick.setSimState(SimulatedModem::SimState::Absent);
    const SmsListing failed = list();
    EXPECT_EQ(failed.state, SmsListing::State::Failed);
    EXPECT_EQ(toUtf8(failed.failure), "Модем ответил: +CME ERROR: 10");

    rig.stick.setSilent(true);
    EXPECT_EQ(toUtf8(list().failure), "Модем не ответил");
}

// Without START, all three calls fail with the same text and nothing at all reaches the stick.
TEST(MessagesOutsideASession, SayThatStartIsWanted) {
    StickRig rig;
    SmsListing listing;
    SmsSendResult result;
    std::string why;
    rig.form.dispatcher.run([&] {
        listing = listMessages(rig.form);
        result = sendSms(rig.form, "+79161234567", "Hi");
        deleteMessage(rig.form, 0, &why);
    });
    EXPECT_EQ(toUtf8(listing.failure), "Модем не подключён: нажмите СТАРТ");
    EXPECT_EQ(toUtf8(result.failure), "Модем не подключён: нажмите СТАРТ");
    EXPECT_EQ(toUtf8(why), "Модем не подключён: нажмите СТАРТ");
    EXPECT_TRUE(rig.stick.commandLog().empty());
}

TEST_F(Messages, DeletingTakesTheOneIndexAndAWrongIndexSaysWhy) {
    std::string why;
    bool deleted = false;
    form.dispatcher.run([&] { deleted = deleteMessage(form, 1, &why); });
    EXPECT_TRUE(deleted);
    // Deleting index 1 sends one command and leaves two of the three stored messages. Index 25
    // does not exist, so the stick's error 321 comes back as readable text.
    EXPECT_EQ(commands(), std::vector<std::string>{"AT+CMGD=1"});
    EXPECT_EQ(rig.stick.smsCount(), 2u);
    form.dispatcher.run([&] { deleted = deleteMessage(form, 25, &why); });
    EXPECT_FALSE(deleted);
    EXPECT_EQ(toUtf8(why), "Ошибка 321: нет сообщения с таким номером");
}

TEST_F(Messages, GsmTextGoesAsTextWithTheNumberAsItIs) {
    const SmsSendResult result = send("+79161234567", "Hello, [world]!\r\nBye");
    EXPECT_TRUE(result.sent) << toUtf8(result.failure);
    EXPECT_THAT(result.references, ElementsAre(1));
    EXPECT_EQ(commands(), std::vector<std::string>{"AT+CMGS=\"+79161234567\""});
    // The CRLF in the text goes as a single LF and the brackets pass unchanged, with coding 0 for
    // plain GSM text.
    EXPECT_THAT(sent(), ElementsAre(std::pair<std::string, std::string>{"+79161234567", "Hello, [world]!\nBye"}));
    EXPECT_EQ(rig.stick.sentSms()[0].coding, 0);
}

TEST_F(Messages, OtherTextGoesAsUcs2AndTheStickIsSetBackAfter) {
    const SmsSendResult result = send("+79161234567", "Привет, мир");
    EXPECT_TRUE(result.sent) << toUtf8(result.failure);
    // Cyrillic needs UCS-2, so the send reads the stick's current settings, switches to UCS2 with
    // coding 8, and sends even the number as hex. Here + becomes 002B, 7 becomes 0037 and so on,
    // giving 12 groups of four digits. Afterwards it sets the stick back to IRA and 17,167,0,0.
    EXPECT_EQ(commands(), (std::vector<std::string>{"AT+CSCS?", "AT+CSMP?", "AT+CSCS=\"UCS2\"", "AT+CSMP=17,167,0,8",
                                                    "AT+CMGS=\"002B00370039003100360031003200330034003500360037\"",
                                                    "AT+CSCS=\"IRA\"", "AT+CSMP=17,167,0,0"}));
    EXPECT_THAT(sent(), ElementsAre(std::pair<std::string, std::string>{"+79161234567", "Привет, мир"}));
    EXPECT_EQ(rig.stick.sentSms()[0].coding, 8);
    EXPECT_EQ(rig.stick.characterSet(), "IRA");
    EXPECT_EQ(rig.stick.textModeParameters(), "17,167,0,0");
}

TEST_F(Messages, ALongTextGoesAsConsecutiveMessages) {
    const std::string text(200, 'a');
    const SmsSendResult result = send("112", text);
    EXPECT_TRUE(result.sent);
    EXPECT_THAT(result.references, ElementsAre(1, 2));
    // 200 characters exceed one message's 160, and each part of a split message holds 153. The
    // text therefore goes as 153 + 47 with references 1 and 2.
    EXPECT_THAT(sent(), ElementsAre(std::pair<std::string, std::string>{"112", std::string(153, 'a')},
                                    std::pair<std::string, std::string>{"112", std::string(47, 'a')}));
}

// How the stick's prompt and reply come decides what the form is told.
TEST(MessagesSending, PromptLateNeverOrAnErrorInsteadOfTheReference) {
    struct Case {
        const char* name;
        // A delay of -1 means the prompt never comes at all.
        int promptDelay;
        // When nonzero, the stick answers the send with this error code instead of a reference.
        int sendFailure;
        bool sent;
        const char* failure;
    } cases[] = {
        {"prompt on time", 0, 0, true, ""},
        {"prompt late", 4000, 0, true, ""},
        {"prompt never", -1, 0, false, "Модем не ответил"},
        {"no service centre", 0, 330, false, "Ошибка 330: не задан номер SMS-центра"},
        {"network out of order", 0, 38, false, "Ошибка 38: сеть не работает"},
    };
    for (const Case& c : cases) {
        StickRig rig;
        rig.startSession();
        rig.stick.setPromptDelay(c.promptDelay);
        rig.stick.setSendFailure(c.sendFailure);
        SmsSendResult result;
        rig.form.dispatcher.run([&] { result = sendSms(rig.form, "+79161234567", "Hi"); });
        EXPECT_EQ(result.sent, c.sent) << c.name;
        EXPECT_EQ(toUtf8(result.failure), c.failure) << c.name;
        EXPECT_EQ(rig.stick.sentSms().size(), c.sent ? 1u : 0u) << c.name;
        // Whatever happened, the stick takes commands again: no text stays half open.
        rig.stick.setPromptDelay(0);
        rig.stick.setSendFailure(0);
        SmsListing listing;
        rig.form.dispatcher.run([&] { listing = listMessages(rig.form); });
        EXPECT_EQ(listing.state, SmsListing::State::Listed) << c.name;
        EXPECT_TRUE(rig.form.Timer4.enabled()) << c.name;
    }
}

TEST(MessagesSending, TheStickPulledOutDuringThePromptEndsTheSession) {
    StickRig rig;
    rig.startSession();
    rig.stick.setPromptDelay(1000);
    // The stick is pulled out 500 ms in, while the send still waits for the 1000 ms prompt.
    rig.loop.at(rig.loop.now() + 500, [&] { rig.stick.unplug(); });
    SmsSendResult result;
    rig.form.dispatcher.run([&] { result = sendSms(rig.form, "+79161234567", "Hi"); });
    EXPECT_FALSE(result.sent);
    EXPECT_FALSE(result.failure.empty());
    test_support::expectSessionEndedByAVanishedStick(rig.form);
}

// Nothing the user types reaches the stick outside the message: a number is refused before
// anything is written, and the text's control characters never end the message early.
TEST_F(Messages, NumberAndTextCannotAddACommand) {
    // Quotes, CR, semicolons, letters, an empty or lone +, 22 characters and a + that is not first
    // are all refused with the same text. Nothing is written for any of them.
    for (const char* number : {"+7916\"\r\nATD112;", "+7916;D112", "79161234567\r", "12a", "", "+",
                               "+1234567890123456789012", "1+2"}) {
        const SmsSendResult result = send(number, "Hi");
        EXPECT_FALSE(result.sent) << number;
        EXPECT_EQ(toUtf8(result.failure), "Номер: только цифры и + в начале, не больше 20") << number;
    }
    EXPECT_TRUE(commands().empty());

    const SmsSendResult result = send("+79161234567", "a\x1A" "ATD112;\r\nb\x1B" "ATH\rc\x1A");
    EXPECT_TRUE(result.sent);
    EXPECT_EQ(commands(), std::vector<std::string>{"AT+CMGS=\"+79161234567\""});
    // Each \x1A and \x1B is dropped and each CR or CRLF becomes LF, so "a\x1AATD112;\r\nb..."
    // arrives as "aATD112;\nb...". One CMGS still carries the whole text.
    EXPECT_THAT(sent(), ElementsAre(std::pair<std::string, std::string>{"+79161234567", "aATD112;\nbATH\nc"}));
    // In UCS-2 the text is hex: nothing of it can be read as a command.
    const SmsSendResult ucs2 = send("+79161234567", "я\x1A" "ATD112;\r");
    EXPECT_TRUE(ucs2.sent);
    // Even in UCS-2 the \x1A is dropped and the CR becomes LF.
    EXPECT_EQ(rig.stick.sentSms().back().text, "яATD112;\n");
}

TEST(SmsSize, CountsAsAPhoneDoes) {
    struct Case {
        std::string utf8;
        bool ucs2;
        int units;
        int parts;
        std::vector<std::size_t> partSizes;
    } cases[] = {
        {"", false, 0, 0, {}},
        {std::string(160, 'a'), false, 160, 1, {160}},
        {std::string(161, 'a'), false, 161, 2, {153, 8}},
        {std::string(80, '['), false, 160, 1, {80}},
        {std::string(81, '['), false, 162, 2, {76, 5}},
        // An extension character is never cut from its escape.
        {std::string(152, 'a') + "[" + std::string(10, 'b'), false, 164, 2, {152, 11}},
        {"Привет", true, 6, 1, {6}},
        {"a`b", true, 3, 1, {3}}, // ` is no GSM character
        {std::string(70, 'z') + "", false, 70, 1, {70}},
        {"Ж" + std::string(69, 'z'), true, 70, 1, {70}},
        {"Ж" + std::string(70, 'z'), true, 71, 2, {67, 4}},
        {"a\r\nb", false, 3, 1, {3}}, // a line break is one LF
    };
    for (const Case& c : cases) {
        const SmsSize size = smsSize(ansi(c.utf8));
        EXPECT_EQ(size.ucs2, c.ucs2) << c.utf8;
        EXPECT_EQ(size.units, c.units) << c.utf8;
        EXPECT_EQ(size.parts, c.parts) << c.utf8;
        std::vector<std::size_t> sizes;
        for (const std::string& p : smsPartsOf(ansi(c.utf8))) sizes.push_back(p.size());
        EXPECT_THAT(sizes, ElementsAreArray(c.partSizes)) << c.utf8;
    }
    // The counter shows units against the capacity of the parts used, so two parts give 2 × 153 =
    // 306.
    EXPECT_EQ(smsCounterText(std::string(161, 'a')), "161 / 306, SMS: 2");
    EXPECT_EQ(smsCounterText("Hi"), "2 / 160, SMS: 1");
}

} // namespace
} // namespace korvelin
