// A request's own temporaries (the body a form assembles on disk): where they
// live, who may read them, and that nothing planted at their names is
// written through.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "http/NXFormDataRequest.h"
#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/testing/TempFolder.h"
#include "tools/testserver/TestServer.h"

namespace fs = std::filesystem;
using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

std::shared_ptr<NSURL> U(const std::string& s) { return NSURL::URLWithString(NSString(s)); }

bool pumpUntil(const std::function<bool()>& done, double seconds = 15.0)
{
    return NSRunLoop::mainRunLoop()->runUntil(done, seconds);
}

// ---- Temporaries ----------------------------------------------------------------

// The regular files of a request's temporaries in a folder.
std::vector<fs::path> temporaries(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind("nxhttp", 0) == 0 && fs::is_regular_file(fs::symlink_status(e.path())))
            found.push_back(e.path());
    return found;
}

// A form that streams its body from disk, sent to a server that answers
// only once `release` is set; the server notes that the request came.
struct HeldForm {
    explicit HeldForm(const fs::path& upload, bool compressed)
        : server([this](const Request& r, Connection& c) {
              body = r.body;
              arrived = true;
              while (!release && c.delay(testserver::Millis(5))) {
              }
              c.send(200, "kept " + std::to_string(r.body.size()));
          })
    {
        request = NXFormDataRequest::requestWithURL(U(server.url("/upload")));
        request->addPostValue(NSString("s3cret-typed"), "password");
        request->addFile(NSString(upload.string()), "file");
        request->setShouldCompressRequestBody(compressed);
    }
    std::atomic<bool> arrived{false}, release{false};
    std::string body;
    Server server;
    std::shared_ptr<NXFormDataRequest> request;
};

TEST(RequestTemporaries, LiveInTheApplicationsFolderForTheUserAloneUntilTheRequestEnds)
{
    TempFolder folder;
    const fs::path upload = (folder / "upload.bin").str();
    std::ofstream(upload, std::ios::binary) << std::string(5000, 'u');
    const fs::path tmp = NSTemporaryDirectory().str();
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        HeldForm form(upload, compressed);
        form.request->startAsynchronous();
        ASSERT_TRUE(pumpUntil([&] { return form.arrived.load(); }));
        const auto held = temporaries(tmp);
        EXPECT_EQ(held.size(), compressed ? 2u : 1u);
        for (const auto& path : held) {
            struct stat st{};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
        }
        form.release = true;
        ASSERT_TRUE(pumpUntil([&] { return form.request->isFinished(); }));
        ASSERT_FALSE(form.request->error()) << form.request->error()->localizedDescription().str();
        EXPECT_TRUE(temporaries(tmp).empty()) << "a temporary outlived its request";
    }
}

// Links planted at the names the next temporaries would take are passed
// over: their targets stay as they were, and the form goes out whole.
TEST(RequestTemporaries, NeverWriteThroughALinkPlantedAtTheirName)
{
    TempFolder folder;
    const fs::path upload = (folder / "upload.bin").str();
    std::ofstream(upload, std::ios::binary) << std::string(5000, 'u');
    const fs::path target = (folder / "precious.txt").str();
    std::ofstream(target) << "precious";
    const NSString tmp = NSTemporaryDirectory();
    {
        // The folder's first temporary sweeps it (links of this process's
        // pid would go as leftovers): the links are planted after it.
        HeldForm first(upload, false);
        first.release = true;
        first.request->startSynchronous();
        ASSERT_FALSE(first.request->error());
    }
    // The next names: this process's count as it stands, and those after it.
    NSTemporaryFile probe = NSCreateTemporaryFile(tmp, "nxhttp");
    ASSERT_GE(probe.fd, 0);
    ::close(probe.fd);
    NSRemoveTemporaryFile(probe.path);
    const std::string stem = probe.path.str().substr(0, probe.path.str().rfind('-') + 1);
    const long next = std::stol(probe.path.str().substr(stem.size())) + 1;
    for (long n = next; n < next + 20; ++n) fs::create_symlink(target, stem + std::to_string(n));

    HeldForm form(upload, true);
    form.release = true;
    form.request->startSynchronous();
    ASSERT_FALSE(form.request->error()) << form.request->error()->localizedDescription().str();
    const auto sent = nxhttp::uncompressZippedData(NSData(form.body.begin(), form.body.end()));
    ASSERT_TRUE(sent);
    const std::string body(sent->begin(), sent->end());
    EXPECT_NE(body.find(std::string(5000, 'u')), std::string::npos);
    EXPECT_NE(body.find("s3cret-typed"), std::string::npos);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    for (long n = next; n < next + 20; ++n) EXPECT_TRUE(fs::is_symlink(stem + std::to_string(n))) << n;
    EXPECT_TRUE(temporaries(tmp.str()).empty());
}

// A process that ended with a request under way left its temporary: the
// first temporary a process makes in the folder sweeps those of processes
// gone, and keeps a running one's.
TEST(RequestTemporaries, LeftoversOfProcessesGoneAreSweptAtTheFirst)
{
    TempFolder home;
    ::setenv("NX_APP_HOME", home.path().UTF8String(), 1);
    const fs::path tmp = NSTemporaryDirectory().str();
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const fs::path dead = tmp / ("nxhttp.tmp-" + std::to_string(gone) + "-3");
    const fs::path running = tmp / "nxhttp.tmp-1-3";  // pid 1 always runs
    std::ofstream(dead) << "typed once";
    std::ofstream(running) << "being sent";

    TempFolder folder;
    const fs::path upload = (folder / "upload.bin").str();
    std::ofstream(upload, std::ios::binary) << "u";
    HeldForm form(upload, false);
    form.release = true;
    form.request->startSynchronous();
    ASSERT_FALSE(form.request->error());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(running));
}

}  // namespace
