// The socket worker and the HTTP client over loopback against the engine
// relay test server. The relay's host name is seeded into the host-address
// cache with 127.0.0.1 and the server's ephemeral port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/HttpClient.h"
#include "engine/base/VMsgMan.h"
#include "engine/base/VSocket.h"
#include "tests/engine/base/EngineNetwork.h"
#include "tests/engine/base/EngineTestSupport.h"
#include "tests/engine/support/EngineTestHost.h"
#include "tools/testserver/RelayServer.h"

namespace mapengine::test {
namespace {

using testserver::Headers;
using testserver::Millis;
using testserver::RelayServer;
using Mode = RelayServer::Mode;

// The messages after which the client does nothing more for a request by itself. kMsgHttpAskAgain
// belongs here because the client then waits for Resend; kMsgHttpPartial does not, as more data
// follows it.
bool IsTerminal(int message) {
  return message == kMsgHttpComplete || message == kMsgHttpConnectFailed || message == kMsgHttpSendFailed ||
         message == kMsgHttpReceiveFailed || message == kMsgHttpBadReply || message == kMsgHttpAskAgain;
}

// Letters move five places per byte and one more every 977 bytes, so blocks put in the wrong place
// show up: byte 0 is 'a' while byte 20480 is 'g'. Each shorter pattern is a prefix of a longer
// one, which lets a test stand in for a cut reply with Pattern(100).
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    s[i] = static_cast<char>('a' + (i * 31 + i / 977) % 26);
  }
  return s;
}

std::string Gzip(const std::string& text) {
  // The extra 32 bytes leave room for the gzip header and trailer, so one deflate call can finish
  // the stream.
  std::string out(compressBound(text.size()) + 32, '\0');
  z_stream s{};
  // Adding 16 to the window bits makes zlib write the gzip header and trailer itself.
  deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// One owner of a client: its buffer and data-length word.
struct Owner {
  // The client gets raw pointers to buffer and length, so the vector must not be resized while the
  // client is in use. Attach comes last, once type, buffer and time-out are set.
  Owner(int type, int size, unsigned timeout = 10000) : buffer(static_cast<size_t>(size)) {
    client.SetClientType(type);
    client.SetRecvBuffer(buffer.data(), &length, size);
    client.SetTimeout(timeout);
    client.Attach();
  }
  // Detaches while buffer and length still exist, since members are destroyed only after this body
  // has run.
  ~Owner() { client.Detach(); }
  std::string Data() const { return std::string(buffer.begin(), buffer.begin() + length); }
  // The id is a local copy, so anything RequestGet writes back to it is lost here; the test of a
  // repeated get calls RequestGet directly to see that value.
  int Get(const std::string& url, int id = 7) { return client.RequestGet(CVString(url.c_str()), id, 1); }

  // The client is declared last and therefore destroyed first, before the buffer and the length
  // word it was given.
  std::vector<unsigned char> buffer;
  int length = 0;
  CHttpClient client;
};

class NetHttp : public EngineTest {
protected:
  // The order matters: the relay picks its port when it is built, and only then can the host cache
  // be pointed at it.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(net.Start());
    relay = std::make_unique<RelayServer>();
    SeedRelay(relay->port());
  }
  // Takes things down in the reverse order of SetUp. Owners are locals of the test bodies, so they
  // have already detached from their clients when this runs.
  void TearDown() override {
    relay.reset();
    net.Stop();
    EngineTest::TearDown();
  }

  void SeedRelay(uint16_t port) { net.SeedRelay(port); }

  // Collects normal-queue messages until a terminal one (returned) or the
  // time-out (0).
  int WaitTerminal(std::vector<tagEngineMsg>* seen = nullptr, Millis timeout = Millis(20000)) {
    int terminal = 0;
    PumpEngineUntil([&] { return terminal != 0; },
                    [&] {
                      tagEngineMsg msg;
                      if (!msgs->PopMessage(msgs->GetRing(1), msg)) {
                        return false;
                      }
                      if (seen) {
                        seen->push_back(msg);
                      }
                      if (IsTerminal(msg.message)) {
                        lastTerminal = msg;
                        terminal = msg.message;
                      }
                      return true;
                    },
                    timeout);
    return terminal;
  }

  EngineNetwork net;
  // These refer to the pointers inside net, not to the objects behind them, so they remain right
  // when net sets or replaces those objects. net has to be declared before them.
  std::unique_ptr<CVMsgMan>& msgs = net.msgs;
  std::unique_ptr<CVSocketMan>& sockets = net.sockets;
  std::unique_ptr<CHostAddrCache>& cache = net.cache;
  std::unique_ptr<RelayServer> relay;
  tagEngineMsg lastTerminal{};
};

const std::string kUrl = "http://tiles.example/tile?x=1&y=2";

