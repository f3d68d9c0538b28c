/*
 * Runs image views and buttons against a local image server through the shared loader. Setting a
 * URL shows the placeholder and registers the view with the loader; the download starts a moment
 * later, so the tests step the virtual clock and then pump the run loop until an outcome arrives.
 * Outcomes reach a Recorder as delegate, and the server's request counts tell a download from an
 * answer out of the cache.
 */
#include "ui/PixImageLoader.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSThread.h"
#include "platform/testing/NXUITestDriver.h"
#include "tests/ui/ImageTestSupport.h"
#include "ui/PixImageView.h"

namespace {

// Serves as delegate for views and buttons alike and adds both into one count, so a test with two
// views and a button expects three in total.
class Recorder : public NSObject, public PixImageViewDelegate, public PixImageButtonDelegate {
public:
    void imageViewLoadedImage(PixImageView*) override { ++loaded; }
    void imageViewFailedToLoadImage_error(PixImageView*, const std::shared_ptr<NSError>& e) override { failed.push_back(e); }
    void imageButtonLoadedImage(PixImageButton*) override { ++loaded; }
    void imageButtonFailedToLoadImage_error(PixImageButton*, const std::shared_ptr<NSError>& e) override { failed.push_back(e); }
    int loaded = 0;
    std::vector<std::shared_ptr<NSError>> failed;
};

}  // namespace

class PixImageLoaderTest : public testing::Test {
protected:
    // The loader and its caches outlive a single test; a picture left from an earlier one would be
    // shown at once and spoil the request counts.
    void SetUp() override { uitest::emptyCaches(); }
    void TearDown() override { EXPECT_TRUE(NSThread::joinDetachedThreads(10)); }

    std::shared_ptr<NSURL> url(const std::string& path) const { return NSURL::URLWithString(NSString(server.url(path))); }
    // The delayed start, then the run loop until the condition holds.
    bool load(const std::function<bool()>& done)
    {
        // The step makes the delayed start due. Pumping alone is not relied on to move the virtual
        // clock.
        driver.advanceClock(0.01);
        // Gives false when the condition does not hold in time, so callers wrap it in ASSERT_TRUE
        // before they read what should have arrived.
        return driver.pumpUntil(done, 10);
    }

    NXUITestDriver driver;
    uitest::ImageServer server;
    std::shared_ptr<PixImageLoader> loader = PixImageLoader::sharedImageLoader();
    // The tests compare against this very pointer to tell a view still waiting from one that has
    // its picture.
    const std::shared_ptr<UIImage> placeholderImage = UIImage::imageNamed("pixpv_photo_placeholder.png");
    const std::shared_ptr<UIImage>& placeholder() const { return placeholderImage; }
};

TEST_F(PixImageLoaderTest, ObserversOfOneURLShareOneDownloadAndACachedURLAsksNobody)
{
    auto recorder = std::make_shared<Recorder>();
    auto picture = url("/captures/1-thumb.png");
    auto first = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
    auto second = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
    auto button = PixImageButton::initWithPlaceholderImage(placeholder(), recorder);
    first->setImageURL(picture);
    second->setImageURL(picture);
    button->setImageURL(picture);
    // Were the button registered twice, the count below would reach four instead of three.
    button->setImageURL(picture);  // asking twice registers once
    ASSERT_TRUE(placeholder());
    EXPECT_EQ(first->image, placeholder());
    EXPECT_TRUE(loader->isLoadingImageURL(picture));
    // Three observers but one connection: later requests for a URL already being loaded join the
    // one under way.
    EXPECT_EQ(loader->currentConnections().size(), 1u);

    ASSERT_TRUE(load([&] { return recorder->loaded == 3; }));
    // The condition never holds, so this runs for its full 0.05 and returns false by design; the
    // result is ignored. It leaves time for a surplus notification to show up.
    driver.pumpUntil([] { return false; }, 0.05);  // nothing more arrives
    EXPECT_EQ(recorder->loaded, 3);
    EXPECT_EQ(server.requestsFor("/captures/1-thumb.png"), 1);
    EXPECT_FALSE(loader->isLoadingImageURL(picture));
    ASSERT_TRUE(first->image);
    EXPECT_EQ(first->image->size(), CGSizeMake(150, 124));
    EXPECT_EQ(second->image->size(), CGSizeMake(150, 124));
    EXPECT_EQ(button->imageForState(UIControlStateNormal)->size(), CGSizeMake(150, 124));

    // The picture is on disk now: a new view shows it at once, and no
    // notification follows.
    ASSERT_TRUE(driver.pumpUntil([] { return PixCache::currentCache()->diskOperationQueue()->operationCount() == 0; }));
    EXPECT_TRUE(loader->hasLoadedImageURL(picture));
    auto later = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
    later->setImageURL(picture);
    ASSERT_TRUE(later->image);
    EXPECT_EQ(later->image->size(), CGSizeMake(150, 124));
    EXPECT_FALSE(loader->isLoadingImageURL(picture));
    // Moves past the start delay that load() covers with 0.01, so a download wrongly scheduled by
    // the cached view would show in the count.
    driver.advanceClock(0.05);
    driver.pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(server.requestsFor("/captures/1-thumb.png"), 1);
    EXPECT_EQ(recorder->loaded, 3);

    // Clearing the URL's cache means the next view downloads it afresh.
    loader->clearCacheForURL(picture);
    EXPECT_FALSE(loader->hasLoadedImageURL(picture));
    auto fresh = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
    fresh->setImageURL(picture);
    EXPECT_EQ(fresh->image, placeholder());
    // Waits on the picture and not on the recorder, whose count still stands at three from the
    // first round.
    ASSERT_TRUE(load([&] { return fresh->image != placeholder(); }));
    EXPECT_EQ(server.requestsFor("/captures/1-thumb.png"), 2);
}

