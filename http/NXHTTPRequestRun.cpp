// Running a request: the message and its stream, the run loop, time-outs,
// retries, cancel, reading the response and the callbacks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "http/NXHTTPRequest.h"
#include "http/NXDownloadCache.h"
#include "http/NXHTTPBandwidth.h"
#include "http/NXHTTPRequestThread.h"
#include "http/NXInputStream.h"
#include "http/NXNetworkActivity.h"
#include "platform/cfnetwork/CFProxySupport.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSThread.h"

namespace {

// Seconds between two runs of checkRequestStatus on the status timer. An expired time-out or a
// passed wake-up time is therefore noticed up to about a quarter of a second late.
constexpr double kStatusTimerPeriod = 0.25;
// Multiplies timeOutSeconds_ in shouldTimeOut while a request body has not got past the first
// count of sent bytes. With a time-out of 10 seconds, such a request may stay idle for 15.
constexpr double kUploadGraceFactor = 1.5;
// Recursive because handleStreamComplete holds it while updateProgressIndicators runs, and that
// path takes it again in updateProgressIndicator.
std::recursive_mutex gProgressLock;

NSString errnoText() { return NSString(strerror(errno)); }

// Reads errno at the moment of the call, so call it directly after the operation that failed.
// Another library call in between may replace the code.
std::shared_ptr<NSError> posixError()
{
    return NSError::errorWithDomain(NSPOSIXErrorDomain, errno, {{NSLocalizedDescriptionKey, errnoText()}});
}

// The first byte of a "Content-Range: bytes FIRST-LAST/TOTAL" answer; nothing
// when the value says no such thing.
std::optional<unsigned long long> contentRangeStart(const NSString& value)
{
    // A missing value gives nothing, which never equals a saved size, so handleBytesAvailable
    // refuses a partial answer without the header.
    if (value.isNil()) return std::nullopt;
    const std::string& text = value.str();
    const std::string unit = "bytes ";
    // The match is exact, including case and the single blank. "bytes 500-999/1000" passes and
    // yields 500 below.
    if (text.compare(0, unit.size(), unit) != 0) return std::nullopt;
    size_t dash = text.find('-', unit.size());
    if (dash == std::string::npos || dash == unit.size()) return std::nullopt;
    unsigned long long first = 0;
    for (size_t i = unit.size(); i < dash; ++i) {
        // The bound is tested before the multiplication, so that first * 10 + 9 still fits in 64
        // bits. A longer number gives nothing instead of wrapping round to a value that might
        // match by chance.
        if (text[i] < '0' || text[i] > '9' || first > (~0ULL - 9) / 10) return std::nullopt;
        first = first * 10 + static_cast<unsigned long long>(text[i] - '0');
    }
    return first;
}

// A file of the download beside its destination, for this user alone and
// never written through anything planted at its name: appended to when a
// download resumes, else made anew (a link there is removed, not followed).
FILE* openDownloadFile(const NSString& path, bool append)
{
    // O_EXCL below refuses a name that exists, so a leftover file has to go first. A failed unlink
    // needs no check here, because open then fails.
    if (!append) ::unlink(path.str().c_str());
    // Appending does not create the file: if the saved part has vanished, open fails and the
    // caller gets null. The mode 0600 matters just for a newly created file.
    const int fd = ::open(path.str().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_CREAT | O_EXCL), 0600);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, append ? "ab" : "wb");
    // Once fdopen succeeds the FILE owns the descriptor. When it fails nobody does, so it is
    // closed here to avoid a leak.
    if (!file) ::close(fd);
    return file;
}

// Inflates the downloaded file into a new file beside it: 0, or the status
// of uncompressZippedDataFromSource (-1 when a file cannot be opened).
int inflateDownload(const NSString& source, const NSString& destination)
{
    // Both files close themselves on the early return, and unique_ptr does not call fclose for a
    // null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(source.str().c_str(), "rb"), fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> out(openDownloadFile(destination, false), fclose);
    if (!in || !out) return -1;
    const int status = nxhttp::uncompressZippedDataFromSource(in.get(), out.get());
    // The last buffered bytes may reach the disk only as the file closes, so the result of fclose
    // counts too. A status of 0 with a failed close becomes -1, while a non-zero status is kept.
    // release() stops the unique_ptr from closing the file a second time.
    return fclose(out.release()) != 0 && status == 0 ? -1 : status;
}

// The proxies a PAC script gives for a URL: empty when the script cannot be
// loaded, nothing when it fails to run.
std::optional<std::vector<CFStreamProxy>> proxiesFromScript(const std::shared_ptr<NSURL>& url, const std::shared_ptr<NSURL>& pacURL)
{
    NSString script = CFNetworkCopyAutoConfigurationScript(pacURL);
    // The empty list lets startRequest go on without a proxy, whereas an empty optional from the
    // script's run makes it fail the request.
    if (script.isNil()) return std::vector<CFStreamProxy>{};
    return CFNetworkCopyProxiesForAutoConfigurationScript(script, url, nullptr);
}

}  // namespace

// ---- Callbacks -------------------------------------------------------------------

void NXHTTPRequest::callSelectorOnMainThread(SEL NXHTTPRequest::*selector, std::shared_ptr<NSObject> listener)
{
    if (!listener || !(this->*selector)) return;
    // The block holds the request strongly, so it outlives the wait for the main thread. The
    // listener is held weakly and may die in the meantime.
    auto me = self();
    // Decided now, on the calling thread, because queue() may have changed by the time the block
    // runs.
    bool isQueue = listener == queue();
    NSThread::performBlockOnMainThread(
        [me, selector, weakListener = std::weak_ptr<NSObject>(listener), isQueue] {
            // Read the selector and the listener now: either may have been cleared.
            auto target = isQueue ? me->queue() : me->delegate();
            // Delivers only if the listener is still in place and is the same object as when the
            // event happened. A delegate set since then does not get an event meant for the one
            // before it.
            if (!target || target != weakListener.lock()) return;
            // The queue always gets the fixed lifecycle selectors.
            SEL sel = isQueue ? lifecycleSelector(selector) : (*me).*selector;
            sel.perform(target.get(), me);
        },
        NSThread::isMainThread());
}

// startRequest calls this for each attempt it makes, so listeners can hear of a start again after
// a retry or a redirect.
void NXHTTPRequest::requestStarted()
{
    // A request that works for a main request stays silent, so listeners hear of the main one
    // alone. The same test guards the two callbacks below.
    if (error_ || mainRequest()) return;
    callSelectorOnMainThread(&NXHTTPRequest::didStartSelector_, delegate());
    callSelectorOnMainThread(&NXHTTPRequest::didStartSelector_, queue());
}

void NXHTTPRequest::requestReceivedResponseHeaders()
{
    if (error_ || mainRequest()) return;
    callSelectorOnMainThread(&NXHTTPRequest::didReceiveResponseHeadersSelector_, delegate());
    callSelectorOnMainThread(&NXHTTPRequest::didReceiveResponseHeadersSelector_, queue());
}

// Called by handleStreamComplete once the file is in its place and the stream is gone, so a
// listener can use the result straight away.
void NXHTTPRequest::requestFinished()
{
    if (error_ || mainRequest()) return;
    callSelectorOnMainThread(&NXHTTPRequest::didFinishSelector_, delegate());
    callSelectorOnMainThread(&NXHTTPRequest::didFinishSelector_, queue());
}

