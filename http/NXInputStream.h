#pragma once
// The body stream the connection reads a request body through: a file or
// bytes, each read counted as bandwidth used (and limited while throttling is on).

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "platform/cfnetwork/CFReadStream.h"

class NXInputStream : public CFBodyStream {
public:
    // What a read does while bandwidth is throttled, besides reading less:
    // the transfer puts its stream to sleep or wakes it.
    using Throttle = std::function<void()>;
    // nil when the file cannot be opened.
    static std::shared_ptr<NXInputStream> inputStreamWithFileAtPath(const NSString& path, Throttle throttle);
    static std::shared_ptr<NXInputStream> inputStreamWithData(std::shared_ptr<const NSData> data, Throttle throttle);

    long read(uint8_t* buffer, size_t maxLength) override;
    long readInPlace(const uint8_t*& bytes, size_t maxLength) override;
    bool rewind() override;
    void close();

    ~NXInputStream() override { close(); }

private:
    size_t counted(size_t maxLength);
    long readWrapped(uint8_t* buffer, size_t length);
    std::span<const uint8_t> takeHeld(size_t length);

    Throttle throttle_;
    FILE* file_ = nullptr;
    // Shared with the request's body, which never changes them in place.
    std::shared_ptr<const NSData> data_;
    size_t offset_ = 0;
    bool closed_ = false;
    static std::mutex inputStreamReadLock;
};
