#include "platform/cfnetwork/CFReadStream.h"

#include <strings.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cfnetwork/detail/CurlOption.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/detail/LightMutex.h"

#include <cmath>

using nxcurl::curl;
using nxcurl::setOption;

const NSString kCFErrorDomainCFNetwork = "kCFErrorDomainCFNetwork";
const NSString NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
const NSString NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
const NSString kCFProxyTypeNone = "kCFProxyTypeNone";
const NSString kCFProxyTypeHTTP = "kCFProxyTypeHTTP";
const NSString kCFProxyTypeHTTPS = "kCFProxyTypeHTTPS";
const NSString kCFProxyTypeSOCKS = "kCFProxyTypeSOCKS";

namespace {

// Above this many buffered response bytes the transfer pauses until the
// client has read some: a slow reader never makes the stream hold a whole body.
constexpr size_t kPauseAbove = size_t{1} << 20;

// A body up to this size that the body stream hands over in one read goes out
// with the request's head: curl sends a streamed body on its own, and the
// second small send costs the server one more wake-up per request.
constexpr curl_off_t kInlineBodyMax = 64 * 1024;

// The fields every opening looks for, made once rather than at each look.
const NSString kContentLength = "Content-Length";
const NSString kContentType = "Content-Type";

// Whether a field's name is `wanted`, without regard to case as the message's
// fields compare; names of another length, most of them, are told apart
// without a call.
bool fieldNamed(std::string_view name, std::string_view wanted)
{
    return name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0;
}

// The number text starts with, read as atol reads a C string (blanks skipped,
// a sign, decimal digits, clamped to a long's range), in place: a status
// line's code is read at every reply.
long leadingNumber(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Gathered as a negative number, whose range holds a long's every value.
    long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (__builtin_mul_overflow(n, 10, &n) || __builtin_sub_overflow(n, text[i] - '0', &n))
            return negative ? LONG_MIN : LONG_MAX;
    }
    if (negative) return n;
    return n == LONG_MIN ? LONG_MAX : -n;
}

