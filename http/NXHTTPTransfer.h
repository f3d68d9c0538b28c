#pragma once
// The transfer that runs a request: the message made from it and the read
// stream that sends it, scheduled on the running thread's loop (and put to
// sleep while bandwidth is overdrawn), the status timer with the idle and
// whole-transfer time-outs and the retries after them, reading the answer's
// head and body (into memory, a file or a data delegate), following a
// redirect, acting on what the request's authentication makes of a challenge
// (sending again, asking the delegate or the dialog and waiting, failing), and
// the progress it reports. It owns what it changes: the response it fills as the
// answer arrives, whether it is over, the run loop it runs on. It belongs to
// its request, which starts it (main) and ends it; it reaches the request
// and its other parts through their public methods, and the steps of the
// request's life through the Owner the request gives it; its connection is
// the request's connection().

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "http/NXHTTPAuthentication.h"
#include "http/NXHTTPConnection.h"
#include "http/NXHTTPCookiePolicy.h"
#include "http/NXHTTPRedirects.h"
#include "http/NXHTTPResponse.h"
#include "platform/cfnetwork/CFHTTPMessage.h"
#include "platform/cfnetwork/CFReadStream.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

class NXHTTPRequest;
class NXInputStream;

class NXHTTPTransfer {
public:
    // What a transfer does to the request that runs it beyond what any caller
    // may: the steps of the request's life it reaches as it runs. The request
    // implements it privately, so no caller reaches them.
    class Owner {
    public:
        // The request, for what is carried to another thread and must keep it alive.
        virtual std::shared_ptr<NXHTTPRequest> self() = 0;
        // Held while the request starts, ends or handles an event.
        virtual std::recursive_mutex& cancelledLock() const = 0;
        // Its listeners are told, on the main thread.
        virtual void requestStarted() = 0;
        virtual void requestReceivedResponseHeaders() = 0;
        virtual void requestFinished() = 0;
        virtual void markAsFinished() = 0;
        // Ends the request with an error (the first error is kept).
        virtual void failWithError(const std::shared_ptr<NSError>& error) = 0;
        // The Cookie header from the cookie policy, again for every hop.
        virtual void applyCookieHeader() = 0;
        // A redirect that goes on as GET: no body, and the headers but
        // User-Agent and Accept built again for the next hop (a HEAD request
        // stays one).
        virtual void dropBodyForRedirect() = 0;
        // Deletes the body files the request made itself.
        virtual void removePostDataFile() = 0;
        // A HEAD request's main request's transfer, which the pointer keeps
        // alive with its request; nil for any other request.
        virtual std::shared_ptr<NXHTTPTransfer> mainTransfer() = 0;

    protected:
        ~Owner() = default;
    };

    // The request's parts as the transfer drives them. Each part keeps the
    // steps only the transfer takes protected: the request holds its parts as
    // these, hands callers the parts themselves, and its transfer these.
    struct Redirects : NXHTTPRedirects {
        using NXHTTPRedirects::awaitHop;
        using NXHTTPRedirects::countHop;
    };
    struct Connection : NXHTTPConnection {
        using NXHTTPConnection::learnKeepAlive;
        using NXHTTPConnection::release;
        using NXHTTPConnection::take;
    };
    struct Cookies : NXHTTPCookiePolicy {
        using NXHTTPCookiePolicy::cookieHeaderFor;
        using NXHTTPCookiePolicy::keepResponseCookies;
    };
    struct Authentication : NXHTTPAuthentication {
        using NXHTTPAuthentication::answerChallenge;
        using NXHTTPAuthentication::applyCredentialsBeforeChallenge;
        using NXHTTPAuthentication::forgetServer;
        using NXHTTPAuthentication::noteChallenge;
        using NXHTTPAuthentication::noteStatus;
        using NXHTTPAuthentication::recordAcceptedCredentials;
    };
    struct Parts {
        Redirects& redirects;
        Connection& connection;
        Cookies& cookies;
        Authentication& authentication;
    };

    NXHTTPTransfer(NXHTTPRequest& request, Owner& owner, Parts parts) : request_(request), owner_(owner), parts_(parts) {}
    NXHTTPTransfer(const NXHTTPTransfer&) = delete;
    NXHTTPTransfer& operator=(const NXHTTPTransfer&) = delete;

