// Annotation views and pins: image sizing, taps that ask for selection, the
// drag with its lift and set-down, reuse, pin colours, a new image drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapsdk/VIZBundle.h"
#include "mapsdk/VIZPinAnnotationView.h"
#include "mapsdk/VIZShape.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UIDevice.h"

namespace {

// The screen as the SDK sees it: 640 x 960 is Retina, 320 x 480 is not.
struct Screen {
    // The old sizes are read before the new ones are written, because the defaults are shared by
    // the whole process and the destructor needs them. Screens may nest as long as the inner one
    // goes first, which scoping ensures.
    Screen(int w, int h)
    {
        auto d = NSUserDefaults::standardUserDefaults();
        savedW = d->integerForKey("EngineScreenWidth");
        savedH = d->integerForKey("EngineScreenHeight");
        d->setInteger(w, "EngineScreenWidth");
        d->setInteger(h, "EngineScreenHeight");
    }
    ~Screen()
    {
        auto d = NSUserDefaults::standardUserDefaults();
        d->setInteger(savedW, "EngineScreenWidth");
        d->setInteger(savedH, "EngineScreenHeight");
    }
    NSInteger savedW;
    NSInteger savedH;
};

// Records the SDK's view notifications; on a select request it attaches a
// bubble the way the map view does.
class Listener : public NSObject {
public:
    void onSelect(const id& n)
    {
        auto note = std::static_pointer_cast<NSNotification>(n);
        auto view = std::dynamic_pointer_cast<VIZAnnotationView>(note->userInfo().at("view"));
        names.push_back("select");
        // A test that leaves bubble null only has the request recorded, and the view gets no
        // bubble. The name is recorded before this check, so it is counted either way.
        if (view && bubble) view->setPaopaoView(bubble);
    }
    void onClear(const id&) { names.push_back("clear"); }
    void onUpdate(const id& n)
    {
        auto note = std::static_pointer_cast<NSNotification>(n);
        names.push_back("update");
        // Kept so that a test can check which view the update was about, not only that one was
        // posted.
        updated = std::dynamic_pointer_cast<VIZAnnotationView>(note->userInfo().at("view"));
    }
    std::vector<std::string> names;
    std::shared_ptr<UIView> bubble;
    std::shared_ptr<VIZAnnotationView> updated;
};

class AnnotationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto c = NSNotificationCenter::defaultCenter();
        // The centre is given a plain pointer here and the fixture owns the listener, so TearDown
        // has to remove it before the members are destroyed. The null object means that
        // notifications from any sender are heard.
        c->addObserver(listener.get(), NX_SEL(Listener, onSelect), kNotificationSelectAnnotationView, nullptr);
        c->addObserver(listener.get(), NX_SEL(Listener, onClear), kNotificationClearPaopao, nullptr);
        c->addObserver(listener.get(), NX_SEL(Listener, onUpdate), kNotificationUptateAnnotationCoordinate, nullptr);
        annotation->setCoordinate({39.9, 116.4});
        annotation->setTitle("Home");
    }
    void TearDown() override { NSNotificationCenter::defaultCenter()->removeObserver(listener.get()); }

    // The pin keeps the size its image gave it, 22 by 36, so at this origin it covers x 100 to 122
    // and y 200 to 236. The touches at (110, 210) and (110, 219) in the tests below rely on that.
    std::shared_ptr<VIZPinAnnotationView> placedPin()
    {
        auto pin = VIZPinAnnotationView::initWithAnnotation(annotation, "pin");
        CGRect f = pin->frame();
        f.origin = CGPointMake(100, 200);
        pin->setFrame(f);
        driver.window()->addSubview(pin);
        return pin;
    }

    // Declared before the driver so that the size is set when the driver is built, and put back
    // only after the driver is gone, as members are destroyed in reverse order.
    Screen screen{320, 480};
    NXUITestDriver driver;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<VIZPointAnnotation> annotation = std::make_shared<VIZPointAnnotation>();
};

