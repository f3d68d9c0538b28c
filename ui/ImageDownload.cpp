/*
 * Fetches a picture synchronously: the URL's scheme is checked first, then the request is given
 * its limits and run, and its body is decoded with a limit on the side. A request error, a missing
 * body and a raised NSException all end in the same nil result.
 */
#include "ui/ImageDownload.h"

#include <atomic>

#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSLog.h"
#include "ui/PixImageLoader.h"

namespace {
double defaultTimeOut() { return 30; }
// Atomic, so the source can be replaced while another thread fetches; a null source is turned into
// the default, so the pointer loaded is callable.
std::atomic<double (*)()> gTimeOutSource{&defaultTimeOut};
}  // namespace

void ImageDownload::setTimeOutSource(double (*source)()) { gTimeOutSource = source ? source : &defaultTimeOut; }

std::shared_ptr<UIImage> ImageDownload::downloadImageByImageURL(const NSString& urlText)
{
    try {
        auto url = NSURL::URLWithString(urlText);
        if (!url) return nullptr;
        const NSString scheme = url->scheme().lowercaseString();
        if (scheme != "http" && scheme != "https") return nullptr;
        auto request = NXHTTPRequest::requestWithURL(url);
        const double timeOut = gTimeOutSource.load()();
        request->setTimeOutSeconds(timeOut);
        request->setTransferTimeOutSeconds(timeOut);
        request->setMaxResponseSize(kMaxBytes);
        request->startSynchronous();
        if (request->error()) return nullptr;
        const auto data = request->response().data();
        return data ? UIImage::imageWithData(*data, PixImageLoader::kMaxImageSide) : nullptr;
    } catch (const NSException& e) {
        NX_LOG("%@", e.reason());
        return nullptr;
    }
}