// Has no test of error_ or mainRequest(), unlike the callbacks above: failWithError calls it with
// error_ already set, and has by then passed a sub-request's failure to its main request.
void NXHTTPRequest::reportFailure()
{
    callSelectorOnMainThread(&NXHTTPRequest::didFailSelector_, delegate());
    callSelectorOnMainThread(&NXHTTPRequest::didFailSelector_, queue());
}

// Sends a byte count or a size change to the queue, then to the listener of
// its direction; on the main thread.
void NXHTTPRequest::reportBytes(bool upload, long long amount)
{
    // A negative amount takes back bytes reported earlier, as removeUploadProgressSoFar does.
    auto me = self();
    for (auto target : {queue(), upload ? uploadProgressDelegate() : downloadProgressDelegate()}) {
        if (!target) continue;
        std::weak_ptr<NSObject> weak = target;
        NSThread::performBlockOnMainThread(
            [me, weak, upload, amount] {
                // The listener is looked up on the main thread and skipped if it has died or is no
                // NXProgressDelegate. The queue goes through the same test, so it need not take
                // progress.
                auto t = weak.lock();
                auto* p = t ? dynamic_cast<NXProgressDelegate*>(t.get()) : nullptr;
                if (!p) return;
                if (upload) p->request_didSendBytes(me.get(), amount);
                else p->request_didReceiveBytes(me.get(), amount);
            },
            NSThread::isMainThread());
    }
}

void NXHTTPRequest::updateProgressIndicator(bool upload, unsigned long long progress, unsigned long long total)
{
    updateProgressIndicator(upload ? uploadProgressDelegate() : downloadProgressDelegate(), progress, total);
}

void NXHTTPRequest::updateProgressIndicator(const std::shared_ptr<NSObject>& target, unsigned long long progress,
                                            unsigned long long total)
{
    if (!target || !dynamic_cast<NXProgressDelegate*>(target.get())) return;
    // A total of 0 reports the transfer as done rather than dividing by zero.
    float fraction = total == 0 ? 1.0f : static_cast<float>(progress) / static_cast<float>(total);
    // Keeps reports from several request threads from interleaving with the final one, which
    // handleStreamComplete sends under the same lock.
    std::lock_guard lock(gProgressLock);
    std::weak_ptr<NSObject> weak = target;
    NSThread::performBlockOnMainThread(
        [weak, fraction] {
            if (auto t = weak.lock())
                if (auto* p = dynamic_cast<NXProgressDelegate*>(t.get())) p->setProgress(fraction);
        },
        NSThread::isMainThread());
}

// Changes the expected upload total, not the bytes sent. A negative amount lowers it, which
// updateUploadProgress uses for the part it sets aside.
void NXHTTPRequest::incrementUploadSizeBy(long long amount)
{
    auto me = self();
    for (auto target : {queue(), uploadProgressDelegate()}) {
        if (!target) continue;
        std::weak_ptr<NSObject> weak = target;
        NSThread::performBlockOnMainThread(
            [me, weak, amount] {
                if (auto t = weak.lock())
                    if (auto* p = dynamic_cast<NXProgressDelegate*>(t.get())) p->request_incrementUploadSizeBy(me.get(), amount);
            },
            NSThread::isMainThread());
    }
}

// Changes the expected download total of the queue and the download listener. Without accurate
// progress a request counts as 1 unit, otherwise as its number of bytes.
void NXHTTPRequest::incrementDownloadSizeBy(long long amount)
{
    auto me = self();
    for (auto target : {queue(), downloadProgressDelegate()}) {
        if (!target) continue;
        std::weak_ptr<NSObject> weak = target;
        NSThread::performBlockOnMainThread(
            [me, weak, amount] {
                if (auto t = weak.lock())
                    if (auto* p = dynamic_cast<NXProgressDelegate*>(t.get())) p->request_incrementDownloadSizeBy(me.get(), amount);
            },
            NSThread::isMainThread());
    }
}

void NXHTTPRequest::removeUploadProgressSoFar()
{
    // Before a body is sent again the bytes already reported are withdrawn. After 3000 bytes the
    // listeners get -3000 and the bar goes back to 0, so the new attempt does not count them
    // twice.
    reportBytes(true, -static_cast<long long>(totalBytesSent_));
    updateProgressIndicator(true, 0, postLength_);
}

void NXHTTPRequest::updateProgressIndicators()
{
    if (mainRequest()) return;
    // Without accurate progress there is one report, made when the request is complete and none
    // has been made yet. The test stands before both calls because the upload step sets
    // updatedProgress_, which would otherwise suppress the download step.
    if (!showAccurateProgress_ && !(complete_ && !updatedProgress_)) return;
    updateUploadProgress();
    updateDownloadProgress();
}

void NXHTTPRequest::updateUploadProgress()
{
    if (cancelled_ || totalBytesSent_ == 0) return;
    // The first count seen is set aside as buffered rather than as progress, unless it is already
    // the whole body. With a body of 1,000,000 bytes and a first count of 128,000, the expected
    // total drops by 128,000 and nothing is reported yet. If the next count is 192,000, the amount
    // is 64,000 and the bar shows 64,000 of 872,000.
    if (uploadBufferSize_ == 0 && totalBytesSent_ != postLength_) {
        uploadBufferSize_ = totalBytesSent_;
        incrementUploadSizeBy(-static_cast<long long>(uploadBufferSize_));
    }
    long long amount = 1;
    if (showAccurateProgress_) {
        // The first count is not reported: lastBytesSent_ is still 0 and the bytes have just been
        // taken off the total. A body sent whole in one go passes, since nothing was set aside for
        // it.
        if (totalBytesSent_ != postLength_ && lastBytesSent_ == 0) return;
        amount = static_cast<long long>(totalBytesSent_) - static_cast<long long>(lastBytesSent_);
    } else {
        updatedProgress_ = true;
    }
    if (amount == 0) return;
    reportBytes(true, amount);
    updateProgressIndicator(true, totalBytesSent_ - uploadBufferSize_, postLength_ - uploadBufferSize_);
}

void NXHTTPRequest::updateDownloadProgress()
{
    // A response of unknown length waits until the request is complete, because there is no total
    // to measure against. The body of a redirect is not counted.
    if (!response_.headers_ || redirects_.pending_ || (response_.contentLength_ == 0 && !complete_)) return;
    // Bytes saved by an earlier attempt count as received. With 400 saved and 600 to come, a first
    // read of 100 reports 500, since lastBytesRead_ starts at 0, and the bar shows 500 of 1000.
    // This matches the size announced in readResponseHeaders, which includes the saved part.
    unsigned long long soFar = response_.totalBytesRead_ + partialDownloadSize_;
    long long amount = 1;
    if (showAccurateProgress_ && response_.contentLength_) {
        amount = static_cast<long long>(soFar) - static_cast<long long>(lastBytesRead_);
        if (amount == 0) return;
    } else {
        updatedProgress_ = true;
    }
    reportBytes(false, amount);
    updateProgressIndicator(false, soFar, response_.contentLength_ + partialDownloadSize_);
    // Kept for the next difference. Without it, each later report would count the earlier bytes
    // again.
    lastBytesRead_ = soFar;
}

// ---- Starting ----------------------------------------------------------------------