// Returns the first pan recognizer, or null when the view has none. The view keeps ownership, so
// the pointer must not outlive it.
UIPanGestureRecognizer* PanOf(UIView& view)
{
    for (const auto& g : view.gestureRecognizers()) {
        if (auto* pan = dynamic_cast<UIPanGestureRecognizer*>(g.get())) return pan;
    }
    return nullptr;
}

}  // namespace

TEST_F(AnnotationViewTest, NewViewDefaults)
{
    auto view = VIZAnnotationView::initWithAnnotation(annotation, "id");
    EXPECT_EQ(view->annotation(), annotation);
    EXPECT_EQ(view->reuseIdentifier(), NSString("id"));
    EXPECT_TRUE(CGRectEqualToRect(view->frame(), CGRectZero));
    EXPECT_TRUE(view->enabled());
    EXPECT_TRUE(view->canShowCallout());
    EXPECT_FALSE(view->selected());
    EXPECT_FALSE(view->draggable());
    EXPECT_EQ(view->dragState(), 0u);
    ASSERT_NE(PanOf(*view), nullptr);
    EXPECT_EQ(PanOf(*view)->maximumNumberOfTouches, 1u);

    // Selection and bubble are set first so that prepareForReuse has something to clear. The
    // annotation goes too, while the reuse identifier stays.
    view->setSelected(true);
    view->setPaopaoView(UIView::initWithFrame(CGRectMake(0, 0, 10, 10)));
    view->prepareForReuse();
    EXPECT_EQ(view->annotation(), nullptr);
    EXPECT_FALSE(view->selected());
    EXPECT_EQ(view->paopaoView(), nullptr);
    EXPECT_EQ(view->reuseIdentifier(), NSString("id"));
}

TEST_F(AnnotationViewTest, ImageSizesTheFrameInPoints)
{
    auto view = VIZAnnotationView::initWithAnnotation(annotation, {});
    view->setImage(VIZPinAnnotationView::pinImage(0));
    EXPECT_EQ(view->frame().size.width, 22);
    EXPECT_EQ(view->frame().size.height, 36);
    view->setImage(nullptr);
    EXPECT_TRUE(CGRectEqualToRect(view->frame(), CGRectZero));
    {
        // Lives only to the end of this block. The paths checked after it must be those of the 320
        // by 480 screen again, without the @2x.
        Screen retina(640, 960);
        EXPECT_TRUE(VIZGetBundleImagePath("pin_red").hasSuffix("images/pin_red@2x.png"));
        auto pin = VIZPinAnnotationView::initWithAnnotation(annotation, {});
        EXPECT_EQ(pin->frame().size.width, 22);  // 44 pixels halved
        EXPECT_EQ(pin->frame().size.height, 36);
    }
    EXPECT_TRUE(VIZGetBundleImagePath("pin_red").hasSuffix("vizmap.bundle/images/pin_red.png"));
    EXPECT_TRUE(VIZGetBundleImagePath({}).isNil());
    EXPECT_TRUE(VIZGetBundleFilePath({}).isNil());
}

TEST_F(AnnotationViewTest, TapAsksForSelectionAndPopsTheBubble)
{
    auto pin = placedPin();
    listener->bubble = UIView::initWithFrame(CGRectMake(0, 0, 86, 48));
    ASSERT_TRUE(driver.tap(pin.get()));
    EXPECT_EQ(listener->names, std::vector<std::string>{"select"});
    auto pop = std::dynamic_pointer_cast<CAKeyframeAnimation>(
        listener->bubble->layer()->animationForKey("paopaoAnimation"));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->keyPath, NSString("transform.scale"));
    EXPECT_EQ(pop->duration, 0.6);
    ASSERT_EQ(pop->values.size(), 12u);
    ASSERT_EQ(pop->keyTimes.size(), 12u);
    // Values and key times pair up by index, hence the equal counts. Key times are fractions of
    // the duration, so the eighth, 0.77, falls at 0.462 seconds of the 0.6.
    EXPECT_EQ(std::get<double>(pop->values[2]), 1.2);
    EXPECT_EQ(pop->keyTimes[7], 0.77);

    // Selected or disabled views ask for nothing.
    pin->setSelected(true);
    driver.tap(pin.get());
    pin->setSelected(false);
    pin->setEnabled(false);
    driver.tap(pin.get());
    EXPECT_EQ(listener->names.size(), 1u);

    // A cancelled touch does not select.
    pin->setEnabled(true);
    // The touch is built by hand and passed straight to the view, because the driver would not
    // send an end after a cancel. The pin is enabled and unselected here, so only the cancel can
    // keep the count at one.
    auto touch = std::make_shared<UITouch>(pin, CGPointMake(110, 210), 1);
    UIEvent event({touch});
    pin->touchesBegan({touch}, &event);
    pin->touchesCancelled({touch}, &event);
    pin->touchesEnded({touch}, &event);
    EXPECT_EQ(listener->names.size(), 1u);
}

