// The phone tab set's stops: the home page with today's alerts and their
// panel, the school periods, the more menu, the disclaimer, the family
// numbers with the add alert, the sync interval, and an invitation sent to a
// contact of the address book. The double keeps the phone's records from
// here on.

#include "app/HomeDetailAlertInfoView.h"
#include "appshell/nemkAppDelegate.h"
#include "phone/FamilyViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "phone/UserSettingController.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/PhoneRecords.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/TabSet.h"

namespace {

// One phone goes by two keys in these steps: status and positions are filed under this one, family
// numbers and invitations under the user ID below.
const char* const kPhone = tour::kDemoPhone;
const char* const kPhoneUser = "1002";  // the user ID the device list gives the phone

// The records live in a function-local static, so what one step sets is still there for the next.
// Only the phone home step calls serve, so a step that merely fills the records, as the
// invitations step does, needs that one to have run first.
servicedouble::PhoneRecords& records()
{
    static servicedouble::PhoneRecords phone;
    return phone;
}

// Null when the delegate is gone or of another class. openTab and goBack use the result unchecked,
// so they need the app's delegate in place.
nemkAppDelegate* app()
{
    return dynamic_cast<nemkAppDelegate*>(UIApplication::sharedApplication().delegate.lock().get());
}

// Finds a screen through its views: the first view whose controller is a T leads back to that
// controller. The search has already tested the type, which is why a static_cast is enough
// afterwards. Null means no such screen is showing, and openTab and openRow turn that into a
// failure through require.
template <class T>
T* screen(tour::Tour& tour)
{
    auto* v = tour.driver.findView([](UIView& v) { return dynamic_cast<T*>(v.viewController()) != nullptr; });
    return v ? static_cast<T*>(v->viewController()) : nullptr;
}

// Lets the workers answer and the messages fade.
void settle(tour::Tour& tour)
{
    // The wait comes twice because moving the clock can itself start an exchange: the first wait
    // ends those under way, the second those begun during the 2.5 seconds. With the last second a
    // call moves the clock 3.5 seconds by itself, so a stop that should show a passing message has
    // to come before it.
    tour::letExchangesEnd(tour);
    tour.driver.advanceClock(2.5);
    tour::letExchangesEnd(tour);
    tour.driver.advanceClock(1.0);
}

// Looks a tab up by the class of its root controller, not by a fixed index, so the steps don't
// depend on the order of the tabs. The tab comes back at its root screen, whatever an earlier step
// left open on it.
template <class T>
T* openTab(tour::Tour& tour)
{
    auto* tabs = app()->tabBarController.get();
    // Button i belongs to controller i, and the loop stops at the end of the shorter list.
    for (size_t i = 0; i < tabs->viewControllers().size() && i < tabs->buttons().size(); ++i) {
        auto* nav = static_cast<UINavigationController*>(tabs->viewControllers()[i].get());
        if (!dynamic_cast<T*>(nav->viewControllers().front().get())) continue;
        // Popping comes before the tap, so that the search below meets the root screen and not one
        // still pushed over it.
        nav->popToRootViewControllerAnimated(false);
        if (!tour.driver.tap(tabs->buttons()[i].get())) throw tour::Failure("the tab's button takes no finger");
        settle(tour);
        return tour.require(screen<T>(tour), "tab screen");
    }
    throw tour::Failure("no such tab in the phone's set");
}

// Taps the middle of the caption in window coordinates, where a finger would land: a label of 200
// by 40 is touched at (100, 20) of its own bounds. The tap's result isn't looked at; a row that
// didn't open shows up as the missing screen in require.
template <class T>
T* openRow(tour::Tour& tour, UILabel* caption)
{
    const CGRect b = caption->bounds();
    tour.driver.tapAt(caption->convertPoint(CGPointMake(b.size.width / 2, b.size.height / 2), nullptr));
    settle(tour);
    return tour.require(screen<T>(tour), "screen of the row");
}

// The user leaves the screen on top of the tab chosen by its back button.
void goBack(tour::Tour& tour)
{
    auto* nav = static_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
    UIViewController* top = tour.require(nav, "tab")->topViewController().get();
    auto back = top ? top->navigationItem()->leftBarButtonItem : nullptr;
    // A root screen is refused even if it has a left button, since that button can't lead back
    // within the tab.
    if (!back || top == nav->viewControllers().front().get()) throw tour::Failure("no way back from the screen on top");
    if (!tour.driver.tapBarButtonItem(back.get())) throw tour::Failure("the back button takes no finger");
    settle(tour);
    // The old pointer is only compared here, never followed, because the popped screen may already
    // be destroyed.
    if (nav->topViewController().get() == top) throw tour::Failure("the back button left the screen on top");
}

}  // namespace

