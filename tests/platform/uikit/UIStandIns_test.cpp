// Standalone layers, transactions, the keyboard's notifications, device
// orientation, table footers, toolbars with flexible space, navigation
// prompts and action sheets holding their own subviews.

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIToolbar.h"

namespace {

// Snapshots are compared with these for exact equality, alpha included, so a sample point has to
// lie well inside a flat patch of colour and not on the seam between two.
const NXPixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// A picture of w x h pixels at a scale: left half red, right half blue.
std::shared_ptr<UIImage> halves(int w, int h, CGFloat scale = 1)
{
    // The size is given in points and the context multiplies it by the scale, so dividing first
    // yields exactly w x h pixels: 20 pixels at scale 2 are asked for as 10 points. The fills
    // below are in points too, which is why they divide as well.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w / scale, h / scale), false, scale);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, w / scale / 2, h / scale));
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(w / scale / 2, 0, w / scale / 2, h / scale));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

NXPixel at(const std::shared_ptr<UIImage>& image, double x, double y) { return NXImagePixelAt(image, CGPointMake(x, y)); }

// Records each post of the named notifications in the order they arrive, with the keyboard's end
// frame. The observers capture this object's address, so a Listener must stay where it was made: a
// copy or a move would leave them writing to the old one.
struct Listener {
    std::vector<std::pair<NSString, CGRect>> posts;
    std::vector<id> tokens;
    Listener(std::initializer_list<NSString> names)
    {
        for (const auto& name : names)
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, [this](const auto& n) {
                // A post with no end frame, or with something other than a boxed rectangle under
                // that key, is still recorded, with CGRectZero. It then shows up as a wrong frame
                // in the comparison instead of as a missing post.
                auto it = n->userInfo().find(UIKeyboardFrameEndUserInfoKey);
                auto* box = it == n->userInfo().end() ? nullptr : dynamic_cast<NSBox<CGRect>*>(it->second.get());
                posts.emplace_back(n->name(), box ? box->value : CGRectZero);
            }));
    }
    ~Listener()
    {
        // The default centre outlives the test, and an observer left in it would write into a
        // destroyed vector at the next post.
        for (const auto& t : tokens) NSNotificationCenter::defaultCenter()->removeObserver(t.get());
    }
};

}  // namespace

TEST(CALayerStandalone, ContentsPlacedByGravityAndScale)
{
    struct Case {
        const char* name;
        NSString gravity;
        CGFloat scale;
        // A negative outsideX means the picture covers the whole layer, so there is no bare point
        // to sample.
        CGFloat redX, blueX, outsideX;  // points expected red, blue, and bare (white)
    };
    // A 40 x 20 layer at (0, 0) holding a 10 x 10 pixel picture.
    const Case cases[] = {
        {"resize", kCAGravityResize, 1, 5, 35, -1},
        {"aspect fit", kCAGravityResizeAspect, 1, 15, 25, 5},
        {"centre at scale 2", kCAGravityCenter, 2, 18, 21, 15},
    };
    // Resize stretches the picture over all 40 points, with the seam at 20. Aspect fit makes it 20
    // x 20, from x = 10 to 30, so 5 is bare. Centred at scale 2, its 10 pixels are 5 points wide,
    // from 17.5 to 22.5, which leaves only 2.5 points of each colour to hit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = UIView::initWithFrame(CGRectMake(0, 0, 40, 20));
        view->setBackgroundColor(UIColor::whiteColor());
        auto layer = CALayer::layer();
        layer->setFrame(CGRectMake(0, 0, 40, 20));
        layer->contents = halves(10, 10);
        layer->contentsGravity = c.gravity;
        layer->contentsScale = c.scale;
        view->layer()->addSublayer(layer);
        auto image = NXSnapshotImage(view.get());
        EXPECT_EQ(at(image, c.redX, 10), kRed);
        EXPECT_EQ(at(image, c.blueX, 10), kBlue);
        if (c.outsideX >= 0) {
            EXPECT_EQ(at(image, c.outsideX, 10), kWhite);
        }
    }
}

