/*
 * Downloads pictures by URL, keeps their bytes in PixCache and tells observers the outcome through
 * notifications named after the URL. A request for a picture is answered from PixCache if
 * possible; otherwise the loader registers the observer and enters one connection per URL in a
 * map, which starts shortly after. The connection runs the HTTP request and reports back to the
 * loader as its delegate. The loader then takes it out of the map, stores or rejects the bytes,
 * and posts on the main thread. connectionsLock_ guards the map and must not be held while
 * posting, since observers may call the loader again.
 */
#include "ui/PixImageLoader.h"

#include "http/NXDownloadCache.h"
#include "http/NXHTTPUtilities.h"
#include "platform/foundation/NSThread.h"
#include "ui/PixCache.h"

// ---- One download ------------------------------------------------------------

std::shared_ptr<PixImageLoadConnection> PixImageLoadConnection::initWithImageURL(
    std::shared_ptr<NSURL> url, const std::shared_ptr<PixImageLoadConnectionDelegate>& delegate)
{
    auto connection = std::make_shared<PixImageLoadConnection>();
    connection->imageURL_ = std::move(url);
    connection->delegate_ = delegate;
    return connection;
}

void PixImageLoadConnection::start()
{
    // A second call finds connection_ set and does nothing, so one object does not run two
    // requests side by side.
    if (connection_ || !imageURL_) return;
    // Stored responses answer without asking the server again.
    connection_ = NXHTTPRequest::requestWithURL(imageURL_, NXDownloadCache::sharedCache(), NXCachePolicyCacheFirst);
    connection_->setAllowCompressedResponse(true);  // sends "Accept-Encoding: gzip"
    // The interval bounds the whole download as well as each silence in it.
    connection_->setTimeOutSeconds(timeoutInterval);
    connection_->setTransferTimeOutSeconds(timeoutInterval);
    connection_->setMaxResponseSize(PixImageLoader::kMaxImageBytes);
    connection_->setDelegate(shared_from_this());
    connection_->startAsynchronous();
}

void PixImageLoadConnection::cancel()
{
    if (!connection_) return;
    // The delegate is dropped before the cancel, so a failure the request reports for it does not
    // come back here as a failed load.
    connection_->setDelegate(nullptr);
    connection_->cancel();
}

void PixImageLoadConnection::requestFinished(NXHTTPRequest* request)
{
    if (request != connection_.get()) return;
    // The loader drops this connection from its map during the callback, which may release the
    // last other owner; keep holds the object until the method returns.
    auto keep = shared_from_this();
    responseStatusCode_ = request->response().statusCode();
    // A reply without data becomes empty data, which the loader then handles like any other body
    // that is no picture.
    responseData_ = request->response().data().value_or(NSData());
    if (auto d = delegate()) d->imageLoadConnectionDidFinishLoading(this);
}

void PixImageLoadConnection::requestFailed(NXHTTPRequest* request)
{
    if (request != connection_.get()) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imageLoadConnection_didFailWithError(this, request->error());
}

// ---- The loader ----------------------------------------------------------------

namespace {
const NSString kLoadedPrefix = "kPixImageLoaderNotificationLoaded-";
const NSString kLoadFailedPrefix = "kPixImageLoaderNotificationLoadFailed-";

SEL didLoadSelector()
{
    // The receiver's type is tested at delivery, so an object that is no PixImageLoaderObserver is
    // passed over quietly.
    return SEL{"imageLoaderDidLoad:", [](NSObject* r, const id& n) {
                   if (auto* o = dynamic_cast<PixImageLoaderObserver*>(r)) o->imageLoaderDidLoad(n);
               }};
}

SEL didFailSelector()
{
    return SEL{"imageLoaderDidFailToLoad:", [](NSObject* r, const id& n) {
                   if (auto* o = dynamic_cast<PixImageLoaderObserver*>(r)) o->imageLoaderDidFailToLoad(n);
               }};
}
}  // namespace

std::shared_ptr<PixImageLoader> PixImageLoader::sharedImageLoader()
{
    static std::mutex classLock;
    static std::shared_ptr<PixImageLoader> shared;
    std::lock_guard lock(classLock);
    if (!shared) shared = std::make_shared<PixImageLoader>();
    return shared;
}