void NXHTTPRequest::startSynchronous()
{
    // Keeps the request alive while the loop runs, even if a callback drops the last outside
    // reference.
    auto keep = self();
    // Must be set before main(), because the stream and the status timer are scheduled in
    // runLoopMode_. The loop below runs in that same mode and would otherwise not serve them.
    runLoopMode_ = NXHTTPRequestRunLoopMode;
    inProgress_ = true;
    if (!isCancelled() && !complete_) {
        main();
        // A run of the loop may end for other reasons than this request, so the conditions are
        // tested again after each one. markAsFinished stops the loop to bring the wait back here.
        auto loop = NSRunLoop::currentRunLoop();
        // A request waiting for credentials stays on its loop until they come or are refused.
        while ((!complete_ || stillAwaitingCredentials()) && !loop->ended()) loop->runMode(runLoopMode_, NSClock::distantFuture);
        // The thread's owner is ending (the application closes): its wait
        // must not hold the end back until a reply or the time-out.
        if (!complete_) cancel();
    }
    inProgress_ = false;
}

void NXHTTPRequest::start()
{
    inProgress_ = true;
    auto me = self();
    // The work moves to the request thread's run loop and the method returns at once. The block
    // keeps the request alive until main() has run.
    NXHTTPRequestThread::runLoop()->performBlock([me] { me->main(); }, {NSDefaultRunLoopMode});
}

void NXHTTPRequest::startAsynchronous() { NXHTTPRequestThread::sharedQueue()->addOperation(self()); }

void NXHTTPRequest::main()
{
    // startRequest and failWithError take this lock again on the same thread, so the code relies
    // on it being recursive. Holding it here keeps a cancel from another thread out until the
    // start is over.
    std::lock_guard lock(cancelledLock_);
    try {
        {
            std::lock_guard loopLock(requestRunLoopLock_);
            // cancel() and continueOnRequestThread post their work to this loop. It is set before
            // anything can fail, so that they find the thread the request lives on.
            requestRunLoop_ = NSRunLoop::currentRunLoop();
        }
        // An error set before the start, by a cancel for instance, has already been reported. Only
        // the finished state is still to be set, so that a waiting loop or queue moves on.
        if (error_) {
            complete_ = true;
            markAsFinished();
            return;
        }
        // performRedirect comes here with complete_ true. Left so, handleNetworkEvent would ignore
        // the events of the next stream.
        complete_ = false;
        if (!url_) {
            failWithError(errorWithCode(NXUnableToCreateRequestErrorType, "Unable to create request (bad url?)"));
            return;
        }
        // The HEAD request that asks for a main request's size sends no body. buildPostBody can
        // end the request, hence the test of error_ after it.
        if (!(mainRequest() && requestMethod_ == "HEAD")) {
            buildPostBody();
            if (error_) return;
        }
        // Responses to other methods than GET are neither read from the cache nor stored in it.
        if (requestMethod_ != "GET") cache_.downloadCache_.reset();
        // A new message for each pass, so a redirect gets its own URL and method instead of the
        // previous hop's.
        request_ = CFHTTPMessageCreateRequest(requestMethod_, url_, useHTTPVersionOne_ ? kCFHTTPVersion1_0 : kCFHTTPVersion1_1);
        if (!request_) {
            failWithError(errorWithCode(NXUnableToCreateRequestErrorType, "Unable to create request (bad url?)"));
            return;
        }
        if (auto main = mainRequest()) main->buildRequestHeaders();
        buildRequestHeaders();
        if (error_) return;
        // True means there is nothing to fetch: no stream is made, and the start ends here.
        if (applyCachePolicyBeforeSending()) return;
        authentication_.applyAuthorizationHeader(*this);
        // The message gets a copy of the headers at this point. A header added later has to be set
        // on the message as well, as checkRequestStatus does with Range.
        for (const auto& [name, value] : requestHeaders_.fields()) CFHTTPMessageSetHeaderFieldValue(request_, name, value);
        startRequest();
    } catch (const NSException& e) {
        // An NSException thrown while the request is being prepared becomes an ordinary failure,
        // so listeners hear of it. The user info goes into an underlying error with the same code.
        auto err = NSError::errorWithDomain(NXHTTPRequestErrorDomain, NXUnhandledExceptionError,
                                            {{NSLocalizedDescriptionKey, e.name()}, {"NSLocalizedFailureReason", e.reason()}});
        err->underlyingError = NSError::errorWithDomain(NXHTTPRequestErrorDomain, NXUnhandledExceptionError, e.userInfo());
        failWithError(err);
    }
}

