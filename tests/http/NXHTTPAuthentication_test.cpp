// Server and proxy authentication over loopback: Basic, Digest and NTLM
// challenges, the session and credential stores, delegates that supply
// credentials, and the limits that end refused credentials in a failure.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <regex>

#include "http/NXHTTPRequest.h"
#include "http/NXHTTPSession.h"
#include "platform/foundation/NSThread.h"
#include "tests/http/ForgetCredentials.h"
#include "tools/testserver/TestServer.h"

using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<NSURL> U(const std::string& s) { return NSURL::URLWithString(NSString(s)); }

std::string b64(const std::string& s) { return NXHTTPRequest::base64forData(NSData(s.begin(), s.end())).str(); }

Bytes unb64(const std::string& s)
{
    Bytes out(s.size() / 4 * 3 + 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n) - (s.size() - s.find_last_not_of('=') - 1));
    return out;
}

std::string md5hex(const std::string& s)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    char out[2 * EVP_MAX_MD_SIZE + 1] = {};
    for (unsigned i = 0; i < n; ++i) std::snprintf(out + 2 * i, 3, "%02x", d[i]);
    return out;
}

std::map<std::string, std::string> authParams(const std::string& header)
{
    std::map<std::string, std::string> p;
    static const std::regex re(R"re((\w+)=(?:"((?:[^"\\]|\\.)*)"|([^,\s]*)))re");
    for (std::sregex_iterator it(header.begin(), header.end(), re), end; it != end; ++it)
        p[(*it)[1]] = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
    return p;
}

// Answers once with the callers' scripted credentials per call; past the
// script it keeps giving the last entry, or cancels when there is none.
class CredentialsDelegate : public NSObject,
                            public NXHTTPRequestAuthenticationDelegate,
                            public NXHTTPRequestProxyAuthenticationDelegate {
public:
    std::vector<std::pair<std::string, std::string>> answers;
    std::atomic<int> calls{0}, proxyCalls{0};
    std::atomic<bool> calledOnMainThread{true};

    void authenticationNeededForRequest(NXHTTPRequest* r) override { answer(r, false, calls); }
    void proxyAuthenticationNeededForRequest(NXHTTPRequest* r) override { answer(r, true, proxyCalls); }

private:
    void answer(NXHTTPRequest* r, bool proxy, std::atomic<int>& count)
    {
        if (!NSThread::isMainThread()) calledOnMainThread = false;
        size_t i = static_cast<size_t>(count++);
        if (answers.empty()) return r->cancelAuthentication();
        const auto& [user, password] = answers[std::min(i, answers.size() - 1)];
        if (proxy) {
            r->authentication().setProxyUsername(NSString(user));
            r->authentication().setProxyPassword(NSString(password));
        } else {
            r->authentication().setUsername(NSString(user));
            r->authentication().setPassword(NSString(password));
        }
        r->retryUsingSuppliedCredentials();
    }
};

// A server with one Basic-protected realm: "alice"/"secret".
Server basicServer()
{
    return Server([](const Request& r, Connection& c) {
        if (r.headers.get("Authorization") == "Basic " + b64("alice:secret")) c.send(200, "welcome " + r.path);
        else c.send(401, "who?", {{"WWW-Authenticate", "Basic realm=\"staff\""}});
    });
}

// Every case starts and ends with empty stores: a later server may get the
// same loopback port and must not receive these credentials.
class NXHTTPAuthenticationTest : public ::testing::Test {
protected:
    void SetUp() override { forgetCredentials(); }
    void TearDown() override
    {
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        forgetCredentials();
    }
};

}  // namespace

TEST_F(NXHTTPAuthenticationTest, BasicChallengeAnsweredFromTheURLAndRememberedForTheSession)
{
    auto server = basicServer();
    auto port = std::to_string(server.port());
    auto r = NXHTTPRequest::requestWithURL(U("http://alice:secret@127.0.0.1:" + port + "/a"));
    r->startSynchronous();
    EXPECT_EQ(r->error(), nullptr);
    EXPECT_EQ(r->response().statusCode(), 200);
    EXPECT_EQ(r->response().string(), "welcome /a");
    EXPECT_EQ(r->authentication().authenticationScheme(), "Basic");
    EXPECT_EQ(r->authentication().authenticationRealm(), "staff");
    EXPECT_EQ(server.requestsServed(), 2u);
    auto store = NXHTTPSession::sessionCredentialsStore();
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0]->authenticationRealm, "staff");

    // Another path on the same host, port and scheme sends them before any challenge.
    auto next = NXHTTPRequest::requestWithURL(U(server.url("/b")));
    next->startSynchronous();
    EXPECT_EQ(next->response().string(), "welcome /b");
    EXPECT_EQ(server.requestsServed(), 3u);

    NXHTTPSession::clearSession();
    EXPECT_TRUE(NXHTTPSession::sessionCredentialsStore().empty());
    auto after = NXHTTPRequest::requestWithURL(U(server.url("/c")));
    after->startSynchronous();
    EXPECT_EQ(after->response().statusCode(), 401);
    ASSERT_NE(after->error(), nullptr);
    EXPECT_EQ(after->error()->code(), NXAuthenticationErrorType);
}