NSString PixImageLoader::keyForURL(const std::shared_ptr<NSURL>& url, const id& style)
{
    // Hashing turns a URL full of slashes into a plain file name that PixCache accepts: the prefix
    // and 32 hex digits make 47 characters. A style adds a dash and 32 more, 80 in all. The URL
    // must not be null.
    NSString key = NSString::stringWithFormat("PixImageLoader-%@", nxhttp::md5HexString(url->description()));
    if (style) key = NSString::stringWithFormat("%@-%@", key, nxhttp::md5HexString(style->description()));
    return key;
}

NSString PixImageLoader::loadedNotificationName(const std::shared_ptr<NSURL>& url)
{
    return kLoadedPrefix.stringByAppendingString(keyForURL(url));
}

NSString PixImageLoader::loadFailedNotificationName(const std::shared_ptr<NSURL>& url)
{
    return kLoadFailedPrefix.stringByAppendingString(keyForURL(url));
}

std::map<NSString, std::shared_ptr<PixImageLoadConnection>> PixImageLoader::currentConnections() const
{
    // The caller gets a copy made under the lock and can walk it while downloads come and go.
    std::lock_guard lock(connectionsLock_);
    return connections_;
}

std::shared_ptr<PixImageLoadConnection> PixImageLoader::loadingConnectionForURL(const std::shared_ptr<NSURL>& url) const
{
    if (!url) return nullptr;
    std::lock_guard lock(connectionsLock_);
    auto it = connections_.find(url->absoluteString());
    return it == connections_.end() ? nullptr : it->second;
}

bool PixImageLoader::isLoadingImageURL(const std::shared_ptr<NSURL>& url) const { return loadingConnectionForURL(url) != nullptr; }

std::shared_ptr<PixImageLoadConnection> PixImageLoader::loadImageForURL(const std::shared_ptr<NSURL>& url)
{
    if (!url) return nullptr;
    std::shared_ptr<PixImageLoadConnection> connection;
    {
        // Lookup and insertion share one lock, so two threads asking for the same URL get the same
        // connection and one download.
        std::lock_guard lock(connectionsLock_);
        auto& slot = connections_[url->absoluteString()];
        if (slot) return slot;
        slot = connection = PixImageLoadConnection::initWithImageURL(url, std::static_pointer_cast<PixImageLoader>(shared_from_this()));
    }
    // The connection is in the map before it starts, so isLoadingImageURL already says true during
    // this 0.01 s, and cancelLoadForURL can find it and drop the pending start.
    connection->performSelector(NX_SEL0(PixImageLoadConnection, start), nullptr, 0.01);
    return connection;
}

void PixImageLoader::loadImageForURL(const std::shared_ptr<NSURL>& url, NSObject* observer)
{
    if (!url) return;
    if (observer && dynamic_cast<PixImageLoaderObserver*>(observer)) {
        auto center = NSNotificationCenter::defaultCenter();
        const id me = shared_from_this();
        // Registration comes before the load begins, so its result cannot be posted too early for
        // this observer. If the URL is already loading, the observer simply joins that download.
        removeObserver(observer, url);  // asking again does not register twice
        center->addObserver(observer, didLoadSelector(), loadedNotificationName(url), me);
        center->addObserver(observer, didFailSelector(), loadFailedNotificationName(url), me);
    }
    loadImageForURL(url);
}

std::shared_ptr<UIImage> PixImageLoader::imageForURL_shouldLoadWithObserver(const std::shared_ptr<NSURL>& url, NSObject* observer)
{
    if (!url) return nullptr;
    // On a hit the picture is returned directly and the observer is not registered, so no
    // notification follows for this call. Null means the result will be posted later.
    if (auto image = PixCache::currentCache()->imageForKey(keyForURL(url), kMaxImageSide)) return image;
    loadImageForURL(url, observer);
    return nullptr;
}

// Unlike imageForURL_shouldLoadWithObserver, this applies the expiry date: a picture past its date
// gives false here although the other call may still return it.
bool PixImageLoader::hasLoadedImageURL(const std::shared_ptr<NSURL>& url) const
{
    return url && PixCache::currentCache()->hasCacheForKey(keyForURL(url));
}

void PixImageLoader::cancelLoadForURL(const std::shared_ptr<NSURL>& url)
{
    auto connection = loadingConnectionForURL(url);
    if (!connection) return;
    // Covers a connection still waiting for its delayed start; the cancel after it covers one
    // whose request already exists. Observers are not notified and stay registered.
    NSObject::cancelPreviousPerformRequestsWithTarget(connection.get());
    connection->cancel();
    cleanUpConnection(connection.get());
}

void PixImageLoader::removeObserver(NSObject* observer)
{
    // No name is given, so registrations for the notifications of any URL go, limited to those
    // sent by this loader.
    NSNotificationCenter::defaultCenter()->removeObserver(observer, NSString(), shared_from_this());
}

