// Where the service lives and who answered for it: a host written as an IPv6
// address, and replies that are not the service's (a network's sign-in page,
// a redirect elsewhere) told apart from the service failing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/MsgService.h"
#include "protocol/ServiceConfig.h"
#include "protocol/ServiceFailure.h"
#include "protocol/WebService.h"
#include "tests/protocol/ServiceFixture.h"
#include "tools/testserver/TestServer.h"

namespace {

using testserver::Connection;
using testserver::Request;

bool ipv6LoopbackWorks()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return bound;
}

const NSString kHomePage = "<?xml version='1.0' encoding='utf-8' ?><MSG><HEAD><TYPE>RQHomePage</TYPE></HEAD><BODY/></MSG>";

}  // namespace

TEST(ServiceConfig, AnIPv6HostIsBracketedInEveryAddress)
{
    struct Case {
        const char* host;
        const char* url;
    };
    ::setenv("NX_SERVICE_PORT", "8080", 1);
    for (const Case& c : {Case{"::1", "http://[::1]:8080/ZAZORE2.2/MsgService.asmx"},
                          Case{"[::1]", "http://[::1]:8080/ZAZORE2.2/MsgService.asmx"},
                          Case{"127.0.0.1", "http://127.0.0.1:8080/ZAZORE2.2/MsgService.asmx"},
                          Case{"service.example", "http://service.example:8080/ZAZORE2.2/MsgService.asmx"}}) {
        SCOPED_TRACE(c.host);
        ::setenv("NX_SERVICE_HOST", c.host, 1);
        EXPECT_EQ(ServiceConfig::messageEndpoint(), NSString(c.url));
        EXPECT_TRUE(NSURL::URLWithString(ServiceConfig::authEndpoint())) << "not a URL";
    }
    ::unsetenv("NX_SERVICE_HOST");
    ::unsetenv("NX_SERVICE_PORT");
}

// The service reached at "::1": the network is found, the login and a
// message go through.
class ServiceOnIPv6 : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        if (!ipv6LoopbackWorks()) GTEST_SKIP() << "this machine has no IPv6 loopback";
        testserver::Server::Options options;
        options.ipv6 = true;
        onIPv6 = std::make_unique<servicedouble::ServiceDouble>(options);
        pointAt(onIPv6->port());
        ::setenv("NX_SERVICE_HOST", "::1", 1);
    }
    void TearDown() override
    {
        if (onIPv6) onIPv6->stop();
        ::unsetenv("NX_SERVICE_HOST");
        ServiceFixture::TearDown();
    }
    std::unique_ptr<servicedouble::ServiceDouble> onIPv6;
};

TEST_F(ServiceOnIPv6, TheLoginAndAMessageGoThrough)
{
    EXPECT_TRUE(Constant::testConnection()) << "the network counts as missing";
    onIPv6->replyLogin({{"RetNo", "0"}, {"TaoCan", "A"}});
    EXPECT_EQ(WebService::loginByUserName("parent01", "secret01").valueOr(NSString()), "0");
    onIPv6->reply("RQHomePage", "<Code>0</Code>");
    EXPECT_TRUE(MsgService::sendRequestOnMainThread(kHomePage));
    EXPECT_EQ(onIPv6->exchangeCount(), 2u);
}

// Replies that are not the service's are told apart from a service that
// fails: a sign-in page where the envelope belongs (said so by its type or
// its first element), 511, a redirect to another host. A redirect to the
// service's own host, or an error page of the service, is its failure.
class WhoAnswered : public ServiceFixture {};

TEST_F(WhoAnswered, SignInPagesAndRedirectsAreNotTheService)
{
    struct Case {
        const char* name;
        int status;
        testserver::Headers headers;
        const char* body;
        ServiceFailure::Kind kind;
    };
    const std::string page = "<!DOCTYPE html><html><body>Sign in to the network</body></html>";
    const Case cases[] = {
        {"HTML by its type", 200, {{"Content-Type", "text/html"}}, "<p>Welcome</p>", ServiceFailure::Kind::NotTheService},
        {"HTML by its first element", 200, {{"Content-Type", "text/xml"}}, "\n  <HTML><body>hi</body></HTML>",
         ServiceFailure::Kind::NotTheService},
        {"511", 511, {{"Content-Type", "text/plain"}}, "sign in first", ServiceFailure::Kind::NotTheService},
        {"redirect elsewhere", 302, {{"Location", "http://portal.example/login"}}, "", ServiceFailure::Kind::NotTheService},
        {"redirect to the same host", 302, {{"Location", "/ZAZORE2.2/Other.asmx"}}, "", ServiceFailure::Kind::NotTheService},
        {"the service's error page", 500, {{"Content-Type", "text/html"}}, "<html>error</html>", ServiceFailure::Kind::NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testserver::Server answering([&](const Request&, Connection& conn) {
            conn.send(c.status, c.body, c.headers);
        });
        pointAt(answering.port());
        const ServiceReply<NSString> reply = MsgService::sendRequestOnMainThread(kHomePage);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.failure().kind, c.kind);
        EXPECT_EQ(answering.requestsServed(), 1u) << "a redirect was followed";
    }
    // The service answering again is no failure.
    pointAt(service.port());
    service.reply("RQHomePage", "<Code>0</Code>");
    EXPECT_TRUE(MsgService::sendRequestOnMainThread(kHomePage));
}