TEST_F(NetHttp, SmallReplyThroughTheRelayPerClientType) {
  // The client type picks the tail that the relay address ends with; types 9 and 12 show that
  // several types share a value.
  struct Case {
    int type;
    const char* tail;
  } cases[] = {{0, "&rc=0"}, {1, "&rc=1"}, {11, "&rc=2&pro=sdk"}, {12, "&rc=1"}, {9, "&rc=0"}};
  std::string body = Pattern(500);
  relay->add(kUrl, {body});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Owner owner(c.type, 256000);
    // The id differs per type, so a message left over from an earlier case could not pass for this
    // one.
    ASSERT_EQ(owner.Get(kUrl, 40 + c.type), 1);
    ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
    EXPECT_EQ(lastTerminal.wParam, c.type);
    EXPECT_EQ(lastTerminal.lParam, 40 + c.type);
    EXPECT_EQ(owner.Data(), body);
    const testserver::Request request = relay->server().requests().back();
    // The wanted address travels as one query value, so everything in it but letters and digits is
    // escaped, the dot too: "tiles.example" becomes "tiles%2Eexample".
    EXPECT_EQ(request.target, "/?qt=rg&url=http%3A%2F%2Ftiles%2Eexample%2Ftile%3Fx%3D1%26y%3D2" + std::string(c.tail));
    // The size is unknown when the first request goes out, so it asks for a full block of 20480
    // bytes even though the body has only 500.
    EXPECT_EQ(request.headers.get("Range"), "bytes=0-20479");
    EXPECT_EQ(request.headers.get("Host"), "map.vuriv.com:80");
    EXPECT_EQ(request.headers.get("Connection"), "Keep-Alive");
    // The header is absent because SetAcceptGzip was not called; the test of encodings covers the
    // other side.
    EXPECT_FALSE(request.headers.has("Accept-Encoding"));
  }
}

// A request made while the engine is stopped is accepted and held, not refused: nothing connects
// until handlers are set again, and then the same request completes without being repeated.
TEST_F(NetHttp, StoppedEngineDoesNoSocketWorkUntilStartedAgain) {
  relay->add(kUrl, {Pattern(100)});
  ASSERT_EQ(msgs->StartTimerThread(), 1);
  msgs->Reset();
  Owner owner(0, 4096);
  ASSERT_EQ(owner.Get(kUrl), 1);
  // Expects the wait to run out: 300 ms without a connection is the evidence that the worker left
  // the request alone.
  EXPECT_FALSE(relay->server().waitForConnections(1, Millis(300)));
  ASSERT_EQ(msgs->SetHandlers([](void*, int, int, int) { return 0; }, [](void*, int, int, int) { return 0; }), 1);
  // Wakes the worker so that it looks at its sockets again now that the handlers are back.
  sockets->Wake();
  EXPECT_EQ(WaitTerminal(), kMsgHttpComplete);
  msgs->StopTimerThread();
}

