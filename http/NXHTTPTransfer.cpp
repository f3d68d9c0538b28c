#include "http/NXHTTPTransfer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "http/NXDownloadCache.h"
#include "http/NXHTTPBandwidth.h"
#include "http/NXHTTPRequest.h"
#include "http/NXInputStream.h"
#include "http/NXNetworkActivity.h"
#include "platform/cfnetwork/CFProxySupport.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSThread.h"

namespace {

constexpr double kStatusTimerPeriod = 0.25;
constexpr double kUploadGraceFactor = 1.5;
std::recursive_mutex gProgressLock;
// The field every request looks for, made once rather than at each look.
const NSString kAuthorization = "Authorization";

using nxhttp::posixError;

// Takes one field out of the request's headers.
void removeRequestHeader(NXHTTPRequest& request, const char* name)
{
    CFHTTPHeaderFields headers = request.requestHeaders();
    headers.removeValue(name);
    request.setRequestHeaders(std::move(headers));
}

// The first byte of a "Content-Range: bytes FIRST-LAST/TOTAL" answer; nothing
// when the value says no such thing.
std::optional<unsigned long long> contentRangeStart(const NSString& value)
{
    if (value.isNil()) return std::nullopt;
    const std::string& text = value.str();
    const std::string unit = "bytes ";
    if (text.compare(0, unit.size(), unit) != 0) return std::nullopt;
    size_t dash = text.find('-', unit.size());
    if (dash == std::string::npos || dash == unit.size()) return std::nullopt;
    unsigned long long first = 0;
    for (size_t i = unit.size(); i < dash; ++i) {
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
    if (!append) ::unlink(path.str().c_str());
    const int fd = ::open(path.str().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_CREAT | O_EXCL), 0600);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, append ? "ab" : "wb");
    if (!file) ::close(fd);
    return file;
}

// Inflates the downloaded file into a new file beside it: 0, or the status
// of uncompressZippedDataFromSource (-1 when a file cannot be opened).
int inflateDownload(const NSString& source, const NSString& destination)
{
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(source.str().c_str(), "rb"), fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> out(openDownloadFile(destination, false), fclose);
    if (!in || !out) return -1;
    const int status = nxhttp::uncompressZippedDataFromSource(in.get(), out.get());
    return fclose(out.release()) != 0 && status == 0 ? -1 : status;
}

// The proxy a request takes to a URL: the first a PAC script names, or the
// system settings' one; none to go direct (as when the script cannot be
// loaded). Nothing when the script fails to run.
std::optional<std::optional<CFStreamProxy>> proxyFor(const std::shared_ptr<NSURL>& url,
                                                     const std::shared_ptr<NSURL>& pacURL)
{
    if (!pacURL) return CFNetworkCopyProxyForURL(url);
    NSString script = CFNetworkCopyAutoConfigurationScript(pacURL);
    if (script.isNil()) return std::optional<CFStreamProxy>();
    auto proxies = CFNetworkCopyProxiesForAutoConfigurationScript(script, url, nullptr);
    if (!proxies) return std::nullopt;
    if (proxies->empty() || proxies->front().type == kCFProxyTypeNone) return std::optional<CFStreamProxy>();
    return proxies->front();
}

}  // namespace

std::shared_ptr<NSRunLoop> NXHTTPTransfer::runLoop() const { return runLoop_.load(); }

void NXHTTPTransfer::runOnCurrentThread() { runLoop_.store(NSRunLoop::currentRunLoop()); }

void NXHTTPTransfer::run()
{
    std::lock_guard lock(owner_.cancelledLock());
    try {
        complete_ = false;
        response_.expect(request_.maxResponseSize(), request_.defaultResponseEncoding());
        const auto url = request_.url();
        if (!url) {
            owner_.failWithError(
                NXHTTPRequest::errorWithCode(NXUnableToCreateRequestErrorType, "Unable to create request (bad url?)"));
            return;
        }
        if (!(request_.mainRequest() && request_.requestMethod() == "HEAD")) {
            request_.buildPostBody();
            if (request_.error()) return;
        }
        if (request_.requestMethod() != "GET") request_.cache().setDownloadCache(nullptr);
        message_ = CFHTTPMessageCreateRequest(request_.requestMethod(), url,
                                              request_.useHTTPVersionOne() ? kCFHTTPVersion1_0 : kCFHTTPVersion1_1);
        if (!message_) {
            owner_.failWithError(
                NXHTTPRequest::errorWithCode(NXUnableToCreateRequestErrorType, "Unable to create request (bad url?)"));
            return;
        }
        if (auto main = request_.mainRequest()) main->buildRequestHeaders();
        request_.buildRequestHeaders();
        if (request_.error()) return;
        if (applyCachePolicyBeforeSending()) return;
        NSString authorization = parts_.authentication.applyCredentialsBeforeChallenge(
            place(url), response_.statusCode() != 0, request_.requestHeaders().contains(kAuthorization), message_);
        if (!authorization.isNil()) request_.addRequestHeader("Authorization", authorization);
        message_->headers.setValues(request_.requestHeaders());
        startRequest(url);
    } catch (const NSException& e) {
        auto err = NSError::errorWithDomain(NXHTTPRequestErrorDomain, NXUnhandledExceptionError,
                                            {{NSLocalizedDescriptionKey, e.name()}, {"NSLocalizedFailureReason", e.reason()}});
        err->underlyingError = NSError::errorWithDomain(NXHTTPRequestErrorDomain, NXUnhandledExceptionError, e.userInfo());
        owner_.failWithError(err);
    }
}

