// Invitations driven as a parent sends them: the list page by page, a
// contact picked from the address book or a number typed, the SMS composer,
// and the invitation recorded once the SMS has gone.

#include <set>

#include "app/ScreenKit.h"
#include "exchange/ListPaging.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "tests/phone/PhoneFixture.h"

using namespace phonetest;

namespace {

ABRecordRef person(const char* last, const char* first, std::vector<NSString> phones)
{
    auto p = std::make_shared<ABRecord>();
    p->lastName = last ? NSString(last) : NSString();
    p->firstName = first ? NSString(first) : NSString();
    p->phones = std::move(phones);
    return p;
}

class InviteTest : public PhoneTest {
protected:
    explicit InviteTest(bool realTexts = false) : PhoneTest(realTexts)
    {
        MFMessageComposeViewController::setCanSendText(true);
        MFMessageComposeViewController::clearOutbox();
        ABAddressBook::setPeople({person("Wang", "Fang", {"13712345678"}),
                                  person("Li", "Lei", {"138-0000-0001", "139-1234 5678"}), person(nullptr, "Nobody", {})});
        std::vector<servicedouble::Invitation> sent;
        for (int i = 0; i < 10; ++i)
            sent.push_back({"1370000000" + std::to_string(i), "Friend " + std::to_string(i), "2026-12-0" + std::to_string(i % 9 + 1) + " 10:00:00"});
        records.setInvitations(kPhoneUser, sent);
    }
    ~InviteTest() override { ABAddressBook::setPeople({}); }

    InviteFriendsViewController* openInvitations()
    {
        if (!openPhone()) return nullptr;
        auto* menu = openTab<PhoneMoreViewController>();
        if (!menu) return nullptr;
        EXPECT_TRUE(tapRow(menu->lblInvite.get()));
        settle();
        return dynamic_cast<InviteFriendsViewController*>(topScreen());
    }
    std::vector<std::string> pagesAsked() const
    {
        std::vector<std::string> pages;
        for (const auto& e : service.exchanges())
            if (e.type == "RQSHF") {
                const size_t at = e.message.find("<PageIndex>");
                pages.push_back(e.message.substr(at + 11, e.message.find('<', at + 11) - at - 11));
            }
        return pages;
    }
    std::vector<NSString> numbersShown(InviteFriendsViewController* list) const
    {
        std::vector<NSString> out;
        for (const auto& row : list->tableData) out.push_back(row ? row->fID() : NSString("more"));
        return out;
    }
    // A tap on segment i of the list switch, where the finger lands.
    bool tapSegment(UISegmentedControl* seg, NSInteger i) { return driver.tapSegment(seg, i); }
    // Scrolls the list to its end, where the placeholder asks for the next
    // page, and lets the page arrive.
    void scrollToEnd(InviteFriendsViewController* list)
    {
        UITableView* table = list->table.get();
        const CGFloat end = std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height);
        driver.scrollTo(table, CGPointMake(0, end));
        settle();
    }
    // Runs the loop, the clock standing still, until the list has asked for
    // a page since the service heard `asked` of them and the page has come or
    // failed. A page on its way while the clock moves on would run past the
    // service's time-out and fail for that alone.
    bool pageEnded(InviteFriendsViewController* list, size_t asked)
    {
        return driver.pumpUntil([&] { return service.exchangeCount("RQSHF") > asked && !list->fetching(); }, 10);
    }
    // Lets a page's back-off pass a second at a time until the list asks
    // again, then waits for that page as above. The clock moved past the
    // whole back-off at once would fire the ask on the way and carry its
    // exchange past the service's time-out.
    bool backOffEnded(InviteFriendsViewController* list, size_t asked)
    {
        for (int second = 0; second < PageCursor::kLongestDelay && !list->fetching() && service.exchangeCount("RQSHF") == asked;
             ++second) {
            driver.advanceClock(1);
            driver.pumpUntil([&] { return list->fetching(); }, 0.05);
        }
        return pageEnded(list, asked);
    }
    // Runs the loop until no page is on its way. The layout that ends each
    // run may draw the trailing row again and ask: the loop runs once more.
    bool noPageOnItsWay(InviteFriendsViewController* list)
    {
        for (int run = 0; run < 3; ++run)
            if (!driver.pumpUntil([&] { return !list->fetching(); }, 10) || !list->fetching()) break;
        return !list->fetching();
    }
    // Runs the loop, the clock standing still, until the list holds `rows`
    // rows and asks for nothing.
    bool listHolds(InviteFriendsViewController* list, size_t rows)
    {
        return driver.pumpUntil([&] { return !list->fetching() && list->tableData.size() == rows; }, 10);
    }
    ABPeoplePickerNavigationController* picker(InviteFriendsViewController* list) const
    {
        return dynamic_cast<ABPeoplePickerNavigationController*>(list->navigationController()->modalViewController().get());
    }
    void pick(InviteFriendsViewController* list, const char* name)
    {
        auto* picker = this->picker(list);
        ASSERT_NE(picker, nullptr);
        for (size_t i = 0; i < picker->people().size(); ++i)
            if (picker->people()[i]->lastName == NSString(name)) {
                EXPECT_TRUE(driver.tapRow(picker->list()->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(i), 0)));
                break;
            }
        settle();
    }
    MFMessageComposeViewController* composer() const
    {
        return dynamic_cast<MFMessageComposeViewController*>(NXComposeViewController::visibleComposer().get());
    }
    // Opens the invite panel unless it is up.
    void openPanel(InviteFriendsViewController* list)
    {
        if (list->_verPanel->isPopup()) return;
        ASSERT_TRUE(driver.tap(list->btnAdd.get()));
        settle();
    }
    // The page where a number is typed, as the invite panel opens it.
    InviteFriendByManualController* openNumberPage()
    {
        InviteFriendsViewController* list = openInvitations();
        if (!list) return nullptr;
        openPanel(list);
        EXPECT_TRUE(driver.tap(list->btnByInput.get()));
        settle();
        return dynamic_cast<InviteFriendByManualController*>(topScreen());
    }
    void inviteFromBook(InviteFriendsViewController* list, const char* name)
    {
        openPanel(list);
        ASSERT_TRUE(driver.tap(list->btnByTelephone.get()));
        settle();
        pick(list, name);
    }
};