void NXHTTPRequest::startRequest()
{
    std::unique_lock lock(cancelledLock_);
    // A retry can arrive here after a cancel, and must then not open a new stream.
    if (cancelled_) return;
    requestStarted();
    downloadComplete_ = false;
    complete_ = false;
    response_.totalBytesRead_ = 0;
    lastBytesRead_ = 0;
    // Set on the first hop alone, so it still names the address first asked for after redirects
    // have changed url_.
    if (redirects_.redirectCount() == 0) originalURL_ = url_;
    // Set once, so the limit on the whole transfer runs on through retries and redirects.
    // lastActivityTime_, by contrast, starts again with each stream.
    if (transferStartTime_ == 0) transferStartTime_ = NSClock::monotonic();
    if (lastBytesSent_ > 0) removeUploadProgressSoFar();
    lastBytesSent_ = 0;
    response_.contentLength_ = 0;
    response_.headers_.reset();
    // Left alone for a download to a file: cancelLoad takes the presence of rawData_ as the sign
    // of a body in memory, and would otherwise not close the file.
    if (downloadDestinationPath_.isNil()) response_.rawData_ = NSData();
    readStreamIsScheduled_ = false;

    auto me = self();
    // The old stream may have been read in part, so each attempt makes a new one that starts at
    // the beginning of the body.
    postBodyReadStream_.reset();
    // If the file is missing, the body in memory is tried next, and with neither the request goes
    // out without one. A compressed file is preferred if it exists.
    if (shouldStreamPostDataFromDisk_ && !postBodyFilePath_.isNil() && access(postBodyFilePath_.str().c_str(), F_OK) == 0) {
        bool compressed = !compressedPostBodyFilePath_.isNil() && access(compressedPostBodyFilePath_.str().c_str(), F_OK) == 0;
        postBodyReadStream_ = NXInputStream::inputStreamWithFileAtPath(compressed ? compressedPostBodyFilePath_ : postBodyFilePath_, me);
    } else if (postBody_ && !postBody_->empty() && postLength_ > 0) {
        const auto& body = shouldCompressRequestBody_ && compressedPostBody_ ? *compressedPostBody_ : *postBody_;
        postBodyReadStream_ = NXInputStream::inputStreamWithData(body, me);
    }
    readStream_ = postBodyReadStream_ ? CFReadStreamCreateForStreamedHTTPRequest(request_, postBodyReadStream_)
                                      : CFReadStreamCreateForHTTPRequest(request_);
    if (!readStream_) {
        failWithError(errorWithCode(NXInternalErrorWhileBuildingRequestType, "Unable to create read stream"));
        return;
    }
    if (url_->scheme().lowercaseString() == "https") {
        CFStreamSSLSettings ssl;
        ssl.validatesCertificateChain = validatesSecureCertificate_;
        CFReadStreamSetSSLSettings(readStream_, ssl);
    }
    // The system settings or the PAC script are asked only if the request names neither a host nor
    // a port. The answer is stored in the same fields, so a later attempt uses it without asking
    // again.
    if (proxyHost_.isNil() && proxyPort_ == 0) {
        auto proxies = PACurl_ ? proxiesFromScript(url_, PACurl_) : CFNetworkCopyProxiesForURL(url_);
        if (!proxies) {
            readStream_.reset();
            failWithError(errorWithCode(NXInternalErrorWhileBuildingRequestType,
                                        "Unable to obtain information on proxy servers needed for request"));
            return;
        }
        // Only the first proxy of the list is used. An empty list, or a first entry of the type
        // for no proxy, leaves the connection direct.
        if (!proxies->empty() && proxies->front().type != kCFProxyTypeNone) {
            const CFStreamProxy& proxy = proxies->front();
            proxyHost_ = proxy.host;
            proxyPort_ = proxy.port;
            proxyType_ = proxy.type;
            // Credentials the setting names answer the proxy's challenge, in
            // whichever scheme it asks, unless the request brought its own.
            if (authentication_.proxyUsername_.isNil() && !proxy.username.isNil()) {
                authentication_.proxyUsername_ = proxy.username;
                // A name without a password still counts as credentials, with an empty password
                // instead of nil.
                authentication_.proxyPassword_ = proxy.password.isNil() ? NSString("") : proxy.password;
            }
        }
    }
    // Both parts are needed: a host without a port is not used as a proxy. A proxy without a type
    // is taken as an HTTP proxy.
    if (!proxyHost_.isNil() && proxyPort_ != 0) {
        if (proxyType_.isNil()) proxyType_ = kCFProxyTypeHTTP;
        CFReadStreamSetProxy(readStream_, CFStreamProxy{proxyType_, proxyHost_, proxyPort_});
    }
    connection_.canBeReused_ = false;
    NXHTTPConnection::expirePersistentConnections();
    CFReadStreamRef previous = connection_.take(*url_, readStream_);
    auto wake = NXHTTPBandwidth::bandwidthWakeUpTime();
    // While the bandwidth is used up the stream is opened but not scheduled, so it delivers no
    // events. performThrottling, run by the status timer, schedules it once the wake-up time has
    // passed.
    if (!readStreamIsScheduled_ && !(NXHTTPBandwidth::isBandwidthThrottled() && wake && *wake > NSClock::monotonic())) scheduleReadStream();
    // The stream and the timer belong to the request, so their callbacks hold it weakly. Strong
    // references would form a cycle and the request would never be freed.
    std::weak_ptr<NXHTTPRequest> weak = me;
    CFReadStreamSetClient(readStream_,
                          kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered | kCFStreamEventErrorOccurred |
                              kCFStreamEventOpenCompleted,
                          [weak](CFStreamEventType type) {
                              if (auto r = weak.lock()) r->handleNetworkEvent(type);
                          });
    if (!CFReadStreamOpen(readStream_)) {
        connection_.canBeReused_ = false;
        destroyReadStream();
        failWithError(errorWithCode(NXInternalErrorWhileBuildingRequestType, "Unable to start HTTP connection"));
        return;
    }
    // The stream of the connection's previous request is closed only now, after the new one has
    // opened, and not if both are the same stream.
    if (previous && previous != readStream_) CFReadStreamClose(previous);
    previous.reset();
    if (!(mainRequest() && requestMethod_ == "HEAD")) {
        if (shouldResetUploadProgress_) {
            // Announces the size of the upload to come: the length of the body with accurate
            // progress, otherwise 1 for the whole request.
            incrementUploadSizeBy(showAccurateProgress_ ? static_cast<long long>(postLength_) : 1);
            updateProgressIndicator(true, 0, 1);
        }
        // A resumed download keeps its bar where it is, since the saved part still counts.
        if (shouldResetDownloadProgress_ && partialDownloadSize_ == 0) updateProgressIndicator(false, 0, 1);
    }
    lastActivityTime_ = NSClock::monotonic();
    // A retry or redirect arrives with the old timer still running. Without this, two timers would
    // check the same request.
    if (statusTimer_) statusTimer_->invalidate();
    statusTimer_ = NSTimer::timerWithTimeInterval(kStatusTimerPeriod, true, [weak](NSTimer& t) {
        auto r = weak.lock();
        // The request has been freed, so the timer ends itself. It also ends below when the check
        // has just finished the request.
        if (!r) return t.invalidate();
        r->checkRequestStatus();
        if (!r->inProgress_) {
            t.invalidate();
        }
    });
    NSRunLoop::currentRunLoop()->addTimer(statusTimer_, runLoopMode_);
}

// ---- Stream scheduling --------------------------------------------------------------

void NXHTTPRequest::scheduleReadStream()
{
    // Must run on the request's thread, as it uses the current run loop. The flag keeps the calls
    // to streamScheduled and streamUnscheduled in pairs, however often performThrottling comes
    // here.
    if (!readStream_ || readStreamIsScheduled_) return;
    NXNetworkActivity::streamScheduled();
    // The idle time starts afresh, so a pause made by throttling does not count towards the
    // time-out.
    lastActivityTime_ = NSClock::monotonic();
    CFReadStreamScheduleWithRunLoop(readStream_, NSRunLoop::currentRunLoop(), runLoopMode_);
    readStreamIsScheduled_ = true;
}

void NXHTTPRequest::unscheduleReadStream()
{
    if (!readStream_ || !readStreamIsScheduled_) return;
    NXNetworkActivity::streamUnscheduled();
    CFReadStreamUnscheduleFromRunLoop(readStream_, NSRunLoop::currentRunLoop(), runLoopMode_);
    readStreamIsScheduled_ = false;
}

void NXHTTPRequest::performThrottling()
{
    // Runs after each handled stream event and on each status check. It is also what brings a
    // paused stream back, which by then has no events of its own.
    if (!readStream_) return;
    NXHTTPBandwidth::measureBandwidthUsage();
    if (NXHTTPBandwidth::isBandwidthThrottled()) {
        auto wake = NXHTTPBandwidth::bandwidthWakeUpTime();
        // Throttled but with no wake-up time: the stream stays as it is, scheduled or not.
        if (!wake) return;
        if (*wake > NSClock::monotonic()) unscheduleReadStream();
        else scheduleReadStream();
    } else {
        scheduleReadStream();
    }
}

void NXHTTPRequest::destroyReadStream()
{
    if (!readStream_) return;
    // The client goes first, so that closing cannot call back into a request that is being taken
    // down.
    CFReadStreamSetClient(readStream_, 0, nullptr);
    if (readStreamIsScheduled_) NXNetworkActivity::streamUnscheduled();
    readStreamIsScheduled_ = false;
    // Closing hands a kept-alive connection back to the shared pool.
    CFReadStreamClose(readStream_);
    // Several methods take a null stream as the sign that no transfer is running, and a second
    // call here returns at once.
    readStream_.reset();
}

// ---- Status timer, time-out, cancel ------------------------------------------------

bool NXHTTPRequest::transferTimeIsUp() const
{
    // A limit of 0 or less turns the check off, as does a start time of 0, which means that no
    // transfer has begun.
    return transferTimeOutSeconds_ > 0 && transferStartTime_ > 0 &&
           NSClock::monotonic() - transferStartTime_ > transferTimeOutSeconds_;
}