TEST_F(NXHTTPAuthenticationTest, RefusedOrMissingCredentialsEndInAnAuthenticationFailure)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        std::vector<std::pair<std::string, std::string>> delegateAnswers;  // none: no delegate
        bool withDelegate;
        int status;
        bool fails;
        size_t maxRequests;
    };
    const Case cases[] = {
        {"no credentials anywhere", nullptr, nullptr, {}, false, 401, true, 1},
        {"wrong password, nobody to ask", "alice", "wrong", {}, false, 401, true, 2},
        {"wrong password, delegate knows better", "alice", "wrong", {{"alice", "secret"}}, true, 200, false, 3},
        {"delegate repeats a wrong password", nullptr, nullptr, {{"alice", "nope"}}, true, 401, true, 7},
        {"delegate cancels", nullptr, nullptr, {}, true, 401, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NXHTTPSession::clearSession();
        auto server = basicServer();
        auto r = NXHTTPRequest::requestWithURL(U(server.url("/x")));
        r->authentication().setShouldPresentCredentialsBeforeChallenge(false);
        if (c.user) {
            r->authentication().setUsername(c.user);
            r->authentication().setPassword(c.password);
        }
        auto d = std::make_shared<CredentialsDelegate>();
        d->answers = c.delegateAnswers;
        if (c.withDelegate) r->setDelegate(d);
        r->startSynchronous();
        EXPECT_EQ(r->response().statusCode(), c.status);
        if (c.fails) {
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
            EXPECT_EQ(r->error()->localizedDescription(), "Authentication needed");
        } else {
            EXPECT_EQ(r->error(), nullptr);
        }
        EXPECT_LE(server.requestsServed(), c.maxRequests);
        EXPECT_TRUE(d->calledOnMainThread);
        // Refused credentials never stay in the session store.
        for (const auto& e : NXHTTPSession::sessionCredentialsStore())
            EXPECT_EQ(e->credentials->at(kCFHTTPAuthenticationPassword), "secret");
    }
}

TEST_F(NXHTTPAuthenticationTest, SynchronousRequestOnAWorkerWaitsForTheMainThreadsDelegate)
{
    auto server = basicServer();
    struct Case {
        bool keepDelegate;
        int status;
    };
    for (const Case c : {Case{true, 200}, Case{false, 401}}) {
        SCOPED_TRACE(c.keepDelegate ? "delegate answers" : "delegate gone before it is asked");
        NXHTTPSession::clearSession();
        auto r = NXHTTPRequest::requestWithURL(U(server.url("/w")));
        auto d = std::make_shared<CredentialsDelegate>();
        d->answers = {{"alice", "secret"}};
        r->setDelegate(d);
        std::atomic<bool> done{false};
        std::atomic<bool> sameThread{true};
        // Counted before the worker starts: its request may be served at once.
        const auto served = server.requestsServed();
        NSThread::detachNewThreadWithBlock([&] {
            auto loop = NSRunLoop::currentRunLoop();
            r->startSynchronous();
            sameThread = NSRunLoop::currentRunLoop() == loop && !NSThread::isMainThread();
            done = true;
        });
        // The worker's challenge queues the delegate call on the main thread.
        if (!c.keepDelegate) {
            ASSERT_TRUE(server.waitForRequests(served + 1, std::chrono::seconds(5)));
            d.reset();
        }
        ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return done.load(); }, 10.0));
        EXPECT_TRUE(sameThread);
        EXPECT_EQ(r->response().statusCode(), c.status);
        if (c.status == 200) {
            EXPECT_EQ(r->error(), nullptr);
        } else {
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
        }
    }
}

