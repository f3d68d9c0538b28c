#include "http/NXFormDataRequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSClock.h"
#include "platform/testing/TempFolder.h"
#include "tools/testserver/TestServer.h"

namespace fs = std::filesystem;
using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// Echoes what arrived so the test can compare the body byte for byte.
struct EchoServer {
    Request last;
    std::mutex lock;
    Server server{[this](const Request& r, Connection& c) {
        {
            std::lock_guard g(lock);
            last = r;
        }
        c.send(200, "ok");
    }};
    std::shared_ptr<NXFormDataRequest> form() { return NXFormDataRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/form")))); }
    Request received()
    {
        std::lock_guard g(lock);
        return last;
    }
};

NSData bytes(const std::string& s) { return NSData(s.begin(), s.end()); }

}  // namespace

TEST(NXFormDataRequest, URLEncodedValuesAreEscapedAndJoined)
{
    EchoServer echo;
    auto r = echo.form();
    r->addPostValue(NSString("1"), "a");
    r->addPostValue(NSString("x y:/?#[]@!$&'()*+,;=\"<>%{}|\\^~`-_."), "b");
    r->addPostValue(std::make_shared<NSBox<NSString>>(NSString("5")), "n");
    r->startSynchronous();
    ASSERT_FALSE(r->error());
    auto req = echo.received();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.headers.get("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(req.body,
              "a=1&b=x%20y%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%22%3C%3E%25%7B%7D%7C%5C%5E%7E%60-_.&n=5");
}

TEST(NXFormDataRequest, SetPostValueReplacesEveryEntryOfTheKeyAndGoesLast)
{
    auto r = NXFormDataRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1/"));
    r->addPostValue(NSString("1"), "k");
    r->addPostValue(NSString("2"), "other");
    r->addPostValue(NSString("3"), "k");
    r->setPostValue(NSString("4"), "k");
    ASSERT_EQ(r->postData().size(), 2u);
    EXPECT_EQ(r->postData()[1].key, "k");
    EXPECT_EQ(r->postData()[1].value, "4");
    auto c = r->copy();
    c->addPostValue(NSString("5"), "z");
    EXPECT_EQ(r->postData().size(), 2u);
    EXPECT_EQ(c->postData().size(), 3u);
}

