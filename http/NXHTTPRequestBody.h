#pragma once
// A request's body as its caller gives it, in memory or collected in a file,
// and as it is built to be sent: its gzip form when the request compresses
// it, its length, and the temporaries made for it (the file a body is
// collected in unless the caller names one, the compressed file), which go
// when the request ends. A request reaches it through its own body accessors
// (postBody, postBodyFilePath, postLength...).

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

class NXHTTPRequestBody {
public:
    NXHTTPRequestBody() = default;
    NXHTTPRequestBody(const NXHTTPRequestBody&) = delete;
    NXHTTPRequestBody& operator=(const NXHTTPRequestBody&) = delete;

    // The bytes held in memory; none when the body is not held there.
    const NSData* data() const { return data_.get(); }
    void setData(std::optional<NSData> data);
    bool streamsFromDisk() const { return streamsFromDisk_; }
    void setStreamsFromDisk(bool v) { streamsFromDisk_ = v; }
    NSString filePath() const { return filePath_; }
    void setFilePath(NSString path) { filePath_ = std::move(path); }
    // Whether the body's file is one made for it, deleted with it.
    bool madeFile() const { return madeFile_; }
    const NSData* compressedData() const { return compressedData_.get(); }
    // The bytes sent from memory (the compressed form when compressing and
    // made), shared with the body stream that reads them rather than copied:
    // the body never changes bytes in place while a stream holds them.
    std::shared_ptr<const NSData> dataToSend(bool compress) const;
    NSString compressedFilePath() const { return compressedFilePath_; }
    // The length sent (of the compressed form when compressed).
    unsigned long long length() const { return length_; }
    bool built() const { return built_; }

    // What a copy of the request carries over: the body and how far it was built.
    void copyTo(NXHTTPRequestBody& copy) const;
    // Gets ready to take bytes: a buffer in memory, or the file open for
    // writing (a new temporary unless one is named). An error when no
    // temporary can be made.
    std::shared_ptr<NSError> setup();
    // Appends bytes where setup put them.
    void append(const NSData& data);
    // Closes the file, makes the compressed form when asked and measures what
    // is sent; done once. An error when a file cannot be made, compressed or
    // measured (the body is then not built).
    std::shared_ptr<NSError> build(bool compress);
    // Deletes the temporaries made for the body; the error of one that stays.
    std::shared_ptr<NSError> removeTemporaries();
    // No body any more, in memory or from disk (a redirect that goes on as GET).
    void clear();

private:
    std::shared_ptr<NSData> data_;
    std::shared_ptr<const NSData> compressedData_;
    bool streamsFromDisk_ = false;
    NSString filePath_;
    NSString compressedFilePath_;
    bool madeFile_ = false;
    std::unique_ptr<FILE, int (*)(FILE*)> writeStream_{nullptr, fclose};
    unsigned long long length_ = 0;
    bool built_ = false;
};
