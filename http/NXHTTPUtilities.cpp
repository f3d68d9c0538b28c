/*
 * Converts bodies to and from gzip and works out small pieces of request text and file metadata.
 * The in-memory pair fills one growing buffer, while the file pair moves fixed blocks between two
 * open streams. The forms that take paths open both files in transformFile, which then runs the
 * matching stream form through a function pointer. The only things kept between calls are the MIME
 * table and the machine description, each a local static built on first use and only read
 * afterwards. Failures come back as nullopt, nil or a status code.
 */
#include "http/NXHTTPUtilities.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unicode/locid.h>
#include <zlib.h>

#include "platform/commoncrypto/CommonCrypto.h"
#include "platform/cfnetwork/CFReadStream.h"
#include "platform/commoncrypto/detail/Crypto.h"
#include "platform/foundation/NSDateFormatter.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace nxhttp {

namespace {

using nxcrypto::crypto;

// The read and write unit of the file forms, which put two such buffers on the stack, and the step
// by which compressData grows its output.
constexpr size_t kBlock = 16384;
constexpr int kInflateWindowBits = 15 + 32;  // zlib or gzip header, detected
constexpr int kDeflateWindowBits = 15 + 16;  // gzip wrapper

// Closes the file on the early returns of transformFile; the destination's normal close is done by
// hand there, because its result matters.
struct FileCloser {
    void operator()(FILE* f) const { if (f) fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens both ends of a file-to-file transform and runs it.
int transformFile(const NSString& sourcePath, const NSString& destinationPath, int (*transform)(FILE*, FILE*))
{
    // The destination is opened first, so when neither file can be opened the result is 1 and not
    // -1.
    File destination(fopen(destinationPath.str().c_str(), "wb"));
    if (!destination) return 1;
    File source(fopen(sourcePath.str().c_str(), "rb"));
    if (!source) return -1;
    int status = transform(source.get(), destination.get());
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show here and
    // must turn success into -1. An earlier error is kept. release() gives up ownership, so that
    // the deleter does not close the file a second time.
    if (fclose(destination.release()) != 0 && status == 0) status = -1;
    return status;
}

}  // namespace

std::optional<NSData> uncompressZippedData(const NSData& compressed, size_t limit, bool* tooBig)
{
    // Empty input counts as an empty body, not as a truncated stream; zlib is not involved.
    if (compressed.empty()) return compressed;
    z_stream strm{};
    if (inflateInit2(&strm, kInflateWindowBits) != Z_OK) return std::nullopt;
    // A first guess of one and a half times the input plus 64, capped at the limit: 1000
    // compressed bytes start with room for 1564.
    NSData out(std::min(limit, compressed.size() + compressed.size() / 2 + 64));
    strm.next_in = const_cast<Bytef*>(compressed.data());
    strm.avail_in = static_cast<uInt>(compressed.size());
    size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == out.size()) {
            // The buffer is full at the limit and the stream has not ended. Leaving the loop with
            // status still Z_OK makes the result nullopt below.
            if (out.size() >= limit) {
                if (tooBig) *tooBig = true;
                break;
            }
            // Doubling keeps the number of reallocations small: 1564 becomes 3128, then 6256. With
            // a limit of 2000 it would go from 1564 to 2000, and the next time it is full count as
            // too big.
            out.resize(std::min(limit, out.size() * 2));
        }
        // Set again on each pass, since resize may have moved the buffer.
        strm.next_out = out.data() + produced;
        // avail_out is a 32-bit count, so a larger free space is offered in parts over several
        // passes.
        strm.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, UINT32_MAX));
        uInt before = strm.avail_out;
        status = inflate(&strm, Z_SYNC_FLUSH);
        produced += before - strm.avail_out;
        // No input left and no room problem: the stream was cut short.
        if (status == Z_OK && strm.avail_in == 0 && strm.avail_out > 0) break;
    }
    bool ended = (status == Z_STREAM_END);
    // inflateEnd stands first in the condition so that zlib's state is freed on the failing paths
    // too.
    if (inflateEnd(&strm) != Z_OK || !ended) return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<NSData> compressData(const NSData& data)
{
    // Empty data stays empty, without a gzip header; compressDataFromSource, in contrast, writes a
    // complete gzip stream for an empty file.
    if (data.empty()) return data;
    z_stream strm{};
    if (deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    strm.next_in = const_cast<Bytef*>(data.data());
    strm.avail_in = static_cast<uInt>(data.size());
    NSData out;
    size_t produced = 0;
    int status = Z_OK;
    do {
        // All the input is handed over at once with Z_FINISH, so deflate stops early only for lack
        // of room. Each pass then adds one block: 40000 bytes of output take three blocks, 49152
        // bytes, and are trimmed to 40000 at the end.
        if (produced == out.size()) out.resize(out.size() + kBlock);
        strm.next_out = out.data() + produced;
        strm.avail_out = static_cast<uInt>(out.size() - produced);
        uInt before = strm.avail_out;
        status = deflate(&strm, Z_FINISH);
        produced += before - strm.avail_out;
    } while (status != Z_STREAM_END && status != Z_STREAM_ERROR);
    deflateEnd(&strm);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

int uncompressZippedDataFromSource(FILE* source, FILE* destination)
{
    z_stream strm{};
    if (inflateInit2(&strm, kInflateWindowBits) != Z_OK) return Z_MEM_ERROR;
    unsigned char in[kBlock];
    unsigned char out[kBlock];
    int status = Z_OK;
    do {
        strm.avail_in = static_cast<uInt>(fread(in, 1, kBlock, source));
        if (ferror(source)) {
            inflateEnd(&strm);
            return -1;
        }
        // The input ran out before the stream's end, so the loop is left without Z_STREAM_END and
        // the result is Z_DATA_ERROR. An empty source ends here as well.
        if (strm.avail_in == 0) break;
        strm.next_in = in;
        do {
            strm.avail_out = kBlock;
            strm.next_out = out;
            status = inflate(&strm, Z_NO_FLUSH);
            // A preset dictionary is never supplied, so a stream asking for one cannot be decoded.
            // Z_NEED_DICT is not among the codes tested next and has to be mapped to one that is.
            if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
            // Z_BUF_ERROR is left out on purpose: it only means no progress was possible, as when
            // the last pass filled the output exactly and used up the input. The next read carries
            // on.
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&strm);
                return status;
            }
            size_t have = kBlock - strm.avail_out;
            if (fwrite(out, 1, have, destination) != have || ferror(destination)) {
                inflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
    } while (status != Z_STREAM_END);
    inflateEnd(&strm);
    return status == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

int compressDataFromSource(FILE* source, FILE* destination)
{
    z_stream strm{};
    if (deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Z_MEM_ERROR;
    unsigned char in[kBlock];
    unsigned char out[kBlock];
    int flush = Z_NO_FLUSH;
    do {
        strm.avail_in = static_cast<uInt>(fread(in, 1, kBlock, source));
        if (ferror(source)) {
            deflateEnd(&strm);
            return -1;
        }
        // The end of file shows only once a read comes up short. A source of 32768 bytes is read
        // as 16384, 16384 and 0, and that last empty round is the one that finishes the stream.
        flush = feof(source) ? Z_FINISH : Z_NO_FLUSH;
        strm.next_in = in;
        do {
            strm.avail_out = kBlock;
            strm.next_out = out;
            deflate(&strm, flush);
            // A completely filled buffer may mean more output is pending, so the inner loop
            // repeats until deflate leaves room; only then may the input buffer be reused.
            size_t have = kBlock - strm.avail_out;
            if (fwrite(out, 1, have, destination) != have || ferror(destination)) {
                deflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&strm);
    return Z_OK;
}

int uncompressZippedDataFromFile(const NSString& sourcePath, const NSString& destinationPath)
{
    return transformFile(sourcePath, destinationPath, uncompressZippedDataFromSource);
}

int compressDataFromFile(const NSString& sourcePath, const NSString& destinationPath)
{
    return transformFile(sourcePath, destinationPath, compressDataFromSource);
}

NSString md5HexString(const NSString& text)
{
    if (text.isNil()) return NSString();
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    if (!CC_MD5(text.str().data(), static_cast<CC_LONG>(text.str().size()), digest)) return NSString();
    char hex[2 * CC_MD5_DIGEST_LENGTH + 1];
    // Each call writes two digits and a terminator, which the next call overwrites; the last one
    // lands in the extra byte of hex. A byte of 10 gives "0A".
    for (int i = 0; i < CC_MD5_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
    return NSString(hex);
}

NSString base64forData(const NSData& data)
{
    // Four characters for every started group of three bytes: 10 bytes give 16. The terminator
    // that EVP_EncodeBlock adds falls on the string's own and is not counted in n.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    int n = crypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return NSString(std::move(out));
}

NSString mimeTypeForFileAtPath(const NSString& path)
{
    struct stat st{};
    if (path.isNil() || stat(path.str().c_str(), &st) != 0) return NSString();
    // The system's type table ("type ext ext ...", read once) over a built-in
    // one, so that the common types are known on a machine without it.
    static const std::map<std::string, std::string> table = [] {
        // emplace keeps the entry that is already there, so the first line naming an extension
        // decides its type. If the file cannot be opened, the loop does not run and the built-in
        // types stand alone.
        std::map<std::string, std::string> system;
        std::ifstream in("/etc/mime.types");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            std::string type, ext;
            words >> type;
            while (words >> ext) system.emplace(ext, type);
        }
        static const std::pair<const char*, const char*> builtIn[] = {
            {"txt", "text/plain"},        {"html", "text/html"},         {"htm", "text/html"},
            {"css", "text/css"},          {"csv", "text/csv"},           {"xml", "application/xml"},
            {"js", "application/javascript"}, {"json", "application/json"}, {"pdf", "application/pdf"},
            {"zip", "application/zip"},   {"gz", "application/gzip"},    {"plist", "application/x-plist"},
            {"png", "image/png"},         {"jpg", "image/jpeg"},         {"jpeg", "image/jpeg"},
            {"gif", "image/gif"},         {"bmp", "image/bmp"},          {"tif", "image/tiff"},
            {"tiff", "image/tiff"},       {"ico", "image/vnd.microsoft.icon"}, {"svg", "image/svg+xml"},
            {"mp3", "audio/mpeg"},        {"wav", "audio/x-wav"},        {"aac", "audio/aac"},
            {"m4a", "audio/mp4"},         {"mp4", "video/mp4"},          {"mov", "video/quicktime"},
            {"3gp", "video/3gpp"},
        };
        for (const auto& [ext, type] : builtIn) system.emplace(ext, type);  // the system's entry wins
        return system;
    }();
    // Lowercased so that "Photo.JPG" is looked up as "jpg".
    auto it = table.find(path.pathExtension().lowercaseString().str());
    return it == table.end() ? NSString("application/octet-stream") : NSString(it->second);
}

NSString userAgentStringForBundleInfo(const std::map<NSString, NSString>& info)
{
    // A missing key reads as nil, which is what the fallbacks below test for.
    auto get = [&](const char* key) {
        auto it = info.find(key);
        return it == info.end() ? NSString() : it->second;
    };
    NSString name = get("CFBundleDisplayName");
    if (name.isNil()) name = get("CFBundleName");
    if (name.isNil()) return NSString();
    NSString shortVersion = get("CFBundleShortVersionString");
    NSString bundleVersion = get("CFBundleVersion");
    NSString version;
    // Versions "1.2" and "345" give "1.2 rv:345"; when the two are equal, or only one is present,
    // a single value is used.
    if (!shortVersion.isNil() && !bundleVersion.isNil() && shortVersion != bundleVersion)
        version = NSString::stringWithFormat("%@ rv:%@", shortVersion, bundleVersion);
    else
        version = shortVersion.isNil() ? bundleVersion : shortVersion;
    if (version.isNil()) version = "";  // neither key: an empty version part
    // The machine does not change while the process runs: asked once.
    static const utsname u = [] {
        // Zero-filled, so the fields are empty strings if uname fails.
        utsname read{};
        uname(&read);
        return read;
    }();
    return NSString::stringWithFormat("%@ %@ (%s; %s %s; %s)", name, version, u.machine, u.sysname, u.release,
                                      icu::Locale::getDefault().getName());
}

std::optional<NSDate> dateFromRFC1123String(const NSString& text)
{
    if (text.isNil()) return std::nullopt;
    NSDateFormatter formatter;
    bool weekday = text.rangeOfString(",").location != static_cast<NSUInteger>(NSNotFound);
    bool seconds = text.componentsSeparatedByString(":").size() == 3;
    // The format is fitted to the text: "Sun, 06 Nov 1994 08:49:37 GMT" is read with "EEE, dd MMM
    // yyyy HH:mm:ss z", and "06 Nov 1994 08:49 GMT" with "dd MMM yyyy HH:mm z". Two colons make
    // three parts, which is how seconds are recognised.
    formatter.setDateFormat(NSString::stringWithFormat("%@dd MMM yyyy HH:mm%@ z", weekday ? "EEE, " : "", seconds ? ":ss" : ""));
    return formatter.dateFromString(text);
}

std::optional<unsigned long long> fileSizeAtPath(const NSString& path)
{
    struct stat st{};
    // stat follows symbolic links, so the size is that of the link's target.
    if (stat(path.str().c_str(), &st) != 0) return std::nullopt;
    return static_cast<unsigned long long>(st.st_size);
}

std::shared_ptr<NSError> posixError()
{
    // Must run straight after the failing call, since other library calls in between may change
    // errno.
    return NSError::errorWithDomain(NSPOSIXErrorDomain, errno, {{NSLocalizedDescriptionKey, NSString(strerror(errno))}});
}

}  // namespace nxhttp