bool NXHTTPRequest::shouldTimeOut() const
{
    // A stream paused by throttling is quiet on purpose, so it cannot time out.
    if (!readStream_ || !readStreamIsScheduled_ || lastActivityTime_ == 0 || timeOutSeconds_ <= 0) return false;
    double idle = NSClock::monotonic() - lastActivityTime_;
    if (idle <= timeOutSeconds_) return false;
    // The plain limit holds when there is no body, or once bytes beyond the part set aside in
    // updateUploadProgress have gone out. Before that the longer limit below applies, because slow
    // early sending shows no activity.
    if (postLength_ == 0 || (uploadBufferSize_ > 0 && totalBytesSent_ > uploadBufferSize_)) return true;
    return idle > kUploadGraceFactor * timeOutSeconds_;
}

void NXHTTPRequest::checkRequestStatus()
{
    std::unique_lock lock(cancelledLock_);
    if (cancelled_ || complete_) return;
    performThrottling();
    const bool transferTimeIsUp = this->transferTimeIsUp();
    if (transferTimeIsUp || shouldTimeOut()) {
        // Running out of time for the whole transfer is final; only an idle connection is tried
        // again. retryCount_ is shared with retryUsingNewConnection, which does nothing once a
        // time-out has been retried here.
        if (!transferTimeIsUp && retryCount_ < numberOfTimesToRetryOnTimeout_) {
            ++retryCount_;
            destroyReadStream();
            // The file of this attempt is closed, so that its size on disk is
            // what arrived: the next attempt resumes after it, or (without
            // resuming) starts the file anew instead of appending a second body.
            fileDownloadOutputStream_.reset();
            updatePartialDownloadSize();
            // Offsets count from 0, so the size saved is also the offset of the first missing
            // byte: with 4096 bytes on disk the header is "bytes=4096-". startRequest reuses the
            // existing message, so the header is set there too, and handleBytesAvailable looks for
            // it in requestHeaders_.
            if (partialDownloadSize_ > 0) {
                NSString range = NSString::stringWithFormat("bytes=%llu-", partialDownloadSize_);
                addRequestHeader("Range", range);
                CFHTTPMessageSetHeaderFieldValue(request_, "Range", range);
            }
            lock.unlock();
            startRequest();
            return;
        }
        failWithError(errorWithCode(NXRequestTimedOutErrorType, "The request timed out"));
        cancelLoad();
        complete_ = true;
        return;
    }
    if (readStream_) {
        if (postLength_ > 0) {
            // The previous count is kept first, as updateUploadProgress reports the difference
            // between the two.
            lastBytesSent_ = totalBytesSent_;
            totalBytesSent_ = CFReadStreamCopyRequestBytesWrittenCount(readStream_);
            // The body stream already counted these bytes as bandwidth used when it read them.
            // They count as activity from when the connection took them, not from when this
            // timer noticed: a timer that fires late would otherwise put the time-out off.
            if (totalBytesSent_ > lastBytesSent_)
                lastActivityTime_ = std::max(lastActivityTime_, CFReadStreamRequestBytesWrittenTime(readStream_));
        }
        updateProgressIndicators();
    }
}

std::shared_ptr<NSError> NXHTTPRequest::responseTooLargeError() const
{
    return errorWithCode(NXResponseTooLargeErrorType,
                         NSString::stringWithFormat("The response is larger than %llu bytes", response_.maxSize_));
}

void NXHTTPRequest::failResponseTooLarge()
{
    // The headers and the body read so far are dropped before the failure is reported, so a
    // listener does not take the part for the whole.
    cancelLoad();
    failWithError(responseTooLargeError());
}

void NXHTTPRequest::cancel()
{
    auto loop = requestRunLoop();
    auto me = self();
    // Before main() has run there is no loop to post to, so the cancel takes effect directly, as
    // it does on the request's own thread.
    if (!loop || loop == NSRunLoop::currentRunLoop()) {
        cancelOnRequestThread();
        return;
    }
    // Posted in both modes, so it is served whether the loop runs in the synchronous request's
    // mode or in the default one.
    loop->performBlock([me] { me->cancelOnRequestThread(); }, {NXHTTPRequestRunLoopMode, NSDefaultRunLoopMode});
}

void NXHTTPRequest::cancelOnRequestThread()
{
    std::lock_guard lock(cancelledLock_);
    if (cancelled_ || complete_) return;
    auto keep = self();
    // Comes before cancelled_ is set, because failWithError returns without reporting anything
    // once that flag is true.
    failWithError(errorWithCode(NXRequestCancelledErrorType, "The request was cancelled"));
    complete_ = true;
    cancelLoad();
    cancelled_ = true;
}

void NXHTTPRequest::cancelLoad()
{
    destroyReadStream();
    if (postBodyReadStream_) postBodyReadStream_->close();
    // A body in memory is dropped. A download to a file is closed, and its partial file stays on
    // disk if a later attempt may resume it.
    if (response_.rawData_) {
        response_.rawData_.reset();
    } else if (!temporaryFileDownloadPath_.isNil()) {
        fileDownloadOutputStream_.reset();
        if (!allowResumeForFileDownloads_) removeTemporaryDownloadFile();
    }
    // While an authentication challenge is open the body may have to be sent again, so its files
    // stay.
    if (authentication_.needed_ == 0) removePostDataFile();
    response_.headers_.reset();
}

void NXHTTPRequest::removeTemporaryDownloadFile()
{
    NSString path = temporaryFileDownloadPath_;
    // Forgotten before the deletion is tried, so the path is cleared whatever the outcome. A file
    // that is already gone is no error.
    temporaryFileDownloadPath_ = NSString();
    if (path.isNil() || access(path.str().c_str(), F_OK) != 0) return;
    if (unlink(path.str().c_str()) != 0)
        failWithError(errorWithCode(NXFileManagementError,
                                    NSString::stringWithFormat("Failed to delete file at path '%@'", path), posixError()));
}

void NXHTTPRequest::removePostDataFile()
{
    // The request's own temporaries: the body file it made (never one the
    // caller gave) and the compressed body, which it always makes.
    NSString* own[] = {didCreateTemporaryPostDataFile_ ? &postBodyFilePath_ : nullptr, &compressedPostBodyFilePath_};
    // Cleared after the array above has read it: from here on a path in postBodyFilePath_ counts
    // as the caller's and is not deleted.
    didCreateTemporaryPostDataFile_ = false;
    // The stream still writing the body file is closed before the file is deleted.
    if (own[0]) postBodyWriteStream_.reset();
    for (NSString* path : own) {
        if (!path || path->isNil()) continue;
        if (access(path->str().c_str(), F_OK) == 0 && unlink(path->str().c_str()) != 0)
            failWithError(errorWithCode(NXFileManagementError,
                                        NSString::stringWithFormat("Failed to delete file at path '%@'", *path), posixError()));
        NSRemoveTemporaryFile(*path);
        *path = NSString();
    }
}

void NXHTTPRequest::markAsFinished()
{
    // didChangeFinished may lead an owner to drop its reference, so the request holds itself until
    // the end of the method.
    auto keep = self();
    inProgress_ = false;
    if (statusTimer_) statusTimer_->invalidate();
    statusTimer_.reset();
    finished_ = true;
    // Ends the current run of the loop, so that startSynchronous tests complete_ again. Callers
    // set complete_ before they come here; otherwise that wait would go on.
    NSRunLoop::currentRunLoop()->stop();
    didChangeFinished();
}

