// Login and password changes over real loopback HTTP against the service double.

#include "protocol/WebService.h"

#include "protocol/CrypHelper.h"
#include "tests/protocol/ServiceFixture.h"
#include "tools/testserver/TestServer.h"

using servicedouble::Fault;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// Logs in and changes passwords through WebService, then checks what the double received, which
// code came back, and what was left in the settings store and the log. The accepted reply here is
// shared by the login tests, which send it whole, damage it with a fault or replace its fields. A
// login's answer and its effect on the stored package are checked separately, because a login can
// answer an error code and still store the package.
const Fields kAccepted = {{"RetNo", "0"},      {"RetMsg", "ok"},         {"TaoCan", "A"},
                          {"ImgDays", "7"},    {"RecordDays", "30"},     {"TaoCanDays", "180"},
                          {"NowDate", "2012-05-01"}, {"MobileCount", "2"}};

class LoginTest : public ServiceFixture {
protected:
    // What a login came to: the code it answered or was refused with, or
    // "no reply".
    static NSString outcomeOf(const ServiceReply<NSString>& login)
    {
        if (login) return login.value();
        // A refusal is reduced to its code and any other failure to "no reply", so a table can
        // compare every outcome as one text.
        return login.failure().kind == ServiceFailure::Kind::Refused ? login.failure().code : NSString("no reply");
    }
    // Package data a previous login left in the store.
    static void storeEarlierPackage()
    {
        // Each value differs from its counterpart in the accepted reply, so kept, replaced and
        // removed entries can be told apart.
        Constant::setImgDays("1");
        Constant::setRecordDays("2");
        Constant::setTaocanDays("3");
        Constant::setServerTime("2011-01-01");
        Constant::setMobileCount("4");
        Constant::setTaoCanType("Z");
    }
    static std::vector<NSString> storedPackage()
    {
        // The expected lists below rely on this order: image days, record days, package days,
        // server time, mobile count, package type.
        return {Constant::imgDays(),    Constant::recordDays(),  Constant::taocanDays(),
                Constant::serverTime(), Constant::mobileCount(), Constant::taoCanType()};
    }
};

TEST_F(LoginTest, EnvelopeCarriesEachCredentialEnciphered)
{
    service.replyLogin(kAccepted);
    // A failed reply becomes nil here and so cannot match "0". The "<" in the password would break
    // the envelope if it were written there in clear.
    EXPECT_EQ(WebService::loginByUserName("13800138000", "pa<ss").valueOr(NSString()), "0");

    auto e = onlyExchange();
    EXPECT_EQ(e.endpoint, "AuthService");
    EXPECT_EQ(e.request.path, "/ZazoRE2.2/AuthService.asmx");
    EXPECT_EQ(e.userName, "13800138000");
    EXPECT_EQ(e.password, "pa<ss");
    EXPECT_EQ(e.projectID, "PLOV");
    // The same cipher text appears in the header and in the Login element. The header names the
    // login name here, not the user ID that the other requests send.
    std::string user = CrypHelper::encryptStr("13800138000").str(), pass = CrypHelper::encryptStr("pa<ss").str();
    std::string expected =
        "<?xml version='1.0' encoding='utf-8'?>"
        "<soap12:Envelope xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
        "xmlns:xsd='http://www.w3.org/2001/XMLSchema' xmlns:soap12='http://www.w3.org/2003/05/soap-envelope'>"
        "<soap12:Header><SecureSoapHeader xmlns='http://tempuri.org/'><UserName>" + user + "</UserName><PassWord>" +
        pass + "</PassWord></SecureSoapHeader></soap12:Header><soap12:Body><Login xmlns='http://tempuri.org/'>"
        "<p_strProjectID>" + CrypHelper::encryptStr("PLOV").str() + "</p_strProjectID><p_strUserName>" + user +
        "</p_strUserName><p_strUserPasswd>" + pass + "</p_strUserPasswd></Login></soap12:Body></soap12:Envelope>";
    EXPECT_EQ(e.request.body, expected);
    EXPECT_EQ(e.request.headers.get("Content-Type"), "text/xml; charset=utf-8");

    // Neither the password nor any enciphered credential reaches the log.
    for (const std::string& secret : {std::string("pa<ss"), pass, user}) {
        EXPECT_FALSE(logged(secret)) << secret;
    }
}

