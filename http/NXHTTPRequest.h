#pragma once
// One HTTP request as its caller builds it: URL and method, headers, body (in
// memory or in a file, optionally gzip-compressed), proxy, SSL, time-out and
// retry settings and its listeners; beside it its parts, each a class of its
// own: its body, the transfer that runs it with the response it reads, its
// redirect, cache and cookie policies, its authentication and its
// connection. Requests run synchronously on the calling thread's run loop in
// the mode "NXHTTPRequestRunLoopMode", or as operations on the shared request
// thread; listeners are always called on the main thread.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "http/NXHTTPAuthentication.h"
#include "http/NXHTTPCachePolicy.h"
#include "http/NXHTTPConnection.h"
#include "http/NXHTTPCookiePolicy.h"
#include "http/NXHTTPRedirects.h"
#include "http/NXHTTPRequestAuthenticationDelegate.h"
#include "http/NXHTTPRequestBody.h"
#include "http/NXHTTPRequestDelegate.h"
#include "http/NXHTTPRequestError.h"
#include "http/NXHTTPResponse.h"
#include "http/NXHTTPTransfer.h"
#include "http/NXHTTPUtilities.h"
#include "http/NXProgressDelegate.h"
#include "platform/foundation/NSOperation.h"

class NXCacheDelegate;

extern const NSString NXHTTPRequestRunLoopMode;

class NXHTTPRequest : public NSOperation, private NXHTTPTransfer::Owner {
public:
    explicit NXHTTPRequest(std::shared_ptr<NSURL> url);
    ~NXHTTPRequest() override;

    static std::shared_ptr<NXHTTPRequest> initWithURL(std::shared_ptr<NSURL> url);
    static std::shared_ptr<NXHTTPRequest> requestWithURL(std::shared_ptr<NSURL> url) { return initWithURL(std::move(url)); }

    // ---- Class-wide settings and utilities ----------------------------------
    static double defaultTimeOutSeconds();
    static void setDefaultTimeOutSeconds(double seconds);
    static NSString base64forData(const NSData& d) { return nxhttp::base64forData(d); }
    static NSString defaultUserAgentString();
    // ---- Download cache ---------------------------------------------------------
    static std::shared_ptr<NXHTTPRequest> requestWithURL(std::shared_ptr<NSURL> url, const std::shared_ptr<NXCacheDelegate>& cache,
                                                         int cachePolicy = 0);

    // ---- Fields ---------------------------------------------------------------
    int callback() const { return callback_; }
    void setCallback(int v) { callback_ = v; }
    std::shared_ptr<NSURL> url() const;
    void setURL(std::shared_ptr<NSURL> url);
    std::shared_ptr<NSURL> originalURL() const;

    std::shared_ptr<NSObject> delegate() const;
    void setDelegate(const std::shared_ptr<NSObject>& delegate);
    std::shared_ptr<NSObject> queue() const;
    void setQueue(std::shared_ptr<NSObject> queue);
    std::shared_ptr<NSObject> uploadProgressDelegate() const;
    void setUploadProgressDelegate(const std::shared_ptr<NSObject>& d);
    std::shared_ptr<NSObject> downloadProgressDelegate() const;
    void setDownloadProgressDelegate(const std::shared_ptr<NSObject>& d);

    NSString requestMethod() const { return requestMethod_; }
    void setRequestMethod(NSString method) { requestMethod_ = std::move(method); }
    const NSData* postBody() const { return body_.data(); }
    void setPostBody(std::optional<NSData> body) { body_.setData(std::move(body)); }
    const NSData* compressedPostBody() const { return body_.compressedData(); }
    // What a body stream reads from memory, shared with it.
    std::shared_ptr<const NSData> postBodyToSend() const { return body_.dataToSend(shouldCompressRequestBody_); }
    bool shouldStreamPostDataFromDisk() const { return body_.streamsFromDisk(); }
    void setShouldStreamPostDataFromDisk(bool v) { body_.setStreamsFromDisk(v); }
    NSString postBodyFilePath() const { return body_.filePath(); }
    void setPostBodyFilePath(NSString p) { body_.setFilePath(std::move(p)); }
    NSString compressedPostBodyFilePath() const { return body_.compressedFilePath(); }
    bool didCreateTemporaryPostDataFile() const { return body_.madeFile(); }

