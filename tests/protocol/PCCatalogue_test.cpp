// The PC screens' request catalogue against the in-process service double:
// the inner message each request writes, the records built from scripted
// replies, and what a failed exchange, a reply without BODY and an absent
// stored identifier give.

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "protocol/Analysis.h"
#include "protocol/Category.h"
#include "protocol/GetCapture.h"
#include "protocol/HomeInfo.h"
#include "protocol/Internet.h"
#include "protocol/ProtectSetting.h"
#include "protocol/TimeInfo.h"
#include "protocol/TimeSetting.h"
#include "protocol/UserRule.h"
#include "tests/protocol/ServiceFixture.h"
#include "http/NXHTTPRequest.h"
#include "platform/cfnetwork/NSURL.h"
#include "tools/service-double/CaptureImages.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/TimeRules.h"
#include "tools/testserver/TestServer.h"

using servicedouble::Fault;

namespace {

constexpr const char* kUserName = "13800138000";  // what ServiceFixture stores
// The account's id. It goes into the envelope header of every request in the table below, and is
// the inner sender of most; some name the account by kUserName instead.
constexpr const char* kUserID = "1001";
constexpr const char* kDevice = "PC-HOME-01";

// Adds a stored device to what ServiceFixture prepares, since many requests write that identifier
// into their body, as BID or as UserID. The helpers turn a recorded message into text that can be
// compared although it holds the time of sending.
class PCCatalogueTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Stored under the key the requests look up. The test for an absent device removes this
        // same key again.
        NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(kDevice)), "DeviceId");
    }

    // The body of the one exchange, every time stamp written as {NOW}.
    static std::string bodyOf(const servicedouble::Exchange& e)
    {
        // Matches only stamps with seconds. A plain day such as 2012-05-01, or a time such as
        // 2012-05-01 21:30, stays readable and is compared as it is. Being static, the pattern is
        // compiled once for all calls.
        static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
        size_t at = e.message.find("<BODY>");
        // Without a BODY the whole message is returned, so a comparison fails with the full text
        // in view instead of substr throwing.
        return at == std::string::npos ? e.message : std::regex_replace(e.message.substr(at), stamp, "{NOW}");
    }

    // The expected head has {NOW} in place of its time, so the recorded head must go through the
    // same replacement before the two are compared.
    static std::string headOf(const std::string& sender, const std::string& type)
    {
        return "<?xml version='1.0' encoding='utf-8' ?><MSG><HEAD><SNDR>" + sender +
               "</SNDR><RCVR>SYS</RCVR><SEQN>1</SEQN><DTTM>{NOW}</DTTM><TYPE>" + type + "</TYPE></HEAD>";
    }

    // Runs the main run loop until done gives true, for ten seconds at most. A time-out is
    // recorded as a failure but doesn't end the test, so callers check the delivered record with
    // ASSERT before using it.
    static void pump(const std::function<bool()>& done) { EXPECT_TRUE(NSRunLoop::mainRunLoop()->runUntil(done, 10)); }
};

// Fixes the page size at 20, the size that the expected bodies name.
std::shared_ptr<Body> dayBody(const char* day, const char* page) { return Body::initWithDataDate(day, page, "20"); }

// A rule for the plain add and delete requests. The ampersand in the author shows whether values
// are escaped, and the update time has the full stamp form, so it appears as {NOW} in the expected
// body.
std::shared_ptr<UserGameRuleMessage> program(const char* name)
{
    auto rule = std::make_shared<UserGameRuleMessage>();
    rule->setGameName(name);
    rule->setProcName("chess.exe");
    rule->setAuthor("Board & Co");
    rule->setUpdateTime("2012-05-01 08:00:00");
    return rule;
}

// Rules of the black lists as their reads bring them.
std::shared_ptr<CategoryTempVO> blackSite(const char* site)
{
    auto rule = std::make_shared<CategoryTempVO>();
    rule->setTypeId(site);
    return rule;
}

// Carries the fields that a black-list deletion sends back. The rule type is written as the
// element Type, and the backslashes of the path must come through unchanged.
std::shared_ptr<CategoryTempVO> blackProgram(const char* name)
{
    auto rule = std::make_shared<CategoryTempVO>();
    rule->setGameName(name);
    rule->setProcName("chess.exe");
    rule->setAuthor("Board & Co");
    rule->setRuleType("1");
    rule->setSHA1("ab12");
    rule->setPath("C:\\Games\\chess.exe");
    return rule;
}

// Delegates that count their calls and keep the last result.
template <class Result>
struct Recorder {
    // Atomic because the waiting conditions read it while a request may be running on a worker
    // thread.
    std::atomic<int> calls{0};
    std::shared_ptr<Result> last;
    void record(std::shared_ptr<Result> r)
    {
        // The record is stored before the count goes up, so a waiter that sees the new count finds
        // the matching record in last. In the other order it could read the previous one.
        last = std::move(r);
        ++calls;
    }
};
struct CaptureList : GetCaptureDelegate, Recorder<CaptureReturnMessage> {
    void didFinishRequest(std::shared_ptr<CaptureReturnMessage> r) override { record(std::move(r)); }
};
// The record may be null here: a fetch that could not be made reaches this delegate as a null
// pointer, unlike a failed capture request, which brings an empty record.
struct WeekGrid : TimeSettingDelegate, Recorder<TimeSettingReturnMessage> {
    void loadDataFinished(std::shared_ptr<TimeSettingReturnMessage> r) override { record(std::move(r)); }
};
struct SiteRules : UserUrlRuleDelegate, Recorder<UserUrlRuleReturnMessage> {
    void downloadFinished(std::shared_ptr<UserUrlRuleReturnMessage> r) override { record(std::move(r)); }
};
struct ProgramRules : UserGameRuleDelegate, Recorder<UserGameRuleReturnMessage> {
    void downloadFinished(std::shared_ptr<UserGameRuleReturnMessage> r) override { record(std::move(r)); }
};

// ---------------------------------------------------------------------------
// The inner message of every request: header (sender, TYPE exactly as sent)
// and body.

struct MessageCase {
    const char* name;
    const char* sender;
    // Compared exactly, including the trailing space that some of the requests send after their
    // type.
    const char* type;
    std::string body;
    // Makes the request and drops its result, since this table looks only at what arrives at the
    // double.
    std::function<void()> send;
};

