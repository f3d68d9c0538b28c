// The bodies the screens' requests carry, written by the catalogue: byte for
// byte, with typed text escaped, the chosen device and the stored account
// filled in, and nothing at all (never "(null)") when the device or account
// they name is missing.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"
#include "protocol/Category.h"
#include "protocol/Constant.h"
#include "protocol/EquipList.h"
#include "protocol/Family.h"
#include "protocol/Map.h"
#include "protocol/ProtectSetting.h"
#include "protocol/TimeInfo.h"
#include "protocol/UserInfo.h"
#include "protocol/UserSetting.h"
#include "protocol/ValidateCode.h"
#include "protocol/WebService.h"

namespace {

// One row of a table test: a body builder is called through build, its result goes through
// withoutTime, and the text that comes back must equal expected. A body that must not exist is
// written in the table as the word nil, so both outcomes fit the same struct.
struct Case {
    const char* name;
    // Holds the call instead of its result, so the body is built when the loop reaches the row and
    // reads the defaults as they stand then.
    std::function<NSString()> build;
    const char* expected;  // "{NOW}" where the present time goes
};

// Gives each test a stored device, user name and user ID that all differ and all hold a character
// XML must escape. An expected text therefore shows which of the three a builder took as well as
// whether it was escaped: PC&amp;01 is the device, 138&amp;00 the name and 10&lt;01 the ID.
class RequestBodies : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the three values are stored, so that they land in the defaults the test
        // goes on to read.
        NSUserDefaults::resetStandardUserDefaults();
        Constant::setUserName("138&00");
        Constant::setUserID("10<01");
        NSUserDefaults::standardUserDefaults()->setObject(NSString("PC&01"), "DeviceId");
    }
    // Runs before the fixture's members are destroyed, so the temporary folder and NX_APP_HOME are
    // still in place during this reset.
    void TearDown() override { NSUserDefaults::resetStandardUserDefaults(); }

    // Makes a body comparable with fixed text. A full date and time such as 2012-05-01 10:20:30
    // becomes {NOW}, while a date alone, such as the 2012-05-01 passed to positionsBody, doesn't
    // match and is still compared literally.
    static std::string withoutTime(const NSString& body)
    {
        static const std::regex time(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
        // The nil check comes first and gives a word of its own, so a nil body can't pass for an
        // empty one, which would come back as empty text.
        return body.isNil() ? std::string("nil") : std::regex_replace(body.str(), time, "{NOW}");
    }

private:
    // Must stay declared above appHome_, whose initializer reads this folder's path. Members are
    // built in declaration order and destroyed in reverse, so the folder also outlives the
    // variable that points to it.
    TempFolder home_;
    ScopedEnv appHome_{"NX_APP_HOME", home_.path().str().c_str()};
};