TEST_F(NXHTTPAuthenticationTest, StoredCredentialsServeWhenTheRequestKeepsCredentials)
{
    auto server = basicServer();
    NXHTTPAuthentication::saveCredentials(NSURLCredential::credentialWithUser("alice", "secret", NSURLCredentialPersistencePermanent),
                                   "127.0.0.1", server.port(), "http", "staff");
    for (bool keychain : {false, true}) {
        SCOPED_TRACE(keychain ? "keychain on" : "keychain off");
        NXHTTPSession::clearSession();
        auto r = NXHTTPRequest::requestWithURL(U(server.url("/k")));
        r->authentication().setUseKeychainPersistence(keychain);
        r->startSynchronous();
        EXPECT_EQ(r->response().statusCode(), keychain ? 200 : 401);
    }
    // Credentials a request applied are saved for the next run of the program.
    NXHTTPAuthentication::removeCredentialsForHost("127.0.0.1", server.port(), "http", "staff");
    EXPECT_EQ(NXHTTPAuthentication::savedCredentialsForHost("127.0.0.1", server.port(), "http", "staff"), nullptr);
    NXHTTPSession::clearSession();
    auto r = NXHTTPRequest::requestWithURL(U(server.url("/k")));
    r->authentication().setUseKeychainPersistence(true);
    r->authentication().setShouldPresentCredentialsBeforeChallenge(false);
    r->authentication().setUsername("alice");
    r->authentication().setPassword("secret");
    r->startSynchronous();
    auto saved = NXHTTPAuthentication::savedCredentialsForHost("127.0.0.1", server.port(), "http", "staff");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->password(), "secret");
}