NX_TOUR_STEP(400, "phone home")
{
    // The records are hooked up and filled before the tab opens, so that the page's first requests
    // already find them.
    records().serve(tour.service);
    records().setStatus(kPhone, {"1", "3", "2", "0", "2", "0", "1"});
    records().setPositions(kPhone, servicedouble::PhoneRecords::demoDay(servicedouble::fillDates("{DATE-0}")));
    records().setFamily(kPhoneUser, {{"13800138000", "Dad", "亲情", "0", "2026-11-10 19:00:00", "0"},
                                     {"13800138001", "Mum", "亲情", "0", "2026-11-10 19:01:00", "0"},
                                     {"01062751234", "Class teacher", "学校", "0", "2026-11-28 08:30:00", "1"}});
    auto* home = openTab<PhoneHomeViewCtrl>(tour);
    if (!tour.driver.tapBarButtonItem(home->navigationItem()->rightBarButtonItem.get()))
        throw tour::Failure("the refresh button takes no finger");
    tour.waitFor([&] { return home->isShowAlertDetailInfo(); }, "the phone's alerts");
    settle(tour);
    tour.stop("phone-home", "Phone home page: today's alerts, restrict mode, location, one-key lock and cut");
    tour.driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag));
    tour.stop("phone-alerts", "The alert line opened: today's blocked sites and programs");
    tour.driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kDetailRowTag));
    settle(tour);
    auto* list = tour.require(screen<HomeDetailAlertInfoView>(tour), "today's harmful sites");
    tour.stop("phone-alert-list", "Today's harmful sites, from the first alert row");
    // Popped directly, without the back button. The home page is the tab's root, so the pointer to
    // it stays good for the tap that follows.
    list->navigationController()->popViewControllerAnimated(false);
    settle(tour);
    tour.driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag));
}

NX_TOUR_STEP(410, "phone periods")
{
    auto* tab = openTab<SwTimeHighSettingController>(tour);
    settle(tour);  // the grid reads the protect mode after the week
    tour.stop("phone-periods", "Phone time settings: the hour grid of a home-managed phone");
    // The segmented control is hidden for a phone without a school side; the step then ends with
    // the hour grid as its one stop.
    if (!tab->seg->hidden()) {
        if (!tour.driver.tapSegment(tab->seg.get(), 1)) throw tour::Failure("the school segment cannot be tapped");
        settle(tour);
        settle(tour);
        tour.stop("phone-school-periods", "The school periods by weekday");
    }
}

// The phone managed by its school: the time tab's school side, a day opened
// and one of its periods deleted as a table row is.
NX_TOUR_STEP(470, "school periods")
{
    // A copy of the demo's device list is edited in memory, so the demo account's own data stays
    // as it was.
    std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
    // The pattern runs from the phone's ID to the word Home, so that it fits this phone's entry
    // alone and ends exactly at the word to be replaced.
    const std::string home = std::string("<BID>") + kPhone + "</BID><Nick>Tom's phone</Nick><IsOnline>1</IsOnline>"
                             "<TaoCan>A</TaoCan><EquipType>Phone</EquipType><ManageType>Home";
    const size_t at = devices.find(home);
    if (at == std::string::npos) throw tour::Failure("the demo's phone is not listed as home-managed");
    // Only the last four characters of the match, "Home", are exchanged. A match at 100 that is
    // 130 long has them at 226; the closing tag behind them stays.
    devices.replace(at + home.size() - 4, 4, "School");
    // The changed list has to be in place before the new login, which is followed by choosing the
    // phone from it again.
    tour.service.reply("RQManageUser", servicedouble::fillDates(devices));
    tour::backToLogin(tour);
    tour::chooseDevice(tour, tour::logIn(tour), kPhone);
    settle(tour);
    auto* tab = openTab<SwTimeHighSettingController>(tour);
    if (tab->seg->hidden()) throw tour::Failure("the phone is not school-managed");
    if (!tour.driver.tapSegment(tab->seg.get(), 1)) throw tour::Failure("the school segment cannot be tapped");
    settle(tour);
    settle(tour);
    if (!tour.driver.tapRow(tab->tableView(), NSIndexPath::indexPathForRow(0, 0))) throw tour::Failure("Monday cannot be tapped");
    settle(tour);
    tour.stop("phone-school-monday", "Monday's school periods");
    UITableView* table = tab->tableView();
    // Row 1 is the one deleted, so the table needs two rows; the count is tested first and
    // deleteRow is not tried on a shorter table.
    if (table->numberOfRowsInSection(0) < 2 || !tour.driver.deleteRow(table, NSIndexPath::indexPathForRow(1, 0)))
        throw tour::Failure("Monday has no period to delete");
    // The deletion's exchange ends and its reply is shown before the stop's
    // picture moves the clock, however long the reply takes.
    tour::letExchangesEnd(tour);
    tour.stop("phone-period-deleted", "Monday's period deleted: gone from every day it was on");
    settle(tour);
}