// Sends a byte count or a size change to the queue, then to the listener of
// its direction; on the main thread.
void NXHTTPTransfer::reportBytes(bool upload, long long amount)
{
    for (auto target : {request_.queue(), upload ? request_.uploadProgressDelegate() : request_.downloadProgressDelegate()}) {
        if (!target) continue;
        auto me = owner_.self();
        std::weak_ptr<NSObject> weak = target;
        NSThread::performBlockOnMainThread(
            [me, weak, upload, amount] {
                auto t = weak.lock();
                auto* p = t ? dynamic_cast<NXProgressDelegate*>(t.get()) : nullptr;
                if (!p) return;
                if (upload) p->request_didSendBytes(me.get(), amount);
                else p->request_didReceiveBytes(me.get(), amount);
            },
            NSThread::isMainThread());
    }
}

void NXHTTPTransfer::updateProgressIndicator(bool upload, unsigned long long progress, unsigned long long total)
{
    updateProgressIndicator(upload ? request_.uploadProgressDelegate() : request_.downloadProgressDelegate(), progress, total);
}

void NXHTTPTransfer::updateProgressIndicator(const std::shared_ptr<NSObject>& target, unsigned long long progress,
                                            unsigned long long total)
{
    if (!target || !dynamic_cast<NXProgressDelegate*>(target.get())) return;
    // A total of 0 reports the transfer as done rather than dividing by zero.
    float fraction = total == 0 ? 1.0f : static_cast<float>(progress) / static_cast<float>(total);
    std::lock_guard lock(gProgressLock);
    std::weak_ptr<NSObject> weak = target;
    NSThread::performBlockOnMainThread(
        [weak, fraction] {
            if (auto t = weak.lock())
                if (auto* p = dynamic_cast<NXProgressDelegate*>(t.get())) p->setProgress(fraction);
        },
        NSThread::isMainThread());
}

void NXHTTPTransfer::incrementUploadSizeBy(long long amount)
{
    for (auto target : {request_.queue(), request_.uploadProgressDelegate()}) {
        if (!target) continue;
        auto me = owner_.self();
        std::weak_ptr<NSObject> weak = target;
        NSThread::performBlockOnMainThread(
            [me, weak, amount] {
                if (auto t = weak.lock())
                    if (auto* p = dynamic_cast<NXProgressDelegate*>(t.get())) p->request_incrementUploadSizeBy(me.get(), amount);
            },
            NSThread::isMainThread());
    }
}

void NXHTTPTransfer::incrementDownloadSizeBy(long long amount)
{
    for (auto target : {request_.queue(), request_.downloadProgressDelegate()}) {
        if (!target) continue;
        auto me = owner_.self();
        std::weak_ptr<NSObject> weak = target;
        NSThread::performBlockOnMainThread(
            [me, weak, amount] {
                if (auto t = weak.lock())
                    if (auto* p = dynamic_cast<NXProgressDelegate*>(t.get()))
                        p->request_incrementDownloadSizeBy(me.get(), amount);
            },
            NSThread::isMainThread());
    }
}

void NXHTTPTransfer::removeUploadProgressSoFar()
{
    reportBytes(true, -static_cast<long long>(totalBytesSent_));
    updateProgressIndicator(true, 0, request_.postLength());
}

void NXHTTPTransfer::updateProgressIndicators()
{
    if (request_.mainRequest()) return;
    if (!request_.showAccurateProgress() && !(complete_ && !updatedProgress_)) return;
    updateUploadProgress();
    updateDownloadProgress();
}

void NXHTTPTransfer::updateUploadProgress()
{
    if (request_.isCancelled() || totalBytesSent_ == 0) return;
    if (uploadBufferSize_ == 0 && totalBytesSent_ != request_.postLength()) {
        uploadBufferSize_ = totalBytesSent_;
        incrementUploadSizeBy(-static_cast<long long>(uploadBufferSize_));
    }
    long long amount = 1;
    if (request_.showAccurateProgress()) {
        if (totalBytesSent_ != request_.postLength() && lastBytesSent_ == 0) return;
        amount = static_cast<long long>(totalBytesSent_) - static_cast<long long>(lastBytesSent_);
    } else {
        updatedProgress_ = true;
    }
    if (amount == 0) return;
    reportBytes(true, amount);
    updateProgressIndicator(true, totalBytesSent_ - uploadBufferSize_, request_.postLength() - uploadBufferSize_);
}

