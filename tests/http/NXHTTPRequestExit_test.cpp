// A process that ends while asynchronous requests are still starting ends
// cleanly: the request thread stops serving before anything its requests use
// is destroyed, also what its first request made after the thread began.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/testserver/TestServer.h"

namespace {

TEST(NXHTTPRequestExitDeathTest, TheProcessEndsCleanlyWhileRequestsAreStillStarting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testserver::Server server([](const testserver::Request&, testserver::Connection& c) { c.send(200, "ok"); });
            const auto url = NSURL::URLWithString(NSString(server.url("/")));
            // The first request makes the request thread, then (on that thread)
            // its connection pool, cookie store and user agent.
            auto first = NXHTTPRequest::requestWithURL(url);
            first->start();
            if (!NSRunLoop::mainRunLoop()->runUntil([&] { return first->isFinished(); }, 10.0)) std::exit(3);
            // Many more, on kept-alive connections, still starting as the
            // process ends.
            std::vector<std::shared_ptr<NXHTTPRequest>> more;
            for (int i = 0; i < 300; ++i) {
                more.push_back(NXHTTPRequest::requestWithURL(url));
                more.back()->start();
            }
            std::fputs("requests in flight\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "requests in flight");
}

}  // namespace