TEST_F(NetHttp, SequentialRequestsReuseTheKeptConnection) {
  relay->add(kUrl, {Pattern(300)});
  relay->add(kUrl + "2", {Pattern(400)});
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  ASSERT_EQ(owner.Get(kUrl + "2"), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(owner.Data(), Pattern(400));
  // Two requests over one accepted connection show that the second went out on the kept one; a
  // reconnect would make this 2.
  EXPECT_EQ(relay->server().connectionsAccepted(), 1u);
  EXPECT_EQ(relay->server().requestsServed(), 2u);
}

// The number of requests is the size divided by 20480, rounded up: 50000 gives 3, 90000 gives 5,
// and the step from 20480 to 20481 adds one.
TEST_F(NetHttp, LargeReplyIsFetchedInParallelRangedBlocks) {
  struct Case {
    size_t size;
    size_t requests;
  } cases[] = {{50000, 3}, {90000, 5}, {20480, 1}, {20481, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A new relay per case starts the counters at zero. It has a port of its own, so the cache
    // must be seeded again before the next connect.
    relay = std::make_unique<RelayServer>();
    SeedRelay(relay->port());
    std::string body = Pattern(c.size);
    relay->add(kUrl, {body});
    Owner owner(1, 256000);
    ASSERT_EQ(owner.Get(kUrl), 1);
    ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
    EXPECT_TRUE(owner.Data() == body) << owner.length;
    EXPECT_EQ(relay->server().requestsServed(), c.requests);
    EXPECT_LE(relay->server().connectionsAccepted(), 3u);
    // The set shows that each expected range was asked for, and the exact request count above
    // rules out repeats. The last range is not cut to the body: for 50000 bytes it is 40960-61439.
    std::set<std::string> ranges;
    for (const std::string& r : relay->ranges()) {
      ranges.insert(r);
    }
    for (size_t start = 0; start < c.size; start += 20480) {
      EXPECT_EQ(ranges.count("bytes=" + std::to_string(start) + "-" + std::to_string(start + 20479)), 1u) << start;
    }
  }
}

TEST_F(NetHttp, ThreeConnectionsAtOnce) {
  std::string body = Pattern(60000);
  RelayServer::Resource slow{body, Mode::Slow};
  // The 60000 bytes make three blocks. The delay keeps each connection busy long enough for the
  // others to open; with quick replies one connection could serve several blocks and the exact
  // count of 3 would not hold.
  slow.delay = Millis(300);
  relay->add(kUrl, slow);
  Owner owner(1, 256000);
  ASSERT_EQ(owner.Get(kUrl), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_TRUE(owner.Data() == body);
  EXPECT_EQ(relay->server().connectionsAccepted(), 3u);
}

TEST_F(NetHttp, ReplyFramingAndEncodings) {
  std::string body = Pattern(30000);
  std::string twoMembers = Gzip("first member,") + Gzip(body);
  std::string badCrc = Gzip(body);
  // The checksum fills bytes 8 to 5 from the end, so this flips a bit in it and leaves the
  // compressed data and the length whole.
  badCrc[badCrc.size() - 6] ^= 0x40;
  RelayServer::Resource chunked{body, Mode::Chunked};
  chunked.chunkSize = 7000;
  RelayServer::Resource gzipped{twoMembers};
  gzipped.headers = Headers{{"Content-Encoding", "gzip"}};
  RelayServer::Resource corrupt{badCrc};
  corrupt.headers = Headers{{"Content-Encoding", "gzip"}};
  RelayServer::Resource closing{body, Mode::NoLengthThenClose};
  RelayServer::Resource wrongStart{body, Mode::WrongRangeStart};
  // size is the receive buffer given to the owner. The last two cases exceed it in different ways:
  // 50000 plain bytes against 30000, and gzip data that decodes to 13 + 30000 = 30013 bytes
  // against 20000. Both fail instead of delivering a shortened body.
  struct Case {
    const char* name;
    RelayServer::Resource resource;
    int size;
    int message;
    std::string expected;
  } cases[] = {
      {"chunked", chunked, 256000, kMsgHttpComplete, body},
      {"gzip with two members", gzipped, 256000, kMsgHttpComplete, "first member," + body},
      {"gzip with a bad crc", corrupt, 256000, kMsgHttpBadReply, ""},
      {"no length, then close", closing, 256000, kMsgHttpComplete, body},
      {"range starts elsewhere", wrongStart, 256000, kMsgHttpBadReply, ""},
      {"over the buffer", RelayServer::Resource{Pattern(50000)}, 30000, kMsgHttpBadReply, ""},
      {"gzip decoding over the buffer", gzipped, 20000, kMsgHttpBadReply, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relay->add(kUrl, c.resource);
    Owner owner(0, c.size);
    owner.client.SetAcceptGzip(1);
    ASSERT_EQ(owner.Get(kUrl), 1);
    ASSERT_EQ(WaitTerminal(), c.message);
    // After a failure only the message is checked; what the buffer then holds is left open.
    if (c.message == kMsgHttpComplete) {
      EXPECT_TRUE(owner.Data() == c.expected) << owner.length;
      EXPECT_EQ(relay->server().requests().back().headers.get("Accept-Encoding"), "gzip");
    }
  }
}

TEST_F(NetHttp, OwnersSeeOnlyBodyBytesWhileTheReplyArrivesInAnyFraming) {
  // Owners read their buffer as it grows (tile packs are split on every
  // partial report): whatever the framing, it holds a prefix of the body.
  const std::string body = Pattern(30000);
  RelayServer::Resource oneChunk{body, Mode::Chunked};
  RelayServer::Resource smallChunks{body, Mode::Chunked};
  smallChunks.chunkSize = 1000;
  smallChunks.delay = Millis(2);
  // A relay that re-frames a reply in chunks may leave its length on: the
  // chunks measure the body, and the last one ends it.
  auto withLength = [](RelayServer::Resource resource, size_t length) {
    resource.headers = testserver::Headers{{"Content-Length", std::to_string(length)}};
    return resource;
  };
  struct Case {
    const char* name;
    RelayServer::Resource resource;
  } cases[] = {
      {"with a length", RelayServer::Resource{body}},
      {"chunked in one chunk", oneChunk},
      {"chunked in small chunks with pauses", smallChunks},
      {"chunked with the body's length too", withLength(smallChunks, body.size())},
      {"chunked with a shorter length", withLength(oneChunk, body.size() / 2)},
      {"chunked with a longer length", withLength(smallChunks, body.size() + 1000)},
      {"closed by the server without a length", RelayServer::Resource{body, Mode::NoLengthThenClose}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relay->add(kUrl, c.resource);
    Owner owner(0, 256000);
    owner.client.SetNotifyPartial(1);
    ASSERT_EQ(owner.Get(kUrl), 1);
    int terminal = 0;
    int partials = 0;
    // WaitTerminal would pass over the partial reports, so this test pumps by itself and checks
    // the buffer at each of them.
    PumpEngineUntil([&] { return terminal != 0; },
                    [&] {
                      tagEngineMsg msg;
                      if (!msgs->PopMessage(msgs->GetRing(1), msg)) {
                        return false;
                      }
                      if (msg.message == kMsgHttpPartial) {
                        // The reply may still be arriving while this runs. The acquire load keeps
                        // the buffer reads below from moving ahead of the length, and the length
                        // may already be greater than when the report was posted, which is why
                        // only the prefix property is checked.
                        const int length = __atomic_load_n(&owner.length, __ATOMIC_ACQUIRE);
                        ++partials;
                        EXPECT_TRUE(length >= 0 && length <= static_cast<int>(body.size()) &&
                                    std::equal(owner.buffer.begin(), owner.buffer.begin() + length, body.begin()))
                            << "report " << partials << ", " << length << " bytes";
                      }
                      terminal = IsTerminal(msg.message) ? msg.message : 0;
                      return true;
                    });
    ASSERT_EQ(terminal, kMsgHttpComplete);
    EXPECT_GT(partials, 0);
    EXPECT_TRUE(owner.Data() == body) << owner.length;
    // Nothing of the reply is left on the connection for the next one.
    ASSERT_EQ(owner.Get(kUrl), 1);
    // Unread bytes of the first reply would be taken for the start of this one and spoil it. The
    // same address can be asked for again because the first request has ended; a repeat is ignored
    // only while one is running.
    ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
    EXPECT_TRUE(owner.Data() == body) << owner.length;
  }
}

TEST_F(NetHttp, BadChunkedFramingIsABadReply) {
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each framing breaks one rule and is otherwise well formed. In the last one the value is still
  // 5, so only the number of digits can be the reason for refusal.
  for (const std::string framing : {"5\r\nabcde\r\n0\r\n\r\nXYZ",      // bytes after the last chunk
                                    "5\r\nabcdeQQ0\r\n\r\n",             // data without its line end
                                    "g\r\nabcde\r\n0\r\n\r\n",           // a size that is not hexadecimal
                                    "000000005\r\nabcde\r\n0\r\n\r\n"}) {  // a size line of 9 digits
    SCOPED_TRACE(framing);
    // A bare server writes the bytes exactly as given, which a relay that frames its own chunks
    // would not do. It is declared before the owner, so it outlives the client that talks to it.
    testserver::Server raw([&](const testserver::Request&, testserver::Connection& c) { c.write(head + framing); });
    SeedRelay(raw.port());
    Owner owner(0, 256000);
    ASSERT_EQ(owner.Get(kUrl), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpBadReply);
  }
}

// An answer with an error status did arrive, so it ends as a bad reply and not as a receive
// failure, and the error page is not delivered as data.
TEST_F(NetHttp, ErrorStatusesAreFailures) {
  for (int status : {404, 500, 403}) {
    SCOPED_TRACE(status);
    RelayServer::Resource r{"error page", Mode::Status};
    r.status = status;
    relay->add(kUrl, r);
    Owner owner(0, 256000);
    ASSERT_EQ(owner.Get(kUrl), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpBadReply);
  }
  Owner owner(0, 256000);
  // Nothing was added to the relay under this address, so the relay's own answer for an unknown
  // key is what gets tested.
  ASSERT_EQ(owner.Get("http://tiles.example/unknown"), 1);
  EXPECT_EQ(WaitTerminal(), kMsgHttpBadReply);
}

// The client does not follow a redirect by itself. It stores the new address, reports
// kMsgHttpAskAgain with the request's id, and goes there only when the owner calls Resend.
TEST_F(NetHttp, RedirectsAskAgainAndAreLimited) {
  const std::string target = "http://tiles.example/moved";
  RelayServer::Resource redirect{"", Mode::Redirect};
  redirect.location = target;
  relay->add(kUrl, redirect);
  relay->add(target, {Pattern(800)});
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl, 9), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpAskAgain);
  EXPECT_EQ(lastTerminal.lParam, 9);
  CVString url;
  // By now the stored address is the redirect's target and no longer the one passed to Get.
  ASSERT_EQ(owner.client.GetRequestUrl(1, url), 1);
  EXPECT_EQ(url.Compare(target.c_str()), 0);
  ASSERT_EQ(owner.client.Resend(1), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(owner.Data(), Pattern(800));
  EXPECT_EQ(relay->keys().back(), target);

  // A redirect without a location gives nowhere to go, so it fails at once instead of asking
  // again.
  RelayServer::Resource nowhere{"", Mode::Redirect};
  relay->add(kUrl, nowhere);
  ASSERT_EQ(owner.Get(kUrl), 1);
  EXPECT_EQ(WaitTerminal(), kMsgHttpBadReply);

  // The resource points back to itself, so only the client's own limit can end the exchange.
  RelayServer::Resource loop{"", Mode::Redirect};
  loop.location = kUrl;
  relay->add(kUrl, loop);
  ASSERT_EQ(owner.Get(kUrl), 1);
  int asked = 0;
  int message;
  // A time-out returns 0 and ends the loop too, and the check on message below then reports it.
  while ((message = WaitTerminal()) == kMsgHttpAskAgain) {
    ++asked;
    owner.client.Resend(1);
  }
  EXPECT_EQ(message, kMsgHttpBadReply);
  // The redirect followed by the first request on this client is not counted here: each new Get
  // starts from zero.
  EXPECT_EQ(asked, CHttpClient::kMaxRedirects);
}

TEST_F(NetHttp, DroppedBodyResumesAtItsPosition) {
  std::string body = Pattern(500);
  RelayServer::Resource drop{body, Mode::DropMidBody};
  // The relay cuts the connection after 100 body bytes, one time only, so the second attempt can
  // deliver the rest.
  drop.dropAfter = 100;
  drop.drops = 1;
  relay->add(kUrl, drop);
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(owner.Data(), body);
  ASSERT_EQ(relay->ranges().size(), 2u);
  // The second request starts at the first missing byte and keeps the old end of the block. The
  // 100 bytes already received stay in the buffer, and the full comparison above shows that the
  // two parts join without a gap.
  EXPECT_EQ(relay->ranges()[1], "bytes=100-20479");
}

TEST_F(NetHttp, BodyCutAtTheSamePlaceEveryTimeFailsAfterThreeAttempts) {
  // A server that ignores Range and cuts every answer after 100 bytes: each
  // attempt starts over and gets no further than the one before.
  testserver::Server cutting([](const testserver::Request&, testserver::Connection& c) {
    // The answer is a plain 200 with no range information, so the client can't join it to what it
    // already has and must take it from the first byte.
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + Pattern(100));
    c.close();
  });
  SeedRelay(cutting.port());
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl), 1);
  EXPECT_EQ(WaitTerminal(), kMsgHttpReceiveFailed);
  // Receiving 100 bytes each time does not renew the attempts, because no attempt gets beyond byte
  // 100. Compare the cut body in FailuresAfterThreeAttempts, where each attempt moves forward.
  EXPECT_EQ(cutting.requestsServed(), 3u);
}

TEST_F(NetHttp, ParallelFailuresEndInOneTerminalMessage) {
  RelayServer::Resource drop{Pattern(60000), Mode::DropMidBody};
  drop.dropAfter = 0;
  relay->add(kUrl, drop);
  relay->add(kUrl + "after", {Pattern(10)});
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl, 1), 1);
  std::vector<tagEngineMsg> seen;
  ASSERT_EQ(WaitTerminal(&seen), kMsgHttpReceiveFailed);
  // A later request is the barrier: nothing of the first may come after it.
  ASSERT_EQ(owner.Get(kUrl + "after", 2), 1);
  ASSERT_EQ(WaitTerminal(&seen), kMsgHttpComplete);
  // seen covers both waits, so the expected total is two: one failure for the first request and
  // one completion for the second. A block that failed separately would push the count higher.
  int terminals = 0;
  for (const tagEngineMsg& m : seen) {
    terminals += IsTerminal(m.message) ? 1 : 0;
  }
  EXPECT_EQ(terminals, 2);
  EXPECT_EQ(lastTerminal.lParam, 2);
}