// The parent in New York: an invitation the service stamped in the hour New
// York's clocks skip shows the day the service wrote.
TEST_F(InviteTest, AnInvitationStampedInTheHourTheParentsClocksSkipShowsItsDay)
{
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    records.setInvitations(kPhoneUser, {{"13700000001", "Friend", "2027-03-14 02:30:00"}});
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    auto* cell = driver.find<UITableViewCell>([](UITableViewCell& c) {
        auto* number = dynamic_cast<UILabel*>(c.viewWithTag(InviteFriendsViewController::kNumberTag));
        return number && number->text() == NSString("13700000001");
    });
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(static_cast<UILabel*>(cell->viewWithTag(InviteFriendsViewController::kDateTag))->text(), NSString("2027-03-14"));
}

// The open panel is the list's own: a memory warning while a screen is
// pushed over the list releases its view, and Back shows the panel open,
// its buttons taking the finger.
TEST_F(InviteTest, AnOpenInvitePanelComesBackOpenAfterAMemoryWarning)
{
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    openPanel(list);
    UINavigationController* nav = list->navigationController();
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(list->isViewLoaded());
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(list->_verPanel->isPopup());
    EXPECT_EQ(list->_verPanel->frame(), list->_verPanel->popupRect());
    ASSERT_TRUE(driver.tap(list->btnByTelephone.get()));
    settle();
    EXPECT_NE(picker(list), nullptr);
}

