// The demo account the standalone double serves, read from the shipped data.

#include "tools/service-double/DemoAccount.h"

#include <regex>

#include "protocol/Head.h"
#include "protocol/MsgService.h"
#include "protocol/WebService.h"
#include "tests/protocol/ServiceFixture.h"

namespace {

// Loads the demo account shipped with the service double, scripts the double with it and checks
// what the client's own calls get back. DemoAccount::load reads a folder and serve hands its
// content to the fixture's service; after that, logins through WebService and messages through
// MsgService are answered from it. The second test sends commands and reads the same data again to
// see the change. The last test works without the fixture, on the date placeholders and a folder
// that does not exist.
class DemoAccountTest : public ServiceFixture {};

TEST_F(DemoAccountTest, ShippedAccountLogsInAndAnswersItsRequests)
{
    auto account = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder());
    account.serve(service);

    // The refused login comes first, so that the nil package type after it shows that a refusal
    // stores nothing.
    EXPECT_EQ(WebService::loginByUserName("13800138000", "wrong").failure(), ServiceFailure::refused("-1"));
    EXPECT_TRUE(Constant::taoCanType().isNil());
    EXPECT_EQ(WebService::loginByUserName(NSString(account.userName), NSString(account.password)).valueOr(NSString()), "0");
    EXPECT_EQ(Constant::taoCanType(), "A");
    // The server's date is not fixed, so only its form is checked.
    EXPECT_TRUE(std::regex_match(Constant::serverTime().str(), std::regex(R"(\d{4}-\d{2}-\d{2})")));

    // The head leaves the MSG element open, and the text appended here closes it.
    NSString reply = MsgService::sendRequestOnMainThread(
        Head::initWithSndr("13800138000", "SYS", "1", "2012-05-01 08:00:00", "RQManageUser")->toString().stringByAppendingString(
            "<BODY><UserID>13800138000</UserID></BODY></MSG>")).valueOr(NSString());
    ASSERT_FALSE(reply.isNil());
    auto tree = XMLTree::initWithXMLString(reply);
    const _XMLTreeElement* body = XMLTree::childElementNamed("BODY", tree->rootXMLElement());
    const _XMLTreeElement* pc = XMLTree::childElementNamed("List", body);
    // The lookups below start from this element, so the test stops if it is missing.
    ASSERT_TRUE(pc);
    EXPECT_EQ(XMLTree::textForElement(XMLTree::childElementNamed("EquipType", pc)), "PC");
    const _XMLTreeElement* phone = XMLTree::nextSiblingNamed("List", pc);
    ASSERT_TRUE(phone);
    EXPECT_EQ(XMLTree::textForElement(XMLTree::childElementNamed("Nick", phone)), "Tom's phone");
}

// What the user changes on the PC shows when the screen reads it again; the
// reads start with the demo's own content, and the double keeps its state
// after the account that scripted it is gone.
TEST_F(DemoAccountTest, ChangesToThePCShowOnReload)
{
    servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
    // Sends one message and returns the reply from its BODY on, so that searches do not hit the
    // head. A nil reply becomes an empty text, on which the searches below fail as ordinary
    // checks.
    auto send = [](const char* type, const std::string& body) {
        NSString reply = MsgService::sendRequestOnMainThread(
            Head::initWithSndr("13800138000", "SYS", "1", "2012-05-01 08:00:00", type)->toString().stringByAppendingString(
                NSString("<BODY>" + body + "</BODY></MSG>"))).valueOr(NSString());
        const std::string text = reply.isNil() ? std::string() : reply.str();
        const auto at = text.find("<BODY>");
        return at == std::string::npos ? text : text.substr(at);
    };
    // Counts how often a part occurs; each search starts one character after the last hit.
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::string pc = "<BID>PC-HOME-01</BID>";

    // Each change is framed by two reads: three periods before, four after the addition. The first
    // read shows that the later value comes from the command and was not there already.
    EXPECT_EQ(count(send("RQPeriod", pc), "<List>"), 3u) << "the demo's periods";
    EXPECT_NE(send("RQPeriod", pc).find("<Remark>homework</Remark>"), std::string::npos);
    EXPECT_NE(send("ADPeriod", pc + "<List><STTM>06:00</STTM><EDTM>07:00</EDTM><Week>7</Week><Type>0</Type></List>")
                  .find("<Code>0</Code>"), std::string::npos);
    EXPECT_EQ(count(send("RQPeriod", pc), "<List>"), 4u);

    // 120 minutes before the update, 45 after it.
    EXPECT_NE(send("RQTimeConfig", pc).find("<TimeLength>120</TimeLength>"), std::string::npos) << "the demo's allowance";
    send("UDTimeConfig", pc + "<CmdType>2</CmdType><TimeType>0</TimeType><TimeLength>45</TimeLength>");
    EXPECT_NE(send("RQTimeConfig", pc).find("<TimeLength>45</TimeLength>"), std::string::npos);

    const std::string grid = send("RQGamePeriod", pc);
    EXPECT_NE(grid.find("<GamePeriod>0000,"), std::string::npos) << "the demo's week: " << grid;

    EXPECT_EQ(count(send("RQUrlRuleSelf", pc), "<UrlBlack>"), 2u) << "the demo's black list";
    send("ADUrlRuleSelf", pc + "<List><UrlBlack>www.games.example.org</UrlBlack></List>");
    EXPECT_NE(send("RQUrlRuleSelf", pc).find("<UrlBlack>www.games.example.org</UrlBlack>"), std::string::npos);

    EXPECT_NE(send("RQHomePage", pc).find("<UsedTime>95</UsedTime>"), std::string::npos) << "the demo's status";
    // The command returns nothing that is checked here; its effect shows in the next status reply.
    send("ADCmd", pc + "<Type>0</Type>");
    EXPECT_NE(send("RQHomePage", pc).find("<ScreenStatus>1</ScreenStatus>"), std::string::npos) << "the screen locked";
}

TEST(DemoAccountDates, PlaceholdersBecomeRecentDates)
{
    // DATE with a number becomes a date, NOW a date with a time. DATE without a number is no
    // placeholder and stays as written, braces included.
    std::string filled = servicedouble::fillDates("<A>{DATE-0}</A><B>{DATE-2} 10:00:00</B><C>{NOW}</C><D>{DATE}</D>");
    EXPECT_TRUE(std::regex_match(filled, std::regex(R"(<A>\d{4}-\d{2}-\d{2}</A><B>\d{4}-\d{2}-\d{2} 10:00:00</B>)"
                                                     R"(<C>\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}</C><D>\{DATE\}</D>)")))
        << filled;
    EXPECT_NE(filled.substr(3, 10), filled.substr(18, 10));
    // A folder that cannot be loaded throws; it does not give an empty account.
    EXPECT_THROW(servicedouble::DemoAccount::load("/nonexistent-folder"), std::runtime_error);
}

}  // namespace