TEST(CALayerStandalone, TransformHiddenAndTheTree)
{
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 40, 20));
    view->setBackgroundColor(UIColor::whiteColor());
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(10, 0, 20, 20));
    // A layer's position is where its anchor point lies, by default the middle of its frame: 10 +
    // 20 / 2 across and 20 / 2 down.
    EXPECT_EQ(layer->position, CGPointMake(20, 10));
    layer->contents = halves(20, 20);
    view->layer()->addSublayer(layer);
    layer->setAffineTransform(CGAffineTransformMakeRotation(M_PI));  // about its middle
    auto image = NXSnapshotImage(view.get());
    // Half a turn about x = 20 takes x to 40 - x, so the red half, drawn from 10 to 20, now covers
    // 20 to 30. The layer still spans 10 to 30, and 5 stays bare.
    EXPECT_EQ(at(image, 12, 10), kBlue);
    EXPECT_EQ(at(image, 28, 10), kRed);
    EXPECT_EQ(at(image, 5, 10), kWhite);
    layer->hidden = true;
    EXPECT_EQ(at(NXSnapshotImage(view.get()), 12, 10), kWhite);

    auto other = CALayer::layer();
    other->addSublayer(layer);  // moves
    EXPECT_TRUE(view->layer()->sublayers().empty());
    EXPECT_EQ(layer->superlayer(), other.get());
    layer->removeFromSuperlayer();
    EXPECT_EQ(layer->superlayer(), nullptr);
    EXPECT_TRUE(other->sublayers().empty());
}

TEST(CATransaction, DurationAndDisabledActionsPerTransaction)
{
    // The record of committed transactions is shared by the whole process; without this, ones left
    // by earlier tests would upset the count and the indexes below.
    CATransaction::clearCommittedTransactions();
    EXPECT_EQ(CATransaction::animationDuration(), 0.25);
    EXPECT_FALSE(CATransaction::disableActions());
    CATransaction::begin();
    CATransaction::setAnimationDuration(0.18);
    CATransaction::begin();  // a nested one starts from the outer one's settings
    EXPECT_EQ(CATransaction::animationDuration(), 0.18);
    CATransaction::setDisableActions(true);
    CATransaction::commit();
    // What the nested transaction set ended with its commit and did not leak into the outer one,
    // which is still open here.
    EXPECT_FALSE(CATransaction::disableActions());
    CATransaction::commit();
    CATransaction::commit();  // nothing open: ignored
    // Transactions are recorded as they commit, so the inner one comes first and the outer second.
    // The surplus commit adds no entry.
    ASSERT_EQ(CATransaction::committedTransactions().size(), 2u);
    EXPECT_TRUE(CATransaction::committedTransactions()[0].disableActions);
    EXPECT_EQ(CATransaction::committedTransactions()[1].duration, 0.18);
    EXPECT_FALSE(CATransaction::committedTransactions()[1].disableActions);
}

TEST(UIKeyboard, ShowsForTheFirstFieldAndHidesWhenEditingEnds)
{
    NXUITestDriver driver;
    Listener listener{UIKeyboardWillShowNotification, UIKeyboardWillHideNotification};
    auto a = UITextField::initWithFrame(CGRectMake(0, 0, 100, 30));
    auto b = UITextField::initWithFrame(CGRectMake(0, 40, 100, 30));
    driver.window()->addSubview(a);
    driver.window()->addSubview(b);
    ASSERT_TRUE(a->becomeFirstResponder());
    ASSERT_TRUE(b->becomeFirstResponder());  // the focus moves: the keyboard stays
    EXPECT_TRUE(b->resignFirstResponder());
    ASSERT_TRUE(a->becomeFirstResponder());
    a->removeFromSuperview();  // leaving the window ends editing
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_EQ(driver.window()->firstResponder(), nullptr);
    // The keyboard is 216 points high and the screen ends at 264 + 216 = 480. Hidden, it keeps its
    // size and lies just below that edge.
    const CGRect up = CGRectMake(0, 264, 320, 216), down = CGRectMake(0, 480, 320, 216);
    // Two shows and two hides: one pair for the run from a to b, ended by resigning, and one for a
    // alone, ended by its removal. A hide and show as the focus moved would make six.
    EXPECT_EQ(listener.posts, (std::vector<std::pair<NSString, CGRect>>{{UIKeyboardWillShowNotification, up},
                                                                         {UIKeyboardWillHideNotification, down},
                                                                         {UIKeyboardWillShowNotification, up},
                                                                         {UIKeyboardWillHideNotification, down}}));
}