// The request counts add up over the blocks, as they share one relay: 3 for the dropped reply, 5
// more for the cut one (500 bytes at 100 per attempt), which makes 8, and 3 more for the slow one,
// which makes 11.
TEST_F(NetHttp, FailuresAfterThreeAttempts) {
  // Headers, then the connection closes: no progress, so three attempts.
  RelayServer::Resource drop{Pattern(500), Mode::DropMidBody};
  drop.dropAfter = 0;
  relay->add(kUrl, drop);
  // A body cut every 100 bytes still progresses, and every attempt resumes.
  RelayServer::Resource cut{Pattern(500), Mode::DropMidBody};
  // Five attempts are more than the limit of three, so this completes only because an attempt that
  // brings new bytes does not count against the limit.
  cut.dropAfter = 100;
  relay->add(kUrl + "cut", cut);
  RelayServer::Resource slow{Pattern(500), Mode::Slow};
  // The delay is far beyond the owner's time-out of 400 ms, so each attempt ends in silence and is
  // made again.
  slow.delay = Millis(30000);
  relay->add(kUrl + "slow", slow);
  {
    Owner owner(0, 256000);
    ASSERT_EQ(owner.Get(kUrl), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpReceiveFailed);
    EXPECT_EQ(relay->server().requestsServed(), 3u);
  }
  {
    Owner owner(0, 256000);
    ASSERT_EQ(owner.Get(kUrl + "cut"), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpComplete);
    EXPECT_EQ(owner.Data(), Pattern(500));
    EXPECT_EQ(relay->server().requestsServed(), 8u);
  }
  {
    Owner owner(0, 256000, 400);
    ASSERT_EQ(owner.Get(kUrl + "slow"), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpReceiveFailed);
    EXPECT_EQ(relay->server().requestsServed(), 11u);
  }
  // Points the relay's name at a port that refuses connections, so the failure comes before any
  // request is sent and has its own message.
  SeedRelay(testserver::Server::refusedPort());
  {
    Owner owner(0, 256000);
    ASSERT_EQ(owner.Get(kUrl), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpConnectFailed);
  }
}