TEST_F(PCCatalogueTest, EveryRequestWritesItsMessage)
{
    // Held here until the end of the test, because the answer is handed over later, when the main
    // run loop runs, and the closing pump waits for it.
    auto siteRules = std::make_shared<SiteRules>();
    auto switches = std::make_shared<ServiceSwitchReturnMessage>();
    switches->setProtection("1");
    switches->setUrlLimit("0");
    switches->setGameLimit("1");
    switches->setCares("1");
    switches->setScreenShot("0");
    // Set on purpose although the expected UDServiceSwitch body has no such element: the switch is
    // read but not written back.
    switches->setCaressEnabled("1");
    // Shared by the web and the program request, whose bodies are the same apart from the type in
    // the head.
    const std::string access = "<BODY><BID>PC-HOME-01</BID><DataDate>2012-05-01</DataDate><Allowed>2</Allowed>"
                               "<PageIndex>3</PageIndex><PageSize>20</PageSize></BODY></MSG>";
    const std::string general =
        "<BODY><DataDate>2012-05-01</DataDate><PageIndex>2</PageIndex><PageSize>20</PageSize></BODY></MSG>";
    // Holds the marker PAGE, which the lambda below replaces. For page("3") the body has
    // <PageIndex>3</PageIndex>, and the rest stays fixed, including Allowed 1, where the access
    // requests above send 2.
    const std::string byDay = "<BODY><BID>PC-HOME-01</BID><DataDate>2012-05-01</DataDate><Allowed>1</Allowed>"
                              "<PageIndex>PAGE</PageIndex><PageSize>20</PageSize></BODY></MSG>";
    auto page = [&](const char* n) { return std::regex_replace(byDay, std::regex("PAGE"), n); };
    // A complete body supplied by the caller. The requests that take it have to append it to their
    // head without changing or escaping it.
    const std::string given = "<BODY><BID>PC-HOME-01</BID><TimeType>2</TimeType></BODY></MSG>";

    // The entries are sent one after another to the same double. Requests that look alike may
    // differ in sender, in whether they name the device as BID or as UserID, and in the trailing
    // space of the type, so a new row should be taken from what the request sends and not copied
    // from its neighbour.
    const std::vector<MessageCase> cases = {
        // Home page and commands.
        {"homeInfo", kUserID, "RQHomePage", "<BODY><UserID>PC-HOME-01</UserID></BODY></MSG>",
         [] { HomeInfo::init()->homeInfo(); }},
        {"lockQuick", kUserID, "ADCmd", "<BODY><BID>PC-HOME-01</BID><STTM>{NOW}</STTM><Type>0</Type></BODY></MSG>",
         [] { HomeInfo::init()->lockQuick(); }},
        {"cutQuick", kUserID, "ADCmd", "<BODY><BID>PC-HOME-01</BID><STTM>{NOW}</STTM><Type>1</Type></BODY></MSG>",
         [] { HomeInfo::init()->cutQuick(); }},
        {"cancelLockQuick", kUserID, "ADCmd",
         "<BODY><BID>PC-HOME-01</BID><STTM>{NOW}</STTM><Type>2</Type></BODY></MSG>",
         [] { HomeInfo::init()->cancelLockQuick(); }},
        {"cancelCutQuick", kUserID, "ADCmd", "<BODY><BID>PC-HOME-01</BID><STTM>{NOW}</STTM><Type>3</Type></BODY></MSG>",
         [] { HomeInfo::init()->cancelCutQuick(); }},
        {"homeCurlimit", kUserName, "RQCurLimit", "<BODY><UserID>PC-HOME-01</UserID><Type>2</Type></BODY></MSG>",
         [] { HomeInfo::init()->homeCurlimit("2"); }},
        // Records.
        {"RQUrlAccess", kUserID, "RQUrlAccess", access,
         [] {
             // The body goes in with Allowed 9 and another BID, yet 2 and the stored device are
             // expected, so the request sets both itself. The page index 3 is the caller's and is
             // kept.
             auto body = dayBody("2012-05-01", "3");
             body->setAllowed("9");  // overwritten
             body->setBID("other");
             Internet::init()->RQUrlAccess(body);
         }},
        {"RQGameAccess", kUserID, "RQGameAccess", access, [] { Game::init()->RQGameAccess(dayBody("2012-05-01", "3")); }},
        {"RQUrlBrowse", kUserID, "RQUrlBrowse", general, [] { Internet::init()->RQUrlBrowse(dayBody("2012-05-01", "2")); }},
        {"RQGameBrowse", kUserID, "RQGameBrowse", general, [] { Game::init()->RQGameBrowse(dayBody("2012-05-01", "2")); }},
        {"RQUrlAllow", kUserID, "RQUrlAllow", "<BODY><DataDays>30</DataDays></BODY></MSG>",
         [] { Internet::init()->RQUrlAllow(); }},
        {"RQGameAllow", kUserID, "RQGameAllow", "<BODY><DataDays>30</DataDays></BODY></MSG>",
         [] { Game::init()->RQGameAllow(); }},
        {"RQUrlBrowseByType", kUserID, "RQUrlAccess", page("1"), [] { Internet::init()->RQUrlBrowseByType("2012-05-01"); }},
        {"RQUrlBrowseByType page 3", kUserID, "RQUrlAccess", page("3"),
         [] { Internet::init()->RQUrlBrowseByType("2012-05-01", 3); }},
        {"RQGameBrowseByType page 2", kUserID, "RQGameAccess", page("2"),
         [] { Game::init()->RQGameBrowseByType("2012-05-01", 2); }},
        // Black-list rules.
        {"RQUrlType", kUserName, "RQUrlRuleSelf",
         "<BODY><UserID>PC-HOME-01</UserID><UrlType>ALL</UrlType></BODY></MSG>", [] { Category::init()->RQUrlType(4); }},
        {"RQGameType", kUserName, "RQGameRuleSelf",
         "<BODY><BID>PC-HOME-01</BID><GameType>ALL</GameType><PageIndex>2</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] { Category::init()->RQGameType(2); }},
        {"ADUrlType", kUserName, "ADUrlRuleSelf", "<BODY><BID>PC-HOME-01</BID><List><UrlBlack>a.example</UrlBlack></List></BODY></MSG>",
         [] {
             // Ready text keeps its markup, in contrast to ADUrlTypeForSite below, which builds
             // the List itself and escapes the & in the site.
             Category::init()->ADUrlType(
                 "<BODY><BID>PC-HOME-01</BID><List><UrlBlack>a.example</UrlBlack></List></BODY></MSG>");
         }},
        {"ADGameType", kUserName, "ADGameRuleSelf", "<BODY><BID>PC-HOME-01</BID></BODY></MSG>",
         [] { Category::init()->ADGameType("<BODY><BID>PC-HOME-01</BID></BODY></MSG>"); }},
        {"DLUrlByType", kUserID, "DLUrlRuleSelf", "<BODY><BID>PC-HOME-01</BID></BODY></MSG>",
         [] { Internet::init()->DLUrlByType("<BODY><BID>PC-HOME-01</BID></BODY></MSG>"); }},
        {"DLGameByType", kUserID, "DLGameRuleSelf", "<BODY><BID>PC-HOME-01</BID></BODY></MSG>",
         [] { Internet::init()->DLGameByType("<BODY><BID>PC-HOME-01</BID></BODY></MSG>"); }},
        {"ADUrlTypeForSite", kUserName, "ADUrlRuleSelf",
         "<BODY><BID>PC-HOME-01</BID><List><UrlBlack>a&amp;b.example</UrlBlack></List></BODY></MSG>",
         [] { Category::init()->ADUrlTypeForSite("a&b.example"); }},
        {"DLUrlByType of rules", kUserID, "DLUrlRuleSelf",
         "<BODY><BID>PC-HOME-01</BID><List><UrlBlack>a.example</UrlBlack></List><List><UrlBlack>b&amp;c.example</UrlBlack>"
         "</List></BODY></MSG>",
         [] { Internet::init()->DLUrlByType({blackSite("a.example"), blackSite("b&c.example")}); }},
        {"DLGameByType of rules", kUserID, "DLGameRuleSelf",
         "<BODY><BID>PC-HOME-01</BID><List><GameName>Chess</GameName><ProcName>chess.exe</ProcName><Author>Board &amp; Co"
         "</Author><Type>1</Type><SHA1>ab12</SHA1><Path>C:\\Games\\chess.exe</Path></List></BODY></MSG>",
         [] { Internet::init()->DLGameByType({blackProgram("Chess")}); }},
        {"RQUrlRuleSelf", kUserID, "RQUrlRuleSelf", "<BODY><UserID>1001</UserID><UrlType>Games</UrlType></BODY></MSG>",
         [&] {
             // This read hands its result to a delegate. With one set, the end of the test can
             // also check that exactly one hand-over took place.
             auto rules = UserUrlRule::init();
             rules->setDelegate(siteRules);
             rules->RQUrlRuleSelf("Games");
         }},
        {"ADUrlRuleSelf", kUserID, "ADUrlRuleSelf ",
         "<BODY><List><UrlBlack>a.example</UrlBlack></List><List><UrlBlack>b&amp;c.example</UrlBlack></List></BODY></MSG>",
         [] { UserUrlRule::init()->ADUrlRuleSelf({"a.example", "b&c.example"}); }},
        {"DLUrlRuleSelf", kUserID, "DLUrlRuleSelf", "<BODY><List><UrlBlack>a.example</UrlBlack></List></BODY></MSG>",
         [] { UserUrlRule::init()->DLUrlRuleSelf({"a.example"}); }},
        {"RQGameRuleSelf", kUserID, "RQGameRuleSelf",
         "<BODY><GameType>Chess</GameType><PageIndex>1</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] {
             // No day is set, and none is written: the body has just the type and the page fields.
             auto body = Body::init();
             body->setGameType("Chess");
             body->setPageIndex("1");
             body->setPageSize("20");
             UserGameRule::init()->RQGameRuleSelf(body);
         }},
        {"ADGameRuleSelf", kUserID, "ADGameRuleSelf ",
         "<BODY><List><GameName>Chess</GameName><ProcName>chess.exe</ProcName><Author>Board &amp; Co</Author>"
         "<UpdateTime>{NOW}</UpdateTime></List></BODY></MSG>",
         [] { UserGameRule::init()->ADGameRuleSelf({program("Chess")}); }},
        {"DLGameRuleSelf", kUserID, "DLGameRuleSelf ", "<BODY></BODY></MSG>",
         [] { UserGameRule::init()->DLGameRuleSelf({}); }},
        // Statistics and the operation log.
        {"RQUrlTypeBrowse with a day", kUserName, "RQUrlTypeBrowse",
         "<BODY><BID>PC-HOME-01</BID><DataDate>2012-05-01</DataDate><PageIndex>2</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] { Analysis::init()->RQUrlTypeBrowse(dayBody("2012-05-01", "2")); }},
        {"RQGameTypeBrowse without a day", kUserName, "RQGameTypeBrowse",
         "<BODY><BID>PC-HOME-01</BID><DataDate>{NOW}</DataDate><PageIndex>1</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] { Analysis::init()->RQGameTypeBrowse(nullptr); }},
        {"RQUrlTypeBrowseByType", kUserName, "RQUrlTypeBrowseByType", general,
         [] { Analysis::init()->RQUrlTypeBrowseByType(nullptr, dayBody("2012-05-01", "2")); }},
        {"RQGameTypeBrowseByType", kUserName, "RQGameTypeBrowseByType", general,
         [] { Analysis::init()->RQGameTypeBrowseByType(nullptr, dayBody("2012-05-01", "2")); }},
        {"RQGameTypeBrowse sample day", kUserName, "RQGameTypeBrowse",
         "<BODY><DataDate>2011-02-18</DataDate><PageIndex>1</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] { Analysis::init()->RQGameTypeBrowse(); }},
        {"RQOpRecord", kUserID, "RQOpRecord", general, [] { OpRecord::init()->RQOpRecord(dayBody("2012-05-01", "2")); }},
        {"Record RQUrlAccess", kUserID, "RQOpRecord", general,
         [] { Record::init()->RQUrlAccess(dayBody("2012-05-01", "2")); }},
        // Captures.
        {"RQCapturePic", kUserID, "RQCapturePic",
         "<BODY><BID>PC-HOME-01</BID><DataDate>2012-05-01</DataDate><PageIndex>1</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] { GetCapture::init()->RQCapturePic("2012-05-01"); }},
        {"RQCapturePic page 2", kUserID, "RQCapturePic",
         "<BODY><BID>PC-HOME-01</BID><DataDate>2012-05-01</DataDate><PageIndex>2</PageIndex><PageSize>20</PageSize></BODY></MSG>",
         [] { GetCapture::init()->RQCapturePic("2012-05-01", 2); }},
        {"RQCapPicTime", kUserID, "RQCapPicTime", "<BODY><UserID>1001</UserID></BODY></MSG>",
         [] { GetCapture::init()->RQCapPicTime(); }},
        // Time periods and grids.
        {"setTimeLen", kUserID, "ADCmd",
         "<BODY><BID>PC-HOME-01</BID><STTM>2012-05-01 21:30</STTM><Type>0</Type></BODY></MSG>",
         [] { TimeInfo::shareTimeInfo()->setTimeLen("2012-05-01 21:30"); }},
        {"delTimeLen", kUserID, "DLCmd",
         "<BODY><BID>PC-HOME-01</BID><STTM>2012-05-01 21:30</STTM><Type>0</Type></BODY></MSG>",
         [] { TimeInfo::init()->delTimeLen("2012-05-01 21:30"); }},
        {"RQTimePeriodList", kUserID, "RQPeriod", "<BODY><BID>PC-HOME-01</BID></BODY></MSG>",
         [] { TimeInfo::init()->RQTimePeriodList(); }},
        {"ADTimePeriod", kUserID, "ADPeriod", given, [&] { TimeInfo::init()->ADTimePeriod(NSString(given)); }},
        {"DELTimePeriodList", kUserID, "DLPeriod", given, [&] { TimeInfo::init()->DELTimePeriodList(NSString(given)); }},
        {"RQUrlPeriod", kUserID, "RQUrlPeriod", "<BODY><UserID>1001</UserID></BODY></MSG>",
         [] { TimeSetting::init()->RQUrlPeriod(); }},
        {"RQGamePeriod", kUserID, "RQGamePeriod", "<BODY><UserID>PC-HOME-01</UserID></BODY></MSG>",
         [] { TimeSetting::init()->RQGamePeriod(); }},
        {"UDUrlPeriod", kUserID, "UDUrlPeriod", "<BODY><UrlPeriod>0000,1111</UrlPeriod></BODY></MSG>",
         [] { TimeSetting::init()->UDUrlPeriod("0000,1111"); }},
        {"UDGamePeriod", kUserID, "UDGamePeriod",
         "<BODY><BID>PC-HOME-01</BID><GamePeriod>0000,1111</GamePeriod></BODY></MSG>",
         [] { TimeSetting::init()->UDGamePeriod("0000,1111"); }},
        // Protect settings and service switches.
        {"RQTimeConfig", kUserID, "RQTimeConfig", "<BODY><BID>PC-HOME-01</BID></BODY></MSG>",
         [] { ProtectSetting::init()->RQTimeConfig(); }},
        {"UDTimeConfig", kUserID, "UDTimeConfig", given, [&] { ProtectSetting::init()->UDTimeConfig(NSString(given)); }},
        {"RQServiceSwitch", kUserID, "RQServiceSwitch", "<BODY><UserID>1001</UserID></BODY></MSG>",
         [] { ServiceSwitch::init()->RQServiceSwitch(); }},
        {"UDServiceSwitch", kUserID, "UDServiceSwitch",
         "<BODY><Protection>1</Protection><UrlLimit>0</UrlLimit><GameLimit>1</GameLimit><Caress>1</Caress>"
         "<ScreenShot>0</ScreenShot></BODY></MSG>",
         [&] { ServiceSwitch::init()->UDServiceSwitch(switches); }},
    };

    // Each send finishes its exchange before it returns, so the count can be compared straight
    // away without waiting. A request that sent twice, or nothing, stops the test under the name
    // of its row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = service.exchanges().size();
        c.send();
        auto all = service.exchanges();
        ASSERT_EQ(all.size(), before + 1);
        const auto& e = all.back();
        // Replaces the stamps in the whole message. The head is then cut off just before BODY,
        // while bodyOf does the same replacement for the rest.
        std::string dated = std::regex_replace(e.message, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), "{NOW}");
        EXPECT_EQ(dated.substr(0, dated.find("<BODY>")), headOf(c.sender, c.type));
        EXPECT_EQ(bodyOf(e), c.body);
        // The envelope names the account by its id even in the rows whose inner sender is the user
        // name.
        EXPECT_EQ(e.headerUserName, kUserID);
    }
    // The plain site read was called once in the table, so one hand-over is due.
    pump([&] { return siteRules->calls == 1; });
    NSRunLoop::mainRunLoop()->runUntil([] { return false; }, 0.05);  // the other hand-overs, to no delegate
}

// ---------------------------------------------------------------------------
// Records built from scripted replies.

TEST_F(PCCatalogueTest, HomePageFieldsAndCurrentLimits)
{
    // Covers the kinds of value a reply can hold: plain text, an escaped & that has to be decoded,
    // and an empty element. PicThumb is left out altogether.
    service.reply("RQHomePage",
                  "<BootTime>08:01</BootTime><CloseTime>22:10</CloseTime><Flow>42</Flow><UsedTime>95</UsedTime>"
                  "<UsingUrl>www.example.edu</UsingUrl><UrlTime>16:05</UrlTime><UsingGame>Chess</UsingGame>"
                  "<GameTime>16:30</GameTime><BadUrls>1</BadUrls><LimitUrls>2</LimitUrls><LimitGames>0</LimitGames>"
                  "<IsOnline>1</IsOnline><NetworkStatus>3</NetworkStatus><ScreenStatus>2</ScreenStatus>"
                  "<Unlimited>0</Unlimited><Rank/><Info>fine &amp; well</Info><Service>A</Service>"
                  "<PicPath>/pic/full.png</PicPath><PicMiddle>/pic/mid.png</PicMiddle>");
    auto home = HomeInfo::init()->homeInfo();
    ASSERT_TRUE(home);
    // The empty Rank gives an empty text, not nil, whereas the missing PicThumb gives nil. Screens
    // can therefore tell an empty value from one that wasn't sent.
    const std::vector<std::pair<NSString, const char*>> fields = {
        {home->bootTime(), "08:01"},       {home->closeTime(), "22:10"},       {home->flow(), "42"},
        {home->usedTime(), "95"},          {home->usingUrl(), "www.example.edu"}, {home->urlTime(), "16:05"},
        {home->usingGame(), "Chess"},      {home->gameTime(), "16:30"},        {home->badUrls(), "1"},
        {home->limitUrls(), "2"},          {home->limitGames(), "0"},          {home->isOnline(), "1"},
        {home->networkStatus(), "3"},      {home->screenStatus(), "2"},        {home->unlimited(), "0"},
        {home->rank(), ""},                {home->info(), "fine & well"},      {home->service(), "A"},
        {home->picPath(), "/pic/full.png"}, {home->picMiddle(), "/pic/mid.png"},
    };
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].first, NSString(fields[i].second)) << "field " << i;
    EXPECT_TRUE(home->picThumb().isNil());

    // Three List elements with another element in between: the other one is passed over, and the
    // empty List still makes a record whose fields are nil. That gives three entries in the order
    // of the reply.
    service.reply("RQCurLimit", "<TotalRecord>3</TotalRecord><List><Type>2</Type><Name>Chess</Name><Num>4</Num></List>"
                                "<Other/><List><Type>2</Type><Name>Cards</Name></List><List/>");
    auto limits = HomeInfo::init()->homeCurlimit("2");
    ASSERT_TRUE(limits);
    EXPECT_TRUE(limits->totalRecord().isNil());  // the current limits carry no total
    ASSERT_EQ(limits->list().size(), 3u);
    // The list is held through a more general type, so each entry has to be cast before its own
    // fields can be read.
    auto first = std::dynamic_pointer_cast<HomeCurLimit>(limits->list()[0]);
    auto second = std::dynamic_pointer_cast<HomeCurLimit>(limits->list()[1]);
    auto third = std::dynamic_pointer_cast<HomeCurLimit>(limits->list()[2]);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->name(), "Chess");
    EXPECT_EQ(first->num(), "4");
    EXPECT_EQ(second->name(), "Cards");
    EXPECT_TRUE(second->num().isNil());
    EXPECT_TRUE(third->type().isNil());

    // No List at all is a valid answer. It gives a record with an empty list, not a failure.
    service.reply("RQCurLimit", "<TotalRecord>0</TotalRecord>");
    limits = HomeInfo::init()->homeCurlimit("0");
    ASSERT_TRUE(limits);
    EXPECT_TRUE(limits->list().empty());

    // The reply has no Desc, so the description stays nil while the code is read.
    service.reply("ADCmd", "<Code>0</Code>");
    auto done = HomeInfo::init()->lockQuick();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->code(), "0");
    EXPECT_TRUE(done->desc().isNil());
}