TEST_F(InviteTest, APickedContactIsInvitedRecordedAndListedOnPageOneWithNoRowLost)
{
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    // Ten on page 1 and the placeholder; drawing it asks page 2, which is
    // empty (the last page of 10 is 2), so only the placeholder goes.
    EXPECT_TRUE(list->hasPlaceholder());
    scrollToEnd(list);
    EXPECT_EQ(pagesAsked().back(), "2");
    EXPECT_EQ(list->tableData.size(), 10u);
    EXPECT_FALSE(list->hasPlaceholder());

    inviteFromBook(list, "Wang");
    MFMessageComposeViewController* sms = composer();
    ASSERT_NE(sms, nullptr);
    EXPECT_EQ(sms->recipients(), (std::vector<NSString>{"13712345678"}));
    EXPECT_EQ(sms->body(), NSString("app_sharetofriendssf=13800138000~13712345678"));
    EXPECT_EQ(list->friendSelected, NSString("WangFang"));

    ASSERT_TRUE(driver.finishComposer(NXComposeSent));
    settle();
    settle();
    EXPECT_EQ(MFMessageComposeViewController::outbox().size(), 1u);
    EXPECT_NE(lastMessage("ADSHF").find("<FID>13712345678</FID><FNAME>WangFang</FNAME>"), std::string::npos);
    ASSERT_EQ(records.invitations(kPhoneUser).size(), 11u);
    // Page 1 again: the new invitation first, then the next page below the
    // placeholder, every one of the eleven shown once.
    ASSERT_FALSE(list->tableData.empty());
    ASSERT_TRUE(list->tableData.front());
    EXPECT_EQ(list->tableData.front()->fID(), NSString("13712345678"));
    scrollToEnd(list);
    std::vector<NSString> shown = numbersShown(list);
    EXPECT_EQ(shown.size(), 11u);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(std::unique(shown.begin(), shown.end()), shown.end());
}

// The contacts picker slides up from the bottom of the screen over the
// invitations and back down on its Cancel; the composer slides up once a
// contact is picked and back down on its Cancel. Halfway each screen's top
// lies well down the screen, and a tap then reaches nothing.
TEST_F(InviteTest, ThePickerAndTheComposerSlideUpFromTheBottomAndBackDown)
{
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    UIViewController* nav = list->navigationController();
    const CGFloat rest = UIScreen::mainScreen().applicationFrame().origin.y;
    const CGFloat bottom = CGRectGetMaxY(UIScreen::mainScreen().bounds());
    // The step presents a screen over the presenter (up) or dismisses the one
    // it presented (down).
    const auto slides = [&](UIViewController* presenter, const std::function<void()>& step) {
        std::shared_ptr<UIViewController> screen = presenter->modalViewController();
        const bool up = !screen;
        step();
        if (up) screen = presenter->modalViewController();
        ASSERT_NE(screen, nullptr);
        const auto top = [&] { return screen->view()->convertPoint(CGPointMake(0, 0), nullptr).y; };
        driver.advanceClock(kNXTransitionSeconds / 2);
        EXPECT_GT(top(), rest + 100) << "halfway";
        EXPECT_LT(top(), bottom - 100) << "halfway";
        EXPECT_FALSE(driver.tapAtWithoutWaiting(CGPointMake(160, 300)));
        driver.advanceClock(kNXTransitionSeconds / 2);
        if (up) EXPECT_EQ(top(), rest) << "in place";
        else EXPECT_EQ(screen->view()->window(), nullptr) << "gone";
    };
    const auto cancel = [&](UIViewController* presenter) {
        auto* shown = dynamic_cast<UINavigationController*>(presenter->modalViewController().get());
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(driver.tapBarButtonItem(shown->topViewController()->navigationItem()->rightBarButtonItem.get()));
    };
    const auto byTelephone = [&] {
        openPanel(list);
        ASSERT_TRUE(driver.tap(list->btnByTelephone.get()));
    };
    slides(nav, byTelephone);
    slides(nav, [&] { cancel(nav); });
    byTelephone();
    settle();
    slides(list, [&] {
        ASSERT_TRUE(driver.tapRow(picker(list)->list()->tableView(), NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(driver.pumpUntil([&] { return list->modalViewController() != nullptr; }));
    });
    slides(list, [&] { cancel(list); });
}

TEST_F(InviteTest, ThePlaceholderDrawnAgainWhileAPageIsOnItsWayAsksOnce)
{
    std::vector<servicedouble::Invitation> many;
    for (int i = 0; i < 25; ++i) many.push_back({"1360000" + std::to_string(1000 + i), "F", "2026-12-01 10:00:00"});
    records.setInvitations(kPhoneUser, many);
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    // The placeholder drawn again while page 2 is on its way asks nothing more.
    UITableView* table = list->table.get();
    driver.scrollTo(table, CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    table->reloadData();
    driver.scrollTo(table, CGPointMake(0, 0));
    driver.scrollTo(table, CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    settle();
    scrollToEnd(list);
    scrollToEnd(list);
    const auto pages = pagesAsked();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "2"), 1);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "3"), 1);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "4"), 0);
    EXPECT_EQ(list->tableData.size(), 25u);
    std::vector<NSString> shown = numbersShown(list);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(std::unique(shown.begin(), shown.end()), shown.end());
}

