// The request's side of the download cache: the conditional headers before
// sending and answering from a stored copy.

#include "http/NXDownloadCache.h"
#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSFileManager.h"

std::shared_ptr<NXHTTPRequest> NXHTTPRequest::requestWithURL(std::shared_ptr<NSURL> url,
                                                             const std::shared_ptr<NXCacheDelegate>& cache, int cachePolicy)
{
    auto r = initWithURL(std::move(url));
    r->cache_.setDownloadCache(cache);
    r->cache_.setCachePolicy(cachePolicy);
    return r;
}

bool NXHTTPRequest::applyCachePolicyBeforeSending()
{
    response_.fromCache_ = false;
    auto cache = cache_.downloadCache();
    if (!cache) return false;
    if (cache_.cachePolicy() == NXCachePolicyDefault) cache_.setCachePolicy(cache->defaultCachePolicy());
    if (cache_.cachePolicy() == NXCachePolicyCacheFirst) return useDataFromCache();
    if (cache_.cachePolicy() == NXCachePolicyRevalidate) {
        if (auto stored = cache->cachedHeadersForRequest(*this)) {
            NSString etag = stored->objectForKey("Etag");
            NSString lastModified = stored->objectForKey("Last-Modified");
            if (!etag.isNil()) addRequestHeader("If-None-Match", etag);
            if (!lastModified.isNil()) addRequestHeader("If-Modified-Since", lastModified);
        }
    }
    return false;
}

bool NXHTTPRequest::useDataFromCache()
{
    std::lock_guard lock(cancelledLock_);
    auto cache = cache_.downloadCache();
    if (!cache || !cache->cachedHeadersForRequest(*this) || cache->pathToCachedResponseDataForRequest(*this).isNil())
        return false;
    // A 304 is the server saying the stored copy is still right, however old
    // it was: it is served, and its headers learn the new dates.
    bool notModified = response_.headers_ && response_.statusCode_ == 304;
    if (notModified) {
        cache->updateCachedHeadersForNotModifiedRequest(*this);
    } else if (cache_.cachePolicy() == NXCachePolicyRevalidate && !cache->isCachedDataCurrentForRequest(*this)) {
        cache->removeCachedDataForRequest(*this);
        return false;
    }
    auto headers = cache->cachedHeadersForRequest(*this);
    NSString dataPath = cache->pathToCachedResponseDataForRequest(*this);
    auto body = dataPath.isNil() ? std::nullopt : NSDataWithContentsOfFile(dataPath);
    if (!headers || !body) return false;
    auto main = mainRequest();
    NXHTTPRequest* target = main ? main.get() : this;
    std::lock_guard targetLock(target->cancelledLock_);
    // The caller's file gets a copy: the cached one stays the cache's.
    if (!target->downloadDestinationPath_.isNil() && !NSDataWriteToFile(*body, target->downloadDestinationPath_, true))
        return false;

    // Whatever the server is still sending is not wanted any more.
    if (transfer_.readStream_) {
        connection_.release(true);
        transfer_.destroyReadStream();
    }
    response_.statusCode_ = 200;
    response_.fromCache_ = true;
    target->response_.headers_ = *headers;
    if (target->downloadDestinationPath_.isNil()) target->response_.rawData_ = *body;
    // The length is that of the body as stored (decoded), not the one the
    // server once sent.
    target->response_.contentLength_ = body->size();
    target->response_.totalBytesRead_ = body->size();
    target->response_.learnEncoding();
    target->response_.cookies_ = NSHTTPCookie::cookiesWithResponseHeaderFields(*headers, target->url_);
    target->complete_ = true;
    target->transfer_.downloadComplete_ = true;
    target->transfer_.updateProgressIndicators();
    target->requestFinished();
    target->markAsFinished();
    if (main) markAsFinished();
    return true;
}