    // ---- What it tells ------------------------------------------------------------
    // What it read back (or the cache served).
    const NXHTTPResponse& response() const { return response_; }
    // Whether it is over: done, failed or cancelled.
    bool complete() const { return complete_; }
    // The URL of its first start, before any redirect; read under the request's lock.
    std::shared_ptr<NSURL> originalURL() const { return originalURL_; }
    // The bytes of a resumed download already saved before this start.
    unsigned long long partialDownloadSize() const { return partialDownloadSize_; }
    // Retries after a time-out, or on a new connection after a kept-alive one dropped.
    int retryCount() const { return retryCount_; }
    unsigned long long totalBytesSent() const { return totalBytesSent_; }
    // What the connection took of the body before it was sent (not counted as progress).
    unsigned long long uploadBufferSize() const { return uploadBufferSize_; }
    bool readStreamIsScheduled() const { return readStreamIsScheduled_; }
    // The run loop of the thread running the request (nil before it runs):
    // a cancel, or the answer of someone asked for credentials, is carried there.
    std::shared_ptr<NSRunLoop> runLoop() const;
    // The message made from the request (nil before it runs).
    const CFHTTPMessageRef& message() const { return message_; }

    // ---- As its request runs it, on the thread that runs it ----------------------
    // Only the request reaches these: callers see the transfer as const.
    // Takes the current thread's run loop as the one the request runs on.
    void runOnCurrentThread();
    // Makes the message from the request and starts its first stream.
    void run();
    // Starts a stream for the message: the first, or again after a redirect,
    // credentials or a retry. `url` is where the request goes, as its caller
    // has just read it (each read of the request's URL takes its lock). The
    // caller holds the request's cancelledLock, as every step that starts one does.
    void startRequest(const std::shared_ptr<NSURL>& url);
    // Marks it over (a failure, a cancel) or, while someone supplies
    // credentials, not yet.
    void setComplete(bool complete) { complete_ = complete; }
    // Stops the stream and drops what was read of the answer.
    void cancelLoad();
    void destroyReadStream();
    void stopStatusTimer();
    // Takes the size of what a resumed download saved so far.
    void updatePartialDownloadSize();
    // Completes the request from its download cache; NO when the cache has no usable copy.
    bool useDataFromCache();
    // Whether it waits for someone to supply credentials; one whose request
    // failed (cancelled) meanwhile stops waiting.
    bool stillAwaitingCredentials();
    // Ends the wait on the request's own thread, then answers the challenge
    // with the credentials supplied, or (none) fails the request.
    void resumeAfterCredentials(bool supplied);
    // Sets the fraction progress / total (1 when total is 0) on a progress
    // delegate, on the main thread.
    static void updateProgressIndicator(const std::shared_ptr<NSObject>& indicator, unsigned long long progress,
                                        unsigned long long total);

    // ---- The authentication dialog --------------------------------------------------
    // Who shows the credentials form lies above this library and installs
    // itself here. canPresent tells whether anyone could answer a form now;
    // present shows the form for the request on the main thread.
    struct DialogPresenter {
        bool (*canPresent)() = nullptr;
        void (*present)(const std::shared_ptr<NXHTTPRequest>& request) = nullptr;
    };
    // Without one, a challenge left to the dialog fails at once.
    static void setDialogPresenter(DialogPresenter presenter);

private:
    // The status timer and whom it checks. A thread keeps the timer of its
    // last transfer that ended for its next one, which takes it up again
    // instead of making, adding and invalidating one of its own at every
    // request; a thread running several transfers at once makes the others.
    struct StatusTimer;