TEST_F(PCCatalogueTest, WebAndProgramRecords)
{
    // The second row is empty and the third List sits one level down. Only direct children of the
    // body count as rows, which leaves two.
    service.reply("RQUrlAccess",
                  "<TotalRecord>57</TotalRecord><List><Url>www.example.edu</Url><Num>12</Num><Allowed>2</Allowed>"
                  "<VisitedTime>2012-05-01 16:05:00</VisitedTime><Type>Study</Type><Name>School</Name>"
                  "<Path>/p/1.png</Path></List><List/><Deeper><List><Url>hidden</Url></List></Deeper>");
    auto web = Internet::init()->RQUrlAccess(dayBody("2012-05-01", "1"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->totalRecord(), "57");
    ASSERT_EQ(web->list().size(), 2u);  // the List inside Deeper is not a row
    // A reference into the record, valid as long as web is alive.
    const auto& row = *web->list()[0];
    EXPECT_EQ(row.url(), "www.example.edu");
    // The element Num is read into count here, while the program record below keeps the same
    // element as number.
    EXPECT_EQ(row.count(), "12");
    EXPECT_EQ(row.allowed(), "2");
    EXPECT_EQ(row.visitedTime(), "2012-05-01 16:05:00");
    EXPECT_EQ(row.type(), "Study");
    EXPECT_EQ(row.name(), "School");
    EXPECT_EQ(row.path(), "/p/1.png");
    EXPECT_TRUE(web->list()[1]->url().isNil());

    service.reply("RQUrlAllow", "<TotalRecord>2</TotalRecord><List><DataDate>2012-05-01</DataDate><Allow>1</Allow>"
                                "<Allowed>x</Allowed><Limit>60</Limit></List>");
    auto allow = Internet::init()->RQUrlAllow();
    ASSERT_TRUE(allow);
    EXPECT_TRUE(allow->totalRecord().isNil());  // the history carries no total
    ASSERT_EQ(allow->list().size(), 1u);
    EXPECT_EQ(allow->list()[0]->dataDate(), "2012-05-01");
    EXPECT_EQ(allow->list()[0]->allowed(), "1");  // from Allow, not Allowed
    EXPECT_EQ(allow->list()[0]->limit(), "60");

    // Has two paths with different meanings for the record: Path goes to path, the picture on the
    // service, and Path1 goes to softPath, the program's place on the PC.
    service.reply("RQGameAccess", "<TotalRecord>1</TotalRecord><List><GameName>Chess</GameName><Allowed>2</Allowed>"
                                  "<Num>7</Num><VisitedTime>t</VisitedTime><ProcName>chess.exe</ProcName>"
                                  "<Author>Board</Author><Type>Game</Type><Path>/p/chess.png</Path>"
                                  "<Path1>C:\\Games\\chess.exe</Path1><SHA1>ab12</SHA1></List>");
    auto games = Game::init()->RQGameBrowseByType("2012-05-01");
    ASSERT_TRUE(games);
    ASSERT_EQ(games->list().size(), 1u);
    const auto& g = *games->list()[0];
    EXPECT_EQ(g.gameName(), "Chess");
    EXPECT_EQ(g.number(), "7");
    EXPECT_EQ(g.procName(), "chess.exe");
    EXPECT_EQ(g.author(), "Board");
    EXPECT_EQ(g.type(), "Game");
    EXPECT_EQ(g.path(), "/p/chess.png");
    EXPECT_EQ(g.softPath(), "C:\\Games\\chess.exe");
    EXPECT_EQ(g.SHA1(), "ab12");

    // The ranking reads fewer fields than the access list. The SHA1 in this reply shows that an
    // element belonging to the other list isn't picked up.
    service.reply("RQGameBrowse", "<TotalRecord>3</TotalRecord><List><GameName>Chess</GameName><Num>7</Num>"
                                  "<ProcName>chess.exe</ProcName><Author>Board</Author><SHA1>ignored</SHA1></List>");
    auto ranking = Game::init()->RQGameBrowse(dayBody("2012-05-01", "1"));
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->totalRecord(), "3");
    EXPECT_EQ(ranking->list()[0]->author(), "Board");
    EXPECT_TRUE(ranking->list()[0]->SHA1().isNil());
}

