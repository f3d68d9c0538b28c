// The tour's stops on the PC home page: today's status, the alert rows open,
// and today's blocked web sites behind the second row.

#include "app/HomeDetailAlertInfoView.h"
#include "pc/HomeViewCtrl.h"
#include "tools/tour/TabSet.h"

// Runs on the PC tab set that the step of order 190 opened, with its home page in front.
NX_TOUR_STEP(200, "PC home")
{
    HomeViewCtrl* home = tour::screen<HomeViewCtrl>(tour, "PC home page");
    // The use time stays empty until the status has come, so a filled label marks the reply.
    tour.waitFor([&] { return !home->mTodayUserOpenComputerTime->text().str().empty(); }, "the PC's status");
    tour.driver.advanceClock(2);
    tour.stop("pc-home", "PC home page: status, today's use and the one-key commands");
    tour.driver.tap(tour.require(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag), "alert bar"));
    tour.stop("pc-home-alerts", "The alert rows opened");
    // Row tags count up from the first row's, so + 1 is the second row.
    tour.driver.tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kFirstAlertRowTag + 1));
    // The driver searches views, not controllers, so the alert list is recognised by a view whose
    // controller is of its type.
    tour.waitFor([&] { return tour.driver.find<UIView>([](UIView& v) { return dynamic_cast<HomeDetailAlertInfoView*>(v.viewController()); }); },
                 "the alert list's reply");
    tour.driver.advanceClock(1);
    auto* alerts = tour::screen<HomeDetailAlertInfoView>(tour, "alert list");
    tour.stop("pc-alert-list", "Today's forbidden web sites");
    if (!tour.driver.tapBarButtonItem(alerts->navigationItem()->leftBarButtonItem.get()))
        throw tour::Failure("the alert list's back button takes no finger");
    tour.driver.advanceClock(1);
    // The bar belongs to the home page, so this second tap has to wait until the back button has
    // closed the alert list.
    tour.driver.tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag));
}
