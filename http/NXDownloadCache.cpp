#include "http/NXDownloadCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "http/NXHTTPRequest.h"
#include "http/NXHTTPUtilities.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyList.h"

const NSString NXCacheFetchDateHeader = "X-NXHTTPRequest-Fetch-date";

namespace {

const char* const kSessionStore = "SessionStore";
const char* const kPermanentStore = "PermanentStore";
const char* const kDataExtension = "cacheddata";
const char* const kHeadersExtension = "cachedheaders";

// Fields a 304 carries that replace the stored ones: validators and freshness.
const char* const kNotModifiedFields[] = {"Date", "Expires", "Cache-Control", "Pragma", "Etag", "Last-Modified"};

NSString join(const NSString& dir, const NSString& name) { return dir.stringByAppendingPathComponent(name); }

NSString entryFile(const NSString& dir, const NSString& key, const char* extension)
{
    return join(dir, NSString(key.str() + "." + extension));
}

NSString lowerTrimmed(const NSString& v)
{
    std::string s = v.isNil() ? std::string() : v.lowercaseString().str();
    size_t start = s.find_first_not_of(" \t");
    return NSString(start == std::string::npos ? std::string() : s.substr(start));
}

// Whether a Cache-Control or Pragma value holds the directive, named alone or
// with an argument ("no-cache=\"Set-Cookie\""), among the others a server
// lists ("private, no-store"). Quoted arguments may hold commas of their own.
bool hasDirective(const NSString& header, std::string_view directive)
{
    if (header.isNil()) return false;
    std::string value = header.lowercaseString().str();
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ',')) ++i;
        size_t start = i;
        while (i < value.size() && value[i] != '=' && value[i] != ',' && value[i] != ' ' && value[i] != '\t') ++i;
        if (std::string_view(value).substr(start, i - start) == directive) return true;
        // Skip the rest of this directive, its argument quoted or not.
        bool quoted = false;
        for (; i < value.size() && (quoted || value[i] != ','); ++i) {
            if (quoted && value[i] == '\\') ++i;
            else if (value[i] == '"') quoted = !quoted;
        }
    }
    return false;
}

