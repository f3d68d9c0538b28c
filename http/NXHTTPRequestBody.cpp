/*
 * Collects a request's outgoing bytes either in memory or in a file, optionally compresses them,
 * and records the length to send. The expected order is setup, then append, then build, after
 * which dataToSend hands the in-memory bytes to a reader, and removeTemporaries comes last.
 * Failures in the file work come back as error objects, with null meaning success. In-memory
 * buffers are shared by reference count, so a change made while a reader holds one must go to a
 * new buffer.
 */
#include "http/NXHTTPRequestBody.h"

#include <unistd.h>

#include <mutex>
#include <set>

#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSFileManager.h"

namespace {

// A new temporary of a request, in the application's own temporary folder
// below the home, for this user alone: a form's body holds what the person
// typed. The folder's leftovers of processes gone are swept at its first.
NSTemporaryFile createTemporaryFile()
{
    static std::mutex lock;
    static std::set<NSString> swept;
    const NSString folder = NSTemporaryDirectory();
    {
        // The lock stays held through the sweep, so a second thread creates its file only once the
        // sweep is over. The insert reports true just the first time a folder is seen, which
        // limits the sweep to once per folder in this process.
        std::lock_guard hold(lock);
        if (swept.insert(folder).second) NSRemoveLeftoverTemporaries(folder);
    }
    return NSCreateTemporaryFile(folder, "nxhttp");
}

std::shared_ptr<NSError> cannotCreateTemporary()
{
    return NXHTTPRequest::errorWithCode(
        NXFileManagementError, NSString::stringWithFormat("Failed to create a file in '%@'", NSTemporaryDirectory()),
        nxhttp::posixError());
}

}  // namespace

void NXHTTPRequestBody::setData(std::optional<NSData> data)
{
    // A fresh buffer replaces the old one, so a stream still reading the old bytes is not
    // disturbed. Passing nullopt leaves no buffer at all, which differs from an empty one.
    data_ = data ? std::make_shared<NSData>(std::move(*data)) : nullptr;
}

std::shared_ptr<const NSData> NXHTTPRequestBody::dataToSend(bool compress) const
{
    if (compress && compressedData_) return compressedData_;
    return data_;
}

void NXHTTPRequestBody::copyTo(NXHTTPRequestBody& c) const
{
    // madeFile_ and the open stream are not carried over: the copy names the same file, but
    // deleting it stays with the body that made it.
    c.data_ = data_ ? std::make_shared<NSData>(*data_) : nullptr;  // a copy of the bytes, never a shared buffer
    c.streamsFromDisk_ = streamsFromDisk_;
    c.filePath_ = filePath_;
    c.length_ = length_;
    c.built_ = built_;
    c.compressedData_ = compressedData_;
}

std::shared_ptr<NSError> NXHTTPRequestBody::setup()
{
    if (!streamsFromDisk_) {
        if (!data_) data_ = std::make_shared<NSData>();
        return nullptr;
    }
    // Calling this again while the stream is open changes nothing, so bytes already written stay.
    // Opening a named file with "wb" empties whatever it held.
    if (filePath_.isNil()) {
        NSTemporaryFile file = createTemporaryFile();
        if (file.fd < 0) return cannotCreateTemporary();
        filePath_ = file.path;
        madeFile_ = true;
        writeStream_.reset(fdopen(file.fd, "wb"));
        // A failed fdopen does not take over the descriptor, so it has to be closed by hand.
        if (!writeStream_) ::close(file.fd);
    } else if (!writeStream_) {
        writeStream_.reset(fopen(filePath_.str().c_str(), "wb"));
    }
    return nullptr;
}

void NXHTTPRequestBody::append(const NSData& data)
{
    if (data.empty()) return;
    if (streamsFromDisk_) {
        if (writeStream_) fwrite(data.data(), 1, data.size(), writeStream_.get());
    } else {
        // A count above 1 means a stream also holds this buffer. With 2 holders, the bytes are
        // copied first and the stream keeps reading the old buffer, which an insert could
        // otherwise reallocate under it. In memory, setup must have run before, since data_ is
        // dereferenced here.
        if (data_.use_count() > 1) data_ = std::make_shared<NSData>(*data_);
        data_->insert(data_->end(), data.begin(), data.end());
    }
}

std::shared_ptr<NSError> NXHTTPRequestBody::build(bool compress)
{
    if (!filePath_.isNil()) {
        // Closing flushes buffered bytes; without it the compression and the size below could miss
        // the tail of the body.
        writeStream_.reset();
        NSString measured = filePath_;
        if (compress) {
            NSTemporaryFile file = createTemporaryFile();
            if (file.fd < 0) return cannotCreateTemporary();
            compressedFilePath_ = file.path;
            std::unique_ptr<FILE, int (*)(FILE*)> out(fdopen(file.fd, "wb"), fclose);
            std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(filePath_.str().c_str(), "rb"), fclose);
            const int status = out && in ? nxhttp::compressDataFromSource(in.get(), out.get()) : -1;
            // The output is closed explicitly because a failed final flush shows up only in the
            // result of fclose, which the smart pointer would discard. release prevents a second
            // close.
            if (status != 0 || fclose(out.release()) != 0) {
                return NXHTTPRequest::errorWithCode(
                    NXFileManagementError,
                    NSString::stringWithFormat("Compression of %@ failed with code %hi", filePath_, static_cast<short>(status)));
            }
            measured = compressedFilePath_;
        }
        auto size = nxhttp::fileSizeAtPath(measured);
        if (!size) {
            return NXHTTPRequest::errorWithCode(
                NXFileManagementError, NSString::stringWithFormat("Failed to get attributes for file at path '%@'", measured),
                nxhttp::posixError());
        }
        length_ = *size;
    } else {
        if (compress && data_) {
            auto compressed = nxhttp::compressData(*data_);
            compressedData_ = compressed ? std::make_shared<const NSData>(std::move(*compressed)) : nullptr;
        }
        // The length follows the form being sent: 1000 bytes that compress to 300 give a length of
        // 300.
        const NSData* sent = compress ? compressedData_.get() : data_.get();
        length_ = sent ? sent->size() : 0;
    }
    // Reached only when every step succeeded, as the error paths return earlier.
    built_ = true;
    return nullptr;
}

std::shared_ptr<NSError> NXHTTPRequestBody::removeTemporaries()
{
    // The body file made for it (never one the caller gave) and the
    // compressed body, which is always made.
    NSString* own[] = {madeFile_ ? &filePath_ : nullptr, &compressedFilePath_};
    // Cleared after the array above has captured the path, so a later call leaves filePath_ alone.
    madeFile_ = false;
    if (own[0]) writeStream_.reset();
    std::shared_ptr<NSError> error;
    for (NSString* path : own) {
        if (!path || path->isNil()) continue;
        // A file already gone is no error. The check of error comes last so that the second file
        // is still unlinked after the first fails, while the first error is the one kept.
        if (access(path->str().c_str(), F_OK) == 0 && unlink(path->str().c_str()) != 0 && !error)
            error = NXHTTPRequest::errorWithCode(NXFileManagementError,
                                                 NSString::stringWithFormat("Failed to delete file at path '%@'", *path),
                                                 nxhttp::posixError());
        NSRemoveTemporaryFile(*path);
        *path = NSString();
    }
    return error;
}

void NXHTTPRequestBody::clear()
{
    // Dropping the references leaves a stream's own share of the bytes alive. The file paths and
    // madeFile_ stay, so removeTemporaries can still delete the files.
    data_.reset();
    compressedData_.reset();
    length_ = 0;
    streamsFromDisk_ = false;
}