void PixImageLoader::removeObserver(NSObject* observer, const std::shared_ptr<NSURL>& url)
{
    if (!url) return;
    auto center = NSNotificationCenter::defaultCenter();
    const id me = shared_from_this();
    center->removeObserver(observer, loadedNotificationName(url), me);
    center->removeObserver(observer, loadFailedNotificationName(url), me);
}

void PixImageLoader::clearCacheForURL(const std::shared_ptr<NSURL>& url) { clearCacheForURL(url, nullptr); }

// Removes the one entry for this style, or the plain entry when style is null; entries under other
// styles stay.
void PixImageLoader::clearCacheForURL(const std::shared_ptr<NSURL>& url, const id& style)
{
    if (!url) return;
    PixCache::currentCache()->removeCacheForKey(keyForURL(url, style));
    // The download cache's copy goes too: a cleared URL is downloaded afresh
    // rather than served from the response the server sent last time.
    forgetDownload(url);
}

void PixImageLoader::forgetDownload(const std::shared_ptr<NSURL>& url)
{
    // The request is built only to identify the cached response and is never started.
    NXDownloadCache::sharedCache()->removeCachedDataForRequest(*NXHTTPRequest::requestWithURL(url));
}

void PixImageLoader::imageLoadConnectionDidFinishLoading(PixImageLoadConnection* connection)
{
    auto keep = std::static_pointer_cast<PixImageLoadConnection>(connection->shared_from_this());
    const auto& url = connection->imageURL();
    // Taken out before anything is posted: an observer that asks for the URL again from its
    // handler must get a new connection, not this finished one.
    removeConnection(connection);
    if (auto image = UIImage::imageWithData(connection->responseData(), kMaxImageSide)) {
        // The bytes are stored as received, not encoded again. The value file may still be queued
        // when the notification goes out, so the decoded picture travels in it.
        PixCache::currentCache()->setData(connection->responseData(), keyForURL(url), kCacheInterval);
        postOnMainThread(loadedNotificationName(url), {{"image", image}, {"imageURL", url}});
    } else {
        // A reply that is no picture (an error page a server sent with 200)
        // must not answer the next request for the URL from the download
        // cache, or the placeholder would stay for good.
        forgetDownload(url);
        // The code is 406 whatever status the server sent, and the domain is the host, or an empty
        // string for a URL without one.
        auto error = NSError::errorWithDomain(url->host().isNil() ? NSString("") : url->host(), 406);
        postOnMainThread(loadFailedNotificationName(url), {{"error", error}, {"imageURL", url}});
    }
    cleanUpConnection(connection);
}

void PixImageLoader::imageLoadConnection_didFailWithError(PixImageLoadConnection* connection, const std::shared_ptr<NSError>& error)
{
    auto keep = std::static_pointer_cast<PixImageLoadConnection>(connection->shared_from_this());
    const auto& url = connection->imageURL();
    removeConnection(connection);
    std::map<NSString, id> userInfo{{"imageURL", url}};
    // The key is left out when there is no error object, so observers must allow for its absence.
    if (error) userInfo["error"] = error;
    postOnMainThread(loadFailedNotificationName(url), std::move(userInfo));
    cleanUpConnection(connection);
}

// Waits until the observers have run. The sender is this loader, which is what the registrations
// made in loadImageForURL filter on.
void PixImageLoader::postOnMainThread(const NSString& name, std::map<NSString, id> userInfo)
{
    const id me = shared_from_this();
    NSThread::performBlockOnMainThread(
        [name, me, userInfo = std::move(userInfo)] { NSNotificationCenter::defaultCenter()->postNotificationName(name, me, userInfo); },
        true);
}

void PixImageLoader::removeConnection(PixImageLoadConnection* connection)
{
    std::lock_guard lock(connectionsLock_);
    // Only this connection's entry: a new download for the URL may have started.
    auto it = connections_.find(connection->imageURL()->absoluteString());
    if (it != connections_.end() && it->second.get() == connection) connections_.erase(it);
}

void PixImageLoader::cleanUpConnection(PixImageLoadConnection* connection)
{
    // removeConnection reads the URL without a test, so a connection without one stops here. After
    // a finished or failed load the entry is already gone and the second removal changes nothing;
    // after a cancel this is where it goes.
    if (!connection->imageURL()) return;
    connection->setDelegate(nullptr);
    removeConnection(connection);
}