TEST_F(NetHttp, SlowReplyWithinTheTimeoutCompletes) {
  RelayServer::Resource slow{Pattern(900), Mode::Slow};
  // The 700 ms of silence stay below the time-out of 3000 ms, so waiting alone must not count as a
  // failure.
  slow.delay = Millis(700);
  relay->add(kUrl, slow);
  Owner owner(0, 256000, 3000);
  ASSERT_EQ(owner.Get(kUrl), 1);
  EXPECT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(owner.Data(), Pattern(900));
}

// Each block of a reply has its bound from when it is asked for, however
// its bytes trickle in: a reply a byte every 50 ms (whose silences never
// reach the idle time-out) ends there, never retried, while a download of
// twelve blocks slower than the bound as a whole, whose every block comes
// well within it, is taken whole.
TEST_F(NetHttp, EachBlockEndsWithinItsBoundAndADownloadThatKeepsComingGoesOn) {
  // At one byte every 50 ms the 500 bytes would take about 25 seconds, well past the 1000 ms bound
  // set below, while each pause is far shorter than the idle time-out of 3000 ms.
  RelayServer::Resource trickle{Pattern(500), Mode::Trickle};
  trickle.chunkSize = 1;
  trickle.delay = Millis(50);
  relay->add(kUrl, trickle);
  // Twelve blocks of 20480 bytes are 245760, which still fits the owner's buffer of 256000.
  const std::string large = Pattern(12 * CHttpClient::kBlockSize);
  RelayServer::Resource steady{large, Mode::Trickle};
  // Half a block every 400 ms brings a block in within about 800 ms, under the bound of 1000 ms.
  // Raising the delay or making the pieces smaller would push blocks over it.
  steady.chunkSize = CHttpClient::kBlockSize / 2;
  steady.delay = Millis(400);
  relay->add(kUrl + "steady", steady);
  {
    Owner owner(0, 256000, 3000);
    owner.client.SetBlockDeadline(1000);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(owner.Get(kUrl), 1);
    EXPECT_EQ(WaitTerminal(), kMsgHttpReceiveFailed);
    // Five seconds allow for a slow machine and are still far from the 25 the whole trickle needs,
    // so passing means that the bound ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A block that runs past its bound fails at once, unlike an idle time-out, which is tried
    // again up to three times.
    EXPECT_EQ(relay->server().requestsServed(), 1u) << "a block past its bound was asked again";
  }
  {
    Owner owner(0, 256000, 3000);
    owner.client.SetBlockDeadline(1000);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(owner.Get(kUrl + "steady"), 1);
    ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
    // The download as a whole took longer than the bound and still completed, so the bound must be
    // measured per block and not per request.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << "no slower than one bound";
    EXPECT_EQ(owner.Data(), large);
  }
}