NX_TOUR_STEP(420, "phone more")
{
    auto* menu = openTab<PhoneMoreViewController>(tour);
    tour.stop("phone-more", "Phone more menu");
    // The returned screen isn't needed, but the call still fails the tour if the disclaimer
    // doesn't open.
    openRow<DisclaimerViewController>(tour, menu->lblDisclaimer.get());
    tour.stop("phone-disclaimer", "Disclaimer with the service's address and hotline");
    goBack(tour);
}

NX_TOUR_STEP(430, "family numbers")
{
    auto* menu = openTab<PhoneMoreViewController>(tour);
    auto* family = openRow<FamilyViewController>(tour, menu->lblRelatives.get());
    tour.stop("family-numbers", "Family numbers, the school number in blue");
    tour.driver.tap(family->btnAdd.get());
    tour.driver.type(family->phoneNo_.get(), "13712345678");
    tour.driver.type(family->phoneName_.get(), "Gran");
    tour.stop("family-add", "Adding a family number");
    // Button 0 confirms the add alert, and the settling after it gives the list time to show the
    // new number.
    tour.driver.pressAlertButton(0);
    settle(tour);
    tour.stop("family-added", "The new number in the list");
    goBack(tour);
}

NX_TOUR_STEP(440, "sync interval")
{
    auto* menu = openTab<PhoneMoreViewController>(tour);
    auto* sync = openRow<UserSettingController>(tour, menu->lblSysTimeSetting.get());
    tour.stop("sync-interval", "How often the phone checks in");
    // Emptied first, so that the field holds just the 0 whatever interval was loaded into it.
    sync->textTime->setText("");
    tour.driver.type(sync->textTime.get(), "0");
    tour.driver.tap(sync->btnSave.get());
    // The stop comes before settle, whose clock moves would let the refusal message fade.
    tour.stop("sync-zero", "An interval of 0 is refused");
    settle(tour);
    goBack(tour);
}

NX_TOUR_STEP(450, "invitations")
{
    // The address book is shared by the whole app, so this one contact is removed again at the end
    // of the step.
    auto contact = std::make_shared<ABRecord>();
    contact->lastName = "Wang";
    contact->firstName = "Fang";
    contact->phones = {"137-1234-5678"};
    ABAddressBook::setPeople({contact});
    // One older invitation is there from the start, so the last stop can show the new one placed
    // ahead of it.
    records().setInvitations(kPhoneUser, {{"13700137001", "Zhao Lei", "2026-12-08 20:14:00"}});
    auto* menu = openTab<PhoneMoreViewController>(tour);
    auto* list = openRow<InviteFriendsViewController>(tour, menu->lblInvite.get());
    tour.driver.tap(list->btnAdd.get());
    settle(tour);
    tour.stop("invite-panel", "Invitations with the invite panel");
    tour.driver.tap(list->btnByTelephone.get());
    settle(tour);
    // The picker is presented modally over the navigation controller, so it is taken from there
    // and not from the navigation stack.
    auto* picker = tour.require(dynamic_cast<ABPeoplePickerNavigationController*>(
                                    list->navigationController()->modalViewController().get()),
                                "people picker");
    tour.stop("invite-contacts", "Choosing a contact");
    if (!tour.driver.tapRow(picker->list()->tableView(), NSIndexPath::indexPathForRow(0, 0)))
        throw tour::Failure("the first contact cannot be tapped");
    settle(tour);
    tour.stop("invite-composer", "The invitation SMS");
    // Ends the composer as if the user had sent the message; the invitation is recorded after that
    // result.
    tour.driver.finishComposer(NXComposeSent);
    settle(tour);
    settle(tour);
    tour.driver.tap(list->btnAdd.get());
    settle(tour);
    tour.stop("invitations", "The invitation recorded, first on page 1");
    ABAddressBook::setPeople({});
    goBack(tour);
}