// The lock of one kind of a pool's data. Curl takes one some nine times a
// request, nearly always with no other thread near it: a light mutex. The
// thread holding it may take it again, as the recursive mutex it replaces
// allowed: a thread is told by the address of its own mark, read in place,
// where its id takes a call into the threads library.
class ShareLock {
public:
    void lock()
    {
        const void* const me = &tMark;
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock()
    {
        if (--depth_ > 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        mutex_.unlock();
    }

private:
    nxlock::LightMutex mutex_;
    static thread_local const char tMark;
    std::atomic<const void*> owner_{nullptr};
    unsigned depth_ = 0;  // the holder's own count
};

thread_local const char ShareLock::tMark = 0;

// A pool of kept-alive connections. Streams carrying the same stream ID share
// one, so a connection is only ever reused by the record that owns it; the
// connection closes when the last stream holding its pool goes away.
class ConnectionShare {
public:
    ConnectionShare()
    {
        sh_ = curl().share_init();
        curl().share_setopt(sh_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl().share_setopt(sh_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl().share_setopt(sh_, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data d, curl_lock_access, void* p) {
            static_cast<ConnectionShare*>(p)->locks_[d].lock();
        });
        curl().share_setopt(sh_, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data d, void* p) {
            static_cast<ConnectionShare*>(p)->locks_[d].unlock();
        });
        curl().share_setopt(sh_, CURLSHOPT_USERDATA, this);
    }
    ~ConnectionShare() { curl().share_cleanup(sh_); }
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;
    CURLSH* get() const { return sh_; }

    // The memory a stream of the connection held its body, its reply's bytes
    // and its header lines in, empty, for the connection's next stream: a
    // connection carries one request at a time, much like the one before, and
    // blocks of a few kilobytes are the ones malloc is slow to hand out again.
    struct Buffers {
        std::string body;
        std::vector<uint8_t> reply;
        std::string headerText;
        std::vector<curl_slist> headerList;
    };
    Buffers takeBuffers()
    {
        std::lock_guard guard(buffersLock_);
        return std::move(buffers_);
    }
    void keepBuffers(Buffers buffers)
    {
        // An idle connection holds no more than a small request's worth.
        if (buffers.body.capacity() > kKeptBufferMax) buffers.body = {};
        if (buffers.reply.capacity() > kKeptBufferMax) buffers.reply = {};
        if (buffers.headerText.capacity() > kKeptBufferMax) buffers.headerText = {};
        if (buffers.headerList.capacity() > kKeptBufferMax / sizeof(curl_slist)) buffers.headerList = {};
        buffers.body.clear();
        buffers.reply.clear();
        buffers.headerText.clear();
        buffers.headerList.clear();
        std::lock_guard guard(buffersLock_);
        buffers_ = std::move(buffers);
    }

    // The pool of a stream ID, made when no living stream holds it.
    static std::shared_ptr<ConnectionShare> forStreamID(long streamID)
    {
        // A thread's requests nearly always go over one connection record, one
        // after another: the pool its last stream used is found again without
        // the process-wide lock. While that pool lives it is the one its ID
        // maps to (a slot is only replaced once its pool is gone), so finding
        // it alive here answers as the map would.
        thread_local long lastID = 0;
        thread_local std::weak_ptr<ConnectionShare> last;
        if (streamID == lastID)
            if (auto share = last.lock()) return share;
        auto share = sharedForStreamID(streamID);
        lastID = streamID;
        last = share;
        return share;
    }

private:
    static std::shared_ptr<ConnectionShare> sharedForStreamID(long streamID)
    {
        // Never destroyed: the request thread may still open a stream while
        // the process exits, and this is first made after that thread.
        static auto* lock = new std::mutex;
        static auto* shares = new std::map<long, std::weak_ptr<ConnectionShare>>;
        std::lock_guard guard(*lock);
        for (auto it = shares->begin(); it != shares->end();) {
            if (it->second.expired()) it = shares->erase(it);
            else ++it;
        }
        auto& slot = (*shares)[streamID];
        auto share = slot.lock();
        if (!share) slot = share = std::make_shared<ConnectionShare>();
        return share;
    }

    static constexpr size_t kKeptBufferMax = 64 * 1024;
    CURLSH* sh_ = nullptr;
    ShareLock locks_[CURL_LOCK_DATA_LAST];
    nxlock::LightMutex buffersLock_;  // taken twice a request, as seldom contended as the pool's data, never again by its holder
    Buffers buffers_;
};

// Multi handles are kept per thread and reused: making and tearing one down
// for every request costs more than the request itself on a fast link. A
// handle serves one stream at a time; the connections live in the pools above.
class MultiPool {
public:
    // A handle and the stream it serves (null between streams). The handle's
    // socket and timer callbacks, and their data (its slot here), are set once
    // when it is made: a stream only names itself in the slot, and curl's
    // callbacks find it there.
    struct Multi {
        CURLM* const handle;
        void* stream = nullptr;
    };

    static Multi* take(curl_socket_callback onSocket, curl_multi_timer_callback onTimer)
    {
        auto& pool = local().free_;
        if (pool.empty()) {
            CURLM* m = curl().multi_init();
            if (!m) return nullptr;
            auto* multi = new Multi{m};
            setOption<CURLMOPT_SOCKETFUNCTION>(m, onSocket);
            setOption<CURLMOPT_SOCKETDATA>(m, multi);
            setOption<CURLMOPT_TIMERFUNCTION>(m, onTimer);
            setOption<CURLMOPT_TIMERDATA>(m, multi);
            return multi;
        }
        Multi* m = pool.back();
        pool.pop_back();
        return m;
    }
    static void give(Multi* m)
    {
        m->stream = nullptr;
        local().free_.push_back(m);
    }
    // The stream a callback's data names, null when none.
    template <class Stream>
    static Stream* streamOf(void* data)
    {
        return static_cast<Stream*>(static_cast<Multi*>(data)->stream);
    }

private:
    ~MultiPool()
    {
        for (Multi* m : free_) {
            curl().multi_cleanup(m->handle);
            delete m;
        }
    }
    static MultiPool& local()
    {
        thread_local MultiPool pool;
        return pool;
    }
    std::vector<Multi*> free_;
};

// The response bytes curl has handed over and the client has not read yet:
// appended at the back, read from the front, in one run of memory.
class ByteQueue {
public:
    size_t size() const { return bytes_.size() - start_; }
    bool empty() const { return size() == 0; }

    void append(const char* data, size_t count)
    {
        // Moving the unread rest down costs less than growing past it.
        if (start_ > 0 && start_ >= bytes_.size() / 2) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(start_));
            start_ = 0;
        }
        // As bytes of the queue's own type: copied in one block, where chars
        // would be converted one at a time.
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    }

    // The queue's memory, for another queue to fill: only an empty queue gives it.
    std::vector<uint8_t> releaseStorage()
    {
        if (!empty()) return {};
        start_ = 0;
        return std::move(bytes_);
    }
    // Starts on memory another queue gave up (empty, as it gives only that).
    void adoptStorage(std::vector<uint8_t> storage)
    {
        bytes_ = std::move(storage);
        start_ = 0;
    }