TEST(NXFormDataRequest, MultipartBodiesArriveByteForByte)
{
    const std::string B = "0xKhTmLbOuNdArY";
    fs::path file = fs::temp_directory_path() / ("nxform-" + std::to_string(getpid()) + ".txt");
    std::ofstream(file) << "file contents\n";
    struct Case {
        const char* name;
        std::function<void(NXFormDataRequest&)> fill;
        std::string body;
    };
    const Case cases[] = {
        {"one value", [](NXFormDataRequest& r) { r.setPostFormat(0); r.addPostValue(NSString("1"), "a"); },
         "--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + B + "--\r\n"},
        {"bytes only switch to multipart", [](NXFormDataRequest& r) { r.addData(bytes("xyz"), "up"); },
         "--" + B + "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"file\"\r\nContent-Type: application/octet-stream\r\n\r\nxyz\r\n--" + B + "--\r\n"},
        {"value then file",
         [&](NXFormDataRequest& r) { r.addPostValue(NSString("v"), "a"); r.addFile(NSString(file.string()), "f"); },
         "--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--" + B +
             "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + file.filename().string() +
             "\"\r\nContent-Type: text/plain\r\n\r\nfile contents\n\r\n--" + B + "--\r\n"},
        {"names with CR, LF and quotes are escaped",
         [](NXFormDataRequest& r) { r.addData(bytes("d"), "x\"\r\ny.bin", "image/png", "k\"\r\n"); },
         "--" + B + "\r\nContent-Disposition: form-data; name=\"k%22%0D%0A\"; filename=\"x%22%0D%0Ay.bin\"\r\nContent-Type: image/png\r\n\r\nd\r\n--" + B + "--\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EchoServer echo;
        auto r = echo.form();
        c.fill(*r);
        r->startSynchronous();
        ASSERT_FALSE(r->error()) << r->error()->localizedDescription().str();
        auto req = echo.received();
        EXPECT_EQ(req.headers.get("Content-Type"), "multipart/form-data; charset=utf-8; boundary=" + B);
        EXPECT_EQ(req.body, c.body);
        EXPECT_EQ(r->postFormat(), 0);
    }
    fs::remove(file);
}

TEST(NXFormDataRequest, RefusesBodiesThatCannotBeSentIntact)
{
    EchoServer echo;
    auto boundary = echo.form();
    boundary->addData(bytes("evil\r\n--0xKhTmLbOuNdArY--\r\n"), "f");
    boundary->startSynchronous();
    ASSERT_TRUE(boundary->error());
    EXPECT_EQ(boundary->error()->code(), NXInternalErrorWhileBuildingRequestType);

    auto missing = echo.form();
    missing->addFile(NSString("/nonexistent/nothing.txt"), "f");
    ASSERT_TRUE(missing->error());
    EXPECT_EQ(missing->error()->localizedDescription(), "No file exists at /nonexistent/nothing.txt");
    missing->startSynchronous();
    EXPECT_EQ(echo.server.requestsServed(), 0u);
}

TEST(NXFormDataRequest, BuildingTwiceWritesTheBodyOnce)
{
    auto r = NXFormDataRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1/"));
    r->addPostValue(NSString("1"), "a");
    r->buildPostBody();
    r->buildPostBody();
    ASSERT_TRUE(r->postBody());
    EXPECT_EQ(std::string(r->postBody()->begin(), r->postBody()->end()), "a=1");
    EXPECT_EQ(r->postLength(), 3u);
}

// The body a form assembles in a file lasts until the request ends: a 307
// or 308 sends it again whole to the next hop, a 302 or 303 goes on without it, and
// in every case the file is gone at the end.
TEST(NXFormDataRequest, AFileFormFollowsARedirectAndThenRemovesItsBody)
{
    NSClock::useVirtualClock();  // the request could only end by the server giving up
    TempFolder folder;
    NSString upload = folder / "upload.bin";
    std::string contents(3000, '\0');
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 31 % 256);
    std::ofstream(upload.str(), std::ios::binary) << contents;
    Server::Options quick;
    quick.ioTimeout = testserver::Millis(2000);  // a body that never comes ends the exchange
    Server server(
        [](const Request& r, Connection& c) {
            if (r.path == "/loop") return (void)c.send(307, "", {{"Location", "/loop"}});
            if (r.path != "/landing") return (void)c.send(std::stoi(r.path.substr(1)), "", {{"Location", "/landing"}});
            c.send(200, r.method + " " + std::to_string(r.body.size()));
        },
        quick);
    struct Case {
        const char* path;
        bool resent;
        int error;  // 0: none
    };
    for (const Case& c : {Case{"/307", true, 0}, Case{"/308", true, 0}, Case{"/302", false, 0}, Case{"/303", false, 0},
                          Case{"/loop", true, NXTooMuchRedirectionErrorType}}) {
        SCOPED_TRACE(c.path);
        size_t before = server.requests().size();
        auto r = NXFormDataRequest::requestWithURL(NSURL::URLWithString(NSString(server.url(c.path))));
        r->addPostValue(NSString("v"), "a");
        r->addFile(upload, "f");
        r->buildPostBody();
        NSString body = r->postBodyFilePath();
        ASSERT_FALSE(body.isNil());
        const auto length = r->postLength();
        r->startSynchronous();
        auto seen = server.requests();
        ASSERT_GT(seen.size(), before + 1);
        const Request& first = seen[before];
        EXPECT_EQ(first.body.size(), length);
        if (c.error) {
            ASSERT_TRUE(r->error());
            EXPECT_EQ(r->error()->code(), c.error);
            for (size_t i = before; i < seen.size(); ++i) EXPECT_TRUE(seen[i].body == first.body) << i;
        } else {
            ASSERT_FALSE(r->error()) << r->error()->localizedDescription().str();
            const Request& next = seen[before + 1];
            EXPECT_EQ(next.method, c.resent ? "POST" : "GET");
            EXPECT_TRUE(next.body == (c.resent ? first.body : std::string()));
            EXPECT_EQ(r->response().string(), NSString(next.method + " " + std::to_string(next.body.size())));
        }
        EXPECT_FALSE(fs::exists(body.str())) << "the body file outlived the request";
    }
    NSClock::useRealClock();
}