// Makes the folder (mode 0700: the cache holds what this user downloaded) or
// checks the one there. Raises when it cannot be used.
void prepareDirectory(const NSString& path)
{
    struct stat st{};
    if (lstat(path.str().c_str(), &st) != 0) {
        mkdir(path.str().c_str(), 0700);
        if (lstat(path.str().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw NSException("FailedToCreateCacheDirectory",
                              NSString::stringWithFormat("Failed to create a directory for the cache at '%@'", path));
        return;
    }
    if (!S_ISDIR(st.st_mode))
        throw NSException("FileExistsAtCachePath",
                          NSString::stringWithFormat(
                              "Cannot create a directory for the cache at '%@', because a file already exists", path));
    // A folder someone else made is not ours to keep responses in.
    if (st.st_uid != geteuid() || ((st.st_mode & 077) != 0 && chmod(path.str().c_str(), 0700) != 0))
        throw NSException("FailedToCreateCacheDirectory",
                          NSString::stringWithFormat("Failed to create a directory for the cache at '%@'", path));
}

unsigned long long fileSizeAt(const NSString& path)
{
    struct stat st{};
    return stat(path.str().c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

bool isUTF8(const NSString& s)
{
    return !NSString::stringWithData(NSData(s.str().begin(), s.str().end()), NSUTF8StringEncoding).isNil();
}

// What the cache keeps of a response's headers: no content coding (the body
// is kept decoded) and the length of the body as stored; with a maximum age,
// that age instead of the server's expiry; and the fetch date.
void prepareStoredHeaders(CFHTTPHeaderFields& headers, const NXHTTPRequest& request, double maxAge,
                          unsigned long long bodyLength)
{
    headers.removeValue("Content-Encoding");
    headers.setValue("Content-Length", NSString::stringWithFormat("%llu", bodyLength));
    if (maxAge != 0) {
        headers.removeValue("Expires");
        headers.setValue("Cache-Control", NSString::stringWithFormat("max-age=%i", static_cast<int>(maxAge)));
    }
    headers.setValue(NXCacheFetchDateHeader, NXDownloadCache::rfc1123DateFormatter().stringFromDate(NSDate::date()));
}

}  // namespace

std::shared_ptr<NXDownloadCache> NXDownloadCache::sharedCache()
{
    static const std::shared_ptr<NXDownloadCache> shared = [] {
        auto c = init();
        c->setStoragePath(NSTemporaryDirectory().stringByAppendingPathComponent("NXHTTPRequestCache"));
        return c;
    }();
    return shared;
}

NSDateFormatter& NXDownloadCache::rfc1123DateFormatter()
{
    thread_local std::shared_ptr<NSDateFormatter> formatter = [] {
        auto f = NSDateFormatter::init();
        f->setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
        f->setDateFormat("EEE, dd MMM yyyy HH:mm:ss 'GMT'");
        return f;
    }();
    return *formatter;
}

NSString NXDownloadCache::storagePath() const
{
    std::lock_guard l(accessLock_);
    return storagePath_;
}

void NXDownloadCache::setStoragePath(const NSString& path)
{
    std::lock_guard l(accessLock_);
    clearCachedResponsesForStoragePolicy(NXCacheStorageSession);
    storagePath_ = path;
    for (const NSString& dir : {path, join(path, kSessionStore), join(path, kPermanentStore)}) prepareDirectory(dir);
    clearCachedResponsesForStoragePolicy(NXCacheStorageSession);
    // A crash between a write and its rename leaves the writer's temporary
    // files beside the entries; nothing else would ever remove them.
    for (const char* store : {kSessionStore, kPermanentStore}) NXDownloadCacheWriter::sweepLeftovers(join(path, store));
}

int NXDownloadCache::defaultCachePolicy() const
{
    std::lock_guard l(accessLock_);
    return defaultCachePolicy_;
}

void NXDownloadCache::setDefaultCachePolicy(int policy)
{
    std::lock_guard l(accessLock_);
    defaultCachePolicy_ = policy == NXCachePolicyDefault ? NXCachePolicyRevalidate : policy;
}

NSString NXDownloadCache::keyForRequest(const NXHTTPRequest& request)
{
    auto url = request.url();
    return nxhttp::md5HexString(url ? url->absoluteString() : NSString(""));
}

bool NXDownloadCache::serverAllowsResponseCachingForRequest(const NXHTTPRequest& request)
{
    const auto& headers = request.response().headers();
    if (!headers) return true;
    NSString cacheControl = headers->objectForKey("Cache-Control");
    return !hasDirective(cacheControl, "no-store") && !hasDirective(cacheControl, "no-cache") &&
           !hasDirective(headers->objectForKey("Pragma"), "no-cache");
}

std::optional<CFHTTPHeaderFields> NXDownloadCache::readHeaders(const NSString& path)
{
    // One read: the file may be replaced between two.
    PlistValue stored = PlistValue::dictionaryWithContentsOfFile(path);
    if (stored.isNil()) return std::nullopt;
    CFHTTPHeaderFields headers;
    auto add = [&](const NSString& name, const PlistValue& value) {
        if (const NSString* text = value.string()) headers.addValue(name, *text);
        else if (const NSData* bytes = value.data()) headers.addValue(name, NSString(std::string(bytes->begin(), bytes->end())));
    };
    for (const auto& [name, value] : *stored.dictionary()) {
        if (const PlistValue::Array* values = value.array())
            for (const PlistValue& each : *values) add(name, each);
        else
            add(name, value);
    }
    return headers;
}

NSData NXDownloadCache::headersFileData(const CFHTTPHeaderFields& headers)
{
    // Header values are bytes (Latin-1 often enough), and a property list's
    // strings are UTF-8: a value that is not is kept as data so that it reads
    // back as it came. A name that is not cannot be a key, and no field the
    // program reads has one: such a field is left out.
    //
    // A field that came more than once is kept as an array of its values, each
    // as it came: joined with ", " they could not be told apart again, and a
    // Set-Cookie value holds commas of its own (in its Expires date).
    auto plistValue = [](const NSString& value) {
        return isUTF8(value) ? PlistValue(value) : PlistValue(NSData(value.str().begin(), value.str().end()));
    };
    PlistValue::Dictionary fields;
    std::set<std::string> seen;
    for (const auto& field : headers.fields()) {
        const NSString& name = field.first;
        if (!isUTF8(name) || !seen.insert(name.lowercaseString().str()).second) continue;
        std::vector<NSString> values = headers.valuesForKey(name);
        if (values.size() == 1) {
            fields[name] = plistValue(values.front());
        } else {
            PlistValue::Array each;
            for (const NSString& value : values) each.push_back(plistValue(value));
            fields[name] = PlistValue(std::move(each));
        }
    }
    return PlistValue(fields).xmlData();
}

void NXDownloadCache::storeResponseForRequest(const NXHTTPRequest& request, double maxAge)
{
    std::lock_guard l(accessLock_);
    if (storagePath_.isNil() || request.error() || !request.response().headers() || request.response().statusCode() != 200) return;
    if (shouldRespectCacheControlHeaders_ && !serverAllowsResponseCachingForRequest(request)) return;
    int policy = request.cache().cachePolicy() == NXCachePolicyDefault ? defaultCachePolicy_ : request.cache().cachePolicy();
    if (policy == NXCachePolicyBypass) return;

    // The writer puts the new entry in place off this thread and removes the
    // old one only once the new one is whole on the disk, in an order that
    // never pairs old headers with a new body (see NXDownloadCacheWriter).
    NXDownloadCacheWriter::Entry entry;
    entry.key = keyForRequest(request);
    const bool permanent = request.cache().cacheStoragePolicy() != NXCacheStorageSession;
    entry.directory = join(storagePath_, permanent ? kPermanentStore : kSessionStore);
    entry.bodyPath = entryFile(entry.directory, entry.key, kDataExtension);
    entry.headersPath = entryFile(entry.directory, entry.key, kHeadersExtension);
    const NSString otherStore = join(storagePath_, permanent ? kSessionStore : kPermanentStore);
    entry.staleBodyPath = entryFile(otherStore, entry.key, kDataExtension);
    entry.staleHeadersPath = entryFile(otherStore, entry.key, kHeadersExtension);
    unsigned long long length = 0;
    if (!request.downloadDestinationPath().isNil()) {
        // Copied now: the caller may change its file as soon as it has it.
        entry.bodyCopy = NXDownloadCacheWriter::temporaryPathFor(entry.bodyPath);
        std::error_code ec;
        std::filesystem::copy_file(request.downloadDestinationPath().str(), entry.bodyCopy.str(), ec);
        if (ec) {
            NXDownloadCacheWriter::removeTemporary(entry.bodyCopy);
            return;
        }
        length = fileSizeAt(entry.bodyCopy);
    } else {
        entry.body = request.response().data();
        if (!entry.body) return;
        length = entry.body->size();
    }
    CFHTTPHeaderFields headers = *request.response().headers();
    prepareStoredHeaders(headers, request, maxAge, length);
    entry.headers = headersFileData(headers);
    writer_.enqueue(std::move(entry));
}

void NXDownloadCache::updateCachedHeadersForNotModifiedRequest(const NXHTTPRequest& request)
{
    std::lock_guard l(accessLock_);
    NSString headersPath = pathToFile(request, kHeadersExtension);
    NSString dataPath = pathToFile(request, kDataExtension);
    auto stored = headersPath.isNil() ? std::nullopt : readHeaders(headersPath);
    if (!stored || dataPath.isNil() || !request.response().headers()) return;
    CFHTTPHeaderFields headers = *stored;
    for (const char* name : kNotModifiedFields) {
        NSString value = request.response().headers()->objectForKey(name);
        if (!value.isNil()) headers.setValue(name, value);
    }
    prepareStoredHeaders(headers, request, request.cache().secondsToCache(), fileSizeAt(dataPath));
    NSDataWriteToFile(headersFileData(headers), headersPath, true);
}

NSString NXDownloadCache::pathToFile(const NXHTTPRequest& request, const char* extension) const
{
    std::lock_guard l(accessLock_);
    if (storagePath_.isNil()) return NSString();
    NSString key = keyForRequest(request);
    writer_.waitUntilWritten(key);
    for (const char* store : {kSessionStore, kPermanentStore}) {
        NSString path = entryFile(join(storagePath_, store), key, extension);
        if (access(path.str().c_str(), F_OK) == 0) return path;
    }
    return NSString();
}

std::optional<CFHTTPHeaderFields> NXDownloadCache::cachedHeadersForRequest(const NXHTTPRequest& request)
{
    NSString path = pathToFile(request, kHeadersExtension);
    if (path.isNil()) return std::nullopt;
    return readHeaders(path);
}

NSString NXDownloadCache::pathToCachedResponseDataForRequest(const NXHTTPRequest& request)
{
    return pathToFile(request, kDataExtension);
}

std::optional<NSData> NXDownloadCache::cachedResponseDataForRequest(const NXHTTPRequest& request)
{
    NSString path = pathToCachedResponseDataForRequest(request);
    if (path.isNil()) return std::nullopt;
    return NSDataWithContentsOfFile(path);
}

void NXDownloadCache::removeCachedDataForRequest(const NXHTTPRequest& request)
{
    std::lock_guard l(accessLock_);
    // A write still on its way would bring the entry back.
    writer_.cancel(keyForRequest(request));
    // Both stores: an entry kept in one must not be shadowed by an old one in the other.
    for (int i = 0; i < 2; ++i)
        for (const char* extension : {kHeadersExtension, kDataExtension}) {
            NSString path = pathToFile(request, extension);
            if (path.isNil() || unlink(path.str().c_str()) != 0) continue;
            if (std::string_view(extension) == kHeadersExtension) writer_.noteRemoval(path.stringByDeletingLastPathComponent());
        }
}

bool NXDownloadCache::isCachedDataCurrentForRequest(const NXHTTPRequest& request)
{
    std::lock_guard l(accessLock_);
    if (storagePath_.isNil()) return false;
    auto stored = cachedHeadersForRequest(request);
    if (!stored || pathToCachedResponseDataForRequest(request).isNil()) return false;
    double now = NSDate::date().timeIntervalSinceReferenceDate();
    if (shouldRespectCacheControlHeaders_) {
        NSString expires = stored->objectForKey("Expires");
        if (auto date = nxhttp::dateFromRFC1123String(expires); date && date->timeIntervalSinceReferenceDate() < now)
            return false;
        std::string cacheControl = lowerTrimmed(stored->objectForKey("Cache-Control")).str();
        if (cacheControl.starts_with("max-age")) {
            size_t at = cacheControl.find_first_not_of(" =", 7);
            double age = at == std::string::npos ? 0 : std::atof(cacheControl.c_str() + at);
            auto fetched = nxhttp::dateFromRFC1123String(stored->objectForKey(NXCacheFetchDateHeader));
            if (fetched && fetched->timeIntervalSinceReferenceDate() + age < now) return false;
        }
    }
    if (request.response().headers() && request.response().statusCode() != 304) {
        for (const char* name : {"Etag", "Last-Modified"}) {
            NSString fresh = request.response().headers()->objectForKey(name);
            if (fresh.isNil() || fresh != stored->objectForKey(name)) return false;
        }
    }
    return true;
}

void NXDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy)
{
    std::lock_guard l(accessLock_);
    if (storagePath_.isNil()) return;
    NSString dir = join(storagePath_, storagePolicy == NXCacheStoragePermanent ? kPermanentStore : kSessionStore);
    // Dropped before listing, so that no queued write lands after the wipe.
    writer_.cancelInDirectory(dir);
    bool isDirectory = false;
    auto files = NSFileManager::defaultManager();
    if (!files->fileExistsAtPath(dir, &isDirectory) || !isDirectory) return;
    auto names = files->contentsOfDirectoryAtPath(dir);
    if (!names)
        throw NSException("FailedToTraverseCacheDirectory",
                          NSString::stringWithFormat("Listing cache directory failed at path '%@'", dir));
    writer_.noteRemoval(dir);
    for (const NSString& name : *names) {
        NSString extension = name.pathExtension();
        if (extension != kDataExtension && extension != kHeadersExtension) continue;
        if (unlink(join(dir, name).str().c_str()) != 0)
            throw NSException("FailedToRemoveCacheFile",
                              NSString::stringWithFormat("Failed to remove cached data at path '%@'", dir));
    }
}