TEST_F(PCCatalogueTest, RankingsSortLargerCountsFirst)
{
    // The texts as they stand in the records, and the order expected after sorting. The three
    // record types are run through the same rows, as each has its own compareNum.
    struct Case {
        std::vector<const char*> counts;
        std::vector<const char*> sorted;
    };
    // Counts are compared as numbers: 12 comes before 3, which a comparison of texts would turn
    // round. Texts without digits come after the positive counts, 40abc ranks above 5, and -2
    // comes last.
    const std::vector<Case> cases = {
        {{"3", "12", "x"}, {"12", "3", "x"}},
        {{"7", "15", ""}, {"15", "7", ""}},
        {{"5", "5", "40abc", "-2"}, {"40abc", "5", "5", "-2"}},
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<InternetMessage>> web;
        std::vector<std::shared_ptr<GameMessage>> programs;
        std::vector<std::shared_ptr<AnalysisMessage>> stats;
        for (const char* n : c.counts) {
            web.push_back(std::make_shared<InternetMessage>());
            web.back()->setCount(n);
            programs.push_back(std::make_shared<GameMessage>());
            programs.back()->setNumber(n);
            stats.push_back(std::make_shared<AnalysisMessage>());
            stats.back()->setNum(n);
        }
        // compareNum gives ascending when the left count is the larger, which puts larger counts
        // first. Equal counts give false both ways, as std::stable_sort requires of its
        // comparison.
        auto byCount = [](const auto& a, const auto& b) { return a->compareNum(*b) == NSOrderedAscending; };
        std::stable_sort(web.begin(), web.end(), byCount);
        std::stable_sort(programs.begin(), programs.end(), byCount);
        std::stable_sort(stats.begin(), stats.end(), byCount);
        // Compares the original texts, so sorting must move the records and leave their counts
        // unaltered.
        for (size_t i = 0; i < c.sorted.size(); ++i) {
            EXPECT_EQ(web[i]->count(), c.sorted[i]);
            EXPECT_EQ(programs[i]->number(), c.sorted[i]);
            EXPECT_EQ(stats[i]->num(), c.sorted[i]);
        }
    }
    // Equal counts have to give "same" and not ascending; otherwise both of two equal records
    // would claim to come before the other.
    auto a = std::make_shared<AnalysisMessage>(), b = std::make_shared<AnalysisMessage>();
    a->setNum("4");
    b->setNum("4");
    EXPECT_EQ(a->compareNum(*b), NSOrderedSame);
}