// An invitation sent after page 1 was read shifts the service's pages on:
// every invitation listed is listed once, and none is left out.
TEST_F(InviteTest, AnInvitationSentBetweenTwoPagesListsNoneTwice)
{
    std::vector<servicedouble::Invitation> many;
    for (int i = 0; i < 25; ++i) many.push_back({"1360000" + std::to_string(1000 + i), "F", "2026-12-01 10:00:00"});
    records.setInvitations(kPhoneUser, many);
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tableData.size(), 11u);  // a page and the placeholder
    many.insert(many.begin(), {"13611112222", "New", "2026-12-10 09:00:00"});
    records.setInvitations(kPhoneUser, many);
    scrollToEnd(list);
    scrollToEnd(list);
    scrollToEnd(list);
    std::vector<NSString> shown = numbersShown(list);
    EXPECT_EQ(shown.size(), 25u);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(std::unique(shown.begin(), shown.end()), shown.end()) << "an invitation listed twice";
}

TEST_F(InviteTest, TheContactsLastNumberWithoutHyphensAndTheComposersEndings)
{
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    inviteFromBook(list, "Li");
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(list->phoneSelected, NSString("1391234 5678"));
    EXPECT_EQ(list->friendSelected, NSString("LiLei"));
    ASSERT_TRUE(driver.finishComposer(NXComposeCancelled));
    EXPECT_TRUE(hudSaying("inviteviewctrl_sendcancel"));
    settle();
    EXPECT_EQ(exchangesOf("ADSHF"), 0u);

    inviteFromBook(list, "Wang");
    ASSERT_TRUE(driver.finishComposer(NXComposeFailed));
    NSThread::joinDetachedThreads(10);
    EXPECT_TRUE(hudSaying("inviteviewctrl_sendfail"));
    settle();
    EXPECT_EQ(exchangesOf("ADSHF"), 0u);

    // A refused record says so; the SMS has gone all the same.
    records.refuse("ADSHF");
    inviteFromBook(list, "Wang");
    ASSERT_TRUE(driver.finishComposer(NXComposeSent));
    NSThread::joinDetachedThreads(10);
    driver.pumpUntil([&] { return hudSaying("serviceBackMessage_failed") != nullptr; }, 5);
    EXPECT_TRUE(hudSaying("serviceBackMessage_failed"));
    settle();

    // Without SMS nothing is composed.
    MFMessageComposeViewController::setCanSendText(false);
    openPanel(list);
    ASSERT_TRUE(driver.tap(list->btnByTelephone.get()));
    EXPECT_TRUE(hudSaying("inviteviewctrl_cannotsendsms"));
    EXPECT_EQ(picker(list), nullptr);
}

TEST_F(InviteTest, ATypedNumberOfElevenDigitsIsSent)
{
    InviteFriendByManualController* manual = openNumberPage();
    ASSERT_NE(manual, nullptr);
    driver.type(manual->textNumber.get(), "12345");
    ASSERT_TRUE(driver.tap(manual->btn.get()));
    EXPECT_TRUE(hudSaying("inviteByManual_warn"));
    settle();
    EXPECT_EQ(composer(), nullptr);

    manual->textNumber->setText("");
    driver.type(manual->textNumber.get(), "13712345678");
    ASSERT_TRUE(driver.tap(manual->btn.get()));
    settle();
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->recipients(), (std::vector<NSString>{"13712345678"}));
    ASSERT_TRUE(driver.finishComposer(NXComposeSent));
    NSThread::joinDetachedThreads(10);
    driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 5);
    EXPECT_TRUE(hudSaying("serviceBackMessage_ok"));
    EXPECT_NE(lastMessage("ADSHF").find("<FID>13712345678</FID><FNAME></FNAME>"), std::string::npos);
}