    // The cache work of run() before the request is sent; YES when the cache answered.
    bool applyCachePolicyBeforeSending();
    // Ends this transfer with a stored answer the cache served for it.
    void serveStored(const CFHTTPHeaderFields& headers, const NSData& body);
    // No time-out runs while no byte is expected (someone is asked for credentials).
    void forgetActivity() { lastActivityTime_ = 0; }
    // Leaves a wait for credentials of `seconds` out of the whole transfer's time.
    void leaveOutWait(double seconds);
    // Puts the read stream to sleep while bandwidth is overdrawn, or wakes it,
    // as of `now` (NSClock::monotonic()); without it, the clock is read only
    // when there is a stream to throttle.
    void performThrottling();
    void performThrottling(double now);
    // Adds the status timer to the current thread's loop, first due one period from now.
    void startStatusTimer(const std::weak_ptr<NXHTTPRequest>& request);
    // The thread's timer kept for its next transfer.
    static std::shared_ptr<StatusTimer>& spareStatusTimer();
    void checkRequestStatus();
    bool shouldTimeOut() const;
    bool transferTimeIsUp() const;
    std::shared_ptr<NSError> responseTooLargeError() const;
    void failResponseTooLarge();
    void scheduleReadStream();
    void wakeReadStream(double now);
    void unscheduleReadStream();
    void removeTemporaryDownloadFile();
    void handleNetworkEvent(CFStreamEventType type);
    void readResponseHeaders();
    // `now`: when the event came, the bytes' activity.
    void handleBytesAvailable(double now);
    void handleStreamComplete();
    void handleStreamError();
    bool retryUsingNewConnection();
    // Where the request goes, as its authentication keeps credentials for it.
    NXHTTPAuthentication::Place place(std::shared_ptr<NSURL> url) const;
    // Acts on what the authentication makes of the last challenge: sends the
    // request again, hands it to someone who can supply credentials, or fails it.
    void answerChallenge();
    bool delegateAnswersCredentials(bool proxy) const;
    void askDelegateForCredentials(bool proxy);
    // The wait for someone to supply credentials: the run loop waits on a
    // source in the request's mode meanwhile, and the time it takes is left
    // out of the transfer's.
    void waitForCredentials();
    void endCredentialsWait();
    void performRedirect();
    void rebuildOriginHeaders(const std::shared_ptr<NSURL>& from);
    // The length its answer announced, told by this transfer or by its HEAD
    // request's; `counted` adds it to the download progress's total.
    void expectContentLength(unsigned long long length, bool counted);

    // Progress, reported to the queue and the progress delegates on the main thread.
    void updateProgressIndicators();
    void updateUploadProgress();
    void updateDownloadProgress();
    void incrementUploadSizeBy(long long amount);
    void incrementDownloadSizeBy(long long amount);
    void removeUploadProgressSoFar();
    void reportBytes(bool upload, long long amount);
    void updateProgressIndicator(bool upload, unsigned long long progress, unsigned long long total);

    // What it reads and sets as any caller may, and what only it may do.
    NXHTTPRequest& request_;
    Owner& owner_;
    // The parts' steps only the transfer takes; what any caller may read or
    // set of them it reaches through the request.
    Parts parts_;
    // Atomic, never under the request's lock: a cancel from another thread
    // must not wait for a request that is busy telling that thread something.
    std::atomic<std::shared_ptr<NSRunLoop>> runLoop_;
    NXHTTPResponse response_;
    std::atomic<bool> complete_{false};
    std::shared_ptr<NSURL> originalURL_;
    CFHTTPMessageRef message_;
    CFReadStreamRef readStream_;
    bool readStreamIsScheduled_ = false;
    std::shared_ptr<NXInputStream> postBodyReadStream_;
    std::unique_ptr<FILE, int (*)(FILE*)> fileDownloadOutputStream_{nullptr, fclose};
    std::shared_ptr<StatusTimer> statusTimer_;
    double lastActivityTime_ = 0;  // seconds on the clock; 0 = unset
    // When the transfer's time began (0 before the first start), moved on by
    // the time spent waiting for credentials.
    double transferStartTime_ = 0;
    int retryCount_ = 0;
    bool downloadComplete_ = false;
    std::atomic<unsigned long long> partialDownloadSize_{0};
    unsigned long long totalBytesSent_ = 0;
    unsigned long long lastBytesRead_ = 0;
    unsigned long long lastBytesSent_ = 0;
    unsigned long long uploadBufferSize_ = 0;
    bool updatedProgress_ = false;
    std::atomic<bool> awaitingCredentials_{false};
    std::shared_ptr<NSRunLoopSource> credentialsWait_;
    double credentialsWaitStartTime_ = 0;
};