TEST_F(NXHTTPAuthenticationTest, DigestChallengesWithRightWrongAndStaleCredentials)
{
    struct Case {
        const char* name;
        const char* password;
        int staleAnswers;  // how many correct answers the server calls stale first
        int status;
        size_t requests;
    };
    const Case cases[] = {
        {"right password", "secret", 0, 200, 2},
        {"wrong password", "wrong", 0, 401, 2},
        {"stale nonce renewed once", "secret", 1, 200, 3},
        {"server always says stale", "secret", 1000, 401, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NXHTTPSession::clearSession();
        std::atomic<int> nonces{0};
        std::atomic<int> stale{c.staleAnswers};
        Server server([&](const Request& r, Connection& conn) {
            std::string nonce = "n" + std::to_string(nonces.load());
            auto header = r.headers.get("Authorization").value_or("");
            auto p = authParams(header);
            std::string ha1 = md5hex("bob:vault:secret");
            std::string ha2 = md5hex(r.method + ":" + p["uri"]);
            bool right = header.rfind("Digest ", 0) == 0 && p["username"] == "bob" && p["uri"] == r.target &&
                         p["qop"] == "auth" && p["opaque"] == "op" &&
                         p["response"] == md5hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
            bool fresh = p["nonce"] == nonce;
            if (right && fresh && stale.load() <= 0) return void(conn.send(200, "vault open"));
            bool isStale = right && (!fresh || stale-- > 0);
            if (isStale) ++nonces;
            std::string challenge = "Digest realm=\"vault\", qop=\"auth,auth-int\", nonce=\"n" + std::to_string(nonces.load()) +
                                    "\", opaque=\"op\", algorithm=MD5" + (isStale ? ", stale=true" : "");
            conn.send(401, "", {{"WWW-Authenticate", challenge}});
        });
        auto r = NXHTTPRequest::requestWithURL(U(server.url("/box?id=1")));
        r->authentication().setUsername("bob");
        r->authentication().setPassword(c.password);
        r->startSynchronous();
        EXPECT_EQ(r->response().statusCode(), c.status);
        EXPECT_EQ(r->authentication().authenticationScheme(), "Digest");
        EXPECT_EQ(server.requestsServed(), c.requests);
        if (c.status == 200) {
            EXPECT_EQ(r->response().string(), "vault open");
        } else {
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
        }
    }
}

namespace {

void put16(Bytes& b, size_t at, size_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, size_t v)
{
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
size_t get16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
size_t get32(const Bytes& b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

Bytes utf16le(const std::string& ascii)
{
    Bytes out;
    for (char ch : ascii) out.insert(out.end(), {static_cast<uint8_t>(ch), 0});
    return out;
}

Bytes hmacMD5(const Bytes& key, const Bytes& data)
{
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &n);
    out.resize(n);
    return out;
}

Bytes md4(const Bytes& data)
{
    static OSSL_LIB_CTX* ctx = [] {
        auto* c = OSSL_LIB_CTX_new();
        OSSL_PROVIDER_load(c, "legacy");
        OSSL_PROVIDER_load(c, "default");
        return c;
    }();
    EVP_MD* md = EVP_MD_fetch(ctx, "MD4", nullptr);
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, md, nullptr);
    EVP_MD_free(md);
    out.resize(n);
    return out;
}

const Bytes kServerChallenge = {1, 2, 3, 4, 5, 6, 7, 8};

std::string ntlmChallengeMessage()
{
    Bytes targetInfo = {2, 0, 6, 0};  // MsvAvNbDomainName "DOM", then the end
    Bytes dom = utf16le("DOM");
    targetInfo.insert(targetInfo.end(), dom.begin(), dom.end());
    targetInfo.insert(targetInfo.end(), {0, 0, 0, 0});
    Bytes m(48 + targetInfo.size(), 0);
    std::memcpy(m.data(), "NTLMSSP", 8);
    put32(m, 8, 2);
    put32(m, 16, 48);
    put32(m, 20, 0x00888207);
    std::copy(kServerChallenge.begin(), kServerChallenge.end(), m.begin() + 24);
    put16(m, 40, targetInfo.size());
    put16(m, 42, targetInfo.size());
    put32(m, 44, 48);
    std::copy(targetInfo.begin(), targetInfo.end(), m.begin() + 48);
    return NXHTTPRequest::base64forData(m).str();
}

Bytes field(const Bytes& m, size_t at)
{
    size_t len = get16(m, at), off = get32(m, at + 4);
    return off + len <= m.size() ? Bytes(m.begin() + static_cast<long>(off), m.begin() + static_cast<long>(off + len)) : Bytes();
}

// Checks an NTLMv2 authenticate message the way a server does: the proof over
// the server challenge and the client's blob, keyed by the password's hash.
bool ntlmAuthenticates(const Bytes& m, const std::string& user, const std::string& domain, const std::string& password)
{
    if (m.size() < 64 || std::memcmp(m.data(), "NTLMSSP", 8) != 0 || get32(m, 8) != 3) return false;
    if (field(m, 36) != utf16le(user) || field(m, 28) != utf16le(domain)) return false;
    Bytes nt = field(m, 20);
    if (nt.size() <= 16) return false;
    std::string upper = user;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Bytes identity = utf16le(upper), dom = utf16le(domain);
    identity.insert(identity.end(), dom.begin(), dom.end());
    Bytes key = hmacMD5(md4(utf16le(password)), identity);
    Bytes input = kServerChallenge;
    input.insert(input.end(), nt.begin() + 16, nt.end());
    return hmacMD5(key, input) == Bytes(nt.begin(), nt.begin() + 16);
}

}  // namespace

TEST_F(NXHTTPAuthenticationTest, NTLMExchangeRunsOverOneConnection)
{
    for (const char* password : {"pa55", "wrong"}) {
        SCOPED_TRACE(password);
        NXHTTPSession::clearSession();
        std::atomic<bool> typeOneSeen{false}, authenticated{false};
        Server server([&](const Request& r, Connection& c) {
            auto header = r.headers.get("Authorization").value_or("");
            if (header.rfind("NTLM ", 0) != 0) return void(c.send(401, "", {{"WWW-Authenticate", "NTLM"}}));
            Bytes m = unb64(header.substr(5));
            if (m.size() >= 12 && get32(m, 8) == 1) {
                typeOneSeen = true;
                return void(c.send(401, "", {{"WWW-Authenticate", "NTLM " + ntlmChallengeMessage()}}));
            }
            if (ntlmAuthenticates(m, "carol", "CORP", "pa55") && c.index() == 0) {
                authenticated = true;
                return void(c.send(200, "inside"));
            }
            c.send(401, "", {{"WWW-Authenticate", "NTLM"}});
        });
        auto r = NXHTTPRequest::requestWithURL(U(server.url("/intranet")));
        r->authentication().setUsername("carol");
        r->authentication().setPassword(password);
        r->authentication().setDomain("CORP");
        r->startSynchronous();
        EXPECT_TRUE(typeOneSeen);
        EXPECT_EQ(r->authentication().authenticationScheme(), "NTLM");
        if (std::string(password) == "pa55") {
            EXPECT_TRUE(authenticated);
            EXPECT_EQ(r->response().string(), "inside");
            EXPECT_EQ(server.requestsServed(), 3u);
            EXPECT_EQ(server.connectionsAccepted(), 1u);
        } else {
            EXPECT_EQ(r->response().statusCode(), 401);
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
            EXPECT_LE(server.requestsServed(), 3u);
        }
    }
}

namespace {

// A proxy that wants "proxyuser"/"pw" and then answers for the origin itself.
Server authenticatingProxy()
{
    return Server([](const Request& r, Connection& c) {
        if (r.scheme.empty()) return void(c.send(400, "not a proxy request"));
        if (r.headers.get("Proxy-Authorization") != "Basic " + b64("proxyuser:pw"))
            return void(c.send(407, "", {{"Proxy-Authenticate", "Basic realm=\"gateway\""}}));
        c.send(200, "proxied " + r.authority + r.path);
    });
}

}  // namespace

TEST_F(NXHTTPAuthenticationTest, ProxyChallengesWithRequestDelegateAndSessionCredentials)
{
    auto proxy = authenticatingProxy();
    const int originPort = Server::refusedPort();
    const std::string origin = "http://127.0.0.1:" + std::to_string(originPort);
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        std::vector<std::pair<std::string, std::string>> delegateAnswers;
        int status;
    };
    const Case cases[] = {
        {"request's proxy credentials", "proxyuser", "pw", {}, 200},
        {"wrong proxy password", "proxyuser", "bad", {}, 407},
        {"proxy delegate supplies them", nullptr, nullptr, {{"proxyuser", "pw"}}, 200},
        {"proxy delegate keeps a wrong one", nullptr, nullptr, {{"proxyuser", "bad"}}, 407},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : NXHTTPSession::sessionProxyCredentialsStore())
            NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(e->credentials);
        size_t before = proxy.requestsServed();
        auto r = NXHTTPRequest::requestWithURL(U(origin + "/page"));
        r->setProxyHost("127.0.0.1");
        r->setProxyPort(proxy.port());
        if (c.user) {
            r->authentication().setProxyUsername(c.user);
            r->authentication().setProxyPassword(c.password);
        }
        auto d = std::make_shared<CredentialsDelegate>();
        d->answers = c.delegateAnswers;
        if (!c.delegateAnswers.empty()) r->setDelegate(d);
        r->startSynchronous();
        EXPECT_EQ(r->response().statusCode(), c.status);
        EXPECT_LE(proxy.requestsServed() - before, 7u);
        EXPECT_EQ(d->calls, 0);
        if (c.status == 200) {
            EXPECT_EQ(r->response().string(), "proxied 127.0.0.1:" + std::to_string(originPort) + "/page");
            EXPECT_EQ(r->authentication().proxyAuthenticationScheme(), "Basic");
            EXPECT_EQ(r->authentication().proxyAuthenticationRealm(), "gateway");
        } else {
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
        }
    }
    // What worked once goes with the first request to that proxy, and outlives clearSession.
    auto good = NXHTTPRequest::requestWithURL(U(origin + "/one"));
    good->setProxyHost("127.0.0.1");
    good->setProxyPort(proxy.port());
    good->authentication().setProxyUsername("proxyuser");
    good->authentication().setProxyPassword("pw");
    good->startSynchronous();
    ASSERT_EQ(NXHTTPSession::sessionProxyCredentialsStore().size(), 1u);
    NXHTTPSession::clearSession();
    size_t before = proxy.requestsServed();
    auto next = NXHTTPRequest::requestWithURL(U(origin + "/two"));
    next->setProxyHost("127.0.0.1");
    next->setProxyPort(proxy.port());
    next->startSynchronous();
    EXPECT_EQ(next->response().statusCode(), 200);
    EXPECT_EQ(proxy.requestsServed() - before, 1u);
}