// A refusal of the typed number, while the keyboard is still up, is read
// whole above it.
TEST_F(InviteTest, ATypedNumbersRefusalIsReadAboveTheKeyboard)
{
    InviteFriendByManualController* manual = openNumberPage();
    ASSERT_NE(manual, nullptr);
    for (const bool canSend : {true, false}) {
        const char* told = canSend ? "inviteByManual_warn" : "inviteviewctrl_cannotsendsms";
        SCOPED_TRACE(told);
        MFMessageComposeViewController::setCanSendText(canSend);
        ASSERT_TRUE(driver.tap(manual->textNumber.get()));
        ASSERT_TRUE(driver.retype(manual->textNumber.get(), ""));
        ASSERT_TRUE(tapKeys("12345"));
        ASSERT_TRUE(driver.tap(manual->btn.get()));
        ASSERT_NE(hudSaying(told), nullptr);
        EXPECT_TRUE(manual->textNumber->isFirstResponder());
        expectReadWhole(told);
        settle();
    }
    EXPECT_EQ(composer(), nullptr);
}

// The typed number is digits alone, on the number pad: its keys are the ten
// digits and Delete, nothing typed at the desktop but a digit reaches the
// field, and a paste holding anything else is refused whole, a number
// grouped with blanks ("137 1234 5678") too; the digits typed are the number
// invited. The desktop's Return puts the pad away.
TEST_F(InviteTest, TheTypedNumberIsDigitsOnTheNumberPad)
{
    InviteFriendByManualController* manual = openNumberPage();
    ASSERT_NE(manual, nullptr);
    UITextField* number = manual->textNumber.get();
    ASSERT_TRUE(driver.tap(number));
    NXKeyboardView* keyboard = NXKeyboardView::of(*driver.window());
    ASSERT_NE(keyboard, nullptr);
    std::set<std::string> keys;
    for (NXKeyboardKey* key : keyboard->keys()) keys.insert(key->label().str());
    EXPECT_EQ(keys, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\u232B"}));
    ASSERT_TRUE(tapKeys("137"));
    driver.window()->sendText(" 12a3-4");
    EXPECT_EQ(number->text(), NSString("1371234"));
    for (const auto& [pasted, shows] : {std::pair{"x5678", "1371234"}, std::pair{" 5678", "1371234"}, std::pair{"5678", "13712345678"}}) {
        UIPasteboard::generalPasteboard().setString(pasted);
        driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
        EXPECT_EQ(number->text(), NSString(shows)) << pasted;
    }
    ASSERT_TRUE(driver.retype(number, ""));
    UIPasteboard::generalPasteboard().setString("137 1234 5678");
    driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
    EXPECT_EQ(number->text(), NSString(""));
    UIPasteboard::generalPasteboard().setString("13712345678");
    driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
    EXPECT_EQ(number->text(), NSString("13712345678"));
    ASSERT_TRUE(driver.pressReturn(number));
    EXPECT_FALSE(number->isFirstResponder());
    ASSERT_TRUE(driver.tap(manual->btn.get()));
    settle();
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->recipients(), (std::vector<NSString>{"13712345678"}));
}

// The composer that comes over the typed number takes the keyboard for its
// body: keys typed at the desktop while it covers the number go into the
// body and are sent with it; the number under it, out of sight, is as typed.
TEST_F(InviteTest, KeysTypedWhileTheComposerCoversTheNumberGoIntoItsBody)
{
    InviteFriendByManualController* manual = openNumberPage();
    ASSERT_NE(manual, nullptr);
    driver.type(manual->textNumber.get(), "13712345678");
    ASSERT_TRUE(driver.tap(manual->btn.get()));
    settle();
    ASSERT_NE(composer(), nullptr);
    const std::string body = composer()->body().str();
    driver.window()->sendText(" 42");
    driver.pressKey(UIKeyboardHIDUsageKeyboardDeleteOrBackspace);
    EXPECT_EQ(manual->textNumber->text(), NSString("13712345678"));
    EXPECT_FALSE(manual->textNumber->isFirstResponder());
    ASSERT_TRUE(driver.finishComposer(NXComposeSent));
    settle();
    ASSERT_EQ(MFMessageComposeViewController::outbox().size(), 1u);
    EXPECT_EQ(MFMessageComposeViewController::outbox().back().body.str(), body + " 4");
    EXPECT_EQ(manual->textNumber->text(), NSString("13712345678"));
}

