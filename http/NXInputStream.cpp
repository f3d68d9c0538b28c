/*
 * Serves a request body from an open file or from shared memory and charges what is read to the
 * common bandwidth count. A read is first sized and charged by counted(), and that length then
 * caps the fread or the slice taken from memory. The charge is the length allowed, so a read cut
 * short by the end of the body still counts in full. After close(), read() returns -1 and rewind()
 * fails.
 */
#include "http/NXInputStream.h"

#include <algorithm>
#include <cstring>

#include "http/NXHTTPBandwidth.h"

std::mutex NXInputStream::inputStreamReadLock;

std::shared_ptr<NXInputStream> NXInputStream::inputStreamWithFileAtPath(const NSString& path, Throttle throttle)
{
    FILE* f = fopen(path.str().c_str(), "rb");
    if (!f) return nullptr;
    auto s = std::make_shared<NXInputStream>();
    s->file_ = f;
    s->throttle_ = std::move(throttle);
    return s;
}

std::shared_ptr<NXInputStream> NXInputStream::inputStreamWithData(std::shared_ptr<const NSData> data, Throttle throttle)
{
    auto s = std::make_shared<NXInputStream>();
    s->data_ = std::move(data);
    s->throttle_ = std::move(throttle);
    return s;
}

long NXInputStream::read(uint8_t* buffer, size_t maxLength) { return readWrapped(buffer, counted(maxLength)); }

long NXInputStream::readInPlace(const uint8_t*& bytes, size_t maxLength)
{
    bytes = nullptr;
    // Only bytes held in memory can be lent out; a file stream answers 0 with bytes null, before
    // anything is counted.
    if (!data_) return 0;
    size_t length = counted(maxLength);
    if (closed_) return -1;
    auto taken = takeHeld(length);
    bytes = taken.data();
    return static_cast<long>(taken.size());
}

// Counts a read of up to maxLength as bandwidth used; what it may read.
size_t NXInputStream::counted(size_t maxLength)
{
    // While throttling is on, the allowance left and this read's share of
    // it are taken together; otherwise the count alone needs no lock.
    std::unique_lock<std::mutex> lock(inputStreamReadLock, std::defer_lock);
    if (NXHTTPBandwidth::isBandwidthThrottled()) {
        lock.lock();
        unsigned long allowed = NXHTTPBandwidth::maxUploadReadLength();
        // An allowance of 0 still lets 1 byte through, since a read of 0 would look like the end
        // of the body. With 300 allowed, a read of 1000 becomes 300.
        maxLength = allowed == 0 ? 1 : std::min<size_t>(maxLength, allowed);
        if (throttle_) throttle_();
    }
    NXHTTPBandwidth::incrementBandwidthUsedInLastSecond(maxLength);
    return maxLength;
}

long NXInputStream::readWrapped(uint8_t* buffer, size_t length)
{
    if (closed_) return -1;
    if (file_) {
        size_t n = fread(buffer, 1, length, file_);
        return ferror(file_) ? -1 : static_cast<long>(n);
    }
    auto taken = takeHeld(length);
    if (!taken.empty()) std::memcpy(buffer, taken.data(), taken.size());
    return static_cast<long>(taken.size());
}

// The next bytes held in memory, up to length, passed over.
std::span<const uint8_t> NXInputStream::takeHeld(size_t length)
{
    // offset_ never passes the size, so the subtraction cannot wrap: with 10 bytes held and
    // offset_ at 8, a read of 5 takes 2 and the next takes 0.
    std::span<const uint8_t> taken(data_->data() + offset_, std::min(length, data_->size() - offset_));
    offset_ += taken.size();
    return taken;
}

bool NXInputStream::rewind()
{
    if (closed_) return false;
    if (file_) return fseek(file_, 0, SEEK_SET) == 0;
    offset_ = 0;
    return true;
}

void NXInputStream::close()
{
    closed_ = true;
    if (file_) fclose(file_);
    file_ = nullptr;
}