TEST_F(PCCatalogueTest, BlackListRules)
{
    // The second rule holds two sites in one UrlBlack. This read keeps such a text whole in
    // typeId, while the plain read further down splits it.
    service.reply("RQUrlRuleSelf", "<TotalRecord>2</TotalRecord><List><UrlBlack>games.example.com</UrlBlack>"
                                   "<UrlType>Games</UrlType><UrlName>Games site</UrlName></List>"
                                   "<List><UrlBlack>a.example;b.example;</UrlBlack><UserID>1001</UserID>"
                                   "<UpdateTime>2012-05-01 08:00:00</UpdateTime></List>");
    auto sites = Category::init()->RQUrlType(1);
    ASSERT_TRUE(sites);
    EXPECT_EQ(sites->totalRecord(), "2");
    ASSERT_EQ(sites->list().size(), 2u);
    EXPECT_EQ(sites->list()[0]->typeId(), "games.example.com");
    EXPECT_EQ(sites->list()[0]->type(), "Games");
    EXPECT_EQ(sites->list()[0]->typeName(), "Games site");
    // Type() and type() are separate fields that differ only in case. UrlType fills the lower-case
    // one, and this reply has no element for the other.
    EXPECT_TRUE(sites->list()[0]->Type().isNil());

    // The plain read takes only the first List; its sites split at ";".
    auto siteRules = std::make_shared<SiteRules>();
    auto plain = UserUrlRule::init();
    plain->setDelegate(siteRules);
    // The text ends in ";", so splitting a.example;b.example; gives three parts, the last of them
    // empty. Users of the list have to expect that empty entry.
    service.reply("RQUrlRuleSelf", "<List><UserID>1001</UserID><UpdateTime>t</UpdateTime>"
                                   "<UrlBlack>a.example;b.example;</UrlBlack></List><List><UserID>9</UserID></List>");
    plain->RQUrlRuleSelf("ALL");
    pump([&] { return siteRules->calls == 1; });
    ASSERT_TRUE(siteRules->last);
    EXPECT_EQ(siteRules->last->userID(), "1001");
    EXPECT_EQ(siteRules->last->updateTime(), "t");
    EXPECT_EQ(siteRules->last->urlList(), (std::vector<NSString>{"a.example", "b.example", ""}));
    // An empty element gives an empty list, not a list holding one empty text as a plain split
    // would.
    service.reply("RQUrlRuleSelf", "<List><UrlBlack></UrlBlack></List>");
    plain->RQUrlRuleSelf("ALL");
    pump([&] { return siteRules->calls == 2; });
    ASSERT_TRUE(siteRules->last);
    EXPECT_TRUE(siteRules->last->urlList().empty());

    // Here the element Type fills Type() and leaves type() nil; GameType has a field of its own.
    // Mixing up the two accessors would compile and give nil.
    service.reply("RQGameRuleSelf", "<TotalRecord>1</TotalRecord><List><GameType>Game</GameType><GameName>Chess</GameName>"
                                    "<ProcName>chess.exe</ProcName><Author>Board</Author><UpdateTime>t</UpdateTime>"
                                    "<Type>3</Type><SHA1>ab12</SHA1><Path>C:\\chess.exe</Path></List>");
    auto programs = Category::init()->RQGameType(1);
    ASSERT_TRUE(programs);
    ASSERT_EQ(programs->list().size(), 1u);
    const auto& p = *programs->list()[0];
    EXPECT_EQ(p.gameType(), "Game");
    EXPECT_EQ(p.gameName(), "Chess");
    EXPECT_EQ(p.procName(), "chess.exe");
    EXPECT_EQ(p.author(), "Board");
    EXPECT_EQ(p.updateTime(), "t");
    EXPECT_EQ(p.Type(), "3");
    EXPECT_TRUE(p.type().isNil());
    EXPECT_EQ(p.SHA1(), "ab12");
    EXPECT_EQ(p.Path(), "C:\\chess.exe");

    auto programRules = std::make_shared<ProgramRules>();
    auto plainPrograms = UserGameRule::init();
    plainPrograms->setDelegate(programRules);
    // Uses the reply scripted above a second time: a script stays in force until the next one for
    // the same type replaces it.
    plainPrograms->RQGameRuleSelf(Body::initWithDataDate("", "1", "20"));
    pump([&] { return programRules->calls == 1; });
    ASSERT_TRUE(programRules->last);
    ASSERT_EQ(programRules->last->list().size(), 1u);
    EXPECT_EQ(programRules->last->totalRecord(), "1");
    EXPECT_EQ(programRules->last->list()[0]->Type(), "3");
    EXPECT_EQ(programRules->last->list()[0]->Path(), "C:\\chess.exe");

    // Rule changes report code and desc, each only when present.
    service.reply("ADUrlRuleSelf", "<Desc>added</Desc>");
    // The scripts use the type without a trailing space, yet they also answer the plain requests
    // that send one, so the double has to match the two forms.
    service.reply("DLUrlRuleSelf", "<Code>0</Code><Desc>deleted</Desc>");
    service.reply("ADGameRuleSelf", "<Code>0</Code>");
    auto added = UserUrlRule::init()->ADUrlRuleSelf({"a.example"});
    // The reply has only a Desc, so the code stays nil; it isn't filled with a default.
    EXPECT_TRUE(added->code().isNil());
    EXPECT_EQ(added->desc(), "added");
    EXPECT_EQ(Category::init()->ADUrlType("<BODY></BODY></MSG>")->desc(), "added");
    auto deleted = Internet::init()->DLUrlByType("<BODY></BODY></MSG>");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->code(), "0");
    EXPECT_EQ(deleted->desc(), "deleted");
    EXPECT_EQ(UserGameRule::init()->ADGameRuleSelf({program("Chess")})->code(), "0");
    EXPECT_EQ(Category::init()->ADGameType("<BODY></BODY></MSG>")->code(), "0");
}

TEST_F(PCCatalogueTest, StatisticsAndOperationLog)
{
    // The second row has no Num, which must give a nil count and not cost the row its place in the
    // list.
    service.reply("RQUrlTypeBrowse", "<TotalRecord>2</TotalRecord><List><Type>Study</Type><Num>15</Num></List>"
                                     "<List><Type>Games</Type></List>");
    // A null body is accepted: the request then fills in the day and the page on its own.
    auto stats = Analysis::init()->RQUrlTypeBrowse(nullptr);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->totalRecord(), "2");
    ASSERT_EQ(stats->list().size(), 2u);
    // As with the current limits, the entries come through a general type, and a wrong record type
    // shows up as a null cast.
    auto study = std::dynamic_pointer_cast<AnalysisMessage>(stats->list()[0]);
    auto games = std::dynamic_pointer_cast<AnalysisMessage>(stats->list()[1]);
    ASSERT_TRUE(study && games);
    EXPECT_EQ(study->type(), "Study");
    EXPECT_EQ(study->num(), "15");
    EXPECT_TRUE(games->num().isNil());

    service.reply("RQOpRecord", "<TotalRecord>1</TotalRecord><List><OpTime>t</OpTime><OpContent>login</OpContent>"
                                "<OpIP>10.0.0.2</OpIP></List>");
    auto log = OpRecord::init()->RQOpRecord(dayBody("2012-05-01", "1"));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->list().size(), 1u);
    EXPECT_EQ(log->list()[0]->opTime(), "t");
    EXPECT_EQ(log->list()[0]->opContent(), "login");
    EXPECT_EQ(log->list()[0]->opIp(), "10.0.0.2");
}

