#pragma once
// The world of the home page, record and black-list screen tests: the time
// screens' world with the double also keeping the PCs' status, black lists,
// day records and captures (PCModel), and the PC set's tabs made by name.

#include "app/NavigationBarImage.h"
#include "app/ScreenKit.h"
#include "pc/LimitViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "platform/uikit/UIView.h"
#include "tests/pc/PCTimeFixture.h"
#include "tools/service-double/PCModel.h"

class PCRecordFixture : public PCTimeFixture {
protected:
    void SetUp() override
    {
        PCTimeFixture::SetUp();
        model.serve(service);
        // The bars look as the application draws them, with no photo viewer
        // left on screen by an earlier test.
        Constant::setImageView(false);
        UINavigationBar::setDrawHook(UINavigationBar_CustomImage_drawRect);
    }

    void TearDown() override
    {
        UINavigationBar::setDrawHook(nullptr);
        PCTimeFixture::TearDown();
    }

    // The tab screen of that class, made by the maker kept with its facts as
    // the shell makes it, as the root of its navigation stack.
    template <class T>
    std::shared_ptr<T> showTabNamed()
    {
        const auto facts = ScreenCatalogue::named(NSStringFromClass(typeid(T)).str());
        EXPECT_TRUE(facts && facts->make);
        auto screen = facts && facts->make ? std::dynamic_pointer_cast<T>(facts->make()) : nullptr;
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        nav = UINavigationController::initWithRootViewController(screen);
        driver->show(nav);
        return screen;
    }
    // The screen on top of the navigation stack, when it is a T.
    template <class T>
    T* top() const
    {
        return nav ? dynamic_cast<T*>(nav->topViewController().get()) : nullptr;
    }
    // The records tab's Search tapped as the parent taps it, once the
    // screen it opens is there: the list comes with the search's reply, the
    // captures and the message of a day outside the three at once. False
    // when the button took no finger.
    bool tapSearch()
    {
        UIViewController* tab = nav ? nav->topViewController().get() : nullptr;
        if (!driver->tap(driver->buttonWithTitle(L("swrechomeviewctrl_searchrec")))) return false;
        EXPECT_TRUE(driver->pumpUntil([&] { return driver->visibleAlert() || nav->topViewController().get() != tab; }, 10))
            << "the search opened nothing";
        return true;
    }
    // The black lists, pushed from the records tab's link and loaded; the
    // tab is made once, so a second call opens the lists again from it.
    LimitViewController* openBlackLists()
    {
        if (!recordsTab_) recordsTab_ = showTabNamed<SwRecordHomeViewController>();
        if (!recordsTab_) return nullptr;
        UIView* link = recordsTab_->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag);
        driver->tapAt(link->convertPoint(CGPointMake(link->bounds().size.width - 6, 12), nullptr));
        driver->advanceClock(1);
        auto* limits = top<LimitViewController>();
        if (!limits || !driver->pumpUntil([&] { return limits->webList().loadingRow || !limits->webList().rules.empty(); }, 10))
            return nullptr;
        driver->advanceClock(2);
        driver->layout();
        return limits;
    }
    // The device's web black list made of `count` blocked sites, more than a screen shows.
    void blockManySites(int count)
    {
        std::vector<servicedouble::WebRule> rules;
        for (int i = 1; i <= count; ++i) rules.push_back({"blocked-" + std::to_string(i) + ".example.com", "Games", "Blocked"});
        model.setWebRules(kDevice, rules);
    }
    // The BODY of an exchange, from "<BODY>" on.
    static std::string body(const servicedouble::Exchange& e)
    {
        const auto at = e.message.find("<BODY>");
        return at == std::string::npos ? std::string() : e.message.substr(at);
    }

    servicedouble::PCModel model;

private:
    std::shared_ptr<SwRecordHomeViewController> recordsTab_;
};