void NXHTTPTransfer::updateDownloadProgress()
{
    if (!response_.headers() || request_.redirects().hopPending() ||
        (response_.contentLength() == 0 && !complete_))
        return;
    unsigned long long soFar = response_.totalBytesRead() + partialDownloadSize();
    long long amount = 1;
    if (request_.showAccurateProgress() && response_.contentLength()) {
        amount = static_cast<long long>(soFar) - static_cast<long long>(lastBytesRead_);
        if (amount == 0) return;
    } else {
        updatedProgress_ = true;
    }
    reportBytes(false, amount);
    updateProgressIndicator(false, soFar, response_.contentLength() + partialDownloadSize());
    lastBytesRead_ = soFar;
}

void NXHTTPTransfer::startRequest(const std::shared_ptr<NSURL>& url)
{
    if (request_.isCancelled()) return;
    owner_.requestStarted();
    downloadComplete_ = false;
    complete_ = false;
    lastBytesRead_ = 0;
    if (request_.redirects().redirectCount() == 0) originalURL_ = url;
    // One reading of the clock serves the transfer's start and the connection's choice.
    const double now = NSClock::monotonic();
    if (transferStartTime_ == 0) transferStartTime_ = now;
    if (lastBytesSent_ > 0) removeUploadProgressSoFar();
    lastBytesSent_ = 0;
    response_.begin(request_.downloadDestinationPath().isNil());
    readStreamIsScheduled_ = false;

    auto me = owner_.self();
    std::weak_ptr<NXHTTPRequest> weak = me;
    // The body stream may outlive the request: it reaches this transfer only while the request lives.
    auto throttle = [weak, this] {
        if (auto r = weak.lock()) performThrottling();
    };
    postBodyReadStream_.reset();
    if (request_.shouldStreamPostDataFromDisk() && !request_.postBodyFilePath().isNil() &&
        access(request_.postBodyFilePath().str().c_str(), F_OK) == 0) {
        bool compressed = !request_.compressedPostBodyFilePath().isNil() &&
                          access(request_.compressedPostBodyFilePath().str().c_str(), F_OK) == 0;
        postBodyReadStream_ = NXInputStream::inputStreamWithFileAtPath(
            compressed ? request_.compressedPostBodyFilePath() : request_.postBodyFilePath(), throttle);
    } else if (request_.postBody() && !request_.postBody()->empty() && request_.postLength() > 0) {
        postBodyReadStream_ = NXInputStream::inputStreamWithData(request_.postBodyToSend(), throttle);
    }
    readStream_ = postBodyReadStream_ ? CFReadStreamCreateForStreamedHTTPRequest(message_, postBodyReadStream_)
                                      : CFReadStreamCreateForHTTPRequest(message_);
    if (!readStream_) {
        owner_.failWithError(
            NXHTTPRequest::errorWithCode(NXInternalErrorWhileBuildingRequestType, "Unable to create read stream"));
        return;
    }
    // A scheme is ASCII: compared in place, with no lower-case copy made.
    if (strcasecmp(url->scheme().str().c_str(), "https") == 0) {
        CFStreamSSLSettings ssl;
        ssl.validatesCertificateChain = request_.validatesSecureCertificate();
        CFReadStreamSetSSLSettings(readStream_, ssl);
    }
    if (request_.proxyHost().isNil() && request_.proxyPort() == 0) {
        const auto found = proxyFor(url, request_.PACurl());
        if (!found) {
            readStream_.reset();
            owner_.failWithError(NXHTTPRequest::errorWithCode(NXInternalErrorWhileBuildingRequestType,
                                        "Unable to obtain information on proxy servers needed for request"));
            return;
        }
        if (*found) {
            const CFStreamProxy& proxy = **found;
            request_.setProxyHost(proxy.host);
            request_.setProxyPort(proxy.port);
            request_.setProxyType(proxy.type);
            // Credentials the setting names answer the proxy's challenge, in
            // whichever scheme it asks, unless the request brought its own.
            NXHTTPAuthentication& authentication = request_.authentication();
            if (authentication.proxyUsername().isNil() && !proxy.username.isNil()) {
                authentication.setProxyUsername(proxy.username);
                authentication.setProxyPassword(proxy.password.isNil() ? NSString("") : proxy.password);
            }
        }
    }
    if (!request_.proxyHost().isNil() && request_.proxyPort() != 0) {
        if (request_.proxyType().isNil()) request_.setProxyType(kCFProxyTypeHTTP);
        CFReadStreamSetProxy(readStream_, CFStreamProxy{request_.proxyType(), request_.proxyHost(), request_.proxyPort()});
    }
    CFReadStreamRef previous = parts_.connection.take(*url, readStream_, now);
    const bool asleep = NXHTTPBandwidth::isBandwidthThrottled() && [] {
        auto wake = NXHTTPBandwidth::bandwidthWakeUpTime();
        return wake && *wake > NSClock::monotonic();
    }();
    if (!readStreamIsScheduled_ && !asleep) scheduleReadStream();
    CFReadStreamSetClient(readStream_,
                          kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered | kCFStreamEventErrorOccurred |
                              kCFStreamEventOpenCompleted,
                          [weak, this](CFStreamEventType type) {
                              if (auto r = weak.lock()) handleNetworkEvent(type);
                          });
    if (!CFReadStreamOpen(readStream_)) {
        destroyReadStream();
        owner_.failWithError(
            NXHTTPRequest::errorWithCode(NXInternalErrorWhileBuildingRequestType, "Unable to start HTTP connection"));
        return;
    }
    if (previous && previous != readStream_) CFReadStreamClose(previous);
    previous.reset();
    if (!(request_.mainRequest() && request_.requestMethod() == "HEAD")) {
        if (request_.shouldResetUploadProgress()) {
            incrementUploadSizeBy(request_.showAccurateProgress() ? static_cast<long long>(request_.postLength()) : 1);
            updateProgressIndicator(true, 0, 1);
        }
        if (request_.shouldResetDownloadProgress() && partialDownloadSize() == 0) updateProgressIndicator(false, 0, 1);
    }
    lastActivityTime_ = NSClock::monotonic();
    startStatusTimer(weak);
}