    const CFHTTPHeaderFields& requestHeaders() const { return requestHeaders_; }
    void setRequestHeaders(CFHTTPHeaderFields h) { requestHeaders_ = std::move(h); }
    void addRequestHeader(CFHTTPHeaderName name, NSString value) { requestHeaders_.setValue(name, std::move(value)); }

    bool allowCompressedResponse() const { return allowCompressedResponse_; }
    void setAllowCompressedResponse(bool v) { allowCompressedResponse_ = v; }
    bool shouldCompressRequestBody() const { return shouldCompressRequestBody_; }
    void setShouldCompressRequestBody(bool v) { shouldCompressRequestBody_ = v; }
    NSString downloadDestinationPath() const { return downloadDestinationPath_; }
    void setDownloadDestinationPath(NSString p) { downloadDestinationPath_ = std::move(p); }
    NSString temporaryFileDownloadPath() const { return temporaryFileDownloadPath_; }
    void setTemporaryFileDownloadPath(NSString p) { temporaryFileDownloadPath_ = std::move(p); }

    // What the server answered (or the cache did for it).
    const NXHTTPResponse& response() const { return transfer_.response(); }
    // Whether and how the request follows redirects, and how many it has.
    NXHTTPRedirects& redirects() { return redirects_; }
    const NXHTTPRedirects& redirects() const { return redirects_; }
    // Which download cache the request uses, and how.
    NXHTTPCachePolicy& cache() { return cache_; }
    const NXHTTPCachePolicy& cache() const { return cache_; }
    // Which cookies the request sends, and whether it keeps those set.
    NXHTTPCookiePolicy& cookies() { return cookies_; }
    const NXHTTPCookiePolicy& cookies() const { return cookies_; }
    // The credentials it brings, where else it finds some, and what the last
    // challenge asked.
    NXHTTPAuthentication& authentication() { return authentication_; }
    const NXHTTPAuthentication& authentication() const { return authentication_; }
    // Whether it runs on a connection kept for later requests, and which.
    NXHTTPConnection& connection() { return connection_; }
    const NXHTTPConnection& connection() const { return connection_; }
    // The transfer that runs it: its stream, retries, progress and bytes sent.
    const NXHTTPTransfer& transfer() const { return transfer_; }

    // Whether the transfer is over (done, failed or cancelled).
    bool complete() const { return transfer_.complete(); }
    bool isFinished() const override { return finished_; }
    bool isExecuting() const override { return inProgress_; }
    bool inProgress() const { return inProgress_; }
    bool isConcurrent() const override { return true; }
    bool isCancelled() const override;
    std::shared_ptr<NSError> error() const;

    unsigned long long partialDownloadSize() const { return transfer_.partialDownloadSize(); }
    unsigned long long postLength() const { return body_.length(); }

    SEL didStartSelector() const { return *didStartSelector_; }
    void setDidStartSelector(SEL s) { didStartSelector_ = std::make_shared<const SEL>(std::move(s)); }
    SEL didReceiveResponseHeadersSelector() const { return *didReceiveResponseHeadersSelector_; }
    void setDidReceiveResponseHeadersSelector(SEL s)
    {
        didReceiveResponseHeadersSelector_ = std::make_shared<const SEL>(std::move(s));
    }
    SEL didFinishSelector() const { return *didFinishSelector_; }
    void setDidFinishSelector(SEL s) { didFinishSelector_ = std::make_shared<const SEL>(std::move(s)); }
    SEL didFailSelector() const { return *didFailSelector_; }
    void setDidFailSelector(SEL s) { didFailSelector_ = std::make_shared<const SEL>(std::move(s)); }
    const NXDataSEL& didReceiveDataSelector() const { return *didReceiveDataSelector_; }
    void setDidReceiveDataSelector(NXDataSEL s) { didReceiveDataSelector_ = std::make_shared<const NXDataSEL>(std::move(s)); }

