/*
 * Tests the USSD menu dialogue driven from the form. MenuRig starts a session, sends *222# with
 * Button2 and runs the loop until the menu's first level has arrived. Its mark() records the sizes
 * of the stick's command log and of the balloon list, so sent() and balloons() return only what
 * came after the last mark. Each test then answers levels, ends the menu one of several ways, or
 * exits, and checks the command lines, the balloons and the state of the controls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::StickRig;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every menu level's balloon is expected to end with this hint, which starts with a CR; a final
// answer carries no hint.
constexpr const char* kReplyWanted = "\rОтвет наберите в поле USSD и нажмите «USSD-запрос»";

// A session with the operator's menu behind *222#, asked for from the page.
struct MenuRig {
    StickRig rig;
    TForm1& form = rig.form;
    std::size_t sentBefore = 0;
    std::size_t balloonsBefore = 0;

    MenuRig() {
        rig.startSession();
        form.Edit2.setText("*222#");
        mark();
        form.Button2.click();
        rig.loop.runFor(2600);
    }
    // Both counts are taken together, so call this before each step whose own commands and
    // balloons are to be checked apart from earlier ones.
    void mark() { std::tie(sentBefore, balloonsBefore) = std::pair(rig.stick.commandLog().size(), rig.balloons.size()); }
    std::vector<std::string> sent() const { return rig.commandsSince(sentBefore); }
    std::vector<std::string> balloons() const { return rig.balloonsSince(balloonsBefore); }
    // A reply goes through the same field and button as the first request; the expectations below
    // show it is sent quoted, unlike the code.
    void reply(const std::string& choice) {
        form.Edit2.setText(choice);
        form.Button2.click();
        rig.loop.runFor(2600);
    }
    // A level that waits for a reply empties the field for typing, shows Отмена and keeps the
    // request button and Timer4 on.
    void expectMenuOpen() {
        EXPECT_EQ(form.Edit2.text(), "");
        EXPECT_TRUE(form.ussdCancel.visible());
        EXPECT_TRUE(form.Button2.enabled());
        EXPECT_TRUE(form.Timer4.enabled());
    }
    // Every ending checks this same state, whichever way the menu was closed.
    void expectMenuEnded() {
        EXPECT_EQ(form.Edit2.text(), "*222#"); // the field has its code back
        EXPECT_FALSE(form.ussdCancel.visible());
        EXPECT_FALSE(form.Timer3.enabled());
        EXPECT_TRUE(form.Button2.enabled());
        EXPECT_TRUE(form.Timer4.enabled());
    }
};

TEST(UssdMenu, EachLevelWaitsForTheReplyTypedIntoTheField) {
    MenuRig t;
    // The code itself goes out unquoted.
    EXPECT_THAT(t.sent(), ElementsAre("AT+CUSD=1,*222#,15"));
    EXPECT_THAT(t.balloons(), ElementsAre("Ждите...", std::string("1 Баланс\n2 Тарифы") + kReplyWanted));
    t.expectMenuOpen();

    t.mark();
    t.reply("2");
    EXPECT_THAT(t.sent(), ElementsAre("AT+CUSD=1,\"2\",15"));
    EXPECT_THAT(t.balloons(), ElementsAre("Ждите...", std::string("1 Простой\n2 Безлимит") + kReplyWanted));
    t.expectMenuOpen();

    t.mark();
    t.reply("2");
    EXPECT_THAT(t.sent(), ElementsAre("AT+CUSD=1,\"2\",15"));
    EXPECT_THAT(t.balloons(), ElementsAre("Ждите...", "Тариф «Безлимит» подключён"));
    t.expectMenuEnded();

    // The next request is one of its own again, as it was before the menu.
    t.mark();
    // A click with nothing typed sends *222# unquoted again, so the closed menu left no reply mode
    // behind.
    t.form.Button2.click();
    EXPECT_THAT(t.sent(), ElementsAre("AT+CUSD=1,*222#,15"));
    EXPECT_TRUE(t.rig.reports.empty());
}

// A menu ends by the user's "Отмена", by the network, or by STOP; a balance asked for from
// the tray inside a menu ends it before its own request.
TEST(UssdMenu, ItsEndings) {
    // Each end acts on an open menu; sent lists only the AT+CUSD lines expected after mark(), and
    // balloons lists the balloons.
    struct Case {
        const char* name;
        std::function<void(MenuRig&)> end;
        std::vector<std::string> sent;
        std::vector<std::string> balloons;
    } cases[] = {
        {"Отмена", [](MenuRig& t) { t.form.ussdCancel.click(); }, {"AT+CUSD=2"}, {}},
        {"the network", [](MenuRig& t) { t.rig.stick.endUssdMenu(t.rig.loop.now() + 30000); }, {},
         {"Сеанс USSD завершён сетью"}},
        {"the network after the user's reply",
         [](MenuRig& t) {
             t.rig.stick.setUssdDelay(100000); // the reply's answer never comes, the release does
             // The release is due 1 s from now, well before the delayed answer to the reply below.
             t.rig.stick.endUssdMenu(t.rig.loop.now() + 1000);
             t.form.Edit2.setText("1");
             t.form.Button2.click();
         },
         {"AT+CUSD=1,\"1\",15"}, {"Ждите...", "Сеанс USSD завершён сетью"}},
        {"a balance from the tray",
         [](MenuRig& t) { t.form.N5.click(); }, {"AT+CUSD=2", "AT+CUSD=1,*100#,15"},
         {"Ждите...", "Баланс: 123.45 р."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig t;
        t.mark();
        c.end(t);
        // 60000 ms covers the network ending scheduled 30000 ms ahead.
        t.rig.loop.runFor(60000);
        std::vector<std::string> ussd; // the signal poll goes on meanwhile
        for (const std::string& line : t.sent())
            if (line.starts_with("AT+CUSD")) ussd.push_back(line);
        EXPECT_THAT(ussd, ElementsAreArray(c.sent));
        EXPECT_THAT(t.balloons(), ElementsAreArray(c.balloons));
        t.expectMenuEnded();
    }
}

TEST(UssdMenu, StopEndsItAndTheExitStoresTheCodeNotTheReply) {
    MenuRig t;
    t.form.Edit2.setText("1");
    t.form.Exit1.click();
    // The field holds the reply "1", yet the stored USSD value is the menu's code.
    EXPECT_EQ(t.rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "USSD"), "*222#");

    // A fresh rig is used, since the first form has already gone through Exit1.
    StickRig other;
    other.startSession();
    other.form.Edit2.setText("*222#");
    other.form.Button2.click();
    other.loop.runFor(2600);
    // STOP is tested only with the menu really open.
    ASSERT_TRUE(other.form.ussdCancel.visible());
    other.form.Button3.click();
    other.loop.runFor(1000);
    EXPECT_EQ(other.form.Edit2.text(), "*222#");
    EXPECT_FALSE(other.form.ussdCancel.visible());
    EXPECT_FALSE(other.form.Timer3.enabled());
}

} // namespace
} // namespace korvelin
