// The request object: fields, building of the headers (the body's own
// building is NXHTTPRequestBody's), copies, and its side of running:
// starting, cancelling, ending and telling its listeners. The transfer
// itself is NXHTTPTransfer's.

#include "http/NXHTTPRequest.h"

#include <atomic>
#include <mutex>
#include <string_view>

#include <unicode/locid.h>

#include "http/NXDownloadCache.h"
#include "http/NXHTTPRequestThread.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSThread.h"

const NSString NXHTTPRequestErrorDomain = "NXHTTPRequestErrorDomain";
const NSString NXHTTPRequestRunLoopMode = "NXHTTPRequestRunLoopMode";

namespace {

std::atomic<double> gDefaultTimeOutSeconds{10.0};

// The names and values every request sets, made once: a copy of a short
// string costs less than making it from its text.
const NSString kContentLength = "Content-Length";
const NSString kUserAgent = "User-Agent";
const NSString kAcceptEncoding = "Accept-Encoding";
const NSString kGzip = "gzip";

}  // namespace

// ---- Class-wide ----------------------------------------------------------------

double NXHTTPRequest::defaultTimeOutSeconds() { return gDefaultTimeOutSeconds; }
void NXHTTPRequest::setDefaultTimeOutSeconds(double seconds) { gDefaultTimeOutSeconds = seconds; }

NSString NXHTTPRequest::defaultUserAgentString()
{
    // Every request asks: the answer is kept for as long as the main bundle
    // (which reads its information once) and the default locale stay the same,
    // read without a lock. Never destroyed: the request thread may still ask
    // while the process exits, and this is first made after that thread.
    struct Kept {
        std::weak_ptr<NSBundle> madeFor;
        std::string madeInLocale;
        NSString agent;
    };
    static auto* kept = new std::atomic<std::shared_ptr<const Kept>>;
    auto bundle = NSBundle::mainBundle();
    const char* locale = icu::Locale::getDefault().getName();
    auto last = kept->load(std::memory_order_acquire);
    // The same bundle is the one owned alike, seen without locking the weak
    // pointer: a bundle alive now cannot share the owner of one gone.
    const bool sameBundle = bundle && last && !last->madeFor.owner_before(bundle) && !bundle.owner_before(last->madeFor);
    if (sameBundle && std::string_view(last->madeInLocale) == locale) return last->agent;
    auto info = bundle ? bundle->infoDictionary().stringDictionary() : std::nullopt;
    auto made = std::make_shared<const Kept>(
        Kept{bundle, locale, nxhttp::userAgentStringForBundleInfo(info ? *info : std::map<NSString, NSString>{})});
    kept->store(made, std::memory_order_release);
    return made->agent;
}