struct NXHTTPTransfer::StatusTimer {
    std::shared_ptr<NSTimer> timer;
    // The loop and the mode it is on while a transfer holds it.
    std::shared_ptr<NSRunLoop> loop;
    NSString mode;
    // The transfer it checks, alive while its request is.
    std::weak_ptr<NXHTTPRequest> request;
    NXHTTPTransfer* transfer = nullptr;
    // Moves on when a transfer lets it go, so that a check that outlived its
    // transfer leaves the timer to the next one.
    unsigned long use = 0;
};

std::shared_ptr<NXHTTPTransfer::StatusTimer>& NXHTTPTransfer::spareStatusTimer()
{
    thread_local std::shared_ptr<StatusTimer> spare;
    return spare;
}

void NXHTTPTransfer::startStatusTimer(const std::weak_ptr<NXHTTPRequest>& request)
{
    stopStatusTimer();
    // A kept timer that fired in the round that let it go has invalidated itself.
    if (auto& spare = spareStatusTimer(); spare && spare->timer->isValid()) {
        statusTimer_ = std::move(spare);
        statusTimer_->timer->restartInterval();
    } else {
        statusTimer_ = std::make_shared<StatusTimer>();
        statusTimer_->timer = NSTimer::timerWithTimeInterval(
            kStatusTimerPeriod, true, [weak = std::weak_ptr<StatusTimer>(statusTimer_)](NSTimer& t) {
                auto status = weak.lock();
                auto r = status ? status->request.lock() : nullptr;
                if (!r) return t.invalidate();
                const unsigned long use = status->use;
                status->transfer->checkRequestStatus();
                if (status->use == use && !r->inProgress()) t.invalidate();
            });
    }
    StatusTimer& status = *statusTimer_;
    status.request = request;
    status.transfer = this;
    const auto& loop = NSRunLoop::currentRunLoop();
    if (status.loop != loop) status.loop = loop;
    if (status.mode != request_.runLoopMode()) status.mode = request_.runLoopMode();
    loop->addTimer(status.timer, status.mode);
}

// A start notes its activity once its stream is open.
void NXHTTPTransfer::scheduleReadStream()
{
    if (!readStream_ || readStreamIsScheduled_) return;
    NXNetworkActivity::streamScheduled();
    CFReadStreamScheduleWithRunLoop(readStream_, NSRunLoop::currentRunLoop(), request_.runLoopMode());
    readStreamIsScheduled_ = true;
}

// After a sleep the idle time counts from the wake, `now`.
void NXHTTPTransfer::wakeReadStream(double now)
{
    if (!readStream_ || readStreamIsScheduled_) return;
    lastActivityTime_ = now;
    scheduleReadStream();
}

void NXHTTPTransfer::unscheduleReadStream()
{
    if (!readStream_ || !readStreamIsScheduled_) return;
    NXNetworkActivity::streamUnscheduled();
    CFReadStreamUnscheduleFromRunLoop(readStream_, NSRunLoop::currentRunLoop(), request_.runLoopMode());
    readStreamIsScheduled_ = false;
}

void NXHTTPTransfer::performThrottling()
{
    if (readStream_) performThrottling(NSClock::monotonic());
}

void NXHTTPTransfer::performThrottling(double now)
{
    if (!readStream_) return;
    NXHTTPBandwidth::measureBandwidthUsage(now);
    if (NXHTTPBandwidth::isBandwidthThrottled()) {
        auto wake = NXHTTPBandwidth::bandwidthWakeUpTime();
        if (!wake) return;
        if (*wake > now) unscheduleReadStream();
        else wakeReadStream(now);
    } else {
        wakeReadStream(now);
    }
}

void NXHTTPTransfer::destroyReadStream()
{
    if (!readStream_) return;
    CFReadStreamSetClient(readStream_, 0, nullptr);
    if (readStreamIsScheduled_) NXNetworkActivity::streamUnscheduled();
    readStreamIsScheduled_ = false;
    // Closing hands a kept-alive connection back to the shared pool.
    CFReadStreamClose(readStream_);
    readStream_.reset();
}

