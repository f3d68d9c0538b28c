// Texts the screens join from the strings table and a number, a day or a
// name read as English reads: one space between words and numbers, none
// doubled, none at either end. The strings table's texts carry the spaces
// that join them.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/ScreenKit.h"

namespace {

NSString joined(const char* format, auto... parts) { return NSString::stringWithFormat(format, parts...); }

TEST(JoinedTexts, ReadWithOneSpaceBetweenWordsAndNumbers)
{
    const struct {
        const char* where;
        NSString text;
    } texts[] = {
        {"the records' search window", textAroundCount("swrechomeviewctrl_ucansearch", 3, "swrechomeviewctrl_dayrec")},
        {"the captures' search window", textAroundCount("imagetimeselectview_youcanview", 3, "imagetimeselectview_dayrecord")},
        {"the statistics' days", textAroundCount("requestTimeselect_infostart", 3, "requestTimeselect_infoend")},
        {"the calendar's months", joined("%@%d%@", L("monthcalendarview_infostart"), 3, L("monthcalendarview_infoend"))},
        {"the home devices allowed", textAroundCount("equipselect_devicecounttoaddonly", NSString("1"), "equipselect_homedevice")},
        {"the package's day left", textAroundCount("equiplist_daysleft", NSString("1"), "equiplist_day")},
        {"the package's days left", textAroundCount("equiplist_daysleft", NSString("12"), "equiplist_day")},
        {"the device chosen", joined("%@%@", L("equiplist_selectdevice"), NSString("Study PC"))},
        {"the version", joined("%@%@", L("about_ver"), NSString("1.0"))},
        {"the hotline's question", joined("%@%@%@", L("about_suretocall"), NSString("400-820 6018"), L("about_yet"))},
        {"the PC's allowance", joined("%@%lld%@%lld%@%@%@", L("timelensetting_youallowtousepc"), 1LL, L("timelensetting_hour"), 30LL,
                                      L("timelensetting_minpcwillat"), NSString("18:00"), L("timelensetting_minlockscreen"))},
        {"the daily time chosen", joined("%@ %d %@ %d %@", L("timelenctrl_yourselecttime"), 0, L("timelenctrl_hour"), 0, L("timelenctrl_min"))},
        {"the invitation counted", textAroundCount("inviteviewctrl_totalfriend", 1, "inviteviewctrl_one")},
        {"the invitations counted", textAroundCount("inviteviewctrl_totalfriend", 3, "inviteviewctrl_one")},
        {"the day's web records", joined("%@%@", NSString("2026-12-10"), L("listviewctrl_webrec"))},
        {"the day's software records", joined("%@%@", NSString("2026-12-10"), L("listviewctrl_softrec"))},
        {"the day's captures", joined("%@%@", NSString("2026-12-10"), L("imageviewlistctrl_screenshotrecord"))},
        {"the school number", joined("%@%@ %@", L("familyviewctrl_schoolnumber"), NSString("13800138000"), L("familyviewctrl_cannotdelete"))},
        {"school time's mode", joined("%@%@", L("timehightctrl_nowschoolprotectmode"), L("timehightctrl_closenet"))},
    };
    // A word run into a number or a number into a word, a colon with no
    // space after it, a space doubled or at either end.
    const std::regex glued("[A-Za-z][0-9]|[0-9][A-Za-z]|[A-Za-z]:[^ ]|  |^ | $");
    for (const auto& t : texts) {
        const std::string text = t.text.str();
        EXPECT_FALSE(std::regex_search(text, glued)) << t.where << ": \"" << text << "\"";
        EXPECT_EQ(text.find('_'), std::string::npos) << t.where << ": a key with no text: \"" << text << "\"";
    }
}

}  // namespace