    // The most body bytes the request takes (0: no limit), counted as they
    // arrive, whatever the framing, and again as a compressed body inflates:
    // an answer that announces more, sends more or inflates to more ends
    // with NXResponseTooLargeErrorType, nothing of it kept or cached.
    unsigned long long maxResponseSize() const { return maxResponseSize_; }
    void setMaxResponseSize(unsigned long long bytes) { maxResponseSize_ = bytes; }
    // The idle time-out: how long no byte may move before the request times
    // out (retried up to numberOfTimesToRetryOnTimeout).
    double timeOutSeconds() const { return timeOutSeconds_; }
    void setTimeOutSeconds(double v) { timeOutSeconds_ = v; }
    // The whole transfer's bound: how long the request may take from its
    // first start to its end, redirects and retries included, however
    // steadily bytes arrive (a waits for someone to supply credentials does
    // not count); 0, the default, for none. It ends the request as a time-out
    // (NXRequestTimedOutErrorType), never retried.
    double transferTimeOutSeconds() const { return transferTimeOutSeconds_; }
    void setTransferTimeOutSeconds(double v) { transferTimeOutSeconds_ = v; }
    bool shouldResetUploadProgress() const { return shouldResetUploadProgress_; }
    void setShouldResetUploadProgress(bool v) { shouldResetUploadProgress_ = v; }
    bool shouldResetDownloadProgress() const { return shouldResetDownloadProgress_; }
    void setShouldResetDownloadProgress(bool v) { shouldResetDownloadProgress_ = v; }
    std::shared_ptr<NXHTTPRequest> mainRequest() const { return mainRequest_.lock(); }
    bool showAccurateProgress() const { return showAccurateProgress_; }
    void setShowAccurateProgress(bool v) { showAccurateProgress_ = v; }
    // The encoding of a response whose Content-Type names none.
    NSStringEncoding defaultResponseEncoding() const { return defaultResponseEncoding_; }
    void setDefaultResponseEncoding(NSStringEncoding e) { defaultResponseEncoding_ = e; }
    bool allowResumeForFileDownloads() const { return allowResumeForFileDownloads_; }
    void setAllowResumeForFileDownloads(bool v) { allowResumeForFileDownloads_ = v; }
    const std::map<NSString, NSString>& userInfo() const { return userInfo_; }
    void setUserInfo(std::map<NSString, NSString> v) { userInfo_ = std::move(v); }
    bool useHTTPVersionOne() const { return useHTTPVersionOne_; }
    void setUseHTTPVersionOne(bool v) { useHTTPVersionOne_ = v; }
    bool validatesSecureCertificate() const { return validatesSecureCertificate_; }
    void setValidatesSecureCertificate(bool v) { validatesSecureCertificate_ = v; }
    NSString proxyHost() const { return proxyHost_; }
    void setProxyHost(NSString v) { proxyHost_ = std::move(v); }
    int proxyPort() const { return proxyPort_; }
    void setProxyPort(int v) { proxyPort_ = v; }
    NSString proxyType() const { return proxyType_; }
    void setProxyType(NSString v) { proxyType_ = std::move(v); }
    int numberOfTimesToRetryOnTimeout() const { return numberOfTimesToRetryOnTimeout_; }
    void setNumberOfTimesToRetryOnTimeout(int v) { numberOfTimesToRetryOnTimeout_ = v; }
    const NSString& runLoopMode() const { return *runLoopMode_; }
    void setRunLoopMode(NSString m)
    {
        setRunLoopMode_ = std::move(m);
        runLoopMode_ = &setRunLoopMode_;
    }

    // ---- Building ---------------------------------------------------------------
    void setupPostBody();
    void appendPostData(const NSData& data);
    void appendPostDataFromFile(const NSString& path);
    virtual void buildPostBody();
    bool haveBuiltPostBody() const { return body_.built(); }
    void buildRequestHeaders();
    void addBasicAuthenticationHeaderWithUsername(const NSString& username, const NSString& password);

    // ---- Copies -----------------------------------------------------------------
    std::shared_ptr<NXHTTPRequest> copy() const;
    std::shared_ptr<NXHTTPRequest> HEADRequest();

    // ---- Running ----------------------------------------------------------------
    void startSynchronous();
    // Runs main() on the request thread (NXHTTPRequestThread) without waiting.
    void start() override;
    // Adds the request to the shared queue (NXHTTPRequestThread::sharedQueue).
    void startAsynchronous();
    void cancel() override;
    // Builds the message and starts the transfer on the current thread's run loop.
    void main() override;

    // The error every request of the engine makes: its domain, code and text.
    static std::shared_ptr<NSError> errorWithCode(NXNetworkErrorType code, const NSString& description,
                                                  std::shared_ptr<NSError> underlying = nullptr);