void NXHTTPTransfer::stopStatusTimer()
{
    if (!statusTimer_) return;
    auto status = std::move(statusTimer_);
    auto& spare = spareStatusTimer();
    // Only the loop's own thread keeps it: a check may be running there.
    if (spare || !status->timer->isValid() || status->loop != NSRunLoop::currentRunLoop()) {
        status->timer->invalidate();
        return;
    }
    status->loop->removeTimer(status->timer, status->mode);
    status->request.reset();
    status->transfer = nullptr;
    ++status->use;
    spare = std::move(status);
}

void NXHTTPTransfer::leaveOutWait(double seconds)
{
    if (transferStartTime_ > 0) transferStartTime_ += seconds;
}

void NXHTTPTransfer::updatePartialDownloadSize()
{
    const NSString path = request_.temporaryFileDownloadPath();
    if (!request_.allowResumeForFileDownloads() || request_.downloadDestinationPath().isNil() || path.isNil()) return;
    if (access(path.str().c_str(), F_OK) != 0) return;
    if (auto size = nxhttp::fileSizeAtPath(path)) {
        partialDownloadSize_ = *size;
        return;
    }
    owner_.failWithError(NXHTTPRequest::errorWithCode(
        NXFileManagementError, NSString::stringWithFormat("Failed to get attributes for file at path '%@'", path), posixError()));
}

bool NXHTTPTransfer::transferTimeIsUp() const
{
    return request_.transferTimeOutSeconds() > 0 && transferStartTime_ > 0 &&
           NSClock::monotonic() - transferStartTime_ > request_.transferTimeOutSeconds();
}

bool NXHTTPTransfer::shouldTimeOut() const
{
    if (!readStream_ || !readStreamIsScheduled_ || lastActivityTime_ == 0 || request_.timeOutSeconds() <= 0) return false;
    double idle = NSClock::monotonic() - lastActivityTime_;
    if (idle <= request_.timeOutSeconds()) return false;
    if (request_.postLength() == 0 || (uploadBufferSize_ > 0 && totalBytesSent_ > uploadBufferSize_)) return true;
    return idle > kUploadGraceFactor * request_.timeOutSeconds();
}