    size_t take(uint8_t* out, size_t max)
    {
        size_t n = std::min(max, size());
        if (n == 0) return 0;  // an empty queue may have no storage to copy from
        std::memcpy(out, bytes_.data() + start_, n);
        start_ += n;
        if (start_ == bytes_.size()) {
            bytes_.clear();
            start_ = 0;
        }
        return n;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t start_ = 0;  // bytes before this were read
};

// The name of a run-loop mode, kept for the rest of the process: a stream
// notes the modes it is scheduled in at every request, and a mode's name is
// too long to be copied without an allocation. A process uses a handful, so
// the names are found by a walk, without a lock, and are never let go.
const NSString& keptMode(const NSString& mode)
{
    struct Kept {
        const NSString name;
        const Kept* next;
    };
    static std::atomic<const Kept*> kept{nullptr};
    for (const Kept* k = kept.load(std::memory_order_acquire); k; k = k->next)
        if (k->name == mode) return k->name;
    // Two threads adding the same name at once keep it twice, which is harmless.
    auto* added = new Kept{mode, kept.load(std::memory_order_relaxed)};
    while (!kept.compare_exchange_weak(added->next, added, std::memory_order_release, std::memory_order_relaxed)) {
    }
    return added->name;
}

// The run loops and modes a stream is scheduled in, in the order scheduled.
// Nearly always one: that one is held without a list made for it.
class Schedules {
public:
    bool empty() const { return !first_.loop; }
    void add(const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
    {
        if (empty()) first_ = {loop, &keptMode(mode)};
        else more_.push_back({loop, &keptMode(mode)});
    }
    void remove(const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
    {
        auto matches = [&](const Entry& e) { return e.loop == loop && *e.mode == mode; };
        std::erase_if(more_, matches);
        if (empty() || !matches(first_)) return;
        if (more_.empty()) {
            first_ = {};
        } else {
            first_ = std::move(more_.front());
            more_.erase(more_.begin());
        }
    }
    void clear()
    {
        first_ = {};
        more_.clear();
    }
    // Calls f(loop, mode) for each, in order.
    template <class F>
    void forEach(F f) const
    {
        if (empty()) return;
        f(first_.loop, *first_.mode);
        for (const auto& e : more_) f(e.loop, *e.mode);
    }

private:
    struct Entry {
        std::shared_ptr<NSRunLoop> loop;
        const NSString* mode = nullptr;
    };
    Entry first_;
    std::vector<Entry> more_;
};

}  // namespace

class CFReadStream : public std::enable_shared_from_this<CFReadStream> {
public:
    CFReadStream(CFHTTPMessageRef request, std::shared_ptr<CFBodyStream> body)
        : request_(std::move(request)), body_(std::move(body)) {}

    ~CFReadStream() { teardown(); }

    // The stream's own source: delivers events outside curl's calls, and does
    // the work curl asked to be done at once. Its class handles it, so that
    // no handler is made for it at every request.
    class Kick final : public NSRunLoopSource {
    public:
        explicit Kick(std::weak_ptr<CFReadStream> stream) : stream_(std::move(stream)) {}

    private:
        void perform() override
        {
            auto s = stream_.lock();
            if (!s) return;
            if (s->timeoutDue_) s->action(CURL_SOCKET_TIMEOUT, 0);
            else s->deliver();
        }
        const std::weak_ptr<CFReadStream> stream_;
    };

    // A socket curl asks to be watched, handed to curl when ready.
    class Socket final : public NSFileDescriptorSource {
    public:
        Socket(curl_socket_t fd, unsigned events, std::weak_ptr<CFReadStream> stream)
            : NSFileDescriptorSource(fd, events), stream_(std::move(stream)) {}

    private:
        void handle(int fd, unsigned ready) override
        {
            if (auto s = stream_.lock())
                s->action(fd, (ready & NSFileDescriptorSource::Readable ? CURL_CSELECT_IN : 0) |
                                  (ready & NSFileDescriptorSource::Writable ? CURL_CSELECT_OUT : 0));
        }
        const std::weak_ptr<CFReadStream> stream_;
    };

    CFHTTPMessageRef request_;
    std::shared_ptr<CFBodyStream> body_;
    CFStreamSSLSettings ssl_;
    CFStreamProxy proxy_;
    bool persistent_ = false;
    long streamID_ = 0;
    std::shared_ptr<ConnectionShare> share_;  // outlives the transfer: it holds the kept-alive connection
    unsigned eventMask_ = 0;
    CFReadStreamClientCallBack client_;
    // The client being called, when it replaced or removed itself meanwhile
    // (a transfer closes its stream from its own callback): it lives until
    // its call returns. No client is copied or shared for a call.
    CFReadStreamClientCallBack callingClient_;
    bool calling_ = false;

    Schedules schedules_;
    std::map<curl_socket_t, std::shared_ptr<NSFileDescriptorSource>> sockets_;
    std::shared_ptr<NSTimer> timer_;
    double deadline_ = 0;  // when timer_ fires, on the real monotonic clock
    std::shared_ptr<NSRunLoopSource> kick_;  // delivers events outside curl's calls