// ---- Stream events -----------------------------------------------------------------

void NXHTTPRequest::handleNetworkEvent(CFStreamEventType type)
{
    auto keep = self();
    {
        std::lock_guard lock(cancelledLock_);
        // Drops an event that was already on its way when the request ended.
        if (complete_ || cancelled_) return;
        switch (type) {
        case kCFStreamEventEndEncountered: handleStreamComplete(); break;
        case kCFStreamEventErrorOccurred: handleStreamError(); break;
        case kCFStreamEventHasBytesAvailable: handleBytesAvailable(); break;
        default: break;
        }
        performThrottling();
    }
    // The next hop or the answer to a challenge begins after the handler has returned and its old
    // stream is gone. downloadComplete_ is set in handleStreamComplete and cleared by
    // startRequest, so this does not act while a body is still arriving.
    if (downloadComplete_ && redirects_.pending_) performRedirect();
    else if (downloadComplete_ && authentication_.needed_) attemptToApplyCredentialsAndResume();
}

void NXHTTPRequest::readResponseHeaders()
{
    authentication_.needed_ = 0;
    CFHTTPMessageRef message = CFReadStreamCopyResponseHeader(readStream_);
    // The head has not arrived in full: headers_ stays empty, and the next event tries again.
    if (!message || !CFHTTPMessageIsHeaderComplete(message)) return;
    response_.headers_ = CFHTTPMessageCopyAllHeaderFields(message);
    response_.statusCode_ = static_cast<int>(CFHTTPMessageGetResponseStatusCode(message));
    response_.statusMessage_ = CFHTTPMessageCopyResponseStatusLine(message);
    if (cache_.cachePolicy_ == 2 && cache_.downloadCache() && useDataFromCache()) return;
    // 1 stands for a challenge from the server and 2 for one from the proxy;
    // attemptToApplyCredentialsAndResume tells them apart by the 2.
    if (response_.statusCode_ == 401) authentication_.needed_ = 1;
    else if (response_.statusCode_ == 407) authentication_.needed_ = 2;
    authentication_.recordAcceptedCredentials(*this);
    response_.learnEncoding();
    response_.cookies_ = NSHTTPCookie::cookiesWithResponseHeaderFields(*response_.headers_, url_);
    cookies_.keepResponseCookies(response_.cookies_, url_);

    if (auto hop = redirects_.hopFor(response_.statusCode_, response_.headers_->objectForKey("Location"), url_)) {
        auto from = url_;
        const bool keepsRequest = hop->keepsRequest;
        // A hop without a URL leaves the request unchanged and marks no redirect as pending.
        if (hop->url) {
            if (!keepsRequest) {
                // A HEAD request stays one: it must not fetch the body it asked not to get.
                if (requestMethod_ != "HEAD") requestMethod_ = "GET";
                postBody_.reset();
                compressedPostBody_.reset();
                postLength_ = 0;
                // Of the old headers only these two go on to the new request. The others may
                // describe the body that was just dropped, and clearing haveBuiltRequestHeaders_
                // has main() build the headers again.
                CFHTTPHeaderFields kept;
                for (const char* name : {"User-Agent", "Accept"}) {
                    NSString v = requestHeaders_.objectForKey(name);
                    if (!v.isNil()) kept.setValue(name, v);
                }
                requestHeaders_ = kept;
                haveBuiltRequestHeaders_ = false;
                shouldStreamPostDataFromDisk_ = false;
            }
            // The address changes now, but the next request starts only when this response has
            // ended. The old address is kept in "from" so that rebuildOriginHeaders can compare
            // the two.
            url_ = hop->url;
            redirects_.pending_ = true;
            rebuildOriginHeaders(from);
            // Every hop carries the cookies the store holds for its own URL,
            // those the redirect just set included, each once.
            cookies_.requestCookies_.clear();
            requestHeaders_.removeValue("Cookie");
            if (keepsRequest) applyCookieHeader();  // the others rebuild all their headers
        }
    } else {
        auto main = mainRequest();
        // A HEAD request made for a main request passes the length it learns to that request,
        // whose progress depends on it.
        NXHTTPRequest* target = main ? main.get() : this;
        NSString lengthText = response_.headers_->objectForKey("Content-Length");
        auto length = NXHTTPResponse::parseContentLength(lengthText);
        // A compressed download whose size request answers exactly 20 bytes,
        // the size of an empty gzip stream, is counted as one of unknown
        // size: the figure says nothing of the body that will arrive.
        const bool untrustedSize = length && *length == 20 && main && requestMethod_ == "HEAD" &&
                                   main->allowCompressedResponse() && showAccurateProgress_ && shouldResetDownloadProgress_;
        if (untrustedSize) {
            main->showAccurateProgress_ = false;
            main->incrementDownloadSizeBy(1);
        } else if (length && response_.maxSize_ && *length > response_.maxSize_ && requestMethod_ != "HEAD") {
            // Announced too long: refused before a byte of it is read.
            return failResponseTooLarge();
        } else if (length) {
            target->response_.contentLength_ = *length;
            // The flags of this request decide: a queue clears them on a
            // request whose HEAD request reports its size.
            if (showAccurateProgress_ && shouldResetDownloadProgress_)
                target->incrementDownloadSizeBy(static_cast<long long>(*length + target->partialDownloadSize_));
        } else if (showAccurateProgress_ && shouldResetDownloadProgress_) {
            // The length is unknown, so progress goes over to counting the request as a single
            // unit.
            target->showAccurateProgress_ = false;
            target->incrementDownloadSizeBy(1);
        }
    }
    connection_.learnKeepAlive(*response_.headers_, message);
    requestReceivedResponseHeaders();
}

// A redirect that leaves the origin, or goes from https to http, must not carry
// credentials meant for the first server (its cookies are rebuilt for every hop).
void NXHTTPRequest::rebuildOriginHeaders(const std::shared_ptr<NSURL>& from)
{
    // Within the same origin the credentials may go along. This runs after url_ has changed, so
    // the old address has to be passed in.
    if (from && NXHTTPRedirects::sameOrigin(*from, *url_)) return;
    authentication_.forgetServer();
    requestHeaders_.removeValue("Authorization");
}