TEST_F(RequestBodies, EachBuilderWritesItsMessageBody)
{
    // Besides escaping, the rows fix what happens at the edges. An empty period list writes no
    // List element, while two periods write one List each. A nil Author still writes an empty
    // element and doesn't make the body nil. The nickname row also guards the order of escaping:
    // if & were replaced after <, the &lt; before Jerry would turn into &amp;lt;.
    const Case cases[] = {
        {"time rule", [] { return ProtectSetting::timeTypeBody("2"); },
         "<BODY><BID>PC&amp;01</BID><TimeType>2</TimeType></BODY></MSG>"},
        {"protect mode", [] { return ProtectSetting::protectModeBody(-1); },
         "<BODY><BID>PC&amp;01</BID><CmdType>-1</CmdType></BODY></MSG>"},
        {"daily allowance", [] { return ProtectSetting::allowanceBody(1440); },
         "<BODY><BID>PC&amp;01</BID><TimeLength>1440</TimeLength></BODY></MSG>"},
        {"restrictions lifted", [] { return ProtectSetting::unlimitedBody(true); },
         "<BODY><BID>PC&amp;01</BID><Unlimited>1</Unlimited></BODY></MSG>"},
        {"restrictions in force", [] { return ProtectSetting::unlimitedBody(false); },
         "<BODY><BID>PC&amp;01</BID><Unlimited>0</Unlimited></BODY></MSG>"},
        {"periods",
         [] { return TimeInfo::periodsBody({{"08:00", "12:00", "1,2", "0"}, {"13:00", "17:<30", "7", "1"}}); },
         "<BODY><BID>PC&amp;01</BID><List><STTM>08:00</STTM><EDTM>12:00</EDTM><Week>1,2</Week><Type>0</Type></List>"
         "<List><STTM>13:00</STTM><EDTM>17:&lt;30</EDTM><Week>7</Week><Type>1</Type></List></BODY></MSG>"},
        {"no period", [] { return TimeInfo::periodsBody({}); }, "<BODY><BID>PC&amp;01</BID></BODY></MSG>"},
        {"site rule", [] { return Category::siteRuleBody("a&b.example"); },
         "<BODY><BID>PC&amp;01</BID><List><UrlBlack>a&amp;b.example</UrlBlack></List></BODY></MSG>"},
        {"program rule, a field missing",
         [] { return Category::programRuleBody({"Chess", "chess.exe", NSString(), "2012-05-01", "1", "C:\\a<b", "ff"}); },
         "<BODY><BID>PC&amp;01</BID><List><GameName>Chess</GameName><ProcName>chess.exe</ProcName><Author></Author>"
         "<UpdateTime>2012-05-01</UpdateTime><Type>1</Type><Path>C:\\a&lt;b</Path><SHA1>ff</SHA1></List></BODY></MSG>"},
        {"location mode", [] { return Map::locationModeBody(); }, "<BODY><BID>PC&amp;01</BID></BODY></MSG>"},
        {"positions of a day", [] { return Map::positionsBody("2012-05-01"); },
         "<BODY><BID>PC&amp;01</BID><DataDate>2012-05-01</DataDate></BODY></MSG>"},
        {"family number added", [] { return Family::addNumberBody("13912345678", "Gran & Pa"); },
         "<BODY><BID>138&amp;00</BID><List><PhoneNo>13912345678</PhoneNo><PhoneName>Gran &amp; Pa</PhoneName>"
         "<PhoneType>亲情</PhoneType><UpdateTime>{NOW}</UpdateTime></List></BODY></MSG>"},
        {"family number deleted", [] { return Family::deleteNumberBody("13912345678"); },
         "<BODY><BID>138&amp;00</BID><List><PhoneNo>13912345678</PhoneNo></List></BODY></MSG>"},
        {"family numbers", [] { return Family::numbersBody(); },
         "<BODY><UserID>10&lt;01</UserID><DataDate>2011-01-01</DataDate></BODY></MSG>"},
        {"parameter asked", [] { return UserSetting::parameterBody("SyncTime"); },
         "<BODY><Equipid>PC&amp;01</Equipid><ParaName>SyncTime</ParaName></BODY></MSG>"},
        {"parameter given", [] { return UserSetting::newParameterBody("SyncTime", "1<5"); },
         "<BODY><Equipid>PC&amp;01</Equipid><ParaName>SyncTime</ParaName><ParaValue>1&lt;5</ParaValue></BODY></MSG>"},
        {"nickname", [] { return EquipList::nickBody("13900139000", "Tom & <Jerry>"); },
         "<BODY><BID>13900139000</BID><Nick>Tom &amp; &lt;Jerry&gt;</Nick></BODY></MSG>"},
        {"new identifier", [] { return EquipList::newIdBody("13900139000", "1390&"); },
         "<BODY><OldId>13900139000</OldId><NewId>1390&amp;</NewId></BODY></MSG>"},
        {"sign-up", [] { return UserInfo::signUpBody("13912345678", "pa<ss"); },
         "<BODY><UserID>13912345678</UserID><UserName></UserName><Password>pa&lt;ss</Password><Phone>13912345678</Phone>"
         "<Email></Email><QQ></QQ><RegTime>{NOW}</RegTime></BODY></MSG>"},
        {"code for a sign-up", [] { return ValidateCode::codeBody("13912345678", 4821, false); },
         "<BODY><Phone>13912345678</Phone><ValidateCode>4821</ValidateCode><Type>0</Type></BODY></MSG>"},
        {"code for a password reset", [] { return ValidateCode::codeBody("13912345678", 17, true); },
         "<BODY><Phone>13912345678</Phone><ValidateCode>17</ValidateCode><Type>1</Type></BODY></MSG>"},
        {"password by phone", [] { return WebService::passwordByPhoneBody("13912345678", "a&b"); },
         "<BODY><UserID>13912345678</UserID><Password>a&amp;b</Password></BODY></MSG>"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name tells which
    // builder failed.
    for (const auto& c : cases) EXPECT_EQ(withoutTime(c.build()), c.expected) << c.name;
}

// A body naming a device or account that is not stored would go out as
// "(null)"; it is nil, so nothing is sent.
TEST_F(RequestBodies, NothingForADeviceOrAccountNotStored)
{
    // All three stored values have to go, because the builders depend on different ones: most name
    // the device, adding or deleting a family number names the user name, and numbersBody names
    // the user ID.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("DeviceId");
    Constant::setUserName(NSString());
    Constant::setUserID(NSString());
    // Every argument here is present, if only as empty text, so a nil result can come only from
    // the missing stored value. Builders that take all their values as arguments, such as nickBody
    // and signUpBody, have no row here.
    const Case cases[] = {
        {"time rule", [] { return ProtectSetting::timeTypeBody("2"); }, "nil"},
        {"protect mode", [] { return ProtectSetting::protectModeBody(1); }, "nil"},
        {"daily allowance", [] { return ProtectSetting::allowanceBody(60); }, "nil"},
        {"restrictions", [] { return ProtectSetting::unlimitedBody(true); }, "nil"},
        {"periods", [] { return TimeInfo::periodsBody({{"08:00", "12:00", "1", "0"}}); }, "nil"},
        {"site rule", [] { return Category::siteRuleBody("a.example"); }, "nil"},
        {"program rule", [] { return Category::programRuleBody({"Chess", "chess.exe", "", "", "", "", ""}); }, "nil"},
        {"location mode", [] { return Map::locationModeBody(); }, "nil"},
        {"positions", [] { return Map::positionsBody("2012-05-01"); }, "nil"},
        {"family number added", [] { return Family::addNumberBody("13912345678", "Gran"); }, "nil"},
        {"family number deleted", [] { return Family::deleteNumberBody("13912345678"); }, "nil"},
        {"family numbers", [] { return Family::numbersBody(); }, "nil"},
        {"parameter asked", [] { return UserSetting::parameterBody("SyncTime"); }, "nil"},
        {"parameter given", [] { return UserSetting::newParameterBody("SyncTime", "15"); }, "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(withoutTime(c.build()), c.expected) << c.name;
}

}  // namespace