TEST_F(AnnotationViewTest, DragLiftsFollowsAndSetsDownAboveTheFinger)
{
    auto pin = placedPin();
    pin->setDraggable(true);
    UIPanGestureRecognizer* pan = PanOf(*pin);
    ASSERT_NE(pan, nullptr);
    // The list of committed animations is shared by all views, and the exact count at the end of
    // this test would include any left from before.
    UIView::clearCommittedAnimations();

    // The pan begins once the finger has moved past a few points.
    ASSERT_TRUE(driver.touchDown(CGPointMake(110, 219)));
    driver.touchMove(CGPointMake(110, 230));
    EXPECT_EQ(pin->dragState(), 1u);
    // The lift takes the pin 50 points up, from 200 to 150. The 11 points the finger moved to
    // begin the pan are not added.
    EXPECT_EQ(pin->frame().origin.y, 150);
    driver.touchMove(CGPointMake(140, 250));
    EXPECT_EQ(pin->dragState(), 2u);
    EXPECT_EQ(pin->frame().origin.x, 130);
    // From here the pin follows the finger. It went from (110, 230) to (140, 250), so 100 + 30
    // gives 130 and 150 + 20 gives 170.
    EXPECT_EQ(pin->frame().origin.y, 170);
    driver.touchMove(CGPointMake(150, 260));
    driver.touchUp();
    EXPECT_EQ(pin->dragState(), 4u);
    // The finger moved (40, 30) in all; the pin rests 30 points above that.
    EXPECT_EQ(pin->frame().origin.x, 140);
    // The last move of (10, 10) brings the pin to y 180, and setting it down gives back 20 of the
    // 50 points of lift, which makes 200.
    EXPECT_EQ(pin->frame().origin.y, 200);
    // The clear belongs to the lift and the update to the set-down; the moves between them post
    // nothing.
    EXPECT_EQ(listener->names, (std::vector<std::string>{"clear", "update"}));
    EXPECT_EQ(listener->updated, pin);
    const auto& anims = UIView::committedAnimations();
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_EQ(anims[0].name, NSString("PinDrag"));
    EXPECT_EQ(anims[1].duration, 0.3);
}

TEST_F(AnnotationViewTest, CancelledDragStaysLiftedAndPostsNothingMore)
{
    auto pin = placedPin();
    pin->setDraggable(true);
    ASSERT_TRUE(driver.touchDown(CGPointMake(110, 219)));
    driver.touchMove(CGPointMake(110, 230));
    driver.touchCancel();
    EXPECT_EQ(pin->dragState(), 3u);
    // A cancel does not give back any of the lift, and no update follows the clear.
    EXPECT_EQ(pin->frame().origin.y, 150);
    EXPECT_EQ(listener->names, std::vector<std::string>{"clear"});

    // Not draggable, or disabled: the pan is ignored.
    listener->names.clear();
    // This second pin takes the touches at y 219: the first is still lifted and covers only y 150
    // to 186.
    auto still = placedPin();
    const auto drag = [&] {
        driver.touchDown(CGPointMake(110, 219));
        driver.touchMove(CGPointMake(110, 230));
        driver.touchUp();
    };
    // This run has the pin enabled but not draggable, the next one draggable but disabled, so each
    // condition is tried alone. The checks after both cover the two runs together.
    drag();
    still->setDraggable(true);
    still->setEnabled(false);
    drag();
    EXPECT_EQ(still->dragState(), 0u);
    EXPECT_EQ(still->frame().origin.y, 200);
    EXPECT_TRUE(listener->names.empty());
}