// A typed number's composer ended without the SMS (cancelled, failed)
// records nothing, and the button brings the composer again: one record,
// for the SMS sent at last.
TEST_F(InviteTest, ATypedNumbersComposerEndedUnsentLeavesTheButtonWorking)
{
    InviteFriendByManualController* manual = openNumberPage();
    ASSERT_NE(manual, nullptr);
    driver.type(manual->textNumber.get(), "13712345678");
    for (NXComposeOutcome ending : {NXComposeCancelled, NXComposeFailed, NXComposeSent}) {
        SCOPED_TRACE(ending);
        ASSERT_TRUE(driver.tap(manual->btn.get()));
        settle();
        ASSERT_NE(composer(), nullptr);
        ASSERT_TRUE(driver.finishComposer(ending));
        NSThread::joinDetachedThreads(10);
        settle();
    }
    size_t records = 0;
    for (const auto& e : service.exchanges()) records += e.type == "ADSHF";
    EXPECT_EQ(records, 1u);
}

// The invitations and the number page want the full height: their SMS
// composers and the number page over the list keep the custom tab bar away;
// only Back from the list to the menu brings it back.
TEST_F(InviteTest, TheTabBarStaysAwayUntilTheInvitationsAreLeft)
{
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(customTabBarShows());
    inviteFromBook(list, "Wang");
    ASSERT_NE(composer(), nullptr);
    settle();
    EXPECT_FALSE(customTabBarShows());
    ASSERT_TRUE(driver.finishComposer(NXComposeCancelled));
    settle();
    EXPECT_FALSE(customTabBarShows());

    openPanel(list);
    ASSERT_TRUE(driver.tap(list->btnByInput.get()));
    settle();
    auto* manual = dynamic_cast<InviteFriendByManualController*>(topScreen());
    ASSERT_NE(manual, nullptr);
    EXPECT_FALSE(customTabBarShows());
    driver.type(manual->textNumber.get(), "13712345678");
    ASSERT_TRUE(driver.tap(manual->btn.get()));
    settle();
    ASSERT_NE(composer(), nullptr);
    ASSERT_TRUE(driver.finishComposer(NXComposeCancelled));
    settle();
    EXPECT_FALSE(customTabBarShows());
    ASSERT_TRUE(driver.tap(manual->navigationItem()->leftBarButtonItem->customView.get()));
    settle();
    ASSERT_EQ(topScreen(), list);
    EXPECT_FALSE(customTabBarShows());

    ASSERT_TRUE(driver.tap(list->navigationItem()->leftBarButtonItem->customView.get()));
    settle();
    EXPECT_NE(dynamic_cast<PhoneMoreViewController*>(topScreen()), nullptr);
    EXPECT_TRUE(customTabBarTakesATap());
}

class InviteSnapshot : public InviteTest {
protected:
    InviteSnapshot() : InviteTest(true) {}
};

TEST_F(InviteSnapshot, ComposerAndInvitations)
{
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    inviteFromBook(list, "Wang");
    ASSERT_NE(composer(), nullptr);
    EXPECT_TRUE(snapshot::viewMatchesExpected(app()->window.get(), "tests/phone/snapshots/invite-composer"));
    ASSERT_TRUE(driver.finishComposer(NXComposeSent));
    settle();
    settle();
    list->table->setContentOffset(CGPointZero);
    ASSERT_TRUE(driver.tap(list->btnAdd.get()));  // the invite panel goes
    settle();
    EXPECT_TRUE(snapshot::viewMatchesExpected(app()->window.get(), "tests/phone/snapshots/invitations"));
}