    // ---- Authentication -----------------------------------------------------------
    // Called by whoever supplied credentials after a challenge, on any thread:
    // the request continues on its own thread.
    void retryUsingSuppliedCredentials();
    void cancelAuthentication();
    // A PAC script that names the proxies (none: the system settings do).
    std::shared_ptr<NSURL> PACurl() const { return PACurl_; }
    void setPACurl(std::shared_ptr<NSURL> url) { PACurl_ = std::move(url); }

protected:
    // What a copy carries over; subclasses add their own fields.
    void copySettingsTo(NXHTTPRequest& copy) const;
    // Ends the request with an error (the first error is kept).
    void failWithError(const std::shared_ptr<NSError>& theError) override;

private:
    // ---- What its transfer does to it, on the thread that runs it ---------------------
    std::shared_ptr<NXHTTPRequest> self() override { return std::static_pointer_cast<NXHTTPRequest>(shared_from_this()); }
    // Held while the request starts, ends or handles an event, and by the
    // accessors of its listeners.
    std::recursive_mutex& cancelledLock() const override { return cancelledLock_; }
    void requestStarted() override;
    void requestReceivedResponseHeaders() override;
    void requestFinished() override;
    void markAsFinished() override;
    void applyCookieHeader() override;
    void dropBodyForRedirect() override;
    void removePostDataFile() override;
    std::shared_ptr<NXHTTPTransfer> mainTransfer() override;

    void copyConnectionSettingsTo(NXHTTPRequest& copy) const;
    void cancelOnRequestThread();
    void noteListener(const std::shared_ptr<NSObject>& listener);

    // Callbacks (carried to the main thread).
    void reportFailure();
    // A selector field shares the engine's selector until another is set: a
    // request is made without a copy of each.
    using SelectorField = std::shared_ptr<const SEL>;
    void callSelectorOnMainThread(SelectorField NXHTTPRequest::*selector, std::shared_ptr<NSObject> listener);
    // The fixed selector a queue gets for a lifecycle selector field.
    static const SelectorField& lifecycleSelector(SelectorField NXHTTPRequest::*field);

    mutable std::recursive_mutex cancelledLock_;

    int callback_ = 0;
    // Read by the transfer at each step and by callers on any thread: atomic,
    // so that a read takes no lock.
    std::atomic<std::shared_ptr<NSURL>> url_;
    std::weak_ptr<NSObject> delegate_;
    std::shared_ptr<NSObject> queue_;
    NSString requestMethod_ = "GET";
    NXHTTPRequestBody body_;
    CFHTTPHeaderFields requestHeaders_;
    bool haveBuiltRequestHeaders_ = false;
    NXHTTPTransfer::Redirects redirects_;
    NXHTTPCachePolicy cache_;
    NXHTTPTransfer::Cookies cookies_;
    NXHTTPTransfer::Authentication authentication_;
    NXHTTPTransfer::Connection connection_;
    NXHTTPTransfer transfer_{*this, *this, {redirects_, connection_, cookies_, authentication_}};
    bool allowCompressedResponse_ = true;
    bool shouldCompressRequestBody_ = false;
    NSString downloadDestinationPath_;
    NSString temporaryFileDownloadPath_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<NSError> error_;
    std::atomic<bool> failed_{false};  // error_ was set: error() takes the lock only then
    // A delegate, queue or progress delegate was set: their getters take the lock only then.
    std::atomic<bool> listenersSet_{false};
    std::weak_ptr<NSObject> uploadProgressDelegate_, downloadProgressDelegate_;
    SelectorField didStartSelector_, didReceiveResponseHeadersSelector_, didFinishSelector_, didFailSelector_;
    std::shared_ptr<const NXDataSEL> didReceiveDataSelector_;
    unsigned long long maxResponseSize_ = 0;  // 0: no limit
    NSStringEncoding defaultResponseEncoding_ = NSISOLatin1StringEncoding;
    double timeOutSeconds_;
    double transferTimeOutSeconds_ = 0;
    bool shouldResetUploadProgress_ = true;
    bool shouldResetDownloadProgress_ = true;
    std::weak_ptr<NXHTTPRequest> mainRequest_;
    bool showAccurateProgress_ = true;
    bool allowResumeForFileDownloads_ = false;
    std::map<NSString, NSString> userInfo_;
    bool useHTTPVersionOne_ = false;
    bool validatesSecureCertificate_ = true;
    NSString proxyHost_;
    int proxyPort_ = 0;
    NSString proxyType_;
    std::atomic<bool> inProgress_{false};
    int numberOfTimesToRetryOnTimeout_ = 0;
    // The mode's name: the engine's own, kept once (most requests), else the one set.
    const NSString* runLoopMode_;
    NSString setRunLoopMode_;
    std::shared_ptr<NSURL> PACurl_;
};
