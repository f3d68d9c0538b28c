#pragma once
// The general pasteboard and the saved-photos album. Pictures and the album
// are kept in memory: what the application put there is what tests read
// back. Text is the desktop's clipboard while a desktop window has given the
// pasteboard its hook (copied here, it pastes in other programs, and what
// they copied pastes here); without one it is kept in memory too.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/uikit/UIImage.h"

class UIPasteboard : public NSObject {
public:
    static UIPasteboard& generalPasteboard();

    // Replaces the pasteboard's contents with the data under one type
    // ("public.png").
    void setData(const NSData& data, const NSString& pasteboardType);
    std::optional<NSData> dataForPasteboardType(const NSString& pasteboardType) const;
    std::vector<NSString> pasteboardTypes() const;
    // The text on the pasteboard (nil when it holds none); setting it
    // replaces the contents.
    NSString string() const;
    void setString(const NSString& text);

    // The desktop's clipboard, which the general pasteboard's text then is;
    // a hook without functions lets it go.
    struct DesktopClipboard {
        std::function<NSString()> read;
        std::function<void(const NSString&)> write;
    };
    void setDesktopClipboard(DesktopClipboard clipboard);

    // Empty again and without a desktop, as in a freshly started process.
    void reset();

private:
    mutable std::mutex m_;
    std::map<NSString, NSData> items_;
    DesktopClipboard desktop_;
};

// Adds the image to the saved-photos album. The completion target and selector
// of the platform's call are left out: the application passes none.
void UIImageWriteToSavedPhotosAlbum(const std::shared_ptr<UIImage>& image);

// The album's pictures in the order saved (tests), and emptying it.
std::vector<std::shared_ptr<UIImage>> NXSavedPhotosAlbum();
void NXResetSavedPhotosAlbum();
