// The transfer's side of the download cache: the conditional headers before
// sending and answering from a stored copy.

#include "http/NXDownloadCache.h"
#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSFileManager.h"

bool NXHTTPTransfer::applyCachePolicyBeforeSending()
{
    response_.setFromCache(false);
    auto cache = request_.cache().downloadCache();
    if (!cache) return false;
    NXHTTPCachePolicy& policy = request_.cache();
    if (policy.cachePolicy() == NXCachePolicyDefault) policy.setCachePolicy(cache->defaultCachePolicy());
    if (policy.cachePolicy() == NXCachePolicyCacheFirst) return useDataFromCache();
    if (policy.cachePolicy() == NXCachePolicyRevalidate) {
        if (auto stored = cache->cachedHeadersForRequest(request_)) {
            NSString etag = stored->objectForKey("Etag");
            NSString lastModified = stored->objectForKey("Last-Modified");
            if (!etag.isNil()) request_.addRequestHeader("If-None-Match", etag);
            if (!lastModified.isNil()) request_.addRequestHeader("If-Modified-Since", lastModified);
        }
    }
    return false;
}

bool NXHTTPTransfer::useDataFromCache()
{
    std::lock_guard lock(owner_.cancelledLock());
    auto cache = request_.cache().downloadCache();
    if (!cache || !cache->cachedHeadersForRequest(request_) || cache->pathToCachedResponseDataForRequest(request_).isNil())
        return false;
    // A 304 is the server saying the stored copy is still right, however old
    // it was: it is served, and its headers learn the new dates.
    bool notModified = response_.headers() && response_.statusCode() == 304;
    if (notModified) {
        cache->updateCachedHeadersForNotModifiedRequest(request_);
    } else if (request_.cache().cachePolicy() == NXCachePolicyRevalidate && !cache->isCachedDataCurrentForRequest(request_)) {
        cache->removeCachedDataForRequest(request_);
        return false;
    }
    auto headers = cache->cachedHeadersForRequest(request_);
    NSString dataPath = cache->pathToCachedResponseDataForRequest(request_);
    auto body = dataPath.isNil() ? std::nullopt : NSDataWithContentsOfFile(dataPath);
    if (!headers || !body) return false;
    // A HEAD request's cache look-up serves its main request.
    auto main = owner_.mainTransfer();
    NXHTTPTransfer& target = main ? *main : *this;
    std::lock_guard targetLock(target.owner_.cancelledLock());
    // The caller's file gets a copy: the cached one stays the cache's.
    const NSString destination = target.request_.downloadDestinationPath();
    if (!destination.isNil() && !NSDataWriteToFile(*body, destination, true)) return false;

    // Whatever the server is still sending is not wanted any more.
    if (readStream_) {
        parts_.connection.release(true);
        destroyReadStream();
    }
    response_.setFromCache(true);
    target.serveStored(*headers, *body);
    if (main) owner_.markAsFinished();
    return true;
}

void NXHTTPTransfer::serveStored(const CFHTTPHeaderFields& headers, const NSData& body)
{
    response_.expect(request_.maxResponseSize(), request_.defaultResponseEncoding());
    response_.takeStored(headers, body, request_.downloadDestinationPath().isNil(), request_.url());
    complete_ = true;
    downloadComplete_ = true;
    updateProgressIndicators();
    owner_.requestFinished();
    owner_.markAsFinished();
}