TEST_F(LoginTest, ResultCodesAndWhenThePackageIsStored)
{
    // The stalled row has to run into the time-out, which is half a second here instead of the
    // built-in 30.
    shortTimeOut();
    struct Case {
        const char* name;
        Fields fields;
        Fault fault;
        // RetNo 0 gives "0" with package A and "-2" with package B. A reply that arrives without a
        // readable RetNo of 0 gives "-1", and a failed exchange gives "no reply".
        const char* code;
        // Storing follows RetNo and not the code answered: the "-2" row still replaces the
        // package.
        bool stores;
    } cases[] = {
        {"accepted, full package", kAccepted, Fault::None, "0", true},
        {"accepted, other package", {{"RetNo", "0"}, {"TaoCan", "B"}}, Fault::None, "-2", true},
        {"refused", {{"RetNo", "1"}, {"RetMsg", "wrong password"}, {"TaoCan", "A"}}, Fault::None, "-1", false},
        {"no RetNo", {{"TaoCan", "A"}, {"ImgDays", "9"}}, Fault::None, "-1", false},
        {"time-out", kAccepted, Fault::Stall, "no reply", false},
        {"closed connection", kAccepted, Fault::CloseConnection, "no reply", false},
        {"HTTP 500", kAccepted, Fault::Http500, "no reply", false},
        {"no LoginResult", kAccepted, Fault::NoResultElement, "-1", false},
        {"bad Base64", kAccepted, Fault::BadBase64, "-1", false},
        {"not UTF-8", kAccepted, Fault::NotUTF8, "-1", false},
        {"escaped result", kAccepted, Fault::EscapedResult, "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Laid down again for each row, because an accepted row overwrites or removes these
        // values.
        storeEarlierPackage();
        auto before = storedPackage();
        service.replyLogin(c.fields);
        // Set for each row, None included, so that the row's own fault is the one in force.
        service.fault("Login", c.fault);
        EXPECT_EQ(outcomeOf(WebService::loginByUserName("13800138000", "secret")), c.code);
        if (!c.stores) {
            EXPECT_EQ(storedPackage(), before);
        } else if (c.fields == kAccepted) {
            EXPECT_EQ(storedPackage(), (std::vector<NSString>{"7", "30", "180", "2012-05-01", "2", "A"}));
        } else {
            // Absent values remove what an earlier login stored.
            EXPECT_EQ(storedPackage(), (std::vector<NSString>{{}, {}, {}, {}, {}, "B"}));
        }
    }
}

TEST_F(LoginTest, FailedLoginIsRetriedAfreshOnceTheServiceIsBack)
{
    service.replyLogin(kAccepted);
    pointAt(testserver::Server::refusedPort());
    EXPECT_EQ(outcomeOf(WebService::loginByUserName("13800138000", "secret")), "no reply");
    // A login without a reply stores nothing, and the failure is not remembered: the next call
    // goes out again and succeeds.
    EXPECT_TRUE(Constant::taoCanType().isNil());
    pointAt(service.port());
    EXPECT_EQ(outcomeOf(WebService::loginByUserName("13800138000", "secret")), "0");
    EXPECT_EQ(Constant::taoCanType(), "A");
}

TEST(LoginReply, ParseLoginReadsTheRootsChildrenOnlyWithRetNo)
{
    // One parser serves all the calls, so the empty results further down also show that nothing is
    // carried over from the full reply.
    auto parser = ParseXML::init();
    auto full = parseLogin(*parser, "<R><RetNo>0</RetNo><RetMsg> ok </RetMsg><TaoCan>A</TaoCan><NowDate></NowDate></R>");
    EXPECT_EQ(full->returnNumber(), "0");
    // Blanks around the text are trimmed, so " ok " reads as "ok".
    EXPECT_EQ(full->returnMessage(), "ok");
    EXPECT_EQ(full->returnTaocan(), "A");
    // An element that is present but empty gives an empty text; a missing one, like ImgDays, gives
    // nil.
    EXPECT_EQ(full->returnServerDate(), "");
    EXPECT_TRUE(full->returnImgDays().isNil());
    EXPECT_EQ(full->description(), "[RetNo:0,RetMsg:ok]");

    // Without a RetNo directly under the root nothing is taken: the third text loses its TaoCan,
    // and the RetNo inside BODY in the fourth is not found.
    for (const NSString& unread : {NSString(), NSString("DECODE ERROR"), NSString("<R><TaoCan>A</TaoCan></R>"),
                                   NSString("<R><BODY><RetNo>0</RetNo></BODY></R>")}) {
        // An unreadable text still gives an object, so callers tell failure by the nil return
        // number.
        auto empty = parseLogin(*parser, unread);
        EXPECT_TRUE(empty->returnNumber().isNil());
        EXPECT_TRUE(empty->returnTaocan().isNil());
        EXPECT_EQ(empty->description(), "[RetNo:(null),RetMsg:(null)]");
    }
}

class PasswordTest : public ServiceFixture {};

TEST_F(PasswordTest, EditPassSendsTheLoginNameAndNewPassword)
{
    service.reply("UDPassword", "<Code>0</Code><Desc>changed</Desc>");
    EXPECT_EQ(WebService::editPass("n3w-secret").valueOr(NSString()), "0");
    auto e = onlyExchange();
    EXPECT_EQ(e.type, "UDPassword");
    EXPECT_EQ(e.sender, "13800138000");
    EXPECT_NE(e.message.find("</HEAD><BODY><UserID>13800138000</UserID><Password>n3w-secret</Password></BODY></MSG>"),
              std::string::npos);
    // The message must end with the six characters of its closing tag, with nothing after it.
    EXPECT_EQ(e.message.substr(e.message.size() - 6), "</MSG>");
    // Only the logged copy is masked; the message sent, checked above, carries the new password
    // itself.
    EXPECT_TRUE(logged("<Password>***</Password>"));
    EXPECT_FALSE(logged("n3w-secret"));
}

TEST_F(PasswordTest, EditPassByPhoneSendsTheCallersBodyAndAnswersNilWithoutCode)
{
    const std::string body = "<BODY><UserID>13900139000</UserID><Password>reset-pw</Password></BODY></MSG>";
    // The service's code is handed on unchanged, here "7", and no Desc is needed.
    service.reply("UDPassword", "<Code>7</Code>");
    EXPECT_EQ(WebService::editPassByPhone(NSString(body)).valueOr(NSString()), "7");
    EXPECT_EQ(onlyExchange().message.substr(onlyExchange().message.find("<BODY>")), body);
    // The sender stays the stored user name even though the body is about another number.
    EXPECT_EQ(onlyExchange().sender, "13800138000");

    // A reply without a code counts as a success holding nil, while HTTP 500 is a failed reply.
    // Callers have to check the reply first and then the value.
    service.fault("UDPassword", Fault::NoBody);
    EXPECT_TRUE(WebService::editPassByPhone(NSString(body)).value().isNil());
    service.fault("UDPassword", Fault::Http500);
    EXPECT_FALSE(WebService::editPass("x"));
    EXPECT_FALSE(logged("reset-pw"));
}

}  // namespace
