#pragma once
// What a request read back: the status, the header fields, the cookies they
// set and the body, as it came (rawData) and decoded (data, string). The
// request's transfer fills it as the answer arrives (a redirect or a retry
// starts it again); the status and the count of bytes read may be watched
// from other threads meanwhile. How the transfer itself ended, an error
// included, is the request's (NXHTTPRequest::error).

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/cfnetwork/CFHTTPMessage.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/cfnetwork/NSURL.h"
#include "platform/foundation/NSString.h"

class NXHTTPResponse {
public:
    NXHTTPResponse() = default;
    NXHTTPResponse(const NXHTTPResponse&) = delete;
    NXHTTPResponse& operator=(const NXHTTPResponse&) = delete;

    // 0 until a status line has been read.
    int statusCode() const { return statusCode_; }
    NSString statusMessage() const { return statusMessage_; }
    // Null until a head has been read.
    const CFHTTPHeaderFields* headers() const { return headers_.get(); }
    // The fields of the head the engine itself acts on, found in one walk
    // over the head as it is taken: each as headers()->objectForKey gives it
    // (nil when absent or before a head).
    enum class Field { ContentType, ContentLength, ContentEncoding, Location, Connection, KeepAlive, Count };
    const NSString& field(Field which) const;
    const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies() const { return cookies_; }
    // The body as it came, compressed if it was; none when it went to a file or
    // a data delegate.
    const std::optional<NSData>& rawData() const { return rawData_; }
    // The body inflated when it came gzip-compressed.
    std::optional<NSData> data() const;
    bool isCompressed() const;
    // The body in the encoding its Content-Type names, else the default one.
    NSString string() const;
    NSStringEncoding encoding() const { return encoding_; }
    // The length the answer announced (of the part asked for), or of the body
    // as stored when it came from the cache.
    unsigned long long contentLength() const { return contentLength_; }
    unsigned long long totalBytesRead() const { return totalBytesRead_; }
    // Whether it was served from the download cache, fully or after a 304.
    bool fromCache() const { return fromCache_; }

    // A Content-Length value: a plain unsigned decimal number, else nothing.
    static std::optional<unsigned long long> parseContentLength(const NSString& text);
    // The charset named by a Content-Type value, mapped to an encoding.
    static std::optional<NSStringEncoding> encodingFromContentType(const NSString& contentType);

    // ---- As the transfer reads it -------------------------------------------------
    // What the request asks of the answer: the most body bytes it takes (0: no
    // limit) and the encoding of a body whose Content-Type names none.
    void expect(unsigned long long maxSize, NSStringEncoding defaultEncoding);
    // A new attempt: nothing of an answer read yet, the body (none when it
    // goes elsewhere) empty.
    void begin(bool bodyInMemory);
    // The head of an answer: its status and header fields.
    void readHead(const CFHTTPMessageRef& message);
    // What the head says of the body: its encoding, and the cookies it sets
    // for `url`.
    void learnFromHead(const std::shared_ptr<NSURL>& url);
    void setContentLength(unsigned long long length) { contentLength_ = length; }
    // Counts body bytes read; NO once they are more than the request takes.
    bool countBytesRead(unsigned long long count);
    void appendBody(std::span<const uint8_t> bytes);
    void dropBody() { rawData_.reset(); }
    void dropHeaders() { setHeaders(nullptr); }
    // Whether the download cache serves the request (with status 200).
    void setFromCache(bool served);
    // A stored answer served in place of the server's: its header fields and
    // body (kept in memory unless it went to a file), as `url` had answered.
    void takeStored(const CFHTTPHeaderFields& headers, const NSData& body, bool bodyInMemory,
                    const std::shared_ptr<NSURL>& url);

private:
    // Takes the encoding from the Content-Type, else the default.
    void learnEncoding();
    // Takes the fields of a head (none: no head) and finds those field() tells.
    void setHeaders(std::shared_ptr<const CFHTTPHeaderFields> headers);

    unsigned long long maxSize_ = 0;  // 0: no limit
    NSStringEncoding defaultEncoding_ = NSISOLatin1StringEncoding;

    std::atomic<int> statusCode_{0};
    NSString statusMessage_;
    // The fields of the message read (never changed once its head is
    // complete), shared with it rather than copied; a stored answer's own.
    std::shared_ptr<const CFHTTPHeaderFields> headers_;
    // What field() tells: each value in headers_, or the values of a field
    // that came more than once joined in joined_, made only then (null: absent).
    static constexpr size_t kFieldCount = static_cast<size_t>(Field::Count);
    std::array<const NSString*, kFieldCount> fields_{};
    std::unique_ptr<std::array<NSString, kFieldCount>> joined_;
    // Whether the head has a Set-Cookie field.
    bool setsCookies_ = false;
    std::vector<std::shared_ptr<NSHTTPCookie>> cookies_;
    std::optional<NSData> rawData_;
    NSStringEncoding encoding_ = NSStringEncoding(0);
    unsigned long long contentLength_ = 0;
    std::atomic<unsigned long long> totalBytesRead_{0};
    std::atomic<bool> fromCache_{false};
};