// The page where a number is typed, its field edited: its title fits its
// bar beside Back, whole, and its number is typed on the number pad.
TEST_F(InviteSnapshot, TheNumberPageShowsItsTitleWholeAndThePad)
{
    InviteFriendByManualController* manual = openNumberPage();
    ASSERT_NE(manual, nullptr);
    ASSERT_TRUE(driver.tap(manual->textNumber.get()));
    ASSERT_TRUE(tapKeys("137"));
    driver.advanceClock(0.5);
    UINavigationBar* bar = manual->navigationController()->navigationBar();
    const UIView* title = driver.viewWithText(L("inviteByManual_add"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isDescendantOfView(bar));
    for (const auto& finding : NXLintViewTree(driver.window()))
        EXPECT_NE(finding.rule, "cut text") << NXLintDescription(finding);
    EXPECT_TRUE(snapshot::viewMatchesExpected(app()->window.get(), "tests/phone/snapshots/invite-by-number"));
}

// With no one in the address book the contacts picker says so.
TEST_F(InviteSnapshot, AnEmptyAddressBooksPickerSaysItHasNoContacts)
{
    ABAddressBook::setPeople({});
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    openPanel(list);
    ASSERT_TRUE(driver.tap(list->btnByTelephone.get()));
    settle();
    auto* picker = this->picker(list);
    ASSERT_NE(picker, nullptr);
    const auto* said = driver.viewWithText(L("peoplepicker_nocontacts"));
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->window(), app()->window.get());
    EXPECT_TRUE(snapshot::viewMatchesExpected(app()->window.get(), "tests/phone/snapshots/contacts-none"));
}

// The "all" list asked, then the "succeeded" one: the "all" list arriving
// late does not replace the list chosen last.
TEST_F(InviteTest, ALateListOfAllInvitationsDoesNotReplaceTheSucceededOnes)
{
    std::vector<servicedouble::Invitation> sent = records.invitations(kPhoneUser);
    for (size_t i = 0; i < sent.size(); i += 3) sent[i].succeeded = true;
    records.setInvitations(kPhoneUser, sent);
    const std::vector<NSString> succeeded{NSString(sent[0].fID), NSString(sent[3].fID), NSString(sent[6].fID), NSString(sent[9].fID)};
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(tapSegment(list->seg.get(), 1));
    ASSERT_TRUE(driver.pumpUntil([&] { return !list->fetching() && numbersShown(list) == succeeded; }));

    service.hold("RQSHF");
    ASSERT_TRUE(tapSegment(list->seg.get(), 0));
    ASSERT_TRUE(service.waitForHeld("RQSHF"));
    ASSERT_TRUE(tapSegment(list->seg.get(), 1));
    service.release("RQSHF");
    ASSERT_TRUE(driver.pumpUntil([&] { return !list->fetching(); }));
    EXPECT_EQ(numbersShown(list), succeeded);
    settle();
    EXPECT_TRUE(list->loadingBox()->boxHidden());
}

// While the service fails the placeholder asks again only after a back-off;
// back in service the next page comes, none skipped.
TEST_F(InviteTest, AFailingServiceIsNotHammeredByThePlaceholderAndNoPageIsSkipped)
{
    std::vector<servicedouble::Invitation> many;
    for (int i = 0; i < 25; ++i) many.push_back({"1360000" + std::to_string(1000 + i), "F", "2026-12-01 10:00:00"});
    records.setInvitations(kPhoneUser, many);
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->hasPlaceholder());
    service.fault("RQSHF", servicedouble::Fault::Http500);
    const size_t before = pagesAsked().size();
    UITableView* table = list->table.get();
    for (int i = 0; i < 8; ++i) {
        driver.scrollTo(table, CGPointMake(0, 0));
        driver.scrollTo(table, CGPointMake(0, table->contentSize().height - table->bounds().size.height));
        ASSERT_TRUE(driver.pumpUntil([&] { return !list->fetching(); }));
        driver.advanceClock(0.25);
    }
    EXPECT_LE(pagesAsked().size() - before, 2u) << "asked at once and once after a second";
    EXPECT_EQ(list->currentPage, 1) << "the page counter moves only when a page came";

    ASSERT_TRUE(noPageOnItsWay(list));
    service.fault("RQSHF", servicedouble::Fault::None);
    const size_t asked = service.exchangeCount("RQSHF");
    ASSERT_TRUE(backOffEnded(list, asked)) << "the page is asked again once the back-off has passed";
    EXPECT_EQ(list->tableData.size(), 21u) << "twenty invitations and the placeholder";
    scrollToEnd(list);
    EXPECT_TRUE(listHolds(list, 25u));
    const auto pages = pagesAsked();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "4"), 0);
}