void NXHTTPTransfer::checkRequestStatus()
{
    std::lock_guard lock(owner_.cancelledLock());
    if (request_.isCancelled() || complete_) return;
    performThrottling();
    const bool transferTimeIsUp = this->transferTimeIsUp();
    if (transferTimeIsUp || shouldTimeOut()) {
        if (!transferTimeIsUp && retryCount_ < request_.numberOfTimesToRetryOnTimeout()) {
            ++retryCount_;
            destroyReadStream();
            // The file of this attempt is closed, so that its size on disk is
            // what arrived: the next attempt resumes after it, or (without
            // resuming) starts the file anew instead of appending a second body.
            fileDownloadOutputStream_.reset();
            updatePartialDownloadSize();
            if (partialDownloadSize() > 0) {
                NSString range = NSString::stringWithFormat("bytes=%llu-", partialDownloadSize());
                request_.addRequestHeader("Range", range);
                CFHTTPMessageSetHeaderFieldValue(message_, "Range", range);
            }
            startRequest(request_.url());
            return;
        }
        owner_.failWithError(NXHTTPRequest::errorWithCode(NXRequestTimedOutErrorType, "The request timed out"));
        cancelLoad();
        complete_ = true;
        return;
    }
    if (readStream_) {
        if (request_.postLength() > 0) {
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

std::shared_ptr<NSError> NXHTTPTransfer::responseTooLargeError() const
{
    return NXHTTPRequest::errorWithCode(NXResponseTooLargeErrorType,
                         NSString::stringWithFormat("The response is larger than %llu bytes", request_.maxResponseSize()));
}

void NXHTTPTransfer::failResponseTooLarge()
{
    cancelLoad();
    owner_.failWithError(responseTooLargeError());
}

void NXHTTPTransfer::cancelLoad()
{
    destroyReadStream();
    if (postBodyReadStream_) postBodyReadStream_->close();
    if (response_.rawData()) {
        response_.dropBody();
    } else if (!request_.temporaryFileDownloadPath().isNil()) {
        fileDownloadOutputStream_.reset();
        if (!request_.allowResumeForFileDownloads()) removeTemporaryDownloadFile();
    }
    if (request_.authentication().authenticationNeeded() == 0) owner_.removePostDataFile();
    response_.dropHeaders();
}

void NXHTTPTransfer::removeTemporaryDownloadFile()
{
    NSString path = request_.temporaryFileDownloadPath();
    request_.setTemporaryFileDownloadPath(NSString());
    if (path.isNil() || access(path.str().c_str(), F_OK) != 0) return;
    if (unlink(path.str().c_str()) != 0)
        owner_.failWithError(NXHTTPRequest::errorWithCode(NXFileManagementError,
                                    NSString::stringWithFormat("Failed to delete file at path '%@'", path), posixError()));
}

// Called only from the stream's client, which holds the request (and with it
// this transfer) for the call.
void NXHTTPTransfer::handleNetworkEvent(CFStreamEventType type)
{
    {
        std::lock_guard lock(owner_.cancelledLock());
        if (complete_ || request_.isCancelled()) return;
        if (type == kCFStreamEventHasBytesAvailable) {
            // One reading of the clock serves the bytes' activity and the bandwidth measured after them.
            const double now = NSClock::monotonic();
            handleBytesAvailable(now);
            performThrottling(now);
        } else {
            if (type == kCFStreamEventEndEncountered) handleStreamComplete();
            else if (type == kCFStreamEventErrorOccurred) handleStreamError();
            performThrottling();
        }
    }
    if (downloadComplete_ && request_.redirects().hopPending()) performRedirect();
    else if (downloadComplete_ && request_.authentication().authenticationNeeded()) answerChallenge();
}

void NXHTTPTransfer::readResponseHeaders()
{
    parts_.authentication.noteStatus(0);
    CFHTTPMessageRef message = CFReadStreamCopyResponseHeader(readStream_);
    if (!message || !CFHTTPMessageIsHeaderComplete(message)) return;
    response_.readHead(message);
    if (request_.cache().cachePolicy() == NXCachePolicyRevalidate && request_.cache().downloadCache() && useDataFromCache()) return;
    parts_.authentication.noteStatus(response_.statusCode());
    const auto url = request_.url();  // until a redirect below moves the request on
    parts_.authentication.recordAcceptedCredentials(url);
    response_.learnFromHead(url);
    parts_.cookies.keepResponseCookies(response_.cookies(), url);

    if (auto hop = request_.redirects().hopFor(response_.statusCode(),
                                              response_.field(NXHTTPResponse::Field::Location), url)) {
        const auto& from = url;
        const bool keepsRequest = hop->keepsRequest;
        if (hop->url) {
            if (!keepsRequest) owner_.dropBodyForRedirect();
            request_.setURL(hop->url);
            parts_.redirects.awaitHop();
            rebuildOriginHeaders(from);
            // Every hop carries the cookies the store holds for its own URL,
            // those the redirect just set included, each once.
            request_.cookies().setRequestCookies({});
            removeRequestHeader(request_, "Cookie");
            if (keepsRequest) owner_.applyCookieHeader();  // the others rebuild all their headers
        }
    } else {
        // A HEAD request tells the size it learns to its main request's transfer.
        auto main = owner_.mainTransfer();
        NXHTTPTransfer& target = main ? *main : *this;
        auto length = NXHTTPResponse::parseContentLength(response_.field(NXHTTPResponse::Field::ContentLength));
        // A compressed download whose size request answers exactly 20 bytes,
        // the size of an empty gzip stream, is counted as one of unknown
        // size: the figure says nothing of the body that will arrive.
        const bool untrustedSize = length && *length == 20 && main && request_.requestMethod() == "HEAD" &&
                                   target.request_.allowCompressedResponse() && request_.showAccurateProgress() &&
                                   request_.shouldResetDownloadProgress();
        if (untrustedSize) {
            target.request_.setShowAccurateProgress(false);
            target.incrementDownloadSizeBy(1);
        } else if (length && request_.maxResponseSize() && *length > request_.maxResponseSize() &&
                   request_.requestMethod() != "HEAD") {
            // Announced too long: refused before a byte of it is read.
            return failResponseTooLarge();
        } else if (length) {
            // The flags of this request decide: a queue clears them on a
            // request whose HEAD request reports its size.
            target.expectContentLength(*length, request_.showAccurateProgress() && request_.shouldResetDownloadProgress());
        } else if (request_.showAccurateProgress() && request_.shouldResetDownloadProgress()) {
            target.request_.setShowAccurateProgress(false);
            target.incrementDownloadSizeBy(1);
        }
    }
    parts_.connection.learnKeepAlive(response_.field(NXHTTPResponse::Field::Connection),
                                     response_.field(NXHTTPResponse::Field::KeepAlive), message);
    owner_.requestReceivedResponseHeaders();
}

// A redirect that leaves the origin, or goes from https to http, must not carry
// credentials meant for the first server (its cookies are rebuilt for every hop).
void NXHTTPTransfer::rebuildOriginHeaders(const std::shared_ptr<NSURL>& from)
{
    if (from && NXHTTPRedirects::sameOrigin(*from, *request_.url())) return;
    parts_.authentication.forgetServer();
    removeRequestHeader(request_, "Authorization");
}

void NXHTTPTransfer::expectContentLength(unsigned long long length, bool counted)
{
    response_.setContentLength(length);
    if (counted) incrementDownloadSizeBy(static_cast<long long>(length + partialDownloadSize()));
}

void NXHTTPTransfer::handleBytesAvailable(double now)
{
    if (!response_.headers()) readResponseHeaders();
    if (complete_ || !readStream_ || !CFReadStreamHasBytesAvailable(readStream_)) return;
    size_t size = response_.contentLength() > 262144 ? 262144 : response_.contentLength() > 65536 ? 65536 : 16384;
    if (NXHTTPBandwidth::isBandwidthThrottled()) size = NXHTTPBandwidth::throttledReadLength(size);
    // Read into a buffer the thread keeps (nothing to clear per read); the
    // bytes leave it below before anything else can run on this thread.
    thread_local std::vector<uint8_t> buffer;
    if (buffer.size() < size) buffer.resize(size);
    long n = CFReadStreamRead(readStream_, buffer.data(), size);
    if (n < 0) return handleStreamError();
    if (n == 0) return;
    if (!response_.countBytesRead(static_cast<unsigned long long>(n))) return failResponseTooLarge();
    lastActivityTime_ = now;
    NXHTTPBandwidth::incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(n));
    if (request_.redirects().hopPending() && request_.redirects().shouldRedirect() && request_.allowResumeForFileDownloads()) return;
    if (request_.redirects().hopPending()) return;  // the body of a redirect is not the answer
    auto bytes = std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n));
    auto d = request_.delegate();
    if (d && request_.didReceiveDataSelector().imp && request_.didReceiveDataSelector().respondsTo &&
        request_.didReceiveDataSelector().respondsTo(d.get())) {
        auto me = owner_.self();
        std::weak_ptr<NSObject> weak = d;
        auto sel = request_.didReceiveDataSelector();
        NSThread::performBlockOnMainThread(
            [me, weak, sel, bytes = NSData(bytes.begin(), bytes.end())] {
                if (auto t = weak.lock(); t && t == me->delegate()) sel.imp(t.get(), me.get(), bytes);
            },
            NSThread::isMainThread());
        return;
    }
    if (!request_.downloadDestinationPath().isNil()) {
        if (!fileDownloadOutputStream_) {
            bool append = false;
            if (request_.temporaryFileDownloadPath().isNil()) {
                request_.setTemporaryFileDownloadPath(request_.downloadDestinationPath().stringByAppendingString(
                    NSString::stringWithFormat(".download-%d", static_cast<int>(getpid()))));
            } else if (request_.allowResumeForFileDownloads() && request_.requestHeaders().contains("Range")) {
                if (response_.statusCode() == 206) {
                    // Only the rest of the file may follow what is saved; any
                    // other part would leave a file that is not the resource.
                    if (contentRangeStart(response_.headers()->objectForKey("Content-Range")) !=
                        partialDownloadSize()) {
                        owner_.failWithError(NXHTTPRequest::errorWithCode(NXConnectionFailureErrorType,
                                                    "The server answered with another part of the file than the one asked for"));
                        return;
                    }
                    append = true;
                } else {
                    // The whole resource again: the file starts anew.
                    incrementDownloadSizeBy(-static_cast<long long>(partialDownloadSize()));
                    partialDownloadSize_ = 0;
                }
            }
            fileDownloadOutputStream_.reset(openDownloadFile(request_.temporaryFileDownloadPath(), append));
        }
        if (!fileDownloadOutputStream_ ||
            fwrite(bytes.data(), 1, bytes.size(), fileDownloadOutputStream_.get()) != bytes.size()) {
            owner_.failWithError(NXHTTPRequest::errorWithCode(
                NXFileManagementError,
                NSString::stringWithFormat("Failed to write to file at path '%@'", request_.temporaryFileDownloadPath()),
                posixError()));
        }
        return;
    }
    response_.appendBody(bytes);
}

