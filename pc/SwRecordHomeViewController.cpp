#include "pc/SwRecordHomeViewController.h"

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "exchange/Exchange.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/PCRecordCommon.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UISegmentedControl.h"
#include "protocol/Constant.h"
#include "protocol/Internet.h"

namespace {

// The days that can be searched, said on the screen and when another day is
// searched.
NSString searchWindowText() { return textAroundCount("swrechomeviewctrl_ucansearch", 3, "swrechomeviewctrl_dayrec"); }

NSString dayText(NSTimeInterval since1970)
{
    auto formatter = NSDateFormatter::init();
    formatter->setDateFormat("yyyy-MM-dd");
    return formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(since1970));
}

std::shared_ptr<UILabel> label(CGRect frame, std::shared_ptr<UIFont> font, std::shared_ptr<UIColor> color, const NSString& text)
{
    auto l = UILabel::initWithFrame(frame);
    l->font = std::move(font);
    l->textColor = std::move(color);
    l->setBackgroundColor(UIColor::clearColor());
    l->setText(text);
    return l;
}

// The list of the day's records of a kind, filled from the search's reply.
// Without a reply the list asks for the day searched when refreshed.
template <class Reply>
std::shared_ptr<ListViewController> recordList(bool web, const NSString& day, const Reply& reply)
{
    auto list = UIViewController::init<ListViewController>();
    list->setType(web ? 6 : 7);
    list->setDate(day);
    list->setByTypeName("");
    if (reply) {
        auto rows = reply->list();
        sortByCount(rows);
        // A software page that is not full ends in the more row, which then
        // tells that nothing more is there. The total goes with the rows, so
        // the list pages on to the last program the reply counted.
        list->setList(ids(rows), !web && rows.size() % 20 != 0);
        list->setTotalRecord(reply->totalRecord().intValue());
        list->setNavTitle(L(web ? "swrechomeviewctrl_webrec" : "swrechomeviewctrl_soft"));
    }
    list->setSelectdate(day);
    return list;
}

}  // namespace

void SwRecordHomeViewController::viewDidLoad()
{
    initUI();
    navigationItem()->title = L("swrechomeviewctrl_recsearch");
}

void SwRecordHomeViewController::viewWillAppear(bool)
{
    navigationItem()->title = L("swrechomeviewctrl_recsearch");
    view()->setBackgroundColor(UIColor::blackColor());
}

void SwRecordHomeViewController::initUI()
{
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    auto seg = UISegmentedControl::initWithItems(
        {L("swrechomeviewctrl_webrec"), L("swrechomeviewctrl_softrec"), L("swrechomeviewctrl_screenshotbrowser")});
    seg->setFrame(CGRectMake(29, 13, 263, 44));
    seg->setMultipleTouchEnabled(false);
    seg->setSelectedSegmentIndex(selectSearchType);
    seg->setTag(kSegmentTag);
    seg->addTarget(self, NX_SEL(SwRecordHomeViewController, segValueChange), UIControlEventValueChanged);
    view()->addSubview(seg);

    auto pickerLabel = label(CGRectMake(20, 70, 220, 21), UIFont::boldSystemFontOfSize(12), UIColor::whiteColor(),
                             L("swrechomeviewctrl_selectwebrectime"));
    pickerLabel->setTag(kPickerLabelTag);
    view()->addSubview(pickerLabel);

    auto blackList = UIButton::buttonWithType(UIButtonTypeCustom);
    blackList->setFrame(CGRectMake(200, 70, 110, 24));
    blackList->setTitle(NSString::stringWithFormat("[%@]", L("swrechomeviewctrl_blacklist")), UIControlStateNormal);
    blackList->titleLabel()->font = UIFont::boldSystemFontOfSize(18);
    blackList->setTitleColor(UIColor::yellowColor(), UIControlStateNormal);
    blackList->setTag(kBlackListButtonTag);
    blackList->addTarget(self, NX_SEL(SwRecordHomeViewController, blackListBtnCallBack), UIControlEventTouchUpInside);
    view()->addSubview(blackList);
    showSearchType();

    auto picker = UIDatePicker::initWithFrame(CGRectMake(0, 3, 260, 280));
    picker->datePickerMode = UIDatePickerModeDate;
    picker->setTag(kDatePickerTag);
    picker->layer()->cornerRadius = 16;
    picker->layer()->masksToBounds = true;
    picker->setBackgroundColor(UIColor::clearColor());
    picker->setTransform(CGAffineTransformMakeScale(0.85, 0.85));
    picker->setCenter(CGPointMake(160, 190));
    // The tab opens on the service's day, the one a search is checked against.
    if (selectDate_.isNil()) selectDate_ = Constant::serverToday();
    if (auto day = Constant::stringToDate(selectDate_)) picker->setDate(day->timeIntervalSince1970());
    picker->addTarget(self, NX_SEL0(SwRecordHomeViewController, datePickerValueChanged), UIControlEventValueChanged);
    view()->addSubview(picker);

    NX_LOG("date:%@", selectDate_);

    auto search = UIButton::buttonWithType(UIButtonTypeCustom);
    search->setFrame(CGRectMake(0, 0, 221, 40));
    search->setCenter(CGPointMake(160, 315));
    search->setBackgroundImage(UIImage::imageNamed("green_big_vesk.png"), UIControlStateNormal);
    search->setTitle(L("swrechomeviewctrl_searchrec"), UIControlStateNormal);
    search->addTarget(self, NX_SEL(SwRecordHomeViewController, sureBtnCallBack), UIControlEventTouchUpInside);
    view()->addSubview(search);

    auto info = label(CGRectMake(50, 345, 40, 21), UIFont::systemFontOfSize(12), UIColor::yellowColor(), L("swrechomeviewctrl_info"));
    info->textAlignment = UITextAlignmentRight;
    view()->addSubview(info);
    view()->addSubview(label(CGRectMake(90, 345, 200, 21), UIFont::systemFontOfSize(12), UIColor::whiteColor(), searchWindowText()));
}