// Unless its owner sets one, a block's bound is made of the idle time-out:
// a peer that takes the request and never answers is asked three times,
// each attempt given its whole time-out before the failure, while a reply
// trickling a byte every 50 ms (whose silences never reach the idle
// time-out) still ends at the bound, never retried.
TEST_F(NetHttp, TheBoundUnlessSetLeavesEveryAttemptItsTimeOutAndStillEndsATrickle) {
  constexpr Millis kTimeout(1000);
  // Derived from the client's own constant, so the expected times follow if that factor changes.
  constexpr Millis kBound = kTimeout * CHttpClient::kBlockBoundInTimeouts;
  // The socket worker's rounds and the pump on a loaded machine.
  constexpr Millis kLate(3000);
  RelayServer::Resource silent{Pattern(500), Mode::Slow};
  // The delay is 120 seconds, far longer than the test waits, so the server's answer can't arrive
  // and be mistaken for an attempt that worked.
  silent.delay = Millis(120000);
  relay->add(kUrl + "silent", silent);
  // 2400 bytes at 50 ms each also last 120 seconds, so the trickle can't finish before the bound.
  RelayServer::Resource trickle{Pattern(2400), Mode::Trickle};
  trickle.chunkSize = 1;
  trickle.delay = Millis(50);
  relay->add(kUrl + "trickle", trickle);
  // atLeast is the shortest time the failure may take. For the silent peer it is one whole
  // time-out per attempt, 3 times 1000 ms, so an attempt cut short by the bound would show up; for
  // the trickle it is the bound itself.
  struct Case {
    std::string path;
    size_t attempts;
    Millis atLeast;
  } cases[] = {
      {"silent", CHttpClient::kRetryLimit, kTimeout * CHttpClient::kRetryLimit},
      {"trickle", 1, kBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Both cases use the same relay, so its counter is compared with its value before the case.
    const size_t before = relay->server().requestsServed();
    Owner owner(0, 256000, static_cast<unsigned>(kTimeout.count()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(owner.Get(kUrl + c.path), 1);
    // Waits no longer than the latest allowed end. A client that was still busy then would give 0
    // instead of the failure message.
    EXPECT_EQ(WaitTerminal(nullptr, kBound + kLate), kMsgHttpReceiveFailed);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, kBound + kLate);
    EXPECT_EQ(relay->server().requestsServed() - before, c.attempts);
  }
}

TEST_F(NetHttp, RepeatOfTheRunningGetIsIgnored) {
  RelayServer::Resource slow{Pattern(100), Mode::Slow};
  slow.delay = Millis(500);
  relay->add(kUrl, slow);
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl, 5), 1);
  // Makes sure the first get has reached the server, with its reply held back for 500 ms, so the
  // repeat below meets a request that is really running.
  ASSERT_TRUE(relay->server().waitForRequests(1));
  int id = 6;
  // The refused repeat returns 0 and overwrites id with that of the running request. The caller
  // can then match the coming message, which carries 5 and not 6.
  EXPECT_EQ(owner.client.RequestGet(CVString(kUrl.c_str()), id, 1), 0);
  EXPECT_EQ(id, 5);
  // The registry counts as busy while any client has a request under way; the test of the registry
  // shows 0 for an idle one.
  EXPECT_EQ(HttpClientMapIsBusy(), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(lastTerminal.lParam, 5);
  EXPECT_EQ(relay->server().requestsServed(), 1u);
}

// A post goes straight to the host in its address: the target arrives as "/loc", not wrapped into
// a relay query as a get is.
TEST_F(NetHttp, PostSendsTheFormToItsOwnHost) {
  relay->add("/loc", {"located"});
  Owner owner(2, 10240);
  owner.client.AddPostField(CVString("a"), CVString("1"));
  owner.client.AddPostField(CVString("b"), CVString("2"));
  ASSERT_EQ(owner.client.RequestPost(CVString(relay->server().url("/loc").c_str()), 3), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(owner.Data(), "located");
  const testserver::Request request = relay->server().requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/loc");
  EXPECT_EQ(request.body.size(), 7u);
  // The order of the form fields is not promised, so both are accepted; either way the body has 7
  // bytes, which Content-Length must match.
  EXPECT_TRUE(request.body == "a=1&b=2" || request.body == "b=2&a=1") << request.body;
  EXPECT_EQ(request.headers.get("Content-Length"), "7");
  EXPECT_EQ(request.headers.get("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(NetHttp, GatewayPageBehindAProxyIsAskedAgain) {
  relay->add(kUrl, {Pattern(600), Mode::Gateway});
  // With a proxy set, the client connects to this address and names the host it means to reach in
  // X-Online-Host.
  sockets->SetHost(CVString(("127.0.0.1:" + std::to_string(relay->port())).c_str()));
  Owner owner(0, 256000);
  ASSERT_EQ(owner.Get(kUrl), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpAskAgain);
  EXPECT_EQ(relay->server().requests().back().headers.get("X-Online-Host"), "map.vuriv.com:80");
  CVString url;
  owner.client.GetRequestUrl(1, url);
  // Unlike a redirect, a gateway page leaves the stored address as it was, so Resend asks for the
  // same resource again and this time gets the body.
  EXPECT_EQ(url.Compare(kUrl.c_str()), 0);
  ASSERT_EQ(owner.client.Resend(1), 1);
  ASSERT_EQ(WaitTerminal(), kMsgHttpComplete);
  EXPECT_EQ(owner.Data(), Pattern(600));
  sockets->SetHost(CVString());
}

TEST_F(NetHttp, RegistryKeepsOneClientPerType) {
  Owner first(3, 15360);
  // The type is the key in the registry, and first holds 3 until it detaches, so the second claim
  // is refused rather than replacing it.
  CHttpClient second;
  EXPECT_EQ(second.SetClientType(3), 0);
  // first is registered but has nothing running, so being registered does not by itself count as
  // busy.
  EXPECT_EQ(HttpClientMapIsBusy(), 0);
}

// The socket layer on its own: states and callbacks.
struct Events {
  static int Callback(void* user) {
    auto* self = static_cast<Events*>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->states.push_back(self->socket->GetState());
    self->changed.notify_all();
    return 0;
  }
  // Looks through all states recorded so far, so one that came and went before the call is not
  // missed. For the same reason a state seen earlier satisfies the wait at once; call Clear before
  // waiting for it a second time.
  bool WaitFor(int state) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::find(states.begin(), states.end(), state) != states.end();
    });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    states.clear();
  }
  CVSocket* socket = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> states;
};

TEST_F(NetHttp, SocketStatesAndCallbacks) {
  CVSocket socket;
  Events events;
  events.socket = &socket;
  ASSERT_EQ(sockets->AddSocket(&socket), 1);
  socket.SetCallback(&Events::Callback, &events);
  EXPECT_EQ(socket.Send("x", 1), -1);  // no descriptor yet
  socket.Connect(CVString(""), 80);
  ASSERT_TRUE(events.WaitFor(kSockConnectFailed));

  // Added before the connect, so the resource is there when the raw request below asks for it.
  relay->add("/p", {"pong"});
  socket.Close();
  socket.SetCallback(&Events::Callback, &events);
  socket.Connect(CVString("map.vuriv.com"), 80);
  // The relay's name is found in the seeded host cache, so this connects to the local server.
  ASSERT_TRUE(events.WaitFor(kSockConnected));
  char buffer[256];
  // Nothing has been sent, so there is nothing to read: the first call gives -2 and moves the
  // state to kSockReadDone, and a further call in that state gives -1.
  EXPECT_EQ(socket.Recv(buffer, sizeof buffer), -2);
  EXPECT_EQ(socket.GetState(), kSockReadDone);
  EXPECT_EQ(socket.Recv(buffer, sizeof buffer), -1);
  std::string request = "GET /p HTTP/1.1\r\nHost: x\r\n\r\n";
  // The result is the number of bytes taken, which may be fewer than asked for, so the test
  // requires only that some went out.
  EXPECT_GE(socket.Send(request.data(), static_cast<int>(request.size())), 1);
  ASSERT_TRUE(events.WaitFor(kSockSent));
  socket.Recv(buffer, sizeof buffer);
  ASSERT_TRUE(events.WaitFor(kSockDataWaiting));
  int n = socket.Recv(buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buffer, static_cast<size_t>(n)).find("pong"), std::string::npos);

  // A kept connection survives a close and is reused by a connect to the same place.
  socket.SetState(kSockKeptAlive);
  int fd = socket.GetDescriptor();
  // kSockConnected is already in the list from the first connect. Without clearing it the next
  // wait would return at once and prove nothing.
  events.Clear();
  socket.Close();
  socket.Connect(CVString("map.vuriv.com"), 80);
  ASSERT_TRUE(events.WaitFor(kSockConnected));
  // The same descriptor, together with a server count still at 1, shows that no new connection was
  // made.
  EXPECT_EQ(socket.GetDescriptor(), fd);
  EXPECT_EQ(relay->server().connectionsAccepted(), 1u);
  // The socket is a local that was added by address to a list that outlives it, so it must be
  // removed before the test returns. The second removal gives 0, as the socket is no longer
  // listed.
  EXPECT_EQ(sockets->RemoveSocket(&socket), 1);
  EXPECT_EQ(sockets->RemoveSocket(&socket), 0);
}