void NXHTTPTransfer::handleStreamComplete()
{
    downloadComplete_ = true;
    if (!response_.headers()) readResponseHeaders();
    if (response_.fromCache()) return;  // the cache answered
    if (!response_.headers()) {
        // The connection ended before the response's head was whole: nothing was answered.
        cancelLoad();
        owner_.failWithError(NXHTTPRequest::errorWithCode(NXConnectionFailureErrorType, "A connection failure occurred"));
        return;
    }
    std::shared_ptr<NSError> fileError;
    {
        std::lock_guard progress(gProgressLock);
        lastBytesSent_ = totalBytesSent_;
        totalBytesSent_ = CFReadStreamCopyRequestBytesWrittenCount(readStream_);
        complete_ = true;
        updateProgressIndicators();
        if (postBodyReadStream_) postBodyReadStream_->close();
        // A redirect may send the body again (307, 308): it lasts until the request ends.
        if (request_.authentication().authenticationNeeded() == 0 && !request_.redirects().hopPending()) owner_.removePostDataFile();
        if (!request_.temporaryFileDownloadPath().isNil()) {
            bool flushed = !fileDownloadOutputStream_ || fflush(fileDownloadOutputStream_.get()) == 0;
            fileDownloadOutputStream_.reset();
            if (!flushed) {
                fileError = NXHTTPRequest::errorWithCode(
                    NXFileManagementError,
                    NSString::stringWithFormat("Failed to write to file at path '%@'", request_.temporaryFileDownloadPath()),
                    posixError());
                removeTemporaryDownloadFile();
            } else if (request_.redirects().shouldRedirect() && request_.redirects().hopPending() &&
                       request_.allowResumeForFileDownloads()) {
                // kept for the next request
            } else if (request_.redirects().hopPending()) {
                removeTemporaryDownloadFile();
            } else if (response_.isCompressed()) {
                // Inflate beside the destination, then rename over it: a
                // failure leaves the destination as it was.
                NSString inflated = request_.temporaryFileDownloadPath().stringByAppendingString(".inflated");
                int status = inflateDownload(request_.temporaryFileDownloadPath(), inflated);
                if (status != 0) {
                    fileError = NXHTTPRequest::errorWithCode(
                        NXFileManagementError,
                        NSString::stringWithFormat("Decompression of %@ failed with code %hi",
                                                   request_.temporaryFileDownloadPath(), static_cast<short>(status)));
                    unlink(inflated.str().c_str());
                } else if (rename(inflated.str().c_str(), request_.downloadDestinationPath().str().c_str()) != 0) {
                    fileError = NXHTTPRequest::errorWithCode(NXFileManagementError,
                                              NSString::stringWithFormat("Failed to move file from '%@' to '%@'", inflated,
                                                                         request_.downloadDestinationPath()),
                                              posixError());
                    unlink(inflated.str().c_str());
                }
                removeTemporaryDownloadFile();
            } else {
                // rename() replaces the destination in one step.
                if (rename(request_.temporaryFileDownloadPath().str().c_str(), request_.downloadDestinationPath().str().c_str()) !=
                    0) {
                    fileError = NXHTTPRequest::errorWithCode(
                        NXFileManagementError,
                        NSString::stringWithFormat("Failed to move file from '%@' to '%@'", request_.temporaryFileDownloadPath(),
                                                   request_.downloadDestinationPath()),
                        posixError());
                    removeTemporaryDownloadFile();
                }
                request_.setTemporaryFileDownloadPath(NSString());
            }
        }
        // A compressed body held in memory is bounded once more as it inflates.
        bool tooBig = false;
        const unsigned long long maxSize = request_.maxResponseSize();
        if (!fileError && maxSize && response_.rawData() && !request_.redirects().hopPending() && response_.isCompressed() &&
            !nxhttp::uncompressZippedData(*response_.rawData(), maxSize + 1, &tooBig) && tooBig) {
            fileError = responseTooLargeError();
            response_.dropBody();
        }
        if (auto cache = request_.cache().downloadCache(); cache && !fileError)
            cache->storeResponseForRequest(request_, request_.cache().secondsToCache());
    }
    parts_.connection.release(false);
    if (request_.authentication().authenticationNeeded()) {
        // Answered once the event is handled.
        parts_.authentication.noteChallenge(CFReadStreamCopyResponseHeader(readStream_));
        stopStatusTimer();
    }
    destroyReadStream();
    if (!request_.redirects().hopPending() && !request_.authentication().authenticationNeeded()) {
        if (fileError) owner_.failWithError(fileError);
        else owner_.requestFinished();
        owner_.markAsFinished();
    }
}