void NXHTTPRequest::handleBytesAvailable()
{
    if (!response_.headers_) readResponseHeaders();
    // Reading the headers may have ended the request, through the cache or a length that is too
    // large, and the stream may be gone with it.
    if (complete_ || !readStream_ || !CFReadStreamHasBytesAvailable(readStream_)) return;
    // Larger responses get larger reads: an announced length of 100,000 reads up to 65,536 bytes
    // at a time, and an unknown length, held as 0, up to 16,384. Throttling may change the size
    // below.
    size_t size = response_.contentLength_ > 262144 ? 262144 : response_.contentLength_ > 65536 ? 65536 : 16384;
    if (NXHTTPBandwidth::isBandwidthThrottled()) size = NXHTTPBandwidth::throttledReadLength(size);
    // Read into a buffer the thread keeps (nothing to clear per read); the
    // bytes leave it below before anything else can run on this thread.
    thread_local std::vector<uint8_t> buffer;
    if (buffer.size() < size) buffer.resize(size);
    long n = CFReadStreamRead(readStream_, buffer.data(), size);
    if (n < 0) return handleStreamError();
    if (n == 0) return;
    response_.totalBytesRead_ += static_cast<unsigned long long>(n);
    // Tested before the bytes are passed on or stored. This also stops a response that announced
    // no length or sent more than it announced.
    if (response_.maxSize_ && response_.totalBytesRead_ > response_.maxSize_) return failResponseTooLarge();
    lastActivityTime_ = NSClock::monotonic();
    NXHTTPBandwidth::incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(n));
    if (redirects_.pending_ && redirects_.shouldRedirect_ && allowResumeForFileDownloads_) return;
    if (redirects_.pending_) return;  // the body of a redirect is not the answer
    auto bytes = std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n));
    auto d = delegate();
    if (d && didReceiveDataSelector_.imp && didReceiveDataSelector_.respondsTo && didReceiveDataSelector_.respondsTo(d.get())) {
        auto me = self();
        std::weak_ptr<NSObject> weak = d;
        // The selector and the bytes are copied into the block, because the read buffer is used
        // again by the next read on this thread.
        auto sel = didReceiveDataSelector_;
        NSThread::performBlockOnMainThread(
            [me, weak, sel, bytes = NSData(bytes.begin(), bytes.end())] {
                if (auto t = weak.lock(); t && t == me->delegate()) sel.imp(t.get(), me.get(), bytes);
            },
            NSThread::isMainThread());
        // A delegate that takes the bytes gets them instead of the file and the memory, so neither
        // holds the body afterwards.
        return;
    }
    if (!downloadDestinationPath_.isNil()) {
        // The file is opened with the first bytes of the body. For "a.zip" and process 4321 its
        // name is "a.zip.download-4321", unless a path was already set.
        if (!fileDownloadOutputStream_) {
            bool append = false;
            if (temporaryFileDownloadPath_.isNil()) {
                temporaryFileDownloadPath_ = downloadDestinationPath_.stringByAppendingString(
                    NSString::stringWithFormat(".download-%d", static_cast<int>(getpid())));
            } else if (allowResumeForFileDownloads_ && requestHeaders_.contains("Range")) {
                if (response_.statusCode_ == 206) {
                    // Only the rest of the file may follow what is saved; any
                    // other part would leave a file that is not the resource.
                    if (contentRangeStart(response_.headers_->objectForKey("Content-Range")) != partialDownloadSize_) {
                        failWithError(errorWithCode(NXConnectionFailureErrorType,
                                                    "The server answered with another part of the file than the one asked for"));
                        return;
                    }
                    append = true;
                } else {
                    // The whole resource again: the file starts anew.
                    incrementDownloadSizeBy(-static_cast<long long>(partialDownloadSize_));
                    // With a known length of 1000 and 400 bytes saved, readResponseHeaders
                    // announced 1400. Taking back the 400 leaves 1000, and clearing the saved size
                    // keeps it out of the progress reports too.
                    partialDownloadSize_ = 0;
                }
            }
            fileDownloadOutputStream_.reset(openDownloadFile(temporaryFileDownloadPath_, append));
        }
        // A file that could not be opened and a write that came up short end the request alike.
        // The disk being full shows here or at the final flush.
        if (!fileDownloadOutputStream_ ||
            fwrite(bytes.data(), 1, bytes.size(), fileDownloadOutputStream_.get()) != bytes.size()) {
            failWithError(errorWithCode(NXFileManagementError,
                                        NSString::stringWithFormat("Failed to write to file at path '%@'", temporaryFileDownloadPath_),
                                        posixError()));
        }
        return;
    }
    if (!response_.rawData_) response_.rawData_ = NSData();
    response_.rawData_->insert(response_.rawData_->end(), bytes.begin(), bytes.end());
}

void NXHTTPRequest::handleStreamComplete()
{
    downloadComplete_ = true;
    // A response without a body may end without an event for bytes, so its headers are first read
    // here.
    if (!response_.headers_) readResponseHeaders();
    if (response_.fromCache_) return;  // the cache answered
    if (!response_.headers_) {
        // The connection ended before the response's head was whole: nothing was answered.
        cancelLoad();
        failWithError(errorWithCode(NXConnectionFailureErrorType, "A connection failure occurred"));
        return;
    }
    // A failure with the file is remembered and reported at the end, after the connection is
    // released and the stream is gone.
    std::shared_ptr<NSError> fileError;
    {
        std::lock_guard progress(gProgressLock);
        lastBytesSent_ = totalBytesSent_;
        totalBytesSent_ = CFReadStreamCopyRequestBytesWrittenCount(readStream_);
        // Must be set before the progress update: the single report without accurate progress, and
        // the one for a response of unknown length, both wait for it.
        complete_ = true;
        updateProgressIndicators();
        if (postBodyReadStream_) postBodyReadStream_->close();
        // A redirect may send the body again (307, 308): it lasts until the request ends.
        if (authentication_.needed_ == 0 && !redirects_.pending_) removePostDataFile();
        if (!temporaryFileDownloadPath_.isNil()) {
            // Flushed apart from closing, because the reset below discards the result of fclose
            // and a failed last write would go unnoticed.
            bool flushed = !fileDownloadOutputStream_ || fflush(fileDownloadOutputStream_.get()) == 0;
            fileDownloadOutputStream_.reset();
            if (!flushed) {
                fileError = errorWithCode(NXFileManagementError,
                                          NSString::stringWithFormat("Failed to write to file at path '%@'", temporaryFileDownloadPath_),
                                          posixError());
                removeTemporaryDownloadFile();
            } else if (redirects_.shouldRedirect_ && redirects_.pending_ && allowResumeForFileDownloads_) {
                // kept for the next request
            } else if (redirects_.pending_) {
                // What was saved is the body of the redirect, not the resource, so it must not be
                // there for the next hop.
                removeTemporaryDownloadFile();
            } else if (response_.isCompressed()) {
                // Inflate beside the destination, then rename over it: a
                // failure leaves the destination as it was.
                NSString inflated = temporaryFileDownloadPath_.stringByAppendingString(".inflated");
                int status = inflateDownload(temporaryFileDownloadPath_, inflated);
                if (status != 0) {
                    fileError = errorWithCode(NXFileManagementError,
                                              NSString::stringWithFormat("Decompression of %@ failed with code %hi",
                                                                         temporaryFileDownloadPath_, static_cast<short>(status)));
                    unlink(inflated.str().c_str());
                } else if (rename(inflated.str().c_str(), downloadDestinationPath_.str().c_str()) != 0) {
                    fileError = errorWithCode(NXFileManagementError,
                                              NSString::stringWithFormat("Failed to move file from '%@' to '%@'", inflated,
                                                                         downloadDestinationPath_),
                                              posixError());
                    unlink(inflated.str().c_str());
                }
                // The compressed file has served its purpose, whether or not the inflated one
                // reached the destination.
                removeTemporaryDownloadFile();
            } else {
                // rename() replaces the destination in one step.
                if (rename(temporaryFileDownloadPath_.str().c_str(), downloadDestinationPath_.str().c_str()) != 0) {
                    fileError = errorWithCode(NXFileManagementError,
                                              NSString::stringWithFormat("Failed to move file from '%@' to '%@'",
                                                                         temporaryFileDownloadPath_, downloadDestinationPath_),
                                              posixError());
                    removeTemporaryDownloadFile();
                }
                // The file now has its final name or is gone. Forgetting the path keeps a later
                // cancelLoad from deleting by it.
                temporaryFileDownloadPath_ = NSString();
            }
        }
        // A compressed body held in memory is bounded once more as it inflates.
        bool tooBig = false;
        if (!fileError && response_.maxSize_ && response_.rawData_ && !redirects_.pending_ && response_.isCompressed() &&
            !nxhttp::uncompressZippedData(*response_.rawData_, response_.maxSize_ + 1, &tooBig) && tooBig) {
            fileError = responseTooLargeError();
            response_.rawData_.reset();
        }
        // Stored after the file has been moved into place, and not at all if that failed.
        if (auto cache = cache_.downloadCache(); cache && !fileError) cache->storeResponseForRequest(*this, cache_.secondsToCache_);
    }
    connection_.release(false);
    if (authentication_.needed_) {
        // Answered once the event is handled.
        authentication_.noteChallenge(CFReadStreamCopyResponseHeader(readStream_));
        // No time-out should run while someone looks for credentials. startRequest makes a new
        // timer for the next attempt.
        if (statusTimer_) statusTimer_->invalidate();
        statusTimer_.reset();
    }
    destroyReadStream();
    // With a redirect or a challenge open the request is not over: nothing is reported, and
    // handleNetworkEvent goes on with it.
    if (!redirects_.pending_ && !authentication_.needed_) {
        if (fileError) failWithError(fileError);
        else requestFinished();
        markAsFinished();
    }
}