TEST_F(NXHTTPAuthenticationTest, SessionStoreMatchesByURLThenHostPortSchemeAndRealm)
{
    auto entry = [](const std::string& url, const char* realm) {
        auto e = std::make_shared<NXSessionCredentials>();
        e->credentials = CFHTTPCredentialsCreate("u", "p");
        e->url = U(url);
        e->authenticationScheme = "Basic";
        if (realm) e->authenticationRealm = realm;
        return e;
    };
    auto first = entry("http://127.0.0.1:8080/a", "r1");
    NXHTTPSession::storeAuthenticationCredentialsInSessionStore(first);
    NXHTTPSession::storeAuthenticationCredentialsInSessionStore(first);
    EXPECT_EQ(NXHTTPSession::sessionCredentialsStore().size(), 1u);
    auto twin = entry("http://127.0.0.1:8080/a", "r1");  // equal contents, another object
    NXHTTPSession::storeAuthenticationCredentialsInSessionStore(twin);
    EXPECT_EQ(NXHTTPSession::sessionCredentialsStore().size(), 2u);
    NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(twin->credentials);
    EXPECT_EQ(NXHTTPSession::sessionCredentialsStore().size(), 1u);

    struct Case {
        const char* url;
        bool found;
    };
    for (const Case c : {Case{"http://127.0.0.1:8080/a", true}, Case{"http://127.0.0.1:8080/other", true},
                         Case{"http://127.0.0.1:8081/a", false}, Case{"https://127.0.0.1:8080/a", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(NXHTTPSession::findAuthenticationCredentials(U(c.url), std::nullopt) != nullptr, c.found);
    }
}

TEST(NXHTTPRequestBasicHeader, EmptyPasswordKeepsTheColon)
{
    auto r = NXHTTPRequest::requestWithURL(U("http://127.0.0.1/"));
    r->addBasicAuthenticationHeaderWithUsername("user", "");
    EXPECT_EQ(r->requestHeaders().objectForKey("Authorization"), "Basic dXNlcjo=");
}

TEST_F(NXHTTPAuthenticationTest, CancelWhileWaitingForCredentialsEndsTheWait)
{
    auto server = basicServer();
    // A delegate that takes the request and never answers.
    struct Silent : NSObject, NXHTTPRequestAuthenticationDelegate {
        std::atomic<int> calls{0};
        void authenticationNeededForRequest(NXHTTPRequest*) override { ++calls; }
    };
    auto d = std::make_shared<Silent>();
    auto r = NXHTTPRequest::requestWithURL(U(server.url("/c")));
    r->setDelegate(d);
    std::atomic<bool> done{false};
    NSThread::detachNewThreadWithBlock([&] {
        r->startSynchronous();
        done = true;
    });
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return d->calls > 0; }, 10.0));
    EXPECT_FALSE(done);
    r->cancel();
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return done.load(); }, 10.0));
    ASSERT_NE(r->error(), nullptr);
    EXPECT_EQ(r->error()->code(), NXRequestCancelledErrorType);
}

