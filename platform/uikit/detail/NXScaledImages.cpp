#include "platform/uikit/detail/NXScaledImages.h"

#include <map>
#include <mutex>
#include <tuple>

#include "platform/uikit/UIImage.h"

namespace {

// A picture larger than this is an image shown big (a photo), drawn as it
// is; the budget holds a screenful of icons and plates many times over.
constexpr int64_t kLargestPicture = 512 * 512 * 4;
constexpr int64_t kBudget = 8 << 20;

struct Key {
    const CGImage* pixels;
    double imageScale;
    NSInteger leftCap, topCap;
    int width, height;
    double scale;
    auto tie() const { return std::tie(pixels, imageScale, leftCap, topCap, width, height, scale); }
    bool operator<(const Key& o) const { return tie() < o.tie(); }
};

struct Kept {
    // The pixels' owner, to know a key whose image is gone (its address may
    // be another's since).
    std::weak_ptr<CGImage> pixels;
    std::shared_ptr<const NXPicture> picture;
    uint64_t drawn;
};

struct ScaledImages {
    std::mutex m;
    std::map<Key, Kept> kept;
    int64_t bytes = 0;
    uint64_t drawings = 0;

    void erase(std::map<Key, Kept>::iterator it)
    {
        bytes -= it->second.picture->bytes();
        kept.erase(it);
    }
    // Those of images gone, then the least lately drawn until `more` fits.
    void makeRoom(int64_t more)
    {
        for (auto it = kept.begin(); it != kept.end();) {
            const auto next = std::next(it);
            if (it->second.pixels.expired()) erase(it);
            it = next;
        }
        while (!kept.empty() && bytes + more > kBudget) {
            auto oldest = kept.begin();
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->second.drawn < oldest->second.drawn) oldest = it;
            erase(oldest);
        }
    }
};

ScaledImages& scaledImages()
{
    // Never destroyed: a worker may still draw an image at exit.
    static auto* images = new ScaledImages;
    return *images;
}

}  // namespace

std::shared_ptr<const NXPicture> NXScaledImage(const UIImage& image, const NXPixelPlacement& at,
                                               const std::function<void(CGContextRef)>& draw)
{
    const int64_t bytes = int64_t{at.width} * at.height * 4;
    if (bytes > kLargestPicture) return nullptr;
    const Key key{image.CGImage().get(), image.scale(), image.leftCapWidth(), image.topCapHeight(), at.width, at.height, at.scale};
    ScaledImages& scaled = scaledImages();
    std::lock_guard lock(scaled.m);
    ++scaled.drawings;
    auto it = scaled.kept.find(key);
    if (it != scaled.kept.end() && it->second.pixels.lock() != image.CGImage()) {
        scaled.erase(it);
        it = scaled.kept.end();
    }
    if (it == scaled.kept.end()) {
        scaled.makeRoom(bytes);
        auto picture = std::make_shared<const NXPicture>(at.width, at.height, at.scale, draw);
        it = scaled.kept.emplace(key, Kept{image.CGImage(), std::move(picture), 0}).first;
        scaled.bytes += bytes;
    }
    it->second.drawn = scaled.drawings;
    return it->second.picture;
}

void NXForgetScaledImages()
{
    ScaledImages& scaled = scaledImages();
    std::map<Key, Kept> gone;
    std::lock_guard lock(scaled.m);
    gone.swap(scaled.kept);
    scaled.bytes = 0;
}