bool NXHTTPRequest::retryUsingNewConnection()
{
    // Only a kept-alive connection that died before any byte of the response
    // came back is retried, once: the server cannot have acted on the request.
    if (retryCount_ != 0 || !CFReadStreamConnectionWasReused(readStream_) ||
        CFReadStreamResponseBytesReceived(readStream_) != 0)
        return false;
    ++retryCount_;
    connection_.release(true);
    destroyReadStream();
    // Switched off around the start so that the retry opens a connection of its own instead of
    // taking another idle one that may be dead as well. It is switched on again for later hops.
    connection_.shouldAttempt_ = false;
    startRequest();
    connection_.shouldAttempt_ = true;
    return true;
}

void NXHTTPRequest::handleStreamError()
{
    // Taken first, because cancelLoad destroys the stream that holds it.
    auto underlying = CFReadStreamCopyError(readStream_);
    if (!error_ && underlying) {
        bool lost = (underlying->domain() == NSPOSIXErrorDomain && (underlying->code() == 57 || underlying->code() == 32)) ||
                    (underlying->domain() == kCFErrorDomainCFNetwork && underlying->code() == kCFURLErrorNetworkConnectionLost);
        // The retry has already started a new stream, so returning here keeps cancelLoad from
        // destroying it and no failure is reported.
        if (lost && retryUsingNewConnection()) return;
    }
    cancelLoad();
    if (!error_) {
        // Both ends of the range belong to it: -9807 adds the SSL text, -9819 does not. The
        // original error goes along as the underlying one in either case.
        bool ssl = underlying && underlying->domain() == NSOSStatusErrorDomain && underlying->code() >= -9818 &&
                   underlying->code() <= -9800;
        NSString text = "A connection failure occurred";
        if (ssl)
            text = NSString::stringWithFormat("%@: SSL problem (possibly a bad/expired/self-signed certificate)", text);
        failWithError(errorWithCode(NXConnectionFailureErrorType, text, underlying));
    }
    checkRequestStatus();
}

void NXHTTPRequest::performRedirect()
{
    complete_ = true;
    if (!redirects_.countHop()) {
        failWithError(errorWithCode(NXTooMuchRedirectionErrorType, "The request failed because it redirected too many times"));
        complete_ = true;
        // handleStreamComplete kept the body file for the next hop. There is none now, so it is
        // deleted here.
        removePostDataFile();
        return;
    }
    // Runs the whole start again, with url_, the method and the headers as readResponseHeaders
    // left them.
    main();
}

void NXHTTPRequest::failWithError(const std::shared_ptr<NSError>& theError)
{
    std::lock_guard lock(cancelledLock_);
    complete_ = true;
    // These two failures come after a whole response, when the connection has already been
    // released in good order. Other failures may leave it in the middle of a transfer, so it is
    // given up together with the stream.
    if (theError && theError->code() != NXAuthenticationErrorType && theError->code() != NXTooMuchRedirectionErrorType) {
        connection_.release(true);
        destroyReadStream();
    }
    // The first failure wins: later ones still stop the transfer above but change neither the
    // error nor what listeners hear.
    if (cancelled_ || error_) return;
    // With this policy a stored response takes the place of the failure, so no error is set.
    if (cache_.cachePolicy_ == 4 && cache_.downloadCache() && useDataFromCache()) return;
    error_ = theError;
    if (auto main = mainRequest()) {
        // The main request reports its own first failure only: it may have
        // failed or been cancelled already, and its queue counts each request once.
        main->failWithError(theError);
    } else {
        reportFailure();
    }
    // A request that fails before it starts is not marked here; main() does that when it finds
    // error_ set.
    if (inProgress_) markAsFinished();
}

// ---- Waiting for credentials -------------------------------------------------------

void NXHTTPRequest::attemptToApplyCredentialsAndResume() { authentication_.answerChallenge(*this, authentication_.needed_ == 2); }

void NXHTTPRequest::failAuthentication()
{
    failWithError(errorWithCode(NXAuthenticationErrorType, "Authentication needed"));
}

void NXHTTPRequest::continueOnRequestThread(std::function<void(NXHTTPRequest&)> step)
{
    auto me = self();
    auto loop = requestRunLoop();
    // Without a loop main() has not run yet, so no request can be waiting for credentials.
    if (!loop) return;
    loop->performBlock(
        [me, step = std::move(step)] {
            // The wait ends before the step, which may start the next attempt or fail the request.
            me->endCredentialsWait();
            step(*me);
        },
        {runLoopMode_});
}

void NXHTTPRequest::endCredentialsWait()
{
    // Moves the start of the transfer on by the time waited: with a start at 100 and a wait of 30
    // seconds it becomes 130, so at 150 only 20 seconds count towards the limit.
    const double waited = authentication_.endCredentialsWait();
    // Someone's time to answer is not the transfer's.
    if (transferStartTime_ > 0) transferStartTime_ += waited;
}

bool NXHTTPRequest::stillAwaitingCredentials()
{
    std::lock_guard lock(cancelledLock_);
    // A request that failed or was cancelled gets no answer any more. Ending its wait here lets
    // the loop in startSynchronous finish.
    if (authentication_.awaitingCredentials_ && (error_ || cancelled_)) endCredentialsWait();
    return authentication_.awaitingCredentials_;
}

void NXHTTPRequest::retryUsingSuppliedCredentials()
{
    // May be called from another thread, such as the one showing a login form: the work itself
    // runs on the request's thread.
    continueOnRequestThread([](NXHTTPRequest& r) { r.attemptToApplyCredentialsAndResume(); });
}

void NXHTTPRequest::cancelAuthentication()
{
    // Refusing credentials takes the same way as supplying them, so the waiting time is accounted
    // for before the request fails.
    continueOnRequestThread([](NXHTTPRequest& r) { r.failAuthentication(); });
}
