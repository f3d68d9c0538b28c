#include "http/NXHTTPCachePolicy.h"

#include <mutex>

namespace {

std::mutex gDefaultCacheLock;
std::shared_ptr<NXCacheDelegate> gDefaultCache;

}  // namespace

std::shared_ptr<NXCacheDelegate> NXHTTPCachePolicy::defaultCache()
{
    std::lock_guard l(gDefaultCacheLock);
    return gDefaultCache;
}

void NXHTTPCachePolicy::setDefaultCache(std::shared_ptr<NXCacheDelegate> cache)
{
    std::lock_guard l(gDefaultCacheLock);
    gDefaultCache = std::move(cache);
}
