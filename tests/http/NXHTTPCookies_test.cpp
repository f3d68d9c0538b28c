/*
 * Checks cookies first as parsed values and then over real connections to a local test server. The
 * first test turns a Set-Cookie line into cookies and asks whether they match a URL, with no
 * network involved. The others send requests whose handlers set cookies or echo the Cookie header
 * back as the body, so the body of a reply shows what the client sent. The cookie store and the
 * session list are shared by the whole process, so what one request leaves behind reaches the
 * next, and tests that need a known start call clearSession first.
 */
#include <gtest/gtest.h>

#include "http/NXHTTPRequest.h"
#include "http/NXHTTPSession.h"
#include "platform/testing/TempFolder.h"
#include "tools/testserver/TestServer.h"

using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// Parses as the client would on receiving the header from the given URL, which supplies the
// default domain and path. A refused cookie gives an empty vector, so index the result only where
// a cookie is certain.
std::vector<std::shared_ptr<NSHTTPCookie>> parse(const std::string& setCookie, const std::string& url)
{
    CFHTTPHeaderFields h;
    h.addValue("Set-Cookie", NSString(setCookie));
    return NSHTTPCookie::cookiesWithResponseHeaderFields(h, NSURL::URLWithString(NSString(url)));
}

// The match covers expiry and the Secure attribute as well as domain and path, which is why the
// table below can test them all with one call.
bool sentTo(const std::shared_ptr<NSHTTPCookie>& c, const std::string& url) { return c->matchesURL(*NSURL::URLWithString(NSString(url))); }

}  // namespace

TEST(NSHTTPCookie, DomainsPathsSecureAndExpiry)
{
    struct Case {
        const char* setCookie;
        const char* from;
        const char* to;
        bool sent;
    };
    // Each row reads as cookie, URL that set it, URL asked for, and whether it goes there. The
    // near misses matter most: badexample.com ends in example.com without a dot before it, and
    // /docsweb begins with /docs without a slash after it, so plain suffix or prefix comparison
    // would wrongly accept both.
    const Case cases[] = {
        {"a=1", "http://www.example.com/x/y", "http://www.example.com/x/z", true},
        {"a=1", "http://www.example.com/x/y", "http://sub.www.example.com/x/z", false},  // host-only
        {"a=1", "http://www.example.com/x/y", "http://www.example.com/other", false},    // default path /x
        {"a=1; Domain=.example.com", "http://www.example.com/", "http://api.example.com/", true},
        {"a=1; Domain=example.com", "http://www.example.com/", "http://badexample.com/", false},
        {"a=1; Path=/docs", "http://example.com/", "http://example.com/docs/web", true},
        {"a=1; Path=/docs", "http://example.com/", "http://example.com/docsweb", false},
        {"a=1; Secure", "https://example.com/", "http://example.com/", false},
        {"a=1; Secure", "https://example.com/", "https://example.com/", true},
        {"a=1; Max-Age=3600", "http://example.com/", "http://example.com/", true},
        {"a=1; Max-Age=0", "http://example.com/", "http://example.com/", false},
        {"a=1; Expires=Wed, 09 Jun 2001 10:18:14 GMT", "http://example.com/", "http://example.com/", false},
        {"a=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT", "http://example.com/", "http://example.com/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setCookie) + " to " + c.to);
        auto cookies = parse(c.setCookie, c.from);
        // Expired cookies must still parse to one cookie: Max-Age=0 is turned down by the match,
        // not by the parser. The assertion also guards the index on the next line.
        ASSERT_EQ(cookies.size(), 1u);
        EXPECT_EQ(sentTo(cookies[0], c.to), c.sent);
    }
    // A domain that does not cover the setting host, or a line without a name and value, yields no
    // cookie at all.
    EXPECT_TRUE(parse("a=1; Domain=other.com", "http://example.com/").empty());
    EXPECT_TRUE(parse("novalue", "http://example.com/").empty());
    EXPECT_TRUE(parse("a=1", "http://example.com/")[0]->isSessionOnly());
}

TEST(NXHTTPCookies, CookiesSetByOneResponseGoBackWithTheNext)
{
    Server server([](const Request& r, Connection& c) {
        // The theme cookie names no path, so it takes the default of /login, which is the root.
        // That is why it reaches /data as well.
        if (r.path == "/login") c.send(200, "in", {{"Set-Cookie", "session=abc; Path=/"}, {"Set-Cookie", "theme=dark"}});
        else c.send(200, r.headers.get("Cookie").value_or("<none>"));
    });
    auto login = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/login"))));
    login->startSynchronous();
    ASSERT_EQ(login->response().cookies().size(), 2u);

    auto next = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/data"))));
    next->startSynchronous();
    EXPECT_EQ(next->response().string(), "session=abc; theme=dark");

    auto without = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/data"))));
    // The store still holds both cookies here, so the empty answer comes from this request's
    // setting and not from a missing cookie.
    without->cookies().setUseCookiePersistence(false);
    without->startSynchronous();
    EXPECT_EQ(without->response().string(), "<none>");

    NXHTTPSession::clearSession();
    EXPECT_TRUE(NXHTTPSession::sessionCookies().empty());
    // An empty session list alone would not prove that nothing is sent, so one more request checks
    // what reaches the server.
    auto after = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/data"))));
    after->startSynchronous();
    EXPECT_EQ(after->response().string(), "<none>");
}

// A lasting cookie one response sets and a later one replaces by a session
// cookie (a log-out, say) does not come back when the client starts again:
// the cookie file dropped it.
TEST(NXHTTPCookies, ALastingCookieReplacedByASessionCookieIsNotSentAfterARestart)
{
    // Declared before the variable that points to it, so the folder is destroyed after the
    // variable's scope has ended.
    TempFolder home;
    ScopedEnv env("NX_APP_HOME", home.path().UTF8String());
    // The store read again from its file, as when the client starts again.
    auto restart = [] { NSHTTPCookieStorage::setSharedHTTPCookieStorage(nullptr); };
    // Clears what earlier tests left, then drops the shared store so that the next use opens one
    // with the temporary home in force.
    NXHTTPSession::clearSession();
    restart();
    Server server([](const Request& r, Connection& c) {
        // Max-Age makes this cookie outlast the session. The one from /out has the same name, host
        // and path but no lifetime, so it takes this one's place instead of standing beside it.
        if (r.path == "/in") c.send(200, "in", {{"Set-Cookie", "login=kept; Max-Age=86400; Path=/"}});
        else if (r.path == "/out") c.send(200, "out", {{"Set-Cookie", "login=out; Path=/"}});
        else c.send(200, r.headers.get("Cookie").value_or("<none>"));
    });
    auto get = [&](const char* path) {
        auto request = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url(path))));
        request->startSynchronous();
        return request->response().string();
    };
    get("/in");
    restart();
    EXPECT_EQ(get("/data"), "login=kept");
    get("/out");
    EXPECT_EQ(get("/data"), "login=out");
    // The session cookie was held in memory alone. Were the old line still in the file, login=kept
    // would come back here.
    restart();
    EXPECT_EQ(get("/data"), "<none>");
    // Runs while the temporary home is still set, so later tests do not inherit a store tied to
    // this folder.
    NXHTTPSession::clearSession();
    restart();
}

