// The engine keeps class-wide state (session cookies and credentials, the
// shared cookie store, the bandwidth limit). Each test starts without what an
// earlier one in the same process left there, and with a home folder of the
// process's own (a request's temporaries live below it) unless it names one.

#include <gtest/gtest.h>

#include <cstdlib>

#include "http/NXHTTPBandwidth.h"
#include "http/NXHTTPRequest.h"
#include "http/NXHTTPSession.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/testing/TempFolder.h"

namespace {

class ForgetSharedState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        static TempFolder home;
        ::setenv("NX_APP_HOME", home.path().UTF8String(), 1);
        NXHTTPSession::clearSession();
        auto store = NSHTTPCookieStorage::sharedHTTPCookieStorage();
        for (const auto& cookie : store->cookies()) store->deleteCookie(cookie);
        NXHTTPBandwidth::setMaxBandwidthPerSecond(0);
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetSharedState);
    return true;
}();

}  // namespace
