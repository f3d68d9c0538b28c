#pragma once
// How a request uses a download cache: which cache (held weakly; the
// class-wide default cache, which new requests take, is kept alive here),
// what the request asks of it (NXCachePolicy..., see NXDownloadCache.h) and
// how long and where what it stores lasts (NXCacheStorage..., secondsToCache).
// Read by the request's thread and the cache's while the request runs.

#include <atomic>
#include <memory>

class NXCacheDelegate;

class NXHTTPCachePolicy {
public:
    // The cache new requests take (none until set).
    static std::shared_ptr<NXCacheDelegate> defaultCache();
    static void setDefaultCache(std::shared_ptr<NXCacheDelegate> cache);

    std::shared_ptr<NXCacheDelegate> downloadCache() const { return downloadCache_.lock(); }
    void setDownloadCache(const std::shared_ptr<NXCacheDelegate>& cache) { downloadCache_ = cache; }
    int cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(int policy) { cachePolicy_ = policy; }
    int cacheStoragePolicy() const { return cacheStoragePolicy_; }
    void setCacheStoragePolicy(int policy) { cacheStoragePolicy_ = policy; }
    // How long what the request stores counts as current, in seconds (0: not set).
    double secondsToCache() const { return secondsToCache_; }
    void setSecondsToCache(double seconds) { secondsToCache_ = seconds; }

private:
    std::weak_ptr<NXCacheDelegate> downloadCache_ = defaultCache();
    std::atomic<int> cachePolicy_{0};
    std::atomic<int> cacheStoragePolicy_{0};
    std::atomic<double> secondsToCache_{0};
};