void SwRecordHomeViewController::segValueChange(const id& sender)
{
    auto* seg = dynamic_cast<UISegmentedControl*>(sender.get());
    if (!seg) return;
    selectSearchType = static_cast<int>(seg->selectedSegmentIndex());
    showSearchType();
}

void SwRecordHomeViewController::showSearchType()
{
    UIView* blackList = view()->viewWithTag(kBlackListButtonTag);
    auto* pickerLabel = dynamic_cast<UILabel*>(view()->viewWithTag(kPickerLabelTag));
    static const char* const keys[] = {"swrechomeviewctrl_selectwebrectime", "swrechomeviewctrl_selectsoftrectime",
                                       "swrechomeviewctrl_selectscreenrectime"};
    blackList->setHidden(selectSearchType == 2);
    if (selectSearchType >= 0 && selectSearchType <= 2) pickerLabel->setText(L(keys[selectSearchType]));
}

void SwRecordHomeViewController::datePickerValueChanged()
{
    if (auto* picker = dynamic_cast<UIDatePicker*>(view()->viewWithTag(kDatePickerTag))) {
        selectDate_ = dayText(picker->date());
        NX_LOG("date:%@", selectDate_);
    }
}

void SwRecordHomeViewController::blackListBtnCallBack(const id&)
{
    auto limits = UIViewController::init<LimitViewController>();
    NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
    limits->setHidesBottomBarWhenPushed(true);
    if (auto* nav = navigationController()) nav->pushViewController(limits, true);
    if (selectSearchType == 1) {
        limits->setSegSelectIndex(1);
        limits->setButtonHide();
    }
}

void SwRecordHomeViewController::sureBtnCallBack(const id&)
{
    if (!inRecordDayWindow(selectDate_)) {
        Constant_alert(searchWindowText(), nullptr);
        return;
    }
    auto* nav = navigationController();
    if (selectSearchType == 2) {
        auto captures = ImageViewListController::init();
        captures->setSelectDate(selectDate_);
        if (nav) nav->pushViewController(captures, true);
        return;
    }
    // One search of a kind and day at a time; its list opens with the reply.
    const bool web = selectSearchType == 0;
    const NSString day = selectDate_;
    auto body = Body::initWithDataDate(day, "1", "20");
    Exchange exchange(std::static_pointer_cast<SwRecordHomeViewController>(shared_from_this()));
    exchange.through(&SwRecordHomeViewController::searches_)
        .holding<&SwRecordHomeViewController::searching_>({web ? "web" : "software", day});
    auto open = [web, day](SwRecordHomeViewController& screen, const auto& reply) {
        if (auto* nav = screen.navigationController()) nav->pushViewController(recordList(web, day, reply), true);
    };
    if (web)
        exchange.send([body] { return Internet::init()->RQUrlAccess(body); }, open);
    else
        exchange.send([body] { return Game::init()->RQGameAccess(body); }, open);
}

void SwRecordHomeViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // A search still on its way opens no list over a tab the parent left.
    searches_.supersede();
}

NX_SCREEN_FACTS(SwRecordHomeViewController, {
    .stops = {"pc-records"},
    .sends = {sentBy<SwRecordHomeViewController>({"RQUrlAccess", "RQGameAccess"})},
    .sendingControls = {sendingControl<SwRecordHomeViewController>("records search", "RQUrlAccess", "searching_")},
    .keeps = "the day picked and the kind of records chosen",
    .leftBy = "another tab",
    .noSignalStop = ScreenFacts::kATab,
    .tab = Tab{.sets = {TabSet::Start, TabSet::PC}, .place = 2, .image = "record_g_vesk", .itemTitle = "tabbar_recordseach",
               .navigationTitle = "tabbar_recordseach"}
});