TEST_F(NetHttp, SocketListHasACapacityAndHostCacheIsKeyedByPort) {
  CVSocketMan man;
  // The capacity is two, so the third socket is refused and not queued for a free place.
  man.Init(2);
  CVSocket a, b, c;
  EXPECT_EQ(man.AddSocket(&a), 1);
  EXPECT_EQ(man.AddSocket(&b), 1);
  EXPECT_EQ(man.AddSocket(&c), 0);
  EXPECT_EQ(man.AddSocket(nullptr), 0);
  EXPECT_EQ(GetConnectStatus(), 2);

  CHostAddrCache hosts;
  unsigned int address = 0;
  unsigned short port = 0;
  // Host and port together form the key and the last two values are the address and port to use,
  // so the entries for 80 and 81 stand side by side.
  hosts.SetAt("h", 80, 1, 2);
  hosts.SetAt("h", 81, 3, 4);
  ASSERT_EQ(hosts.Lookup("h", 80, address, port), 1);
  EXPECT_EQ(address, 1u);
  EXPECT_EQ(port, 2);
  // Setting an existing key replaces its entry: the lookup now gives 5, while the entry for port
  // 81 still gives 3.
  hosts.SetAt("h", 80, 5, 6);
  ASSERT_EQ(hosts.Lookup("h", 80, address, port), 1);
  EXPECT_EQ(address, 5u);
  ASSERT_EQ(hosts.Lookup("h", 81, address, port), 1);
  EXPECT_EQ(address, 3u);
  // A known host with an unknown port is a miss; there is no fallback to another entry of that
  // host.
  EXPECT_EQ(hosts.Lookup("h", 82, address, port), 0);
}

}  // namespace
}  // namespace mapengine::test
