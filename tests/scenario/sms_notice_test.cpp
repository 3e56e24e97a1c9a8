#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modem/sms_list.h"
#include "modem/sms_notice.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::StickRig;
using ::testing::ElementsAre;

// The start line with the box as stored, and what a message arriving in the session shows.
TEST(NewSmsNotice, OnlyATickedBoxAsksForNoticesAndEachIsShownWithinASecondAndRead) {
    struct Case {
        const char* stored; // "SmsNotify", nullptr when never stored
        bool notices;
    } cases[] = {{nullptr, false}, {"Off", false}, {"On", true}};
    std::string plainLine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        StickRig rig;
        if (c.stored) rig.registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "SmsNotify", c.stored);
        rig.form.ApplyStoredSettings();
        EXPECT_EQ(rig.form.smsNotify.checked(), c.notices);
        rig.form.Edit8.setText("COM3"); // the stored settings hold no port
        rig.startSession();
        ASSERT_FALSE(rig.stick.commandLog().empty());
        const std::string line = rig.stick.commandLog().front();
        if (!c.notices) {
            // Off, the start line's bytes are the same as without the setting.
            if (plainLine.empty()) plainLine = line;
            EXPECT_EQ(line, plainLine);
            EXPECT_EQ(line.find("CNMI"), std::string::npos);
        } else {
            EXPECT_NE(line.find("+CPMS=\"SM\";+CNMI=2,1,0,0,0;+ZOPERTE"), std::string::npos) << line;
            std::string without = line;
            without.erase(without.find(";+CNMI=2,1,0,0,0"), 16);
            EXPECT_EQ(without, plainLine);
        }

        const std::size_t balloonsBefore = rig.balloons.size();
        const std::int64_t arrived = rig.loop.now();
        rig.stick.receiveSms("+79035556677", "24/03/18,08:00:00+12", "Привет, \"друг\"", arrived);
        rig.loop.runFor(1000);
        if (c.notices) {
            EXPECT_THAT(rig.balloonsSince(balloonsBefore), ElementsAre("От кого:  +79035556677\rТекст:  Привет, \"друг\""));
            EXPECT_EQ(rig.titles.back(), "Новое SMS");
        } else {
            EXPECT_TRUE(rig.balloonsSince(balloonsBefore).empty());
        }
        SmsListing listing;
        rig.form.dispatcher.run([&] { listing = listMessages(rig.form); });
        ASSERT_EQ(listing.messages.size(), 4u);
        EXPECT_EQ(listing.messages.back().unread, !c.notices); // reading it marked it read
        EXPECT_TRUE(rig.form.Timer4.enabled());
        EXPECT_TRUE(rig.reports.empty());
    }
}

// A notice that comes while the messages are being read waits for the reading's end.
TEST(NewSmsNotice, WaitsForAReadingUnderWay) {
    StickRig rig;
    rig.form.smsNotify.setChecked(true);
    rig.startSession();
    const std::size_t balloonsBefore = rig.balloons.size();
    rig.loop.at(rig.loop.now() + 2000, [&] {
        EXPECT_TRUE(rig.form.smsReading);
        rig.stick.receiveSms("+79035556677", "24/03/18,08:00:00+12", "Late", rig.loop.now());
    });
    rig.form.N11.click();
    rig.loop.runFor(40000);
    const std::vector<std::string> shown = rig.balloonsSince(balloonsBefore);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "От кого:  +79035556677\rТекст:  Late");
    EXPECT_EQ(rig.titles.back(), "Новое SMS");
    EXPECT_EQ(shown.size(), 4u); // the three stored ones, then the new one
    EXPECT_TRUE(rig.reports.empty());
}

TEST(AnnouncedIndex, ReadsTheIndexOfACmtiLineOnly) {
    struct Case {
        const char* line;
        std::optional<int> index;
    } cases[] = {
        // Source: 3GPP 27.005 3.4.1's +CMTI: <mem>,<index>; ZTE and Huawei sticks send it so.
        {"+CMTI: \"SM\",3", 3},
        {"+CMTI: \"ME\",12", 12},
        {"+CMTI:\"SM\",0", 0},
        {"+CMTI: \"SM\"", std::nullopt},
        {"+CMTI: \"SM\",x", std::nullopt},
        {"+CMTI: \"SM\",-1", std::nullopt},
        {"+CMGR: \"SM\",3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(announcedIndex(c.line), c.index) << c.line;
}

} // namespace
} // namespace korvelin