TEST_F(PCCatalogueTest, CapturesReachTheDelegateOnTheMainThread)
{
    // One reply for both capture requests, which read it differently. The first capture is
    // complete, the second has no time and the third has nothing but a time.
    const std::string three =
        "<TotalRecord>3</TotalRecord>"
        "<List><PicName>a</PicName><PicPath>/c/a.png</PicPath><PicMiddle>/c/a-m.png</PicMiddle>"
        "<PicThumb>/c/a-t.png</PicThumb><CaptureTime>2012-05-01 10:00:00</CaptureTime></List>"
        "<List><PicName>b</PicName><PicPath>/c/b.png</PicPath></List>"
        "<List><CaptureTime>2012-05-01 12:00:00</CaptureTime></List>";
    service.reply("RQCapturePic", three);
    service.reply("RQCapPicTime", three);

    auto screen = std::make_shared<CaptureList>();
    auto request = GetCapture::init();
    request->setDelegate(screen);
    // Lets the test wait for the worker as well as for the delegate. The block refers to locals of
    // this test, so the worker should be finished with them before they go out of scope.
    std::atomic<bool> workerDone{false};
    NSThread::detachNewThreadWithBlock([&] {
        request->RQCapturePic("2012-05-01");
        workerDone = true;
    });
    // The delegate hears on the main thread; the worker ends on its own.
    pump([&] { return screen->calls == 1 && workerDone; });
    // Checked again after the pump, because the condition could have been met just before a second
    // call came in.
    EXPECT_EQ(screen->calls, 1);
    ASSERT_TRUE(screen->last);
    EXPECT_EQ(screen->last->totalRecord(), "3");
    ASSERT_EQ(screen->last->list().size(), 3u);
    const auto& a = *screen->last->list()[0];
    EXPECT_EQ(a.picName(), "a");
    EXPECT_EQ(a.picPath(), "/c/a.png");
    EXPECT_EQ(a.picMiddle(), "/c/a-m.png");
    EXPECT_EQ(a.picThumb(), "/c/a-t.png");
    EXPECT_EQ(a.captureTime(), "2012-05-01 10:00:00");
    // The second capture has no PicThumb. Its row is kept all the same, with that field nil.
    EXPECT_TRUE(screen->last->list()[1]->picThumb().isNil());

    // This request returns its result directly and needs no delegate. Of the three captures the
    // first and the third have a time, so two entries remain and the former third stands at index
    // 1. Other fields, such as the name, aren't read.
    auto times = request->RQCapPicTime();
    ASSERT_TRUE(times);
    ASSERT_EQ(times->list().size(), 2u);  // the capture without a time is passed over
    EXPECT_EQ(times->list()[1]->captureTime(), "2012-05-01 12:00:00");
    EXPECT_TRUE(times->list()[0]->picName().isNil());

    // No service: the delegate still gets a record, an empty one.
    pointAt(testserver::Server::refusedPort());
    // The same failure shows in two ways: the delegate gets a record with no total and an empty
    // list, while the direct call gives a failed reply. A screen that listens as delegate
    // therefore can't tell a failure from a day without captures.
    request->RQCapturePic("2012-05-01");
    pump([&] { return screen->calls == 2; });
    ASSERT_TRUE(screen->last);
    EXPECT_TRUE(screen->last->totalRecord().isNil());
    EXPECT_TRUE(screen->last->list().empty());
    EXPECT_FALSE(request->RQCapPicTime());
}

