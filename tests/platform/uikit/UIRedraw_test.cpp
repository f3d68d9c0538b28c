// What a view shows, changed on a view already on screen the way screens
// change it (a field assigned, a setter called): the next frame, drawn from
// the views' marks alone, is pixel for pixel a full drawing of the window.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextView.h"

namespace {

constexpr CGFloat kScale = 2;

std::shared_ptr<UIImage> solid(CGFloat r, CGFloat g, CGFloat b)
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(24, 24), true, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), r, g, b, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 24, 24));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// One of each kind of view, shown, with a frame drawn.
struct Screen {
    NXUITestDriver driver;
    std::shared_ptr<UILabel> label = UILabel::initWithFrame(CGRectMake(10, 30, 140, 30));
    std::shared_ptr<UIImageView> image = UIImageView::initWithFrame(CGRectMake(160, 30, 24, 24));
    std::shared_ptr<UISwitch> toggle = UISwitch::initWithFrame(CGRectMake(200, 30, 0, 0));
    std::shared_ptr<UISegmentedControl> segments = UISegmentedControl::initWithItems({"One", "Two"});
    std::shared_ptr<UIPageControl> pages = UIPageControl::initWithFrame(CGRectMake(200, 70, 100, 20));
    std::shared_ptr<UITextField> field = UITextField::initWithFrame(CGRectMake(10, 110, 70, 30));
    std::shared_ptr<UITextField> hint = UITextField::initWithFrame(CGRectMake(80, 110, 70, 30));  // empty: its placeholder shows
    std::shared_ptr<UITextView> text = UITextView::initWithFrame(CGRectMake(160, 100, 150, 50));
    std::shared_ptr<UIView> box = UIView::initWithFrame(CGRectMake(10, 160, 80, 60));
    std::shared_ptr<UIView> outside = UIView::initWithFrame(CGRectMake(60, 40, 60, 40));  // in the box, past its corner
    std::shared_ptr<UIView> plate = UIView::initWithFrame(CGRectMake(150, 170, 80, 40));
    std::shared_ptr<CALayer> sublayer = CALayer::layer();
    std::shared_ptr<UIToolbar> toolbar = UIToolbar::initWithFrame(CGRectMake(0, 240, 320, 44));
    std::shared_ptr<UINavigationBar> bar = UIView::initWithFrame<UINavigationBar>(CGRectMake(0, 290, 320, 44));
    NXFrame frame{CGSizeMake(320, 480), kScale};

    Screen()
    {
        UIWindow* w = driver.window();
        w->setBackgroundColor(UIColor::whiteColor());
        label->setText("A label");
        label->highlightedTextColor = UIColor::redColor();
        image->image = solid(0, 0, 1);
        image->highlightedImage = solid(1, 0, 0);
        segments->setFrame(CGRectMake(10, 70, 180, 30));
        segments->setSelectedSegmentIndex(0);
        pages->setNumberOfPages(4);
        pages->setBackgroundColor(UIColor::blackColor());  // its dots are white
        field->setText("typed");
        hint->placeholder = "Name";
        text->setText("Some lines of text in a text view.");
        box->setBackgroundColor(UIColor::blueColor());
        outside->setBackgroundColor(UIColor::greenColor());
        box->addSubview(outside);
        plate->setBackgroundColor(UIColor::orangeColor());
        sublayer->setFrame(CGRectMake(4, 4, 30, 20));
        sublayer->contents = solid(0, 0.6, 0);
        plate->layer()->addSublayer(sublayer);
        for (const auto& v : std::initializer_list<std::shared_ptr<UIView>>{label, image, toggle, segments, pages, field, hint, text, box,
                                                                             plate, toolbar, bar})
            w->addSubview(v);
        frame.draw(w);
    }

    // Where the frame drawn from the marks differs from a full drawing ("" when nowhere).
    std::string differenceFromFullFrame()
    {
        frame.draw(driver.window());
        NXFrame full(CGSizeMake(320, 480), kScale);
        full.draw(driver.window());
        for (int y = 0; y < frame.height(); ++y) {
            const uint32_t* a = frame.pixels() + static_cast<size_t>(y) * frame.stride() / 4;
            const uint32_t* b = full.pixels() + static_cast<size_t>(y) * full.stride() / 4;
            for (int x = 0; x < frame.width(); ++x)
                if (a[x] != b[x]) return "first differing point at (" + std::to_string(x / kScale) + ", " + std::to_string(y / kScale) + ")";
        }
        return "";
    }
};

