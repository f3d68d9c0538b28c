#pragma once
// The transfer that runs a request: the message made from it and the read
// stream that sends it, scheduled on the running thread's loop (and put to
// sleep while bandwidth is overdrawn), the status timer with the idle and
// whole-transfer time-outs and the retries after them, reading the answer's
// head and body (into memory, a file or a data delegate), following a
// redirect, handing a challenge to the request's authentication, and the
// progress it reports. It belongs to its request, which starts it (main) and
// ends it; its connection is the request's connection().

#include <cstdio>
#include <memory>

#include "platform/cfnetwork/CFHTTPMessage.h"
#include "platform/cfnetwork/CFReadStream.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"

class NXHTTPRequest;
class NXInputStream;

class NXHTTPTransfer {
public:
    explicit NXHTTPTransfer(NXHTTPRequest& request) : request_(request) {}
    NXHTTPTransfer(const NXHTTPTransfer&) = delete;
    NXHTTPTransfer& operator=(const NXHTTPTransfer&) = delete;

    // Retries after a time-out, or on a new connection after a kept-alive one dropped.
    int retryCount() const { return retryCount_; }
    unsigned long long totalBytesSent() const { return totalBytesSent_; }
    // What the connection took of the body before it was sent (not counted as progress).
    unsigned long long uploadBufferSize() const { return uploadBufferSize_; }
    bool readStreamIsScheduled() const { return readStreamIsScheduled_; }

    // Puts the read stream to sleep while bandwidth is overdrawn, or wakes it.
    void performThrottling();
    // Sets the fraction progress / total (1 when total is 0) on a progress
    // delegate, on the main thread.
    static void updateProgressIndicator(const std::shared_ptr<NSObject>& indicator, unsigned long long progress,
                                        unsigned long long total);

private:
    friend class NXHTTPRequest;
    friend class NXHTTPAuthentication;

    // Makes the message from the request and starts its first stream.
    void run();
    // Starts a stream for the message: the first, or again after a redirect,
    // credentials or a retry.
    void startRequest();
    void checkRequestStatus();
    bool shouldTimeOut() const;
    bool transferTimeIsUp() const;
    std::shared_ptr<NSError> responseTooLargeError() const;
    void failResponseTooLarge();
    // Stops the stream and drops what was read of the answer.
    void cancelLoad();
    void scheduleReadStream();
    void unscheduleReadStream();
    void destroyReadStream();
    void removeTemporaryDownloadFile();
    void removePostDataFile();
    void handleNetworkEvent(CFStreamEventType type);
    void readResponseHeaders();
    void handleBytesAvailable();
    void handleStreamComplete();
    void handleStreamError();
    bool retryUsingNewConnection();
    void performRedirect();
    void rebuildOriginHeaders(const std::shared_ptr<NSURL>& from);

    // Progress, reported to the queue and the progress delegates on the main thread.
    void updateProgressIndicators();
    void updateUploadProgress();
    void updateDownloadProgress();
    void incrementUploadSizeBy(long long amount);
    void incrementDownloadSizeBy(long long amount);
    void removeUploadProgressSoFar();
    void reportBytes(bool upload, long long amount);
    void updateProgressIndicator(bool upload, unsigned long long progress, unsigned long long total);

    NXHTTPRequest& request_;
    CFHTTPMessageRef message_;
    CFReadStreamRef readStream_;
    bool readStreamIsScheduled_ = false;
    std::shared_ptr<NXInputStream> postBodyReadStream_;
    std::unique_ptr<FILE, int (*)(FILE*)> fileDownloadOutputStream_{nullptr, fclose};
    std::shared_ptr<NSTimer> statusTimer_;
    double lastActivityTime_ = 0;  // seconds on the clock; 0 = unset
    // When the transfer's time began (0 before the first start), moved on by
    // the time spent waiting for credentials.
    double transferStartTime_ = 0;
    int retryCount_ = 0;
    bool downloadComplete_ = false;
    unsigned long long totalBytesSent_ = 0;
    unsigned long long lastBytesRead_ = 0;
    unsigned long long lastBytesSent_ = 0;
    unsigned long long uploadBufferSize_ = 0;
    bool updatedProgress_ = false;
};