std::shared_ptr<NSError> NXHTTPRequest::errorWithCode(NXNetworkErrorType code, const NSString& description,
                                                      std::shared_ptr<NSError> underlying)
{
    auto e = NSError::errorWithDomain(NXHTTPRequestErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
    e->underlyingError = std::move(underlying);
    return e;
}



// ---- Life ------------------------------------------------------------------------

namespace {

// A default selector, shared by every request that keeps it without a count
// of its owners: each request copies and drops five of them, and a count
// would be written at each. Never destroyed, so none is needed.
template <class Selector>
std::shared_ptr<const Selector> keptSelector(Selector selector)
{
    return std::shared_ptr<const Selector>(std::shared_ptr<const Selector>(), new const Selector(std::move(selector)));
}

// A lifecycle selector.
std::shared_ptr<const SEL> delegateSel(const char* name, void (NXHTTPRequestDelegate::*method)(NXHTTPRequest*))
{
    return keptSelector(SEL{name, [method](NSObject* r, const id& a) {
                                if (auto* d = dynamic_cast<NXHTTPRequestDelegate*>(r))
                                    (d->*method)(static_cast<NXHTTPRequest*>(a.get()));
                            }});
}

const std::shared_ptr<const SEL> kRequestStarted = delegateSel("requestStarted:", &NXHTTPRequestDelegate::requestStarted);
const std::shared_ptr<const SEL> kRequestReceivedResponseHeaders =
    delegateSel("requestReceivedResponseHeaders:", &NXHTTPRequestDelegate::requestReceivedResponseHeaders);
const std::shared_ptr<const SEL> kRequestFinished = delegateSel("requestFinished:", &NXHTTPRequestDelegate::requestFinished);
const std::shared_ptr<const SEL> kRequestFailed = delegateSel("requestFailed:", &NXHTTPRequestDelegate::requestFailed);
const std::shared_ptr<const NXDataSEL> kRequestDidReceiveData = keptSelector(NXDataSEL{
    "request:didReceiveData:",
    [](NSObject* r) { return dynamic_cast<NXHTTPRequestDataDelegate*>(r) != nullptr; },
    [](NSObject* r, NXHTTPRequest* req, const NSData& d) {
        if (auto* dd = dynamic_cast<NXHTTPRequestDataDelegate*>(r)) dd->request_didReceiveData(req, d);
    }});

// The run loop modes a request runs in, as it names them most often. Never
// destroyed: requests on the request thread may still read them at exit.
const NSString& defaultMode()
{
    static const auto* mode = new NSString(NSDefaultRunLoopMode);
    return *mode;
}

const NSString& synchronousMode()
{
    static const auto* mode = new NSString(NXHTTPRequestRunLoopMode);
    return *mode;
}

}  // namespace

const NXHTTPRequest::SelectorField& NXHTTPRequest::lifecycleSelector(SelectorField NXHTTPRequest::*field)
{
    if (field == &NXHTTPRequest::didStartSelector_) return kRequestStarted;
    if (field == &NXHTTPRequest::didReceiveResponseHeadersSelector_) return kRequestReceivedResponseHeaders;
    if (field == &NXHTTPRequest::didFinishSelector_) return kRequestFinished;
    return kRequestFailed;
}

NXHTTPRequest::NXHTTPRequest(std::shared_ptr<NSURL> url)
    : url_(std::move(url)),
      didStartSelector_(kRequestStarted),
      didReceiveResponseHeadersSelector_(kRequestReceivedResponseHeaders),
      didFinishSelector_(kRequestFinished),
      didFailSelector_(kRequestFailed),
      didReceiveDataSelector_(kRequestDidReceiveData),
      timeOutSeconds_(defaultTimeOutSeconds()),
      runLoopMode_(&defaultMode())
{
}

std::shared_ptr<NXHTTPRequest> NXHTTPRequest::initWithURL(std::shared_ptr<NSURL> url)
{
    return std::make_shared<NXHTTPRequest>(std::move(url));
}

NXHTTPRequest::~NXHTTPRequest()
{
    // No challenge holds the body any more: cancelLoad deletes a body file
    // the request made.
    authentication_.noteStatus(0);
    transfer_.cancelLoad();
}

std::shared_ptr<NXHTTPRequest> NXHTTPRequest::requestWithURL(std::shared_ptr<NSURL> url,
                                                             const std::shared_ptr<NXCacheDelegate>& cache, int cachePolicy)
{
    auto r = initWithURL(std::move(url));
    r->cache_.setDownloadCache(cache);
    r->cache_.setCachePolicy(cachePolicy);
    return r;
}

// ---- Guarded accessors -----------------------------------------------------------

std::shared_ptr<NSURL> NXHTTPRequest::url() const { return url_.load(std::memory_order_acquire); }
void NXHTTPRequest::setURL(std::shared_ptr<NSURL> url) { url_.store(std::move(url), std::memory_order_release); }
std::shared_ptr<NSURL> NXHTTPRequest::originalURL() const { std::lock_guard l(cancelledLock_); return transfer_.originalURL(); }
// A transfer asks for its listeners and its error at each step, from the
// thread it runs on; most requests have neither, and the flags let those
// asks go without the lock (a flag is set, under the lock, with the field).
std::shared_ptr<NSObject> NXHTTPRequest::delegate() const
{
    if (!listenersSet_.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard l(cancelledLock_);
    return delegate_.lock();
}
void NXHTTPRequest::setDelegate(const std::shared_ptr<NSObject>& d)
{
    std::lock_guard l(cancelledLock_);
    delegate_ = d;
    noteListener(d);
}
std::shared_ptr<NSObject> NXHTTPRequest::queue() const
{
    if (!listenersSet_.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard l(cancelledLock_);
    return queue_;
}
void NXHTTPRequest::setQueue(std::shared_ptr<NSObject> q)
{
    std::lock_guard l(cancelledLock_);
    noteListener(q);
    queue_ = std::move(q);
}
std::shared_ptr<NSObject> NXHTTPRequest::uploadProgressDelegate() const
{
    if (!listenersSet_.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard l(cancelledLock_);
    return uploadProgressDelegate_.lock();
}
void NXHTTPRequest::setUploadProgressDelegate(const std::shared_ptr<NSObject>& d)
{
    std::lock_guard l(cancelledLock_);
    uploadProgressDelegate_ = d;
    noteListener(d);
}
std::shared_ptr<NSObject> NXHTTPRequest::downloadProgressDelegate() const
{
    if (!listenersSet_.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard l(cancelledLock_);
    return downloadProgressDelegate_.lock();
}
void NXHTTPRequest::setDownloadProgressDelegate(const std::shared_ptr<NSObject>& d)
{
    std::lock_guard l(cancelledLock_);
    downloadProgressDelegate_ = d;
    noteListener(d);
}
void NXHTTPRequest::noteListener(const std::shared_ptr<NSObject>& listener)
{
    if (listener) listenersSet_.store(true, std::memory_order_release);
}
// The flag is set last in a cancel, under the lock, as it always was: a read
// that sees it clear is one made before the cancel.
bool NXHTTPRequest::isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
std::shared_ptr<NSError> NXHTTPRequest::error() const
{
    if (!failed_.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard l(cancelledLock_);
    return error_;
}

// ---- Body ---------------------------------------------------------------------

void NXHTTPRequest::setupPostBody()
{
    if (auto error = body_.setup()) failWithError(error);
}

void NXHTTPRequest::appendPostData(const NSData& data)
{
    setupPostBody();
    body_.append(data);
}

void NXHTTPRequest::appendPostDataFromFile(const NSString& path)
{
    setupPostBody();
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(path.str().c_str(), "rb"), fclose);
    if (!in) return;
    NSData chunk(262144);
    for (;;) {
        size_t n = fread(chunk.data(), 1, chunk.size(), in.get());
        if (n == 0) break;  // the end, or a read error: stop either way
        appendPostData(NSData(chunk.begin(), chunk.begin() + static_cast<long>(n)));
    }
}

void NXHTTPRequest::buildPostBody()
{
    if (body_.built()) return;
    if (auto error = body_.build(shouldCompressRequestBody_)) return failWithError(error);
    if (postLength() > 0) {
        if (requestMethod_ == "GET" || requestMethod_ == "DELETE" || requestMethod_ == "HEAD") requestMethod_ = "POST";
        addRequestHeader(kContentLength, NSString(std::to_string(postLength())));
    }
}

// ---- Headers --------------------------------------------------------------------

void NXHTTPRequest::buildRequestHeaders()
{
    if (haveBuiltRequestHeaders_) return;
    haveBuiltRequestHeaders_ = true;
    if (auto main = mainRequest()) {
        for (const auto& [name, value] : main->requestHeaders().fields()) addRequestHeader(name, value);
        return;
    }
    applyCookieHeader();
    if (!requestHeaders_.contains(kUserAgent)) {
        NSString agent = defaultUserAgentString();
        if (!agent.isNil()) addRequestHeader(kUserAgent, std::move(agent));
    }
    if (allowCompressedResponse_) addRequestHeader(kAcceptEncoding, kGzip);
    if (shouldCompressRequestBody_) addRequestHeader("Content-Encoding", "gzip");
    transfer_.updatePartialDownloadSize();
    if (partialDownloadSize() > 0)
        addRequestHeader("Range", NSString::stringWithFormat("bytes=%llu-", partialDownloadSize()));
}

void NXHTTPRequest::applyCookieHeader()
{
    auto main = mainRequest();
    NSString header = cookies_.cookieHeaderFor(url(), main ? &main->cookies() : nullptr);
    if (!header.isNil()) addRequestHeader("Cookie", header);
}

void NXHTTPRequest::dropBodyForRedirect()
{
    // A HEAD request stays one: it must not fetch the body it asked not to get.
    if (requestMethod_ != "HEAD") requestMethod_ = "GET";
    body_.clear();
    CFHTTPHeaderFields kept;
    for (const char* name : {"User-Agent", "Accept"}) {
        NSString v = requestHeaders_.objectForKey(name);
        if (!v.isNil()) kept.setValue(name, v);
    }
    requestHeaders_ = kept;
    haveBuiltRequestHeaders_ = false;
}

void NXHTTPRequest::removePostDataFile()
{
    if (auto error = body_.removeTemporaries()) failWithError(error);
}

void NXHTTPRequest::addBasicAuthenticationHeaderWithUsername(const NSString& username, const NSString& password)
{
    addRequestHeader("Authorization", NXHTTPAuthentication::basicAuthorization(username, password));
}

// ---- Copies ---------------------------------------------------------------------

std::shared_ptr<NXHTTPRequest> NXHTTPRequest::copy() const
{
    auto c = initWithURL(url());
    copySettingsTo(*c);
    return c;
}

void NXHTTPRequest::copySettingsTo(NXHTTPRequest& copy) const
{
    std::lock_guard l(cancelledLock_);
    copyConnectionSettingsTo(copy);
    auto* c = &copy;
    c->delegate_ = delegate_;
    c->listenersSet_.store(listenersSet_.load());
    c->requestMethod_ = requestMethod_;
    body_.copyTo(c->body_);
    c->downloadDestinationPath_ = downloadDestinationPath_;
    c->temporaryFileDownloadPath_ = temporaryFileDownloadPath_;
    c->uploadProgressDelegate_ = uploadProgressDelegate_;
    c->downloadProgressDelegate_ = downloadProgressDelegate_;
    c->didStartSelector_ = didStartSelector_;
    c->didFinishSelector_ = didFinishSelector_;
    c->didFailSelector_ = didFailSelector_;
    c->maxResponseSize_ = maxResponseSize_;
    c->shouldResetUploadProgress_ = shouldResetUploadProgress_;
    c->shouldResetDownloadProgress_ = shouldResetDownloadProgress_;
    c->showAccurateProgress_ = showAccurateProgress_;
    c->defaultResponseEncoding_ = defaultResponseEncoding_;
    c->allowResumeForFileDownloads_ = allowResumeForFileDownloads_;
    c->userInfo_ = userInfo_;
    c->redirects_.setShouldRedirect(redirects_.shouldRedirect());
}

// What any request to the same place needs to get there as this one would:
// headers and cookies, credentials, proxy, time-out and connection habits.
// The caller holds cancelledLock_.
void NXHTTPRequest::copyConnectionSettingsTo(NXHTTPRequest& c) const
{
    c.requestHeaders_ = requestHeaders_;
    c.cookies_.setRequestCookies(cookies_.requestCookies());
    c.cookies_.setUseCookiePersistence(cookies_.useCookiePersistence());
    authentication_.copySettingsTo(c.authentication_);
    c.allowCompressedResponse_ = allowCompressedResponse_;
    c.proxyHost_ = proxyHost_; c.proxyPort_ = proxyPort_; c.proxyType_ = proxyType_;
    c.timeOutSeconds_ = timeOutSeconds_;
    c.transferTimeOutSeconds_ = transferTimeOutSeconds_;
    c.useHTTPVersionOne_ = useHTTPVersionOne_;
    c.validatesSecureCertificate_ = validatesSecureCertificate_;
    c.PACurl_ = PACurl_;
    c.numberOfTimesToRetryOnTimeout_ = numberOfTimesToRetryOnTimeout_;
    c.redirects_.setShouldUseRFC2616RedirectBehaviour(redirects_.shouldUseRFC2616RedirectBehaviour());
    c.connection_.setShouldAttemptPersistentConnection(connection_.shouldAttemptPersistentConnection());
    c.connection_.setPersistentConnectionTimeoutSeconds(connection_.persistentConnectionTimeoutSeconds());
}

std::shared_ptr<NXHTTPRequest> NXHTTPRequest::HEADRequest()
{
    std::lock_guard l(cancelledLock_);
    auto h = requestWithURL(url());
    copyConnectionSettingsTo(*h);
    h->mainRequest_ = self();
    h->requestMethod_ = "HEAD";
    return h;
}

// ---- Running: the request's side -------------------------------------------------

void NXHTTPRequest::callSelectorOnMainThread(SelectorField NXHTTPRequest::*selector, std::shared_ptr<NSObject> listener)
{
    if (!listener || !*(this->*selector)) return;
    auto me = self();
    bool isQueue = listener == queue();
    NSThread::performBlockOnMainThread(
        [me, selector, weakListener = std::weak_ptr<NSObject>(listener), isQueue] {
            // Read the selector and the listener now: either may have been cleared.
            auto target = isQueue ? me->queue() : me->delegate();
            if (!target || target != weakListener.lock()) return;
            // The queue always gets the fixed lifecycle selectors.
            SelectorField sel = isQueue ? lifecycleSelector(selector) : (*me).*selector;
            sel->perform(target.get(), me);
        },
        NSThread::isMainThread());
}

void NXHTTPRequest::requestStarted()
{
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

void NXHTTPRequest::requestFinished()
{
    if (error_ || mainRequest()) return;
    callSelectorOnMainThread(&NXHTTPRequest::didFinishSelector_, delegate());
    callSelectorOnMainThread(&NXHTTPRequest::didFinishSelector_, queue());
}

void NXHTTPRequest::reportFailure()
{
    callSelectorOnMainThread(&NXHTTPRequest::didFailSelector_, delegate());
    callSelectorOnMainThread(&NXHTTPRequest::didFailSelector_, queue());
}

void NXHTTPRequest::startSynchronous()
{
    auto keep = self();
    runLoopMode_ = &synchronousMode();
    inProgress_ = true;
    if (!isCancelled() && !complete()) {
        main();
        const auto& loop = NSRunLoop::currentRunLoop();
        // A request waiting for credentials stays on its loop until they come or are refused.
        while ((!complete() || transfer_.stillAwaitingCredentials()) && !loop->ended())
            loop->runMode(runLoopMode(), NSClock::distantFuture);
        // The thread's owner is ending (the application closes): its wait
        // must not hold the end back until a reply or the time-out.
        if (!complete()) cancel();
    }
    inProgress_ = false;
}

void NXHTTPRequest::start()
{
    inProgress_ = true;
    auto me = self();
    NXHTTPRequestThread::runLoop()->performBlock([me] { me->main(); }, {NSDefaultRunLoopMode});
}

void NXHTTPRequest::startAsynchronous() { NXHTTPRequestThread::sharedQueue()->addOperation(self()); }

void NXHTTPRequest::main()
{
    std::lock_guard lock(cancelledLock_);
    transfer_.runOnCurrentThread();
    if (error_) {
        transfer_.setComplete(true);
        markAsFinished();
        return;
    }
    transfer_.run();
}

void NXHTTPRequest::cancel()
{
    auto loop = transfer_.runLoop();
    auto me = self();
    if (!loop || loop == NSRunLoop::currentRunLoop()) {
        cancelOnRequestThread();
        return;
    }
    loop->performBlock([me] { me->cancelOnRequestThread(); }, {NXHTTPRequestRunLoopMode, NSDefaultRunLoopMode});
}

void NXHTTPRequest::cancelOnRequestThread()
{
    std::lock_guard lock(cancelledLock_);
    if (cancelled_ || complete()) return;
    auto keep = self();
    failWithError(errorWithCode(NXRequestCancelledErrorType, "The request was cancelled"));
    transfer_.setComplete(true);
    transfer_.cancelLoad();
    cancelled_ = true;
}

void NXHTTPRequest::markAsFinished()
{
    auto keep = self();
    inProgress_ = false;
    transfer_.stopStatusTimer();
    finished_ = true;
    NSRunLoop::currentRunLoop()->stop();
    didChangeFinished();
}

void NXHTTPRequest::failWithError(const std::shared_ptr<NSError>& theError)
{
    std::lock_guard lock(cancelledLock_);
    transfer_.setComplete(true);
    if (theError && theError->code() != NXAuthenticationErrorType && theError->code() != NXTooMuchRedirectionErrorType) {
        connection_.release(true);
        transfer_.destroyReadStream();
    }
    if (cancelled_ || error_) return;
    if (cache_.cachePolicy() == NXCachePolicyFallback && cache_.downloadCache() && transfer_.useDataFromCache()) return;
    error_ = theError;
    if (error_) failed_.store(true, std::memory_order_release);
    if (auto main = mainRequest()) {
        // The main request reports its own first failure only: it may have
        // failed or been cancelled already, and its queue counts each request once.
        main->failWithError(theError);
    } else {
        reportFailure();
    }
    if (inProgress_) markAsFinished();
}

std::shared_ptr<NXHTTPTransfer> NXHTTPRequest::mainTransfer()
{
    auto main = mainRequest();
    return main ? std::shared_ptr<NXHTTPTransfer>(main, &main->transfer_) : nullptr;
}

void NXHTTPRequest::retryUsingSuppliedCredentials() { transfer_.resumeAfterCredentials(true); }

void NXHTTPRequest::cancelAuthentication() { transfer_.resumeAfterCredentials(false); }
