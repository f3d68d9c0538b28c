/*
 * Stores typed data in memory and passes text to the desktop's hooks when they are set. One mutex
 * guards both the items and the hooks, and a hook is copied under the lock and called after it is
 * released. The photo album below is separate state with its own lock.
 */
#include "platform/uikit/UIPasteboard.h"

#include <cstring>

UIPasteboard& UIPasteboard::generalPasteboard()
{
    // Not destroyed at exit, so code running in other static destructors can still reach it.
    static UIPasteboard* board = new UIPasteboard;  // lives as long as the process
    return *board;
}

void UIPasteboard::setData(const NSData& data, const NSString& pasteboardType)
{
    std::lock_guard lock(m_);
    // Clearing first leaves a single type on the pasteboard, whatever was there before.
    items_.clear();
    items_[pasteboardType] = data;
}

std::optional<NSData> UIPasteboard::dataForPasteboardType(const NSString& pasteboardType) const
{
    std::lock_guard lock(m_);
    auto it = items_.find(pasteboardType);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::vector<NSString> UIPasteboard::pasteboardTypes() const
{
    std::lock_guard lock(m_);
    std::vector<NSString> types;
    for (const auto& [type, data] : items_) types.push_back(type);
    return types;
}

namespace {
const NSString kPlainText = "public.utf8-plain-text";
}  // namespace

NSString UIPasteboard::string() const
{
    // A unique_lock, since the hook path has to release it before the function ends.
    std::unique_lock lock(m_);
    if (desktop_.read) {
        // Read outside the lock: the desktop may take its time answering.
        auto read = desktop_.read;
        lock.unlock();
        return read();
    }
    auto it = items_.find(kPlainText);
    if (it == items_.end()) return NSString();
    return NSString(std::string(it->second.begin(), it->second.end()));
}

void UIPasteboard::setString(const NSString& text)
{
    std::unique_lock lock(m_);
    // Earlier items go even when the text is handed to the desktop, so an old picture does not
    // outlive the new text.
    items_.clear();
    if (desktop_.write) {
        auto write = desktop_.write;
        lock.unlock();
        write(text);
        return;
    }
    const char* utf8 = text.UTF8String();
    // Text without a UTF-8 form leaves the pasteboard empty.
    if (utf8) items_[kPlainText] = NSData(utf8, utf8 + std::strlen(utf8));
}

void UIPasteboard::setDesktopClipboard(DesktopClipboard clipboard)
{
    std::lock_guard lock(m_);
    desktop_ = std::move(clipboard);
}

void UIPasteboard::reset()
{
    std::lock_guard lock(m_);
    items_.clear();
    desktop_ = {};
}

namespace {
std::mutex gAlbumLock;
// Callers hold gAlbumLock while they use the returned reference.
std::vector<std::shared_ptr<UIImage>>& album()
{
    static auto* pictures = new std::vector<std::shared_ptr<UIImage>>;
    return *pictures;
}
}  // namespace

void UIImageWriteToSavedPhotosAlbum(const std::shared_ptr<UIImage>& image)
{
    if (!image) return;
    std::lock_guard lock(gAlbumLock);
    album().push_back(image);
}

std::vector<std::shared_ptr<UIImage>> NXSavedPhotosAlbum()
{
    std::lock_guard lock(gAlbumLock);
    // The vector is copied under the lock, so later saves do not change the caller's list, though
    // the images themselves are shared.
    return album();
}

void NXResetSavedPhotosAlbum()
{
    std::lock_guard lock(gAlbumLock);
    album().clear();
}
