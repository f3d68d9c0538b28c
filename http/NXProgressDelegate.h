#pragma once
// Who hears of a request's progress: the upload and download progress
// delegates, and the queue that holds the request. Called on the main thread.

class NXHTTPRequest;

// Progress listener. Every method is optional.
class NXProgressDelegate {
public:
    virtual ~NXProgressDelegate() = default;
    virtual void setProgress(float fraction) {}
    virtual void request_didReceiveBytes(NXHTTPRequest* request, long long bytes) {}
    virtual void request_didSendBytes(NXHTTPRequest* request, long long bytes) {}
    virtual void request_incrementDownloadSizeBy(NXHTTPRequest* request, long long amount) {}
    virtual void request_incrementUploadSizeBy(NXHTTPRequest* request, long long amount) {}
};