struct Change {
    const char* name;
    std::function<void(Screen&)> make;
};

const Change kChanges[] = {
    {"label's font", [](Screen& s) { s.label->font = UIFont::boldSystemFontOfSize(20); }},
    {"label's text colour", [](Screen& s) { s.label->textColor = UIColor::blueColor(); }},
    {"label highlighted", [](Screen& s) { s.label->highlighted = true; }},
    {"label's shadow", [](Screen& s) { s.label->shadowColor = UIColor::grayColor(); }},
    {"label's alignment", [](Screen& s) { s.label->textAlignment = UITextAlignmentRight; }},
    {"image view's image", [](Screen& s) { s.image->image = solid(0, 1, 0); }},
    {"image view highlighted", [](Screen& s) { s.image->highlighted = true; }},
    {"switch turned on", [](Screen& s) { s.toggle->setOn(true); }},
    {"switch tapped", [](Screen& s) { s.driver.tap(s.toggle.get()); }},
    {"segment chosen in code", [](Screen& s) { s.segments->setSelectedSegmentIndex(1); }},
    {"segments emptied", [](Screen& s) { s.segments->removeAllSegments(); }},
    {"segment tapped", [](Screen& s) { s.driver.tapAt(s.segments->convertPoint(CGPointMake(150, 15), nullptr)); }},
    {"segment's title", [](Screen& s) { s.segments->setTitle("Uno", 0); }},
    {"segments' tint", [](Screen& s) { s.segments->tintColor = UIColor::redColor(); }},
    {"page control's page", [](Screen& s) { s.pages->setCurrentPage(2); }},
    {"field's placeholder", [](Screen& s) { s.hint->placeholder = "Your name"; }},
    {"field's font", [](Screen& s) { s.field->font = UIFont::systemFontOfSize(12); }},
    {"field's text colour", [](Screen& s) { s.field->textColor = UIColor::redColor(); }},
    {"field made secure", [](Screen& s) { s.field->secureTextEntry = true; }},
    {"field's border", [](Screen& s) { s.field->borderStyle = UITextBorderStyleRoundedRect; }},
    {"text view's colour", [](Screen& s) { s.text->textColor = UIColor::redColor(); }},
    {"layer's corner radius", [](Screen& s) { s.box->layer()->cornerRadius = 12; }},
    {"layer's border", [](Screen& s) {
         s.box->layer()->borderColor = UIColor::blackColor();
         s.box->layer()->borderWidth = 3;
     }},
    {"layer clips its subviews", [](Screen& s) { s.box->layer()->masksToBounds = true; }},
    {"layer turned", [](Screen& s) { s.box->layer()->setTransform(CATransform3DMakeRotation(0.6, 0, 0, 1)); }},
    {"sublayer hidden", [](Screen& s) { s.sublayer->hidden = true; }},
    {"sublayer turned", [](Screen& s) { s.sublayer->setAffineTransform(CGAffineTransformMakeRotation(0.5)); }},
    {"sublayer moved", [](Screen& s) { s.sublayer->setFrame(CGRectMake(40, 10, 30, 20)); }},
    {"sublayer removed", [](Screen& s) { s.sublayer->removeFromSuperlayer(); }},
    {"toolbar's tint", [](Screen& s) { s.toolbar->tintColor = UIColor::redColor(); }},
    {"toolbar's style", [](Screen& s) { s.toolbar->barStyle = UIBarStyleBlack; }},
    {"navigation bar's tint", [](Screen& s) { s.bar->tintColor = UIColor::greenColor(); }},
    {"navigation bar made translucent", [](Screen& s) { s.bar->setTranslucent(true); }},
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class Redraws : public testing::TestWithParam<Change> {};

TEST_P(Redraws, AFrameFromTheMarksIsAFullDrawing)
{
    Screen screen;
    ASSERT_EQ(screen.differenceFromFullFrame(), "") << "before the change";
    GetParam().make(screen);
    EXPECT_EQ(screen.differenceFromFullFrame(), "");
}

std::string caseName(const testing::TestParamInfo<Change>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Views, Redraws, testing::ValuesIn(kChanges), caseName);

}  // namespace
