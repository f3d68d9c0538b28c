// Crash consistency of what the client keeps below its home: a child process
// makes one change of a store and is killed at each step of its file writes
// in turn (the temporary made, its bytes written, the rename done), as a
// phone kills an app. A relaunch then reads the values from before or all the
// new ones, never a mix, and finds no temporary left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/cfnetwork/NSURLCredentialStorage.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"
#include "protocol/Constant.h"
#include "ui/PixCache.h"

namespace {

namespace fs = std::filesystem;

std::atomic<int> gStepsLeft{0};

void killAtStep()
{
    if (--gStepsLeft == 0) ::kill(::getpid(), SIGKILL);
}

// Names like a write's temporary ("<file>.tmp-<pid>-<n>") below the folder.
std::vector<std::string> temporariesIn(const NSString& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder.str(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".tmp-") != std::string::npos) found.push_back(it->path().string());
    return found;
}

class KillMidWrite : public testing::Test {
protected:
    KillMidWrite() : env_("NX_APP_HOME", home_.path().UTF8String()) { restart(); }
    ~KillMidWrite() override { restart(); }

    // What a new process starts with: every shared store read again.
    static void restart()
    {
        NSUserDefaults::resetStandardUserDefaults();
        NSHTTPCookieStorage::setSharedHTTPCookieStorage(nullptr);
        NSURLCredentialStorage::setSharedCredentialStorage(nullptr);
    }

    // For n = 1, 2, ...: the old set written, then `change` in a child killed
    // at its n-th write step; after each, `check` reads as a relaunch. Ends
    // when a child finishes; the number of children killed.
    int killAtEachStep(const std::function<void()>& writeOldSet, const std::function<void()>& change,
                       const std::function<void(int step)>& check)
    {
        for (int step = 1; step < 64; ++step) {
            fs::remove_all(home_.path().str());
            fs::create_directories(home_.path().str());
            restart();
            writeOldSet();
            restart();
            const pid_t child = fork();
            if (child == 0) {
                gStepsLeft = step;
                NSSetFileWriteHook(&killAtStep);
                change();
                _exit(0);
            }
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            restart();
            check(step);
            EXPECT_EQ(temporariesIn(home_.path()), std::vector<std::string>{}) << "step " << step;
            if (!WIFSIGNALED(status)) return step - 1;
        }
        ADD_FAILURE() << "the change never finished";
        return 0;
    }

    TempFolder home_;
    ScopedEnv env_;
};

// A login to another account: state, remember flag, name and password, and
// the device the account before had chosen forgotten.
TEST_F(KillMidWrite, ALoginLeavesTheSettingsOfTheOneBeforeOrItsOwn)
{
    auto defaults = [] { return NSUserDefaults::standardUserDefaults(); };
    const int kills = killAtEachStep(
        [&] {
            Constant::storeLogin("13800138000", "demo2012", true);
            defaults()->setObject(NSString("PC-HOME-01"), "DeviceId");
            Constant::setUserID("1001");
        },
        [] { Constant::storeLogin("13700137000", "other2012", false); },
        [&](int step) {
            const std::vector<std::string> read = {Constant::userName().str(), Constant::password().str(),
                                                   Constant::isRecordPass() ? "remember" : "forget",
                                                   defaults()->stringForKey("DeviceId").str(), Constant::userID().str()};
            const std::vector<std::string> before = {"13800138000", "demo2012", "remember", "PC-HOME-01", "1001"};
            const std::vector<std::string> after = {"13700137000", "other2012", "forget", "", ""};
            EXPECT_TRUE(read == before || read == after) << "step " << step << ": " << testing::PrintToString(read);
            EXPECT_TRUE(Constant::isLogin());
        });
    EXPECT_GE(kills, 3);  // the temporary made, written, renamed: one write
}

// A capture stored in the picture cache, with its index.
TEST_F(KillMidWrite, APictureCacheWriteLeavesTheOldCaptureOrTheNew)
{
    const NSString folder = home_ / "captures";
    const NSString key = "capture-0915.jpg";
    const NSData oldBytes(3000, 'o'), newBytes(5000, 'n');
    const int kills = killAtEachStep(
        [&] {
            NSFileManager::defaultManager()->createDirectoryAtPath(folder, true);
            NSDataWriteToFile(oldBytes, folder.stringByAppendingPathComponent(key), true);
            PlistValue(PlistValue::Dictionary{{key, PlistValue(NSDate::dateWithTimeIntervalSinceNow(86400))}})
                .writeToFile(folder.stringByAppendingPathComponent("PixCache.plist"), true);
        },
        [&] {
            auto cache = PixCache::initWithDirectory(folder);
            cache->setData(newBytes, key, 86400);
            cache->saveCacheDictionary();
            NSRunLoop::mainRunLoop()->runUntil([&] { return cache->diskOperationQueue()->operationCount() == 0; }, 10);
        },
        [&](int step) {
            auto cache = PixCache::initWithDirectory(folder);
            const auto read = cache->dataForKey(key);
            EXPECT_TRUE(read == oldBytes || read == newBytes) << "step " << step;
            EXPECT_TRUE(cache->hasCacheForKey(key)) << "step " << step;
        });
    EXPECT_GE(kills, 3);
}

// The cookies one response sets, kept for a day.
TEST_F(KillMidWrite, TheCookiesOfOneResponseReachTheFileTogether)
{
    auto receive = [](std::vector<const char*> fields) {
        CFHTTPHeaderFields headers;
        for (const char* field : fields) headers.addValue("Set-Cookie", field);
        auto url = NSURL::URLWithString("http://127.0.0.1/app");
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookies(NSHTTPCookie::cookiesWithResponseHeaderFields(headers, url), url);
    };
    const int kills = killAtEachStep([&] { receive({"session=old; Max-Age=86400"}); },
                                     [&] { receive({"session=new; Max-Age=86400", "choice=new; Max-Age=86400"}); },
                                     [&](int step) {
                                         std::vector<std::string> read;
                                         for (const auto& c : NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies())
                                             read.push_back(c->name().str() + "=" + c->value().str());
                                         const std::vector<std::string> before = {"session=old"};
                                         const std::vector<std::string> after = {"session=new", "choice=new"};
                                         EXPECT_TRUE(read == before || read == after)
                                             << "step " << step << ": " << testing::PrintToString(read);
                                     });
    EXPECT_GE(kills, 3);
}

// Credentials kept for good, replaced.
TEST_F(KillMidWrite, ACredentialKeptForGoodIsTheOldOrTheNew)
{
    auto space = NSURLProtectionSpace::initWithHost("127.0.0.1", 443, "https", "staff", NSURLAuthenticationMethodDefault);
    auto keep = [&](const char* password) {
        NSURLCredentialStorage::sharedCredentialStorage()->setDefaultCredential(
            NSURLCredential::credentialWithUser("ann", password, NSURLCredentialPersistencePermanent), *space);
    };
    const int kills = killAtEachStep([&] { keep("old-secret"); }, [&] { keep("new-secret"); }, [&](int step) {
        auto credential = NSURLCredentialStorage::sharedCredentialStorage()->defaultCredentialForProtectionSpace(*space);
        ASSERT_NE(credential, nullptr) << "step " << step;
        EXPECT_TRUE(credential->password() == "old-secret" || credential->password() == "new-secret") << "step " << step;
    });
    EXPECT_GE(kills, 3);
}

}  // namespace