bool NXHTTPTransfer::retryUsingNewConnection()
{
    // Only a kept-alive connection that died before any byte of the response
    // came back is retried, once: the server cannot have acted on the request.
    if (retryCount_ != 0 || !CFReadStreamConnectionWasReused(readStream_) ||
        CFReadStreamResponseBytesReceived(readStream_) != 0)
        return false;
    ++retryCount_;
    parts_.connection.release(true);
    destroyReadStream();
    request_.connection().setShouldAttemptPersistentConnection(false);
    startRequest(request_.url());
    request_.connection().setShouldAttemptPersistentConnection(true);
    return true;
}

void NXHTTPTransfer::handleStreamError()
{
    auto underlying = CFReadStreamCopyError(readStream_);
    if (!request_.error() && underlying) {
        bool lost = (underlying->domain() == NSPOSIXErrorDomain && (underlying->code() == 57 || underlying->code() == 32)) ||
                    (underlying->domain() == kCFErrorDomainCFNetwork && underlying->code() == kCFURLErrorNetworkConnectionLost);
        if (lost && retryUsingNewConnection()) return;
    }
    cancelLoad();
    if (!request_.error()) {
        bool ssl = underlying && underlying->domain() == NSOSStatusErrorDomain && underlying->code() >= -9818 &&
                   underlying->code() <= -9800;
        NSString text = "A connection failure occurred";
        if (ssl)
            text = NSString::stringWithFormat("%@: SSL problem (possibly a bad/expired/self-signed certificate)", text);
        owner_.failWithError(NXHTTPRequest::errorWithCode(NXConnectionFailureErrorType, text, underlying));
    }
    checkRequestStatus();
}

void NXHTTPTransfer::performRedirect()
{
    complete_ = true;
    if (!parts_.redirects.countHop()) {
        owner_.failWithError(NXHTTPRequest::errorWithCode(NXTooMuchRedirectionErrorType,
                                                            "The request failed because it redirected too many times"));
        complete_ = true;
        owner_.removePostDataFile();
        return;
    }
    request_.main();
}