TEST_F(AnnotationViewTest, OldSystemHasNoPanRecognizer)
{
    auto& device = UIDevice::currentDevice();
    NSString saved = device.systemVersion;
    device.systemVersion = "3.1";
    auto view = VIZAnnotationView::initWithAnnotation(annotation, {});
    // Put back before the check, since the device object is shared with later tests. The view
    // stays without a recognizer, so the version counts when the view is made.
    device.systemVersion = saved;
    EXPECT_TRUE(view->gestureRecognizers().empty());
}

TEST_F(AnnotationViewTest, PinColours)
{
    auto pin = VIZPinAnnotationView::initWithAnnotation(annotation, "pin");
    EXPECT_EQ(pin->pinColor(), 0u);
    EXPECT_FALSE(pin->animatesDrop());
    // Half of the 36-point height, upwards, which puts the bottom edge of the pin on its
    // coordinate instead of its middle.
    EXPECT_EQ(pin->centerOffset().y, -18);
    auto red = pin->image();
    pin->setPinColor(0);
    // Colours run from 0 to 2. Setting the current colour or one out of range changes nothing, and
    // the image stays the very same object.
    pin->setPinColor(3);
    EXPECT_EQ(pin->image(), red);
    EXPECT_EQ(pin->pinColor(), 0u);

    pin->setPinColor(1);
    EXPECT_EQ(pin->pinColor(), 1u);
    EXPECT_NE(pin->image(), red);
    pin->setPinColor(0);
    EXPECT_NE(pin->image(), red);  // loaded again
    EXPECT_EQ(pin->centerOffset().y, -18);
    pin->setPinColor(2);
    ASSERT_NE(pin->image(), nullptr);
    EXPECT_EQ(pin->frame().size.height, 36);
}

// An image set on a view already on the map is drawn at the next frame,
// drawn from the views' marks alone, even where its frame stays as it was
// (the same size, at its container's origin).
TEST_F(AnnotationViewTest, AnImageSetOnAViewShownIsDrawnAtTheNextFrame)
{
    auto container = UIView::initWithFrame(CGRectMake(100, 200, 60, 60));
    driver.window()->addSubview(container);
    auto pin = VIZPinAnnotationView::initWithAnnotation(annotation, "pin");
    // Puts the pin at its container's origin with its size unchanged, so that the new image leaves
    // the frame equal to the old one and the frame cannot be what causes the redraw.
    pin->setFrame(CGRectMake(0, 0, pin->frame().size.width, pin->frame().size.height));
    container->addSubview(pin);
    NXFrame kept(driver.window()->bounds().size, 2);
    kept.draw(driver.window());
    pin->setImage(VIZPinAnnotationView::pinImage(VIZPinAnnotationColorGreen));
    kept.draw(driver.window());
    // A new frame has no earlier drawing to keep, so it serves as the reference. Had the second
    // draw of the kept one missed the new image, the rows under the pin would differ.
    NXFrame full(driver.window()->bounds().size, 2);
    full.draw(driver.window());
    // Rows are compared one by one because each frame has its own stride. The stride is in bytes
    // and the pixels are four bytes each, hence the division by 4; only the visible width is
    // compared, not any padding after it.
    for (int y = 0; y < full.height(); ++y)
        ASSERT_EQ(std::memcmp(kept.pixels() + static_cast<size_t>(y) * kept.stride() / 4, full.pixels() + static_cast<size_t>(y) * full.stride() / 4,
                              static_cast<size_t>(full.width()) * 4),
                  0)
            << "row " << y;
}
