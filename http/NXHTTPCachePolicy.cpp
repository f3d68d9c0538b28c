#include "http/NXHTTPCachePolicy.h"

#include <atomic>

namespace {

// Every request reads it as it is made: atomic, so that a read takes no lock.
std::atomic<std::shared_ptr<NXCacheDelegate>> gDefaultCache;

}  // namespace

std::shared_ptr<NXCacheDelegate> NXHTTPCachePolicy::defaultCache() { return gDefaultCache.load(std::memory_order_acquire); }

void NXHTTPCachePolicy::setDefaultCache(std::shared_ptr<NXCacheDelegate> cache)
{
    gDefaultCache.store(std::move(cache), std::memory_order_release);
}