TEST_F(PCCatalogueTest, TimePeriodsGridsAndProtectSettings)
{
    // The second period has no BID, Remark or Holiday, so those fields are nil there while the row
    // itself is kept.
    service.reply("RQPeriod", "<List><BID>PC-HOME-01</BID><Week>1,2,3</Week><STTM>08:00</STTM><EDTM>12:00</EDTM>"
                              "<Type>1</Type><Remark>school</Remark><Holiday>0</Holiday></List>"
                              "<List><Week>6,7</Week><STTM>09:00</STTM><EDTM>10:00</EDTM><Type>0</Type></List>");
    auto periods = TimeInfo::shareTimeInfo()->RQTimePeriodList();
    ASSERT_TRUE(periods);
    ASSERT_EQ(periods->list().size(), 2u);
    const auto& p = *periods->list()[0];
    EXPECT_EQ(p.bid(), "PC-HOME-01");
    EXPECT_EQ(p.week(), "1,2,3");
    EXPECT_EQ(p.sttm(), "08:00");
    EXPECT_EQ(p.edtm(), "12:00");
    EXPECT_EQ(p.type(), "1");
    EXPECT_EQ(p.remark(), "school");
    EXPECT_EQ(p.holiday(), "0");
    EXPECT_TRUE(periods->list()[1]->remark().isNil());
    // A reply with nothing in its body still counts as an answer and gives an empty list.
    service.reply("RQPeriod", "");
    EXPECT_TRUE(TimeInfo::init()->RQTimePeriodList()->list().empty());

    // The fetches reach the delegate from a worker, once each.
    service.reply("RQUrlPeriod", "<UrlPeriod>0000,1111</UrlPeriod><GamePeriod>x</GamePeriod>");
    // The web reply above also holds a GamePeriod. Reading it must leave gamePeriod nil, so that
    // one grid's fetch can't bring a value for the other.
    service.reply("RQGamePeriod", "<GamePeriod>1111,0000</GamePeriod>");
    auto grid = std::make_shared<WeekGrid>();
    auto setting = TimeSetting::init();
    setting->setDelegate(grid);
    // The block captures the pointer by value, which keeps the request alive on the detached
    // thread. The pump then waits for the hand-over, so the two fetches don't overlap and calls
    // goes from 1 to 2.
    NSThread::detachNewThreadWithBlock([setting] { setting->RQUrlPeriod(); });
    pump([&] { return grid->calls == 1; });
    ASSERT_TRUE(grid->last);
    EXPECT_EQ(grid->last->urlPeriod(), "0000,1111");
    EXPECT_TRUE(grid->last->gamePeriod().isNil());
    NSThread::detachNewThreadWithBlock([setting] { setting->RQGamePeriod(); });
    pump([&] { return grid->calls == 2; });
    ASSERT_TRUE(grid->last);
    EXPECT_EQ(grid->last->gamePeriod(), "1111,0000");

    service.reply("UDGamePeriod", "<Code>0</Code><Desc>ok</Desc>");
    // Storing a grid answers the caller directly with code and description; the delegate isn't
    // involved.
    auto stored = setting->UDGamePeriod("1111,0000");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->code(), "0");
    EXPECT_EQ(stored->desc(), "ok");

    // Only one of the five elements is sent. The other four must be nil, which says "not given"
    // where a default such as 0 would look like a real setting.
    service.reply("RQTimeConfig", "<Unlimited>1</Unlimited>");
    auto config = ProtectSetting::init()->RQTimeConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->unlimited(), "1");
    EXPECT_TRUE(config->cmdType().isNil() && config->cmdType1().isNil() && config->timeType().isNil() &&
                config->timeLength().isNil());
    service.reply("RQTimeConfig", "<CmdType>2</CmdType><CmdType1>0</CmdType1><TimeType>3</TimeType>"
                                  "<TimeLength>90</TimeLength><Unlimited>0</Unlimited>");
    config = ProtectSetting::init()->RQTimeConfig();
    EXPECT_EQ(config->cmdType(), "2");
    EXPECT_EQ(config->cmdType1(), "0");
    EXPECT_EQ(config->timeType(), "3");
    EXPECT_EQ(config->timeLength(), "90");

    // The reply has no Code, so the record's code stays nil. The same record type serves for the
    // fetched switches and for the outcome of saving them.
    service.reply("RQServiceSwitch", "<Protection>1</Protection><UrlLimit>1</UrlLimit><GameLimit>0</GameLimit>"
                                     "<Caress>1</Caress><ScreenShot>1</ScreenShot><CaressEnabled>0</CaressEnabled>");
    auto switches = ServiceSwitch::init()->RQServiceSwitch();
    ASSERT_TRUE(switches);
    EXPECT_EQ(switches->protection(), "1");
    EXPECT_EQ(switches->urlLimit(), "1");
    EXPECT_EQ(switches->gameLimit(), "0");
    EXPECT_EQ(switches->cares(), "1");
    EXPECT_EQ(switches->screenShot(), "1");
    EXPECT_EQ(switches->caressEnabled(), "0");
    EXPECT_TRUE(switches->code().isNil());
    // What was fetched goes back as it came; CaressEnabled is never sent.
    service.reply("UDServiceSwitch", "<Code>0</Code><Desc>saved</Desc>");
    // Passes the fetched record itself back. UDServiceSwitch writes five switches from it, and the
    // sixth, though set to 0 above, is left out.
    auto saved = ServiceSwitch::init()->UDServiceSwitch(switches.value());
    EXPECT_EQ(saved->code(), "0");
    EXPECT_EQ(saved->desc(), "saved");
    EXPECT_EQ(service.exchanges().back().message.find("CaressEnabled"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Failed exchanges, replies without BODY and absent identifiers.

struct FailureCase {
    const char* name;
    // True when the request takes the stored identifier itself. Requests given a ready body are
    // false even where that text names a device, because they don't look it up.
    bool namesTheDevice;  // not sent while no device is stored
    // One signature for requests with different results: each typed reply converts to
    // ServiceReply<id>, which keeps success or failure but drops the record's own type.
    std::function<ServiceReply<id>()> call;
};

// A selection of calls shared by the failure tests and the absent-identifier test. Requests that
// report to a delegate are left out, as they return no reply to judge; they are checked
// separately.
std::vector<FailureCase> failureCases()
{
    // Makes a new Body at every call. Some requests write into the body they are given, so a
    // shared one would carry changes from one case to the next.
    auto day = [] { return dayBody("2012-05-01", "1"); };
    const NSString body("<BODY><BID>PC-HOME-01</BID></BODY></MSG>");
    // The functions outlive this call, so they capture by value. A reference to day or body would
    // dangle once the vector is returned.
    return {
        {"homeInfo", true, [] { return HomeInfo::init()->homeInfo(); }},
        {"lockQuick", true, [] { return HomeInfo::init()->lockQuick(); }},
        {"homeCurlimit", true, [] { return HomeInfo::init()->homeCurlimit("1"); }},
        {"RQUrlAccess", true, [=] { return Internet::init()->RQUrlAccess(day()); }},
        {"RQUrlBrowse", false, [=] { return Internet::init()->RQUrlBrowse(day()); }},
        {"RQUrlAllow", false, [] { return Internet::init()->RQUrlAllow(); }},
        {"RQUrlBrowseByType", true, [] { return Internet::init()->RQUrlBrowseByType("2012-05-01"); }},
        {"RQGameAccess", true, [=] { return Game::init()->RQGameAccess(day()); }},
        {"RQGameBrowseByType", true, [] { return Game::init()->RQGameBrowseByType("2012-05-01"); }},
        {"DLUrlByType", false, [=] { return Internet::init()->DLUrlByType(body); }},
        {"DLGameByType", false, [=] { return Internet::init()->DLGameByType(body); }},
        {"DLUrlByType of rules", true, [] { return Internet::init()->DLUrlByType({blackSite("a.example")}); }},
        {"DLGameByType of rules", true, [] { return Internet::init()->DLGameByType({blackProgram("Chess")}); }},
        {"RQUrlType", true, [] { return Category::init()->RQUrlType(1); }},
        {"RQGameType", true, [] { return Category::init()->RQGameType(1); }},
        {"ADUrlType", false, [=] { return Category::init()->ADUrlType(body); }},
        {"ADUrlTypeForSite", true, [] { return Category::init()->ADUrlTypeForSite("a.example"); }},
        {"ADGameType", false, [=] { return Category::init()->ADGameType(body); }},
        {"ADUrlRuleSelf", false, [] { return UserUrlRule::init()->ADUrlRuleSelf({"a.example"}); }},
        {"DLGameRuleSelf", false, [] { return UserGameRule::init()->DLGameRuleSelf({program("Chess")}); }},
        {"RQUrlTypeBrowse", true, [=] { return Analysis::init()->RQUrlTypeBrowse(day()); }},
        {"RQGameTypeBrowseByType", false,
         [=] { return Analysis::init()->RQGameTypeBrowseByType(nullptr, day()); }},
        {"RQOpRecord", false, [=] { return OpRecord::init()->RQOpRecord(day()); }},
        {"Record RQUrlAccess", false, [=] { return Record::init()->RQUrlAccess(day()); }},
        {"RQCapPicTime", false, [] { return GetCapture::init()->RQCapPicTime(); }},
        {"setTimeLen", true, [] { return TimeInfo::init()->setTimeLen("2012-05-01 21:30"); }},
        {"RQTimePeriodList", true, [] { return TimeInfo::init()->RQTimePeriodList(); }},
        {"ADTimePeriod", false, [=] { return TimeInfo::init()->ADTimePeriod(body); }},
        {"UDUrlPeriod", false, [] { return TimeSetting::init()->UDUrlPeriod("0000"); }},
        {"UDGamePeriod", true, [] { return TimeSetting::init()->UDGamePeriod("0000"); }},
        {"RQTimeConfig", true, [] { return ProtectSetting::init()->RQTimeConfig(); }},
        {"UDTimeConfig", false, [=] { return ProtectSetting::init()->UDTimeConfig(body); }},
        {"RQServiceSwitch", false, [] { return ServiceSwitch::init()->RQServiceSwitch(); }},
        {"UDServiceSwitch", false,
         [] {
             auto switches = std::make_shared<ServiceSwitchReturnMessage>();
             // The five setters have the same signature, so their pointers can stand in one list,
             // and the parentheses around (*switches).*set are needed for the call. All five
             // switches are given a value.
             for (auto set : {&ServiceSwitchReturnMessage::setProtection, &ServiceSwitchReturnMessage::setUrlLimit,
                              &ServiceSwitchReturnMessage::setGameLimit, &ServiceSwitchReturnMessage::setCares,
                              &ServiceSwitchReturnMessage::setScreenShot})
                 ((*switches).*set)("1");
             return ServiceSwitch::init()->UDServiceSwitch(switches);
         }},
    };
}

TEST_F(PCCatalogueTest, AFailedExchangeGivesItsFailureNeverARecord)
{
    // Three different stages of failure: an error status, no response, and a response that can't
    // be decoded. All must come out as the one kind NoAnswer.
    for (Fault fault : {Fault::Http500, Fault::CloseConnection, Fault::BadBase64}) {
        service.fault("", fault);
        for (const auto& c : failureCases()) {
            SCOPED_TRACE(c.name);
            // Bound to the general reply type, so the check holds for every request whatever
            // record it would have given.
            const ServiceReply<id> result = c.call();
            ASSERT_FALSE(result);
            EXPECT_EQ(result.failure().kind, ServiceFailure::Kind::NoAnswer);
        }
    }
    // Without BODY every request gives its record, with nothing read into it.
    service.fault("", Fault::NoBody);
    // The exchange itself succeeded here, so the reply is true although nothing could be read.
    // Callers have to look at the code or the fields, not just at whether a record came back.
    for (const auto& c : failureCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.call());
    }
    // One sample each of a single record, a list and a command outcome: the fields that could not
    // be read are nil.
    EXPECT_TRUE(HomeInfo::init()->homeInfo()->isOnline().isNil());
    EXPECT_TRUE(Category::init()->RQUrlType(1)->totalRecord().isNil());
    EXPECT_TRUE(HomeInfo::init()->cutQuick()->code().isNil());
}

TEST_F(PCCatalogueTest, NothingIsSentForAnAbsentDeviceOrAccount)
{
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("DeviceId");
    for (const auto& c : failureCases()) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the requests that don't need the device still go out
        // and raise the count.
        size_t before = service.exchanges().size();
        const ServiceReply<id> result = c.call();
        // Such a case has been sent all the same, before this line; its message is looked at in
        // the loop that follows.
        if (!c.namesTheDevice) continue;
        EXPECT_EQ(service.exchanges().size(), before);
        EXPECT_FALSE(result);
    }
    // A nil value would be written as "(null)", as the message writers do for unset fields.
    // Finding none shows that no request went out with a missing identifier in it.
    for (const auto& e : service.exchanges()) EXPECT_EQ(e.message.find("(null)"), std::string::npos) << e.type;

    // Without a device the delegates hear of a failed fetch.
    auto screen = std::make_shared<CaptureList>();
    auto capture = GetCapture::init();
    capture->setDelegate(screen);
    // Nothing is sent, but the delegate must still be told, or a screen waiting for its captures
    // would wait for ever.
    capture->RQCapturePic("2012-05-01");
    auto grid = std::make_shared<WeekGrid>();
    auto setting = TimeSetting::init();
    setting->setDelegate(grid);
    setting->RQGamePeriod();
    pump([&] { return screen->calls == 1 && grid->calls == 1; });
    ASSERT_TRUE(screen->last);
    EXPECT_TRUE(screen->last->list().empty());
    // The two delegates learn of the failure differently: the capture list is an empty record, the
    // grid is a null pointer. Code that handles the grid must test the pointer first.
    EXPECT_FALSE(grid->last);

    // Without an account nothing is sent at all.
    NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(kDevice)), "DeviceId");
    // With the device stored again, the missing account is the only reason left for a request to
    // be refused. Both the id and the name are cleared, since requests use one or the other as
    // sender.
    Constant::setUserID(NSString());
    Constant::setUserName(NSString());
    size_t before = service.exchanges().size();
    for (const auto& c : failureCases()) {
        SCOPED_TRACE(c.name);
        // Here namesTheDevice plays no part: all the cases have to fail, including those given a
        // ready body.
        EXPECT_FALSE(c.call());
    }
    EXPECT_EQ(service.exchanges().size(), before);
}

