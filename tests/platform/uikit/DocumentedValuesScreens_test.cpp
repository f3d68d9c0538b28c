// What a person feels of alerts and screen slides, against the phone
// platform's documented (or measured) values: each row names the value and
// where it comes from, and measures it through the touch path on the
// virtual clock.

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

namespace {

struct Chosen : UIAlertViewDelegate {
    NSInteger index = -1;
    void alertView_clickedButtonAtIndex(UIAlertView*, NSInteger i) override { index = i; }
};

// The buttons a finger meets down a column of an alert (at a share of its
// width), top to bottom, each once: a fresh alert is shown for every tap,
// 2 points apart.
std::string buttonsDownColumn(NXUITestDriver& driver, const std::vector<NSString>& others, double share)
{
    std::string met;
    NSInteger last = -1;
    for (CGFloat y = 0;; y += 2) {
        auto chosen = std::make_shared<Chosen>();
        auto alert = UIAlertView::initWithTitle("Title", "Message", chosen, "Cancel", others);
        alert->show();
        const CGRect box = alert->frame();
        if (y >= box.size.height) return met;
        driver.tapAt(CGPointMake(box.origin.x + box.size.width * share, box.origin.y + y));
        if (alert->visible()) alert->dismissWithClickedButtonIndex(0, false);
        driver.letTransitionsEnd();
        if (chosen->index >= 0 && chosen->index != last) met += (met.empty() ? "" : " ") + alert->buttonTitleAtIndex(chosen->index).str();
        last = chosen->index;
    }
}

std::string alertColumns(NXUITestDriver& driver, const std::vector<NSString>& others)
{
    return "left: " + buttonsDownColumn(driver, others, 0.25) + "; right: " + buttonsDownColumn(driver, others, 0.75);
}

// How long after a push (or a pop) a tap in the middle of the screen first
// reaches the screen in front, in steps of a hundredth of a second.
std::string touchesHeldFor(NXUITestDriver& driver, bool pop)
{
    auto root = UIViewController::init<UIViewController>();
    auto next = UIViewController::init<UIViewController>();
    int taps = 0;
    auto nav = UINavigationController::initWithRootViewController(root);
    driver.show(nav);
    auto front = pop ? root : next;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(front->view()->bounds());
    button->addTarget(button, SEL{"tapped", [&taps](NSObject*, const id&) { ++taps; }}, UIControlEventTouchUpInside);
    front->view()->addSubview(button);
    if (pop) nav->pushViewController(next, false);
    if (pop) nav->popViewControllerAnimated(true);
    else nav->pushViewController(next, true);
    int hundredths = 0;
    while (taps == 0 && hundredths < 100) {
        driver.tapAtWithoutWaiting(CGPointMake(160, 240));
        if (taps == 0) {
            driver.advanceClock(0.01);
            ++hundredths;
        }
    }
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << hundredths / 100.0 << " s";
    return out.str();
}

}  // namespace

TEST(DocumentedValues, AlertsAndScreenSlides)
{
    const struct {
        const char* behaviour;
        const char* documented;
        const char* source;
        std::function<std::string(NXUITestDriver&)> measure;
    } rows[] = {
        {"an alert of two buttons lays them side by side, Cancel on the left", "left: Cancel; right: OK",
         "the platform's interface guidelines (alerts); measured",
         [](NXUITestDriver& d) { return alertColumns(d, {"OK"}); }},
        {"an alert of three buttons stacks them, Cancel at the bottom", "left: One Two Cancel; right: One Two Cancel",
         "the platform's interface guidelines (alerts); measured",
         [](NXUITestDriver& d) { return alertColumns(d, {"One", "Two"}); }},
        {"an alert of one button spans its width", "left: Cancel; right: Cancel", "the platform's interface guidelines (alerts)",
         [](NXUITestDriver& d) { return alertColumns(d, {}); }},
        {"a push slides for 0.35 s, touches held until it ends", "0.35 s", "measured (push and pop)",
         [](NXUITestDriver& d) { return touchesHeldFor(d, false); }},
        {"a pop slides for 0.35 s, touches held until it ends", "0.35 s", "measured (push and pop)",
         [](NXUITestDriver& d) { return touchesHeldFor(d, true); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.behaviour) + " (" + row.source + ")");
        NXUITestDriver driver;
        EXPECT_EQ(row.measure(driver), row.documented);
    }
}