    MultiPool::Multi* multi_ = nullptr;  // its handle serves this stream alone
    CURL* easy_ = nullptr;
    // The request's header lines, each ended by a NUL, in one string, and the
    // list curl reads them from: nodes of our own over that string, so that
    // neither a list of curl's nor a string per line is made per request.
    std::string headerText_;
    std::vector<curl_slist> headerList_;
    bool opened_ = false, openReported_ = false, closed_ = false, done_ = false, endReported_ = false;
    bool paused_ = false, headersReported_ = false, delivering_ = false, timeoutDue_ = false;
    CURLcode result_ = CURLE_OK;
    std::shared_ptr<NSError> error_;
    CFHTTPMessageRef response_;
    ByteQueue buffer_;
    unsigned long long bytesWritten_ = 0, responseBytes_ = 0;
    double writtenAt_ = 0;  // when body bytes last went to the connection, on NSClock::monotonic()
    // The whole body, sent by curl from memory: where its stream holds it, or
    // inlineCopy_, a copy out of a stream that holds none (a file).
    const char* inlineBody_ = nullptr;
    std::string inlineCopy_;
    std::string bodyPrefix_;                 // the start of the body, read before the transfer
    size_t bodyPrefixSent_ = 0;

    void addToSchedules(const std::shared_ptr<NSRunLoopInput>& input)
    {
        schedules_.forEach([&](const auto& loop, const NSString& mode) { loop->addSource(input, mode); });
    }
    void addTimerToSchedules()
    {
        schedules_.forEach([&](const auto& loop, const NSString& mode) { loop->addTimer(timer_, mode); });
    }

    void schedule(const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
    {
        schedules_.add(loop, mode);
        for (auto& [fd, src] : sockets_) loop->addSource(src, mode);
        if (timer_ && timer_->isValid()) loop->addTimer(timer_, mode);
        if (kick_) {
            loop->addSource(kick_, mode);
            kick_->signal();  // hands over what arrived while unscheduled
        }
    }

    void unschedule(const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
    {
        schedules_.remove(loop, mode);
        for (auto& [fd, src] : sockets_) loop->removeSource(src, mode);
        if (kick_) loop->removeSource(kick_, mode);
        // A timer lives on one loop in all its modes: re-add it where still scheduled.
        // A timer cannot leave single modes: make a new one where still
        // scheduled; firing early only makes curl work out its next time-out.
        if (timer_ && timer_->isValid()) rearmTimer(0);
    }

    void rearmTimer(double seconds)
    {
        double deadline = NSClock::realMonotonic() + seconds;
        // Curl re-arms the same deadline over and over: keep a timer that already fits.
        if (seconds >= 0 && timer_ && timer_->isValid() && std::fabs(deadline - deadline_) < 0.001) return;
        deadline_ = deadline;
        if (timer_) timer_->invalidate();
        timer_.reset();
        if (seconds < 0) return;
        std::weak_ptr<CFReadStream> weak = weak_from_this();
        timer_ = NSTimer::timerWithTimeInterval(seconds, false, [weak](NSTimer&) {
            if (auto s = weak.lock()) s->action(CURL_SOCKET_TIMEOUT, 0);
        });
        timer_->setUsesRealClock(true);
        addTimerToSchedules();
    }

    static int onSocket(CURL*, curl_socket_t fd, int what, void* p, void*)
    {
        auto* s = MultiPool::streamOf<CFReadStream>(p);
        if (!s) return 0;
        if (what == CURL_POLL_REMOVE) {
            auto it = s->sockets_.find(fd);
            if (it != s->sockets_.end()) {
                it->second->invalidate();
                s->sockets_.erase(it);
            }
            return 0;
        }
        unsigned events = ((what & CURL_POLL_IN) ? unsigned{NSFileDescriptorSource::Readable} : 0u) |
                          ((what & CURL_POLL_OUT) ? unsigned{NSFileDescriptorSource::Writable} : 0u);
        auto it = s->sockets_.find(fd);
        if (it != s->sockets_.end()) {
            it->second->setEvents(events);
            return 0;
        }
        auto src = std::make_shared<Socket>(fd, events, s->weak_from_this());
        s->sockets_[fd] = src;
        s->addToSchedules(src);
        return 0;
    }

    // Curl asks for "now" far more often than for a real delay: "now" is served
    // through the stream's own source (or the loop in action()) instead of a new timer.
    static int onTimer(CURLM*, long ms, void* p)
    {
        auto* s = MultiPool::streamOf<CFReadStream>(p);
        if (!s) return 0;
        if (ms == 0) {
            s->timeoutDue_ = true;
            if (s->kick_) s->kick_->signal();
            return 0;
        }
        s->rearmTimer(ms < 0 ? -1.0 : ms / 1000.0);
        return 0;
    }

    static size_t onHeader(char* data, size_t size, size_t n, void* p)
    {
        auto* s = static_cast<CFReadStream*>(p);
        std::string_view line(data, size * n);
        s->responseBytes_ += line.size();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            // A new status line (after a 1xx interim response, a fresh message).
            auto m = std::make_shared<CFHTTPMessage>();
            size_t sp = line.find(' ');
            m->version = NSString(line.substr(0, sp));
            m->statusLine = NSString(line);
            m->statusCode = sp == std::string_view::npos ? 0 : leadingNumber(line.substr(sp + 1));
            s->response_ = std::move(m);
        } else if (line.empty()) {
            if (s->response_ && s->response_->statusCode >= 200) s->response_->headerComplete = true;
        } else if (s->response_ && !s->response_->headerComplete) {
            size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                size_t v = line.find_first_not_of(" \t", colon + 1);
                s->response_->headers.addValue(NSString(line.substr(0, colon)),
                                               NSString(v == std::string_view::npos ? std::string_view() : line.substr(v)));
            }
        }
        return size * n;
    }

