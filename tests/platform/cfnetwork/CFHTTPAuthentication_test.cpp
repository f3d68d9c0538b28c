#include "platform/cfnetwork/CFHTTPAuthentication.h"

#include <gtest/gtest.h>

namespace {

CFHTTPMessageRef response(long status, std::initializer_list<const char*> challenges)
{
    auto m = std::make_shared<CFHTTPMessage>();
    m->statusCode = status;
    m->headerComplete = true;
    for (const char* c : challenges) m->headers.addValue(status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", c);
    return m;
}

CFHTTPMessageRef request(const char* url)
{
    return CFHTTPMessageCreateRequest("GET", NSURL::URLWithString(url), kCFHTTPVersion1_1);
}

}  // namespace

TEST(CFHTTPAuthentication, ChallengesAreReadAndTheStrongestSchemeChosen)
{
    struct Case {
        long status;
        std::vector<const char*> challenges;
        const char* scheme;  // nullptr: no object
        const char* realm;
    };
    const Case cases[] = {
        {401, {"Basic realm=\"a, \\\"quoted\\\" b\""}, "Basic", "a, \"quoted\" b"},
        {401, {"Basic realm=plain"}, "Basic", "plain"},
        {401, {"Basic realm=\"x\", Digest realm=\"d\", nonce=\"n\", qop=\"auth\""}, "Digest", "d"},
        {401, {"Basic realm=\"x\"", "NTLM"}, "NTLM", nullptr},
        {401, {"Digest realm=\"no nonce\"", "Basic realm=\"b\""}, "Basic", "b"},
        {401, {"Negotiate", "Bearer realm=\"api\""}, nullptr, nullptr},
        {407, {"Basic realm=\"proxy\""}, "Basic", "proxy"},
        {401, {}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenges.empty() ? "none" : c.challenges[0]);
        auto m = std::make_shared<CFHTTPMessage>();
        m->statusCode = c.status;
        for (const char* ch : c.challenges) m->headers.addValue(c.status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", ch);
        auto auth = CFHTTPAuthenticationCreateFromResponse(m);
        if (!c.scheme) {
            EXPECT_EQ(auth, nullptr);
            continue;
        }
        ASSERT_NE(auth, nullptr);
        EXPECT_EQ(CFHTTPAuthenticationCopyMethod(auth), c.scheme);
        EXPECT_EQ(CFHTTPAuthenticationCopyRealm(auth), c.realm ? NSString(c.realm) : NSString());
        EXPECT_EQ(CFHTTPAuthenticationRequiresAccountDomain(auth), std::string(c.scheme) == "NTLM");
    }
}

TEST(CFHTTPAuthentication, AppliedCredentialsAndTheirRefusal)
{
    auto msg = request("http://127.0.0.1/");
    auto basic = CFHTTPAuthenticationCreateFromResponse(response(401, {"Basic realm=\"r\""}));
    EXPECT_FALSE(CFHTTPMessageApplyCredentialDictionary(msg, basic, CFHTTPCredentialsCreate(NSString(), "pw"), nullptr));
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(msg, basic, CFHTTPCredentialsCreate("Aladdin", "open sesame"), nullptr));
    EXPECT_EQ(CFHTTPMessageCopyHeaderFieldValue(msg, "Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // The same challenge again answers credentials already sent: refused.
    CFHTTPAuthenticationUpdateFromResponse(basic, response(401, {"Basic realm=\"r\""}));
    CFStreamError why;
    EXPECT_FALSE(CFHTTPAuthenticationIsValid(basic, &why));
    EXPECT_EQ(why.domain, kCFStreamErrorDomainHTTP);
    EXPECT_EQ(why.error, kCFStreamErrorHTTPAuthenticationBadPassword);
    EXPECT_FALSE(CFHTTPMessageApplyCredentialDictionary(msg, basic, CFHTTPCredentialsCreate("a", "b"), nullptr));

    // A proxy challenge fills the proxy's header and leaves the server's alone.
    auto proxyMsg = request("http://127.0.0.1/");
    auto proxy = CFHTTPAuthenticationCreateFromResponse(response(407, {"Basic realm=\"p\""}));
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(proxyMsg, proxy, CFHTTPCredentialsCreate("u", "p"), nullptr));
    EXPECT_EQ(CFHTTPMessageCopyHeaderFieldValue(proxyMsg, "Proxy-Authorization"), "Basic dTpw");
    EXPECT_TRUE(CFHTTPMessageCopyHeaderFieldValue(proxyMsg, "Authorization").isNil());

    // A challenge that switched to another scheme makes the object useless.
    auto digest = CFHTTPAuthenticationCreateFromResponse(response(401, {"Digest realm=\"d\", nonce=\"1\""}));
    CFHTTPAuthenticationUpdateFromResponse(digest, response(401, {"Basic realm=\"d\""}));
    EXPECT_FALSE(CFHTTPAuthenticationIsValid(digest, &why));
    EXPECT_EQ(why.error, kCFStreamErrorHTTPAuthenticationTypeUnsupported);
}

TEST(CFHTTPAuthentication, DigestHeaderCarriesTheChallengeAndCountsNonces)
{
    // The response hash depends on a random client nonce (the loopback tests
    // check it the way a server does); here the fields around it.
    auto msg = CFHTTPMessageCreateRequest("GET", NSURL::URLWithString("http://127.0.0.1/dir/index.html?x=1"), kCFHTTPVersion1_1);
    auto auth = CFHTTPAuthenticationCreateFromResponse(response(
        401, {"Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=SHA-256, "
              "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""}));
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(msg, auth, CFHTTPCredentialsCreate("Mufasa", "Circle of Life"), nullptr));
    std::string h = CFHTTPMessageCopyHeaderFieldValue(msg, "Authorization").str();
    for (const char* part : {"Digest username=\"Mufasa\"", "realm=\"http-auth@example.org\"", "uri=\"/dir/index.html?x=1\"",
                             "algorithm=SHA-256", "qop=auth", "nc=00000001", "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""})
        EXPECT_NE(h.find(part), std::string::npos) << part << " in " << h;
    // Each use counts the nonce up.
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(msg, auth, CFHTTPCredentialsCreate("Mufasa", "Circle of Life"), nullptr));
    EXPECT_NE(CFHTTPMessageCopyHeaderFieldValue(msg, "Authorization").str().find("nc=00000002"), std::string::npos);
    // The URI is the request target as sent, percent-encoded.
    auto encoded = CFHTTPMessageCreateRequest("GET", NSURL::URLWithString("http://127.0.0.1/my%20dir/a"), kCFHTTPVersion1_1);
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(encoded, auth, CFHTTPCredentialsCreate("Mufasa", "Circle of Life"), nullptr));
    EXPECT_NE(CFHTTPMessageCopyHeaderFieldValue(encoded, "Authorization").str().find("uri=\"/my%20dir/a\""), std::string::npos);
    // Only auth-int offered: not spoken, nothing applied.
    auto intOnly = CFHTTPAuthenticationCreateFromResponse(response(401, {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""}));
    EXPECT_FALSE(CFHTTPMessageApplyCredentialDictionary(msg, intOnly, CFHTTPCredentialsCreate("a", "b"), nullptr));
}

TEST(CFHTTPAuthentication, NTLMStartsWithANegotiateMessage)
{
    auto msg = request("http://127.0.0.1/");
    auto ntlm = CFHTTPAuthenticationCreateFromResponse(response(401, {"NTLM"}));
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(msg, ntlm, CFHTTPCredentialsCreate("u", "p", "D"), nullptr));
    std::string h = CFHTTPMessageCopyHeaderFieldValue(msg, "Authorization").str();
    ASSERT_EQ(h.rfind("NTLM ", 0), 0u);
    EXPECT_EQ(h.substr(5, 12), "TlRMTVNTUAAB");  // "NTLMSSP\0" and type 1
    // A bare challenge after the negotiate message: the server will not talk NTLM.
    CFHTTPAuthenticationUpdateFromResponse(ntlm, response(401, {"NTLM"}));
    EXPECT_FALSE(CFHTTPAuthenticationIsValid(ntlm, nullptr));
    // A malformed type 2 message is no challenge either.
    auto other = CFHTTPAuthenticationCreateFromResponse(response(401, {"NTLM"}));
    CFHTTPMessageApplyCredentialDictionary(msg, other, CFHTTPCredentialsCreate("u", "p", "D"), nullptr);
    CFHTTPAuthenticationUpdateFromResponse(other, response(401, {"NTLM TlRMTVNTUAACAAAA"}));
    EXPECT_FALSE(CFHTTPAuthenticationIsValid(other, nullptr));
    // Nor is a token of padding alone or with more padding than Base64 has.
    for (const char* token : {"NTLM ====", "NTLM ============", "NTLM TlRM====", "NTLM=========="}) {
        auto padded = CFHTTPAuthenticationCreateFromResponse(response(401, {"NTLM"}));
        CFHTTPMessageApplyCredentialDictionary(msg, padded, CFHTTPCredentialsCreate("u", "p", "D"), nullptr);
        CFHTTPAuthenticationUpdateFromResponse(padded, response(401, {token}));
        EXPECT_FALSE(CFHTTPAuthenticationIsValid(padded, nullptr)) << token;
    }
}