TEST(UIDevice, OrientationNotificationsOnlyWhileGenerated)
{
    NXUITestDriver driver;
    UIDevice& device = UIDevice::currentDevice();
    int posts = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(UIDeviceOrientationDidChangeNotification, nullptr,
                                                                           [&](const auto&) { ++posts; });
    EXPECT_EQ(device.orientation(), UIDeviceOrientationUnknown);
    device.setOrientation(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(posts, 0);
    device.beginGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    // An orientation set before generating began is kept, though it was not posted. Beginning
    // posts nothing for it either, or the count below would be 2.
    EXPECT_EQ(device.orientation(), UIDeviceOrientationLandscapeLeft);
    device.setOrientation(UIDeviceOrientationPortrait);
    device.setOrientation(UIDeviceOrientationPortrait);  // no change, no post
    EXPECT_EQ(posts, 1);
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_TRUE(device.isGeneratingDeviceOrientationNotifications());  // they nest
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
    // The block holds a reference to the local counter, so it has to be gone from the centre
    // before the test returns. The checks above are all EXPECTs, which lets a failing run get here
    // too.
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

namespace {

// Serves as both data source and delegate: the footer's title is asked of the one role and its
// height of the other. Only section 1 answers with either; section 0 gives an empty title and no
// height.
struct FooterSource : UITableViewDataSource, UITableViewDelegate {
    std::optional<NSInteger> numberOfSectionsInTableView(UITableView*) override { return 2; }
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger s) override { return s == 0 ? 2 : 1; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath) override
    {
        return UITableViewCell::initWithStyle(UITableViewCellStyleDefault, NSString());
    }
    NSString tableView_titleForFooterInSection(UITableView*, NSInteger s) override { return s == 1 ? "Sent securely." : NSString(); }
    std::optional<CGFloat> tableView_heightForFooterInSection(UITableView*, NSInteger s) override
    {
        return s == 1 ? std::optional<CGFloat>(30) : std::nullopt;
    }
};

}  // namespace

TEST(UITableViewFooters, FootersSitBelowTheirSectionsRows)
{
    auto source = std::make_shared<FooterSource>();
    auto table = UITableView::initWithFrame(CGRectMake(0, 0, 320, 400), UITableViewStyleGrouped);
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    // Section 0's two rows of 44 points end at 88, and section 1's row starts right there, so a
    // section without a footer takes no extra room even in a grouped table.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), CGRectMake(0, 88, 320, 44));
    EXPECT_EQ(table->contentSize().height, 88 + 44 + 30);
    UILabel* footer = nullptr;
    for (const auto& v : table->subviews())
        if (auto* l = dynamic_cast<UILabel*>(v.get()); l && l->text() == "Sent securely.") footer = l;
    ASSERT_NE(footer, nullptr);
    // The footer starts where the last row ends, 88 + 44 = 132, and its 30 points close the
    // content at 162.
    EXPECT_EQ(footer->frame(), CGRectMake(0, 132, 320, 30));
}

TEST(UIToolbar, FlexibleSpacesShareTheRest)
{
    auto bar = UIToolbar::initWithFrame(CGRectMake(0, 0, 320, 44));
    // Makes a new item at each call, so the bar gets two separate spaces and not one item listed
    // twice.
    auto flexible = [] { return UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, SEL()); };
    auto middle = UIBarButtonItem::initWithTitle("OK", UIBarButtonItemStyleBordered, nullptr, SEL());
    bar->setItems({flexible(), middle, flexible()});
    const CGRect f = middle->barView()->frame();
    // The button's width depends on its title, so it is read back. Equal spaces on both sides
    // centre the button whatever that width is.
    EXPECT_EQ(f.origin.x, (320 - f.size.width) / 2);
    auto cancel = UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemCancel, nullptr, SEL());
    EXPECT_EQ(dynamic_cast<UIButton*>(cancel->barView().get())->currentTitle(), "Cancel");
    // The last item keeps the bar's margin from its end, as the first does.
    bar->setItems({cancel, flexible(), middle});
    EXPECT_EQ(cancel->barView()->frame().origin.x, 5);
    // 320 less the margin of 5. The single flexible space takes up all that the two buttons leave.
    EXPECT_EQ(CGRectGetMaxX(middle->barView()->frame()), 315);
}

TEST(UINavigationBar, APromptMakesTheBarTaller)
{
    auto bar = UIView::initWithFrame<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>();
    item->title = "Title";
    bar->pushNavigationItem(item, false);
    EXPECT_EQ(bar->sizeThatFits(CGSizeZero).height, 44);
    item->prompt = "Log in";
    bar->sizeToFit();
    bar->pushNavigationItem(item, false);
    // The usual 44 points plus a strip of 30 for the prompt, which the label's frame below fills
    // across the top.
    EXPECT_EQ(bar->frame().size.height, 74);
    // The prompt's label is expected to be the bar's first subview; anything but a label there
    // makes the cast null and ends the test before it is used.
    auto* prompt = dynamic_cast<UILabel*>(bar->subviews().front().get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), "Log in");
    EXPECT_EQ(prompt->frame(), CGRectMake(0, 0, 320, 30));
}

TEST(UIActionSheet, GrowsToHoldItsOwnSubviews)
{
    NXUITestDriver driver;
    auto sheet = UIActionSheet::init();
    sheet->addButtonWithTitle(" ");
    auto content = UIView::initWithFrame(CGRectMake(0, 44, 320, 216));
    sheet->addSubview(content);
    sheet->showInView(driver.window());
    // The added view reaches down to 44 + 216 = 260, which becomes the sheet's height, and the
    // sheet rests on the bottom of the window: 480 - 260 = 220.
    EXPECT_EQ(sheet->frame(), CGRectMake(0, 220, 320, 260));
}