// Cancelling falls between registering and the delayed start, so the clock has to pass the start
// time before the zero request count means anything.
TEST_F(PixImageLoaderTest, ACancelBeforeTheStartSendsNothing)
{
    auto recorder = std::make_shared<Recorder>();
    auto view = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
    view->setImageURL(url("/captures/2-thumb.png"));
    view->cancelImageLoad();
    EXPECT_FALSE(loader->isLoadingImageURL(url("/captures/2-thumb.png")));
    driver.advanceClock(0.05);
    driver.pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(recorder->loaded, 0);
    EXPECT_TRUE(recorder->failed.empty());
    // The placeholder set by setImageURL stays; a cancel does not empty the view.
    EXPECT_EQ(view->image, placeholder());
}

TEST_F(PixImageLoaderTest, RepliesThatAreNoUsablePictureFailAndCacheNothing)
{
    const struct {
        const char* path;
        NSInteger code;
    } cases[] = {
        {"/notimage", 406},                  // an error page
        {"/errorpage.png", 406},             // an error page sent as a success
        {"/huge.png", 406},                  // too large to decode
    };
    for (const auto& c : cases) {
        // Asked twice: the second asks the server again rather than the
        // download cache, which would answer with the same reply for good.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // A new recorder per attempt, so the error read below comes from this attempt and not
            // from the one before.
            auto recorder = std::make_shared<Recorder>();
            auto view = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
            view->setImageURL(url(c.path));
            ASSERT_TRUE(load([&] { return !recorder->failed.empty(); })) << c.path;
            // The delegate may be handed a null error as far as the recorder knows, so the pointer
            // is checked before its code is read.
            ASSERT_TRUE(recorder->failed.front()) << c.path;
            EXPECT_EQ(recorder->failed.front()->code(), c.code) << c.path;
            // The error's domain is the host the picture was asked from.
            EXPECT_EQ(recorder->failed.front()->domain(), NSString("127.0.0.1")) << c.path;
            EXPECT_EQ(view->image, placeholder()) << c.path;
            EXPECT_EQ(recorder->loaded, 0) << c.path;
            EXPECT_FALSE(loader->hasLoadedImageURL(url(c.path))) << c.path;
            EXPECT_FALSE(loader->isLoadingImageURL(url(c.path))) << c.path;
            // The server lives as long as the test, so its count for a path runs 1, then 2.
            // Staying at 1 would mean that the bad reply had been kept and served again.
            EXPECT_EQ(server.requestsFor(c.path), attempt) << c.path;
        }
    }
}

// Here no reply exists to be judged, so the code is the connection's own error type and not 406.
// It also covers the button's failure callback, which the cases above do not use.
TEST_F(PixImageLoaderTest, AConnectionFailureReachesTheObserverWithItsError)
{
    auto recorder = std::make_shared<Recorder>();
    auto button = PixImageButton::initWithPlaceholderImage(placeholder(), recorder);
    auto refused = NSURL::URLWithString(NSString::stringWithFormat("http://127.0.0.1:%u/x.png", testserver::Server::refusedPort()));
    button->setImageURL(refused);
    ASSERT_TRUE(load([&] { return !recorder->failed.empty(); }));
    ASSERT_TRUE(recorder->failed.front());
    EXPECT_EQ(recorder->failed.front()->code(), NXConnectionFailureErrorType);
    EXPECT_EQ(button->imageForState(UIControlStateNormal), placeholder());
}

TEST_F(PixImageLoaderTest, OnlyTheCurrentURLChangesTheView)
{
    auto recorder = std::make_shared<Recorder>();
    auto view = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
    // Has no delegate, so it adds nothing to the recorder's count when its picture arrives.
    auto other = PixImageView::initWithPlaceholderImage(placeholder(), nullptr);
    view->setImageURL(url("/captures/3-thumb.png"));
    other->setImageURL(url("/captures/3-thumb.png"));  // keeps the old URL's download going
    view->setImageURL(url("/captures/4-middle.png"));
    // Waits for both downloads: other's new image proves that the old URL was delivered, and the
    // count of one that view heard of its new URL alone.
    ASSERT_TRUE(load([&] { return recorder->loaded == 1 && other->image != placeholder(); }));
    driver.pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(recorder->loaded, 1);
    // The size tells the pictures apart: the first thumb above measures 150 by 124, this one 320
    // by 200.
    EXPECT_EQ(view->image->size(), CGSizeMake(320, 200));

    view->setImageURL(nullptr);  // the placeholder, and no more observing
    EXPECT_EQ(view->image, placeholder());
    EXPECT_FALSE(view->imageURL());
}

TEST_F(PixImageLoaderTest, AGoneDelegateOrViewIsSkipped)
{
    auto picture = url("/captures/5-thumb.png");
    {
        auto recorder = std::make_shared<Recorder>();
        auto view = PixImageView::initWithPlaceholderImage(placeholder(), recorder);
        view->setImageURL(picture);
    }  // view and delegate gone before the answer
    // Keeps the URL's download wanted, so there is a real answer to hand out after the first view
    // has gone.
    auto keeper = PixImageView::initWithPlaceholderImage(placeholder(), nullptr);
    keeper->setImageURL(picture);
    // Passing means that the delivery got through to keeper although an earlier observer no longer
    // exists.
    ASSERT_TRUE(load([&] { return keeper->image != placeholder(); }));
    EXPECT_EQ(server.requestsFor("/captures/5-thumb.png"), 1);
}