TEST_F(PCCatalogueTest, ADelegateGoneBeforeTheHandOverIsSkipped)
{
    service.reply("RQGamePeriod", "<GamePeriod>1111</GamePeriod>");
    auto grid = std::make_shared<WeekGrid>();
    // Watches the delegate without holding it, so expired() shows whether anything else still
    // does.
    std::weak_ptr<WeekGrid> watch = grid;
    auto setting = TimeSetting::init();
    setting->setDelegate(grid);
    setting->RQGamePeriod();  // queued for the main thread, not yet run
    grid.reset();
    EXPECT_TRUE(watch.expired());  // the request kept no hold on it
    // Runs the queued hand-over now that its receiver is gone. It has to notice that and do
    // nothing; a plain pointer kept in its place would be used after the object's end.
    NSRunLoop::mainRunLoop()->runUntil([] { return false; }, 0.05);

    // A request without a delegate runs its exchange all the same.
    auto capture = GetCapture::init();
    capture->RQCapturePic("2012-05-01");
    NSRunLoop::mainRunLoop()->runUntil([] { return false; }, 0.05);
    // One exchange for the grid and one for the captures. The first counts even though nobody was
    // left to hear its result.
    EXPECT_EQ(service.exchanges().size(), 2u);
}

// ---------------------------------------------------------------------------
// The demo account answers the PC screens, with pictures for its captures.

// Width and height from a PNG's IHDR, or {0, 0} when the bytes are no PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& png)
{
    // 24 bytes are the 8 of the signature, 4 of the chunk length, 4 of the name IHDR and 4 each
    // for width and height. The length is tested first, so the reads below stay inside the string.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto word = [&](size_t at) {
        // PNG numbers have their highest byte first. The bytes 00 00 02 80 give 2 × 256 + 128 =
        // 640. The cast to uint8_t comes before the widening, because a char of 80 hex may be
        // negative and would fill the upper bits with ones.
        return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
               (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
    };
    // Width stands at offset 16, right behind the chunk name, and height follows at 20.
    return {word(16), word(20)};
}

TEST_F(PCCatalogueTest, TheDemoAccountAnswersThePCScreens)
{
    // The replies now come from the demo account's files and not from scripts in this test, so the
    // values checked below depend on that data.
    servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);

    auto home = HomeInfo::init()->homeInfo();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->isOnline(), "1");
    EXPECT_EQ(HomeInfo::init()->lockQuick()->code(), "0");
    // From here on replies are used without a check of their own, and the lists need only be
    // non-empty, which leaves the demo data free to grow.
    EXPECT_FALSE(HomeInfo::init()->homeCurlimit("1")->list().empty());
    EXPECT_FALSE(Internet::init()->RQUrlAccess(dayBody("2012-05-01", "1"))->list().empty());
    EXPECT_FALSE(Game::init()->RQGameAccess(dayBody("2012-05-01", "1"))->list().empty());
    EXPECT_FALSE(Internet::init()->RQUrlBrowse(dayBody("2012-05-01", "1"))->list().empty());
    EXPECT_FALSE(Game::init()->RQGameBrowse(dayBody("2012-05-01", "1"))->list().empty());
    EXPECT_FALSE(Category::init()->RQUrlType(1)->list().empty());
    EXPECT_FALSE(Category::init()->RQGameType(1)->list().empty());
    EXPECT_EQ(Category::init()->ADUrlType("<BODY></BODY></MSG>")->code(), "0");
    EXPECT_EQ(Internet::init()->DLGameByType("<BODY></BODY></MSG>")->code(), "0");
    EXPECT_EQ(UserUrlRule::init()->ADUrlRuleSelf({"a.example"})->code(), "0");
    EXPECT_FALSE(Analysis::init()->RQUrlTypeBrowse(nullptr)->list().empty());
    EXPECT_FALSE(Analysis::init()->RQGameTypeBrowse(nullptr)->list().empty());
    EXPECT_FALSE(TimeInfo::init()->RQTimePeriodList()->list().empty());
    EXPECT_EQ(TimeInfo::init()->ADTimePeriod("<BODY></BODY></MSG>")->desc(), "成功");
    // The week saved is the week read below: the double keeps it.
    EXPECT_EQ(TimeSetting::init()->UDGamePeriod(NSString(servicedouble::TimeRules::openWeek()))->code(), "0");
    // The fixed value pins this setting of the demo account; changing it there means changing it
    // here.
    EXPECT_EQ(ProtectSetting::init()->RQTimeConfig()->timeLength(), "120");
    EXPECT_EQ(ProtectSetting::init()->UDTimeConfig("<BODY></BODY></MSG>")->desc(), "成功");
    EXPECT_EQ(ServiceSwitch::init()->RQServiceSwitch()->screenShot(), "1");

    auto grid = std::make_shared<WeekGrid>();
    auto setting = TimeSetting::init();
    setting->setDelegate(grid);
    // Reads the week through the delegate after it was saved above, so the saving has to stay
    // ahead of this call.
    setting->RQGamePeriod();
    pump([&] { return grid->calls == 1; });
    ASSERT_TRUE(grid->last);
    // One entry per hour of the week: 7 × 24 = 168.
    EXPECT_EQ(grid->last->gamePeriod().componentsSeparatedByString(",").size(), 168u);

    // Every picture of every capture is an image of its size, served by the double.
    auto screen = std::make_shared<CaptureList>();
    auto capture = GetCapture::init();
    capture->setDelegate(screen);
    capture->RQCapturePic("2012-05-01");
    pump([&] { return screen->calls == 1; });
    ASSERT_TRUE(screen->last);
    ASSERT_FALSE(screen->last->list().empty());
    // Holds the smallest picture of the capture before. It starts empty, so the first comparison
    // passes for any picture with content, and only neighbouring captures are compared.
    std::string previous;
    for (const auto& c : screen->last->list()) {
        // The three addresses of a capture with the width and height expected of each, from full
        // size down to the thumbnail.
        const std::pair<NSString, std::pair<unsigned, unsigned>> pictures[] = {
            {c->picPath(), {640, 400}}, {c->picMiddle(), {320, 200}}, {c->picThumb(), {150, 124}}};
        for (const auto& [url, size] : pictures) {
            SCOPED_TRACE(url.str());
            auto request = NXHTTPRequest::requestWithURL(NSURL::URLWithString(url));
            // Returns when the response is in, so status and data can be read on the next lines.
            // The picture comes over plain HTTP and not through the message envelope.
            request->startSynchronous();
            EXPECT_EQ(request->response().statusCode(), 200);
            auto data = request->response().data();
            ASSERT_TRUE(data);
            std::string png(data->begin(), data->end());
            // A response that isn't a PNG gives {0, 0} and fails here, so this also checks the
            // format.
            EXPECT_EQ(pngSize(png), size);
            // The width 150 picks out the thumbnail, so each capture takes part in the comparison
            // once.
            if (size.first == 150) {
                EXPECT_NE(png, previous);  // captures differ
                previous = png;
            }
        }
    }
    // Names that are close to valid but must give no picture: a capture number of 0, an unknown
    // size, and a valid name with more path behind it. The last one shows that the whole path has
    // to match and not just its beginning.
    EXPECT_FALSE(servicedouble::captureImage("/captures/0-full.png"));
    EXPECT_FALSE(servicedouble::captureImage("/captures/1-huge.png"));
    EXPECT_FALSE(servicedouble::captureImage("/captures/1-full.png/../x"));
}

}  // namespace
