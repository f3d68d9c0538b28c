/*
 * Runs a batch of HTTP requests and merges their reports into one set of callbacks and two
 * progress totals. addOperation counts a request, adds its share to the totals and points the
 * request back at this queue; the request's reports of its start, bytes and end then arrive here,
 * and requestEnded lowers the count until the last one brings the finish callback. Delegates are
 * held weakly, so they are locked at each use and may have gone by then. Fill the queue before
 * go(), because a GET added while it runs gets no HEAD request to size it.
 */
#include "http/NXNetworkQueue.h"

#include "platform/foundation/NSThread.h"

namespace {

constexpr long kQueueWidth = 4;
constexpr long kHEADPriority = 10;

}  // namespace

NXNetworkQueue::NXNetworkQueue()
{
    setMaxConcurrentOperationCount(kQueueWidth);
    setSuspended(true);
}

NXNetworkQueue::~NXNetworkQueue()
{
    // No request may report to a queue that is gone.
    for (const auto& op : operations())
        if (auto request = std::dynamic_pointer_cast<NXHTTPRequest>(op)) request->setQueue(nullptr);
}

std::shared_ptr<NXNetworkQueue> NXNetworkQueue::queue() { return std::make_shared<NXNetworkQueue>(); }

void NXNetworkQueue::go() { setSuspended(false); }

void NXNetworkQueue::reset()
{
    cancelAllOperations();
    setDelegate(nullptr);
    uploadProgressDelegate_.reset();
    downloadProgressDelegate_.reset();
    requestDidStartSelector_ = requestDidReceiveResponseHeadersSelector_ = requestDidFinishSelector_ =
        requestDidFailSelector_ = queueDidFinishSelector_ = SEL{};
    setSuspended(true);
}

void NXNetworkQueue::cancelAllOperations()
{
    bytesUploadedSoFar_ = totalBytesToUpload_ = bytesDownloadedSoFar_ = totalBytesToDownload_ = 0;
    NSOperationQueue::cancelAllOperations();
}

void NXNetworkQueue::setUploadProgressDelegate(const std::shared_ptr<NSObject>& d)
{
    uploadProgressDelegate_ = d;
    resetProgressDelegate(d);
}

void NXNetworkQueue::setDownloadProgressDelegate(const std::shared_ptr<NSObject>& d)
{
    downloadProgressDelegate_ = d;
    resetProgressDelegate(d);
}

void NXNetworkQueue::resetProgressDelegate(const std::shared_ptr<NSObject>& progressDelegate)
{
    // 0 of 1 puts the indicator at the start without a total of 0 to divide by.
    if (progressDelegate) NXHTTPTransfer::updateProgressIndicator(progressDelegate, 0, 1);
}

void NXNetworkQueue::addHEADOperation(const std::shared_ptr<NSOperation>& operation)
{
    auto request = std::dynamic_pointer_cast<NXHTTPRequest>(operation);
    if (!request) return;
    request->setRequestMethod("HEAD");
    request->setQueuePriority(kHEADPriority);
    request->setShowAccurateProgress(true);
    request->setQueue(self());
    // Calling the base class directly leaves requestsCount_ and the totals alone and keeps the
    // HEAD from going through the checks in addOperation.
    NSOperationQueue::addOperation(request);
}

void NXNetworkQueue::addOperation(const std::shared_ptr<NSOperation>& operation)
{
    auto request = std::dynamic_pointer_cast<NXHTTPRequest>(operation);
    if (!request)
        throw NSException("AttemptToAddInvalidRequest",
                          "Attempted to add an object that was not an NXHTTPRequest to an NXNetworkQueue");
    // Raised before the base class gets the request, because a running queue may start it at once
    // and its end must find it already counted.
    ++requestsCount_;
    if (showAccurateProgress_) {
        request->buildPostBody();  // may turn the request into a POST
        if (request->requestMethod() == "GET" && isSuspended()) {
            auto head = request->HEADRequest();
            addHEADOperation(head);
            // The dependency, not the priority, holds the GET back until its HEAD has ended:
            // several operations may run side by side, so priority alone would let both start
            // together.
            request->addDependency(head);
            if (request->shouldResetDownloadProgress()) {
                resetProgressDelegate(downloadProgressDelegate());
                request->setShouldResetDownloadProgress(false);
            }
        }
        totalBytesToUpload_ += request->postLength();
    } else {
        // Here the totals count requests, not bytes: three requests add 3 to each. The setting is
        // read at every add, so changing it between adds would mix both units in one total.
        ++totalBytesToDownload_;
        ++totalBytesToUpload_;
    }
    if (request->shouldResetUploadProgress()) {
        resetProgressDelegate(uploadProgressDelegate());
        request->setShouldResetUploadProgress(false);
    }
    request->setShowAccurateProgress(showAccurateProgress_);
    // self() uses shared_from_this(), so the queue must be owned by a shared_ptr, as queue() makes
    // it, before requests are added.
    request->setQueue(self());
    NSOperationQueue::addOperation(request);
}