// A page that never comes: once the service's time-out has passed the
// placeholder stays and nothing waits; with the service healthy, scrolling to
// the end brings the rest, each invitation once.
TEST_F(InviteTest, APageThatNeverComesKeepsThePlaceholderAndTheRestComeOnce)
{
    std::vector<servicedouble::Invitation> many;
    for (int i = 0; i < 25; ++i) many.push_back({"1360000" + std::to_string(1000 + i), "F", "2026-12-01 10:00:00"});
    records.setInvitations(kPhoneUser, many);
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->hasPlaceholder());
    const size_t before = service.exchangeCount("RQSHF");
    service.failNext("RQSHF", servicedouble::Fault::Stall, 1);
    UITableView* table = list->table.get();
    driver.scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
    ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("RQSHF") > before; }));
    EXPECT_TRUE(list->fetching());
    ASSERT_TRUE(passTimeOutUntil([&] { return !list->fetching(); })) << "the page ends with the time-out";
    EXPECT_TRUE(list->hasPlaceholder()) << "the placeholder stays";
    EXPECT_EQ(list->currentPage, 1);
    EXPECT_EQ(list->tableData.size(), 11u) << "ten invitations and the placeholder";
    const size_t asked = service.exchangeCount("RQSHF");
    driver.advanceClock(2);
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr) << "nothing covers the list";

    ASSERT_TRUE(pageEnded(list, asked)) << "the page is asked again once the back-off has passed";
    EXPECT_EQ(list->tableData.size(), 21u) << "twenty invitations and the placeholder";
    scrollToEnd(list);
    EXPECT_TRUE(listHolds(list, 25u)) << "each invitation once";
    EXPECT_FALSE(list->hasPlaceholder());
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr) << "nothing covers the list";
}

}  // namespace

// The next-page row's spinner turns while the page it asked for is out,
// beside the list's loading box; a page that did not come leaves the row
// reading its text, its spinner at rest until the page is asked again.
TEST_F(InviteTest, TheNextPageRowsSpinnerTurnsWhileThePageIsOutAndRestsWhenItDidNotCome)
{
    std::vector<servicedouble::Invitation> many;
    for (int i = 0; i < 45; ++i) many.push_back({"1360000" + std::to_string(1000 + i), "F", "2026-12-01 10:00:00"});
    records.setInvitations(kPhoneUser, many);
    InviteFriendsViewController* list = openInvitations();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->hasPlaceholder());
    UITableView* table = list->table.get();
    const auto toEnd = [&] {
        driver.scrollTo(table, CGPointMake(0, table->contentSize().height - table->bounds().size.height));
        driver.layout();
    };
    const auto lastRow = [&] { return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(table->numberOfRowsInSection(0) - 1, 0)); };
    const auto turning = [](UIView* row) {
        int n = 0;
        std::function<void(UIView*)> walk = [&](UIView* v) {
            if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(v); spinner && spinner->isAnimating()) ++n;
            for (const auto& sub : v->subviews()) walk(sub.get());
        };
        walk(row);
        return n;
    };
    service.hold("RQSHF");
    toEnd();
    ASSERT_TRUE(service.waitForHeld("RQSHF"));
    EXPECT_EQ(turning(lastRow().get()), 1) << "no spinner turns while the page is out";
    EXPECT_FALSE(list->loadingBox()->boxHidden()) << "the page's loading box shows beside the spinner";
    service.release("RQSHF");
    ASSERT_TRUE(listHolds(list, 21u)) << "two pages of ten and the placeholder";

    service.failNext("RQSHF", servicedouble::Fault::CloseConnection, 1);
    toEnd();
    ASSERT_TRUE(noPageOnItsWay(list));
    ASSERT_TRUE(list->hasPlaceholder());
    ASSERT_EQ(list->tableData.size(), 21u);
    toEnd();
    auto row = lastRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textLabel()->text(), L("app_more"));
    for (const auto& finding : NXLintViewTree(driver.window()))
        EXPECT_NE(finding.view, row->textLabel()) << NXLintDescription(finding);
    EXPECT_EQ(turning(row.get()), 0) << "the row's spinner turns with no page out";
}