namespace {

// Supplies "alice"/"secret" when the first server asks, and cancels when
// anyone else does: what a person types for one site is for that site alone.
class OneSiteDelegate : public NSObject, public NXHTTPRequestAuthenticationDelegate {
public:
    explicit OneSiteDelegate(uint16_t port) : port_(port) {}
    std::atomic<int> calls{0}, elsewhere{0};

    void authenticationNeededForRequest(NXHTTPRequest* r) override
    {
        ++calls;
        if (r->url()->port() != port_) {
            ++elsewhere;
            return r->cancelAuthentication();
        }
        r->authentication().setUsername("alice");
        r->authentication().setPassword("secret");
        r->retryUsingSuppliedCredentials();
    }

private:
    uint16_t port_;
};

}  // namespace

// A 307 or 308 keeps the method, the body and the request's headers for the
// next hop; when that hop leaves for another host, the credentials meant for
// the first (the caller's, or those supplied after its challenge) stay behind,
// however the other host asks, while the proxy's go on to the proxy.
TEST_F(NXHTTPAuthenticationTest, CredentialsStayBehindWhenA307Or308LeavesForAnotherHost)
{
    const std::string alice = "Basic " + b64("alice:secret");
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        // Asks for credentials of its own, so whatever the request still holds would be offered.
        Server other([](const Request&, Connection& c) { c.send(401, "", {{"WWW-Authenticate", "Basic realm=\"elsewhere\""}}); });
        // Every path wants alice; /start sends on to /inside on the same host, /inside to the other.
        Server first([&](const Request& r, Connection& c) {
            if (r.headers.get("Authorization") != alice)
                return void(c.send(401, "", {{"WWW-Authenticate", "Basic realm=\"staff\""}}));
            c.send(status, "", {{"Location", r.path == "/start" ? "/inside" : other.url("/landing")}});
        });
        struct Case {
            const char* name;
            bool callerGives;  // else a delegate supplies them after the first challenge
        };
        for (const Case c : {Case{"the caller's credentials", true}, Case{"credentials supplied after a challenge", false}}) {
            SCOPED_TRACE(c.name);
            forgetCredentials();
            const size_t servedBefore = other.requestsServed();
            auto r = NXHTTPRequest::requestWithURL(U(first.url("/start")));
            r->appendPostData(NSData{'f', 'o', 'r', 'm'});
            auto d = std::make_shared<OneSiteDelegate>(first.port());
            if (c.callerGives) {
                r->authentication().setUsername("alice");
                r->authentication().setPassword("secret");
            } else {
                r->setDelegate(d);
            }
            r->startSynchronous();
            EXPECT_EQ(r->redirects().redirectCount(), 2);
            EXPECT_EQ(r->response().statusCode(), 401);
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
            // The other host was asked, with the kept body, and never given alice's credentials.
            auto seen = other.requests();
            ASSERT_GT(seen.size(), servedBefore);
            for (size_t i = servedBefore; i < seen.size(); ++i) {
                EXPECT_EQ(seen[i].method, "POST");
                EXPECT_EQ(seen[i].body, "form");
                EXPECT_FALSE(seen[i].headers.has("Authorization")) << *seen[i].headers.get("Authorization");
            }
            // Whoever supplies credentials is asked anew for the other host.
            EXPECT_EQ(d->elsewhere, c.callerGives ? 0 : 1);
            EXPECT_EQ(first.requests().back().path, "/inside");
            EXPECT_EQ(first.requests().back().headers.get("Authorization"), alice);
        }

        // Through a proxy that wants its own credentials: they go on with the
        // request to the new host, the server's do not. The proxy answers for
        // both hosts itself.
        forgetCredentials();
        const std::string from = "127.0.0.1:" + std::to_string(first.port()), to = "127.0.0.1:" + std::to_string(other.port());
        Server proxy([&](const Request& r, Connection& c) {
            if (r.headers.get("Proxy-Authorization") != "Basic " + b64("proxyuser:pw"))
                return void(c.send(407, "", {{"Proxy-Authenticate", "Basic realm=\"gateway\""}}));
            if (r.authority == from) return void(c.send(status, "", {{"Location", "http://" + to + "/landing"}}));
            c.send(200, r.headers.get("Authorization").value_or("none"));
        });
        auto r = NXHTTPRequest::requestWithURL(U("http://" + from + "/start"));
        r->appendPostData(NSData{'f', 'o', 'r', 'm'});
        r->setProxyHost("127.0.0.1");
        r->setProxyPort(proxy.port());
        r->authentication().setUsername("alice");
        r->authentication().setPassword("secret");
        r->authentication().setProxyUsername("proxyuser");
        r->authentication().setProxyPassword("pw");
        r->startSynchronous();
        EXPECT_EQ(r->error(), nullptr);
        EXPECT_EQ(r->response().string(), "none");
        // One 407, then the request to the first host and the one to the other, both with the proxy's credentials.
        auto seen = proxy.requests();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1].headers.get("Authorization"), alice);
        EXPECT_EQ(seen[2].authority, to);
        EXPECT_EQ(seen[2].body, "form");
        EXPECT_EQ(seen[2].headers.get("Proxy-Authorization"), "Basic " + b64("proxyuser:pw"));
    }
}