std::shared_ptr<NXNetworkQueue> NXNetworkQueue::copy() const
{
    auto q = queue();
    q->setDelegate(delegate());
    q->requestDidStartSelector_ = requestDidStartSelector_;
    q->requestDidFinishSelector_ = requestDidFinishSelector_;
    q->requestDidFailSelector_ = requestDidFailSelector_;
    q->queueDidFinishSelector_ = queueDidFinishSelector_;
    // The setters are used rather than the fields, so copying a queue also puts its live progress
    // delegates back to 0.
    q->setUploadProgressDelegate(uploadProgressDelegate());
    q->setDownloadProgressDelegate(downloadProgressDelegate());
    q->shouldCancelAllRequestsOnFailure_ = shouldCancelAllRequestsOnFailure_.load();
    q->showAccurateProgress_ = showAccurateProgress_.load();
    q->userInfo_ = userInfo_;
    return q;
}

// ---- What the requests report ---------------------------------------------------------

void NXNetworkQueue::tellDelegate(const SEL& selector, NXHTTPRequest* request)
{
    if (auto d = delegate(); d && selector) selector.perform(d.get(), request ? request->shared_from_this() : nullptr);
}

void NXNetworkQueue::requestStarted(NXHTTPRequest* request) { tellDelegate(requestDidStartSelector_, request); }

void NXNetworkQueue::requestReceivedResponseHeaders(NXHTTPRequest* request)
{
    tellDelegate(requestDidReceiveResponseHeadersSelector_, request);
}

void NXNetworkQueue::requestEnded(NXHTTPRequest* request, const SEL& selector)
{
    // The delegate may drop its last reference to the queue inside the callback; this one keeps
    // the members below valid until the method returns.
    auto keep = self();
    --requestsCount_;
    tellDelegate(selector, request);
    // Tested after the callback, so a delegate that adds a request from it keeps the batch open:
    // the last request takes the count from 1 to 0, the new one makes it 1 again, and the finish
    // message waits for that one.
    if (requestsCount_ == 0)
        if (auto d = delegate(); d && queueDidFinishSelector_) queueDidFinishSelector_.perform(d.get(), keep);
}

void NXNetworkQueue::requestFinished(NXHTTPRequest* request) { requestEnded(request, requestDidFinishSelector_); }

void NXNetworkQueue::requestFailed(NXHTTPRequest* request)
{
    requestEnded(request, requestDidFailSelector_);
    // When the failed request was the last, nothing is cancelled and the byte counters keep their
    // values; otherwise cancelAllOperations zeroes them too.
    if (shouldCancelAllRequestsOnFailure_ && requestsCount_ > 0) cancelAllOperations();
}

void NXNetworkQueue::request_didReceiveBytes(NXHTTPRequest*, long long bytes)
{
    // The cast keeps negative amounts working, as unsigned addition wraps: 500 plus a report of
    // -100 gives 400.
    bytesDownloadedSoFar_ += static_cast<unsigned long long>(bytes);
    if (auto d = downloadProgressDelegate())
        NXHTTPTransfer::updateProgressIndicator(d, bytesDownloadedSoFar_, totalBytesToDownload_);
}

void NXNetworkQueue::request_didSendBytes(NXHTTPRequest*, long long bytes)
{
    bytesUploadedSoFar_ += static_cast<unsigned long long>(bytes);
    if (auto d = uploadProgressDelegate()) NXHTTPTransfer::updateProgressIndicator(d, bytesUploadedSoFar_, totalBytesToUpload_);
}

void NXNetworkQueue::request_incrementDownloadSizeBy(NXHTTPRequest*, long long amount)
{
    // Only the total changes here; the indicator shows it at the next report of received bytes.
    totalBytesToDownload_ += static_cast<unsigned long long>(amount);
}

void NXNetworkQueue::request_incrementUploadSizeBy(NXHTTPRequest*, long long amount)
{
    totalBytesToUpload_ += static_cast<unsigned long long>(amount);
}

// ---- Credentials the queue's delegate supplies ----------------------------------------

bool NXNetworkQueue::answersAuthenticationNeeded() const
{
    auto* d = dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(delegate().get());
    return d && d->answersAuthenticationNeeded();
}

bool NXNetworkQueue::answersProxyAuthenticationNeeded() const
{
    auto* d = dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(delegate().get());
    return d && d->answersProxyAuthenticationNeeded();
}

// The request waits for an answer; when the delegate went (or changed) since
// the request looked, nobody will give one, so the request fails instead.
void NXNetworkQueue::authenticationNeededForRequest(NXHTTPRequest* request)
{
    // Holds the delegate for the whole call, as delegate_ alone would not keep it alive.
    auto d = delegate();
    if (auto* target = dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(d.get()); target && target->answersAuthenticationNeeded())
        return target->authenticationNeededForRequest(request);
    request->cancelAuthentication();
}

void NXNetworkQueue::proxyAuthenticationNeededForRequest(NXHTTPRequest* request)
{
    auto d = delegate();
    if (auto* target = dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(d.get());
        target && target->answersProxyAuthenticationNeeded())
        return target->proxyAuthenticationNeededForRequest(request);
    request->cancelAuthentication();
}