    static size_t onWrite(char* data, size_t size, size_t n, void* p)
    {
        auto* s = static_cast<CFReadStream*>(p);
        if (s->buffer_.size() > kPauseAbove) {
            s->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        s->buffer_.append(data, size * n);
        s->responseBytes_ += size * n;
        return size * n;
    }

    // Takes the body whole when one read of the body stream gives all of it,
    // where the stream holds it or else copied; a shorter read (a throttled
    // stream) is kept and sent first. False when the stream fails.
    bool readInlineBody(size_t size)
    {
        const uint8_t* held = nullptr;
        long got = body_->readInPlace(held, size);
        if (!held && got == 0) {
            inlineCopy_.resize(size);
            held = reinterpret_cast<const uint8_t*>(inlineCopy_.data());
            got = body_->read(reinterpret_cast<uint8_t*>(inlineCopy_.data()), size);
        }
        if (got < 0) return false;
        const auto* bytes = reinterpret_cast<const char*>(held);
        if (static_cast<size_t>(got) == size) inlineBody_ = bytes;
        else bodyPrefix_.assign(bytes, static_cast<size_t>(got));
        return true;
    }

    static size_t onRead(char* out, size_t size, size_t n, void* p)
    {
        auto* s = static_cast<CFReadStream*>(p);
        if (s->bodyPrefixSent_ < s->bodyPrefix_.size()) {
            size_t count = std::min(size * n, s->bodyPrefix_.size() - s->bodyPrefixSent_);
            std::memcpy(out, s->bodyPrefix_.data() + s->bodyPrefixSent_, count);
            s->bodyPrefixSent_ += count;
            s->bytesWritten_ += count;
            s->writtenAt_ = NSClock::monotonic();
            return count;
        }
        if (!s->body_) return 0;
        long got = s->body_->read(reinterpret_cast<uint8_t*>(out), size * n);
        if (got < 0) return CURL_READFUNC_ABORT;
        s->bytesWritten_ += static_cast<unsigned long long>(got);
        if (got > 0) s->writtenAt_ = NSClock::monotonic();
        return static_cast<size_t>(got);
    }

    // Curl sends the body again when a kept-alive connection turns out dead
    // under the request: it first asks to go back to the start.
    static int onSeek(void* p, curl_off_t offset, int origin)
    {
        auto* s = static_cast<CFReadStream*>(p);
        if (origin != SEEK_SET || offset != 0 || !s->body_ || !s->body_->rewind()) return CURL_SEEKFUNC_CANTSEEK;
        // The prefix was read from the body before the transfer: it comes again from the body itself.
        s->bodyPrefix_.clear();
        s->bodyPrefixSent_ = 0;
        s->bytesWritten_ = 0;
        return CURL_SEEKFUNC_OK;
    }

    bool open()
    {
        if (opened_ || closed_ || !request_) return false;
        // A new easy handle for every stream: a reset one is not as new. This
        // libcurl (7.88) keeps state of the last transfer's header lines over
        // curl_easy_reset, and a reply opening with a folded line reads it freed.
        easy_ = curl().easy_init();
        multi_ = MultiPool::take(&onSocket, &onTimer);
        if (!easy_ || !multi_) return false;
        kick_ = std::make_shared<Kick>(weak_from_this());
        addToSchedules(kick_);

        const auto& url = request_->url;
        // Credentials in the URL are the engine's to present after a challenge, never curl's.
        setOption<CURLOPT_URL>(easy_, url->absoluteStringWithoutCredentials().UTF8String());
        setOption<CURLOPT_HTTP_VERSION>(easy_,
                                        request_->version == kCFHTTPVersion1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
        // Left as a fresh handle has them, as libcurl's manual gives each
        // option's default: CURLOPT_FOLLOWLOCATION 0 (redirects are the
        // engine's) and CURLOPT_HTTP_TRANSFER_DECODING 1 (chunks come joined).
        // The body comes as it was sent, still compressed, for the engine to
        // decode: curl decodes content only for CURLOPT_ACCEPT_ENCODING, never set.
        setOption<CURLOPT_NOSIGNAL>(easy_, 1L);
        setOption<CURLOPT_PROTOCOLS_STR>(easy_, "http,https");
        setOption<CURLOPT_HEADERFUNCTION>(easy_, &onHeader);
        setOption<CURLOPT_HEADERDATA>(easy_, this);
        setOption<CURLOPT_WRITEFUNCTION>(easy_, &onWrite);
        setOption<CURLOPT_WRITEDATA>(easy_, this);
        ConnectionShare::Buffers buffers;
        if (persistent_) {
            if (!share_) share_ = ConnectionShare::forStreamID(streamID_);
            setOption<CURLOPT_SHARE>(easy_, share_->get());
            buffers = share_->takeBuffers();
            buffer_.adoptStorage(std::move(buffers.reply));
            headerText_ = std::move(buffers.headerText);
            headerList_ = std::move(buffers.headerList);
        } else {
            setOption<CURLOPT_FORBID_REUSE>(easy_, 1L);
            setOption<CURLOPT_FRESH_CONNECT>(easy_, 1L);
        }
        if (!ssl_.validatesCertificateChain) {
            setOption<CURLOPT_SSL_VERIFYPEER>(easy_, 0L);
            setOption<CURLOPT_SSL_VERIFYHOST>(easy_, 0L);
        }
        // An empty proxy means none: the environment's proxy variables are not ours to follow.
        std::string proxy;
        if (!proxy_.host.isNil() && proxy_.port > 0) {
            proxy = (proxy_.type == kCFProxyTypeSOCKS ? "socks5://" : "http://") +
                    NSURL::hostForURLString(proxy_.host).str() + ":" + std::to_string(proxy_.port);
            // A tunnel's CONNECT answer is the proxy's, not the reply's; with no proxy there is none.
            setOption<CURLOPT_SUPPRESS_CONNECT_HEADERS>(easy_, 1L);
        }
        setOption<CURLOPT_PROXY>(easy_, proxy.c_str());

        // The fields the opening looks for, found in one walk over them.
        const auto& fields = request_->headers.fields();
        bool hasAccept = false, hasContentType = false;
        // The first Content-Length's value: its number is the one the joined
        // values give, as a second value starts after a comma.
        const NSString* contentLength = nullptr;
        for (const auto& [name, value] : fields) {
            // Accept as strcasecmp finds it in the name's C string.
            hasAccept = hasAccept || fieldNamed(std::string_view(name.str().c_str()), "Accept");
            hasContentType = hasContentType || fieldNamed(name.view(), kContentType.view());
            if (!contentLength && fieldNamed(name.view(), kContentLength.view())) contentLength = &value;
        }

        const NSString& method = request_->method;
        const bool head = method == "HEAD", get = !head && method == "GET", post = !head && !get && method == "POST";
        if (head) {
            setOption<CURLOPT_NOBODY>(easy_, 1L);
        } else if (body_) {
            curl_off_t size = contentLength ? static_cast<curl_off_t>(contentLength->longLongValue()) : -1;
            inlineCopy_ = std::move(buffers.body);
            if (size > 0 && size <= kInlineBodyMax && !readInlineBody(static_cast<size_t>(size))) return false;
            // A body in memory needs no callbacks: curl sends it, and sends it
            // again on a fresh connection, from there, and it makes the request
            // a POST. Only a streamed body is read and rewound through them.
            if (!inlineBody_) {
                setOption<CURLOPT_POST>(easy_, 1L);
                setOption<CURLOPT_READFUNCTION>(easy_, &onRead);
                setOption<CURLOPT_READDATA>(easy_, this);
                setOption<CURLOPT_SEEKFUNCTION>(easy_, &onSeek);
                setOption<CURLOPT_SEEKDATA>(easy_, this);
            }
            setOption<CURLOPT_POSTFIELDSIZE_LARGE>(easy_, size);
            if (inlineBody_) setOption<CURLOPT_POSTFIELDS>(easy_, inlineBody_);
        }
        if (!get && !head && !(post && body_))
            setOption<CURLOPT_CUSTOMREQUEST>(easy_, method.UTF8String());
        else if (post && !body_) {
            setOption<CURLOPT_CUSTOMREQUEST>(easy_, "POST");
        }

        // Exactly the message's headers: curl adds none of its own but Host.
        // Each line is written once, ended by a NUL, into text sized for all
        // of them, under a list of nodes of our own.
        auto separator = [](const NSString& value) { return value.view().empty() ? std::string_view(";") : ": "; };
        size_t size = 0;
        for (const auto& [name, value] : fields) size += name.view().size() + separator(value).size() + value.view().size() + 1;
        std::string_view added[4];
        size_t addedCount = 0;
        if (!hasAccept) added[addedCount++] = "Accept:";
        if (!hasContentType) added[addedCount++] = "Content-Type:";
        added[addedCount++] = "Expect:";
        if (body_ && !contentLength) added[addedCount++] = "Transfer-Encoding: chunked";
        for (size_t i = 0; i < addedCount; ++i) size += added[i].size() + 1;
        headerText_.resize(size);
        headerList_.resize(fields.size() + addedCount);
        char* out = headerText_.data();
        curl_slist* node = headerList_.data();
        auto addLine = [&](std::string_view name, std::string_view separator, std::string_view value) {
            *node = {out, node + 1};
            for (std::string_view part : {name, separator, value}) {
                if (part.empty()) continue;
                std::memcpy(out, part.data(), part.size());
                out += part.size();
            }
            *out++ = '\0';
            ++node;
        };
        for (const auto& [name, value] : fields) addLine(name.view(), separator(value), value.view());
        for (size_t i = 0; i < addedCount; ++i) addLine(added[i], {}, {});
        headerList_.back().next = nullptr;
        setOption<CURLOPT_HTTPHEADER>(easy_, headerList_.data());

        multi_->stream = this;
        if (curl().multi_add_handle(multi_->handle, easy_) != CURLM_OK) return false;
        opened_ = true;
        kick_->signal();  // reports the open from the run loop
        return true;
    }

    // Work on the stream's sockets and timer. It and deliver() run only from
    // the stream's source, sockets and timer, each holding the stream from
    // its weak reference for the whole call: a client that lets go of the
    // stream from its callback does not end it under them.
    void action(curl_socket_t fd, int flags)
    {
        if (closed_ || !multi_) return;
        int running = 0;
        timeoutDue_ = false;
        curl().multi_socket_action(multi_->handle, fd, flags, &running);
        // Work curl wants done at once is done here, a few rounds at most;
        // anything left goes through the stream's source.
        for (int round = 0; timeoutDue_ && round < 4 && multi_; ++round) {
            timeoutDue_ = false;
            curl().multi_socket_action(multi_->handle, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        if (inlineBody_ && easy_) {
            curl_off_t sent = 0;
            curl().easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent);
            if (static_cast<unsigned long long>(sent) != bytesWritten_) writtenAt_ = NSClock::monotonic();
            bytesWritten_ = static_cast<unsigned long long>(sent);
        }
        collect();
        deliver();
    }

    void collect()
    {
        // Curl tells with each message how many are left: the last one is
        // not followed by a call that finds none.
        for (int left = 1; left > 0;) {
            CURLMsg* msg = curl().multi_info_read(multi_->handle, &left);
            if (!msg) break;
            if (msg->msg != CURLMSG_DONE) continue;
            done_ = true;
            result_ = msg->data.result;
            if (result_ != CURLE_OK) error_ = makeError(result_);
        }
    }

    std::shared_ptr<NSError> makeError(CURLcode code)
    {
        long osErrno = 0;
        curl().easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
        std::map<NSString, NSString> info{{NSLocalizedDescriptionKey, curl().easy_strerror(code)}};
        switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            return NSError::errorWithDomain(NSOSStatusErrorDomain, errSSLXCertChainInvalid, info);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_FAIL_REWIND:
            return NSError::errorWithDomain(kCFErrorDomainCFNetwork, kCFURLErrorNetworkConnectionLost, info);
        default:
            if (osErrno != 0) return NSError::errorWithDomain(NSPOSIXErrorDomain, osErrno, info);
            return NSError::errorWithDomain(kCFErrorDomainCFNetwork, -1000 - static_cast<long>(code), info);
        }
    }

    void setClient(CFReadStreamClientCallBack client)
    {
        if (calling_ && !callingClient_) callingClient_ = std::move(client_);
        client_ = std::move(client);
    }

    void fire(CFStreamEventType event)
    {
        if (!client_ || !(eventMask_ & event) || closed_) return;
        struct Call {
            CFReadStream& s;
            explicit Call(CFReadStream& stream) : s(stream) { s.calling_ = true; }
            ~Call()
            {
                s.calling_ = false;
                s.callingClient_ = nullptr;
            }
        } call(*this);
        client_(event);
    }

    // Tells the client what happened since the last call: open, bytes (as
    // long as it keeps reading), then the end or the error.
    void deliver()
    {
        if (delivering_ || closed_ || !opened_) return;
        delivering_ = true;
        if (!openReported_) {
            openReported_ = true;
            fire(kCFStreamEventOpenCompleted);
        }
        for (;;) {
            // A client that took the stream off every run loop gets nothing until it schedules it again.
            if (closed_ || schedules_.empty()) break;
            if (done_ && result_ != CURLE_OK) {
                if (!endReported_) {
                    endReported_ = true;
                    fire(kCFStreamEventErrorOccurred);
                }
                break;
            }
            bool headersNew = response_ && response_->headerComplete && !headersReported_;
            if (!buffer_.empty() || headersNew) {
                headersReported_ = headersReported_ || headersNew;
                size_t before = buffer_.size();
                fire(kCFStreamEventHasBytesAvailable);
                if (closed_) break;
                if (paused_ && buffer_.size() < kPauseAbove / 2) {
                    paused_ = false;
                    curl().easy_pause(easy_, CURLPAUSE_CONT);
                    continue;
                }
                if (!buffer_.empty() && buffer_.size() < before) continue;
                if (!buffer_.empty()) break;  // the client stopped reading: wait for it
            }
            if (done_ && buffer_.empty() && !endReported_) {
                endReported_ = true;
                fire(kCFStreamEventEndEncountered);
            }
            break;
        }
        delivering_ = false;
    }

    long read(uint8_t* out, size_t max)
    {
        if (done_ && result_ != CURLE_OK) return -1;
        size_t n = buffer_.take(out, max);
        if (paused_ && buffer_.size() < kPauseAbove / 2 && kick_) kick_->signal();
        return static_cast<long>(n);
    }

    bool reused() const
    {
        if (!easy_) return false;
        long connects = 0;
        curl().easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects);
        return opened_ && connects == 0;
    }

    void teardown()
    {
        const bool closing = !closed_;
        closed_ = true;
        setClient(nullptr);
        for (auto& [fd, src] : sockets_) src->invalidate();
        sockets_.clear();
        if (timer_) timer_->invalidate();
        timer_.reset();
        if (kick_) kick_->invalidate();
        kick_.reset();
        if (multi_ && easy_) curl().multi_remove_handle(multi_->handle, easy_);
        if (easy_) curl().easy_cleanup(easy_);
        if (multi_) MultiPool::give(multi_);
        // Curl is done with the body; the reply's bytes are handed on only once all were read.
        if (closing && opened_ && share_)
            share_->keepBuffers({std::move(inlineCopy_), buffer_.releaseStorage(), std::move(headerText_),
                                 std::move(headerList_)});
        inlineBody_ = nullptr;
        easy_ = nullptr;
        multi_ = nullptr;
        headerList_.clear();
        headerText_.clear();
        schedules_.clear();
    }
};

CFReadStreamRef CFReadStreamCreateForHTTPRequest(const CFHTTPMessageRef& request)
{
    if (!request || !request->isRequest) return nullptr;
    return std::make_shared<CFReadStream>(request, nullptr);
}

CFReadStreamRef CFReadStreamCreateForStreamedHTTPRequest(const CFHTTPMessageRef& request,
                                                         std::shared_ptr<CFBodyStream> body)
{
    if (!request || !request->isRequest || !body) return nullptr;
    return std::make_shared<CFReadStream>(request, std::move(body));
}

void CFReadStreamSetSSLSettings(const CFReadStreamRef& s, const CFStreamSSLSettings& settings) { if (s) s->ssl_ = settings; }
void CFReadStreamSetProxy(const CFReadStreamRef& s, const CFStreamProxy& proxy) { if (s) s->proxy_ = proxy; }
void CFReadStreamSetAttemptPersistentConnection(const CFReadStreamRef& s, bool attempt) { if (s) s->persistent_ = attempt; }
void CFReadStreamSetStreamID(const CFReadStreamRef& s, long streamID) { if (s && !s->opened_) s->streamID_ = streamID; }

void CFReadStreamSetClient(const CFReadStreamRef& s, unsigned eventMask, CFReadStreamClientCallBack callback)
{
    if (!s) return;
    s->eventMask_ = callback ? eventMask : 0;
    s->setClient(std::move(callback));
}

void CFReadStreamScheduleWithRunLoop(const CFReadStreamRef& s, const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
{
    if (s && loop && !s->closed_) s->schedule(loop, mode);
}

void CFReadStreamUnscheduleFromRunLoop(const CFReadStreamRef& s, const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
{
    if (s && loop) s->unschedule(loop, mode);
}

bool CFReadStreamOpen(const CFReadStreamRef& s) { return s && s->open(); }
void CFReadStreamClose(const CFReadStreamRef& s) { if (s) s->teardown(); }
long CFReadStreamRead(const CFReadStreamRef& s, uint8_t* buffer, size_t maxLength) { return s ? s->read(buffer, maxLength) : -1; }
bool CFReadStreamHasBytesAvailable(const CFReadStreamRef& s) { return s && !s->buffer_.empty(); }
std::shared_ptr<NSError> CFReadStreamCopyError(const CFReadStreamRef& s) { return s ? s->error_ : nullptr; }
CFHTTPMessageRef CFReadStreamCopyResponseHeader(const CFReadStreamRef& s) { return s ? s->response_ : nullptr; }
unsigned long long CFReadStreamCopyRequestBytesWrittenCount(const CFReadStreamRef& s) { return s ? s->bytesWritten_ : 0; }
double CFReadStreamRequestBytesWrittenTime(const CFReadStreamRef& s) { return s ? s->writtenAt_ : 0; }
bool CFReadStreamConnectionWasReused(const CFReadStreamRef& s) { return s && s->reused(); }
unsigned long long CFReadStreamResponseBytesReceived(const CFReadStreamRef& s) { return s ? s->responseBytes_ : 0; }