TEST(NXHTTPCookies, SessionListReplacesSameDomainPathAndName)
{
    NXHTTPSession::clearSession();
    // The first two share domain, path and name, so b takes the place of a. The third differs in
    // path and is added, leaving two entries.
    auto a = parse("a=1; Path=/x", "http://example.com/")[0];
    auto b = parse("a=2; Path=/x", "http://example.com/")[0];
    auto c = parse("a=3; Path=/y", "http://example.com/")[0];
    NXHTTPSession::addSessionCookie(a);
    NXHTTPSession::addSessionCookie(b);
    NXHTTPSession::addSessionCookie(c);
    auto list = NXHTTPSession::sessionCookies();
    ASSERT_EQ(list.size(), 2u);
    // These compare pointers, so the list must hold the very objects added, in this order.
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], c);
    NXHTTPSession::clearSession();
}

// Each hop of a redirect carries what the store holds for that hop's URL: a
// cookie the redirect set replaces the old value, a cookie of the first path
// stays behind, and nothing goes twice, whether the request is kept (307, 308) or
// turned into a GET (302), on the same server or another.
TEST(NXHTTPCookies, EveryRedirectHopCarriesTheCookiesOfItsOwnURL)
{
    Server other([](const Request& r, Connection& c) { c.send(200, r.headers.get("Cookie").value_or("<none>")); });
    // The handler reads both when /a/jump arrives, so each case sets them before its requests
    // start.
    std::string target;
    int status = 0;
    Server server([&](const Request& r, Connection& c) {
        if (r.path == "/a/login")
            return (void)c.send(200, "in", {{"Set-Cookie", "sid=1; Path=/"}, {"Set-Cookie", "only=a; Path=/a"}});
        if (r.path == "/a/jump")
            return (void)c.send(status, "", {{"Location", target}, {"Set-Cookie", "sid=2; Path=/"}});
        c.send(200, r.headers.get("Cookie").value_or("<none>"));
    });
    struct Case {
        int status;
        bool otherServer;
    };
    for (const Case& c : {Case{307, false}, Case{302, false}, Case{308, false}, Case{307, true}, Case{302, true}}) {
        SCOPED_TRACE(std::to_string(c.status) + (c.otherServer ? " to another server" : " on the same server"));
        status = c.status;
        // Another server here means another port. Cookies take no account of ports, so sid=2 is
        // expected there too.
        target = c.otherServer ? other.url("/b/next") : "/b/next";
        // Logging in again puts sid back to 1, since the case before left it at 2.
        auto login = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/a/login"))));
        login->startSynchronous();
        auto jump = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/a/jump"))));
        jump->startSynchronous();
        ASSERT_FALSE(jump->error());
        EXPECT_EQ(jump->redirects().redirectCount(), 1);
        EXPECT_EQ(jump->response().string(), "sid=2");
        EXPECT_EQ(server.requests().back().path, c.otherServer ? "/a/jump" : "/b/next");
        // The server's list grows over all cases, so it is read from the end. On the same server
        // /b/next comes last and the jump is one before it; otherwise the jump itself is last.
        EXPECT_EQ(server.requests()[server.requests().size() - (c.otherServer ? 1 : 2)].headers.get("Cookie"),
                  "only=a; sid=1");  // the longer path first
    }
}
