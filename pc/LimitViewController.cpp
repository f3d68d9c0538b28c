#include "pc/LimitViewController.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/TimeLimitViewController.h"
#include "exchange/Exchange.h"
#include "pc/PCRecordCommon.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITextField.h"
#include "protocol/Internet.h"
#include "protocol/MessageExchange.h"
#include "ui/NetworkActivity.h"
#include "ui/StringRegex.h"

namespace {

std::shared_ptr<UIButton> nibButton(CGRect frame, const id& owner, SEL action)
{
    auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setFrame(frame);
    b->addTarget(owner, std::move(action), UIControlEventTouchUpInside);
    return b;
}

}  // namespace

// The interface file: the list switch with the refresh button on top, the
// table, and below it the add, delete-all and time-setting buttons. The list
// switch also brings the Edit button up to date.
template <>
const bool UINibFile<LimitViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(LimitViewController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<LimitViewController*>(owner);
    auto self = std::static_pointer_cast<LimitViewController>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    screen->webOrSoft = UISegmentedControl::initWithItems({"", ""});
    screen->webOrSoft->setFrame(CGRectMake(10, 8, 214, 34));
    screen->webOrSoft->setSelectedSegmentIndex(0);
    screen->webOrSoft->addTarget(self, NX_SEL(LimitViewController, webOrSoftValueChanged), UIControlEventValueChanged);
    screen->webOrSoft->addTarget(self, NX_SEL(LimitViewController, timeLimitChanged), UIControlEventValueChanged);
    screen->reloadButton = nibButton(CGRectMake(232, 8, 78, 34), self, NX_SEL0(LimitViewController, reload));
    screen->myTableview = UITableView::initWithFrame(CGRectMake(0, 50, 320, 314), UITableViewStylePlain);
    screen->myTableview->setDelegate(self);
    screen->myTableview->setDataSource(self);
    screen->timeEditView = UIView::initWithFrame(CGRectMake(0, 368, 320, 48));
    screen->addButton = nibButton(CGRectMake(10, 6, 95, 36), self, NX_SEL(LimitViewController, addUrlOrSoft));
    screen->delAllButton = nibButton(CGRectMake(112, 6, 95, 36), self, NX_SEL(LimitViewController, delAllUrlOrSoft));
    screen->timeButton = nibButton(CGRectMake(215, 6, 95, 36), self, NX_SEL(LimitViewController, editTime));
    for (const auto& b : {screen->addButton, screen->delAllButton, screen->timeButton}) screen->timeEditView->addSubview(b);
    view->addSubview(screen->webOrSoft);
    view->addSubview(screen->reloadButton);
    view->addSubview(screen->myTableview);
    view->addSubview(screen->timeEditView);
    return std::vector<id>{view};
}), true);

namespace {

bool hasRules(const std::shared_ptr<CategoryVO>& page) { return page && !page->list().empty(); }

// Whether a page came: a reply carries its total.
bool came(const Replied<CategoryVO>& page)
{
    return page && (hasRules(page.value()) || !page->totalRecord().isNil());
}

bool fullPages(size_t count) { return count > 0 && count % 20 == 0; }

bool succeeded(const Replied<UserUrlRuleReturnMessage>& reply) { return reply && reply->code() == "0"; }

const char* listName(bool soft) { return soft ? "soft" : "web"; }

// What a deletion of one rule sends, as its hold tells it apart.
SendHold::Request ruleValues(const CategoryTempVO& rule, bool soft)
{
    if (soft) return {listName(soft), rule.gameName(), rule.procName()};
    return {listName(soft), rule.typeId()};
}

// A delete-all as far as it went: done, or not (why, when a request
// failed), and the rules read and not deleted when it stopped.
struct Cleared {
    ServiceReply<bool> done = false;
    std::shared_ptr<CategoryVO> left;
};

// Every rule the service holds goes, also those no page has brought yet:
// its first page is read and deleted until it comes back empty (each
// deletion shifts the pages behind it forward).
Cleared clearOnService(bool soft, const NSString& bid)
{
    Cleared cleared;
    auto firstPage = [soft] { return soft ? Category::init()->RQGameType(1) : Category::init()->RQUrlType(1); };
    int rounds = 1;
    for (int round = 0; round < rounds && !bid.isNil(); ++round) {
        auto page = firstPage();
        if (!came(page)) {
            if (!page) cleared.done = page.failure();
            break;
        }
        if (round == 0) rounds = page->totalRecord().intValue() / 20 + 2;
        cleared.left = page.value();
        std::vector<std::shared_ptr<CategoryTempVO>> rules;
        for (const auto& rule : page->list())
            if (rule) rules.push_back(rule);
        if (rules.empty()) {
            cleared.done = true;
            break;
        }
        auto reply = soft ? Internet::init()->DLGameByType(rules) : Internet::init()->DLUrlByType(rules);
        if (!succeeded(reply)) {
            if (!reply) cleared.done = reply.failure();
            break;
        }
        cleared.left = nullptr;
    }
    return cleared;
}

}  // namespace

void LimitViewController::viewDidLoad()
{
    myTableview->separatorStyle = UITableViewCellSeparatorStyleNone;
    setTitle(L("LimitViewctrl_blacklist"));
    webPageIndex = softPageIndex = 1;
    addButton->setTitle(L("LimitViewctrl_add"), UIControlStateNormal);
    delAllButton->setTitle(L("LimitViewctrl_deleteall"), UIControlStateNormal);
    timeButton->setTitle(L("LimitViewctrl_timesetting"), UIControlStateNormal);
    reloadButton->setTitle(L("LimitViewctrl_refresh"), UIControlStateNormal);
    webOrSoft->setTitle(L("LimitViewctrl_webforbidden"), 0);
    webOrSoft->setTitle(L("LimitViewctrl_softforbidden"), 1);
    myTableview->setBackgroundColor(UIColor::clearColor());
    navigationItem()->setLeftBarButtonItem(
        veskBarItem(L("LimitViewctrl_back"), std::static_pointer_cast<NSObject>(strong()), NX_SEL0(LimitViewController, goBack)));
    loading = LoadingBoxView::initWithTitle(L("LimitViewctrl_loading"));
    view()->addSubview(loading);
    loading->setCenter(CGPointMake(view()->bounds().size.width / 2, 250));
    myTableview->setEditing(true);
    for (RuleList* each : {&web_, &soft_}) each->loadingCell = MoreRowCell::initWithText(L("LimitViewctrl_loadingmore"), 80);
    downList();
}

void LimitViewController::downList()
{
    const int webPage = webPageIndex, softPage = softPageIndex;
    using Pages = std::pair<Replied<CategoryVO>, Replied<CategoryVO>>;
    auto gateOf = [](bool soft) { return [soft](LimitViewController& screen) -> ReplyGate& { return screen.list(soft).gate; }; };
    auto fillOf = [](bool soft) {
        return [soft](LimitViewController& screen, const Pages& pages) {
            screen.fillFirstPage(screen.list(soft), soft ? pages.second : pages.first, soft);
        };
    };
    // One read of both lists: each list takes its page while no change or
    // load came after it; the loading box is the whole load's and goes with
    // the last one on its way.
    Exchange(strong())
        .through(&LimitViewController::lists_)
        .waiting(&LimitViewController::loading)
        .answering(gateOf(false), fillOf(false))
        .answering(gateOf(true), fillOf(true))
        .closing([](LimitViewController& screen) { screen.reloadData(); })
        .send([webPage, softPage] {
            auto category = Category::init();
            auto web = category->RQUrlType(webPage);
            // Without the web list the program list is not asked for.
            return Pages{web, web ? category->RQGameType(softPage) : Replied<CategoryVO>(MessageExchange::notSent())};
        });
}

void LimitViewController::fillFirstPage(RuleList& list, const Replied<CategoryVO>& page, bool soft)
{
    // A list that came empty empties what is shown: its rules went, or
    // another PC is chosen. One that did not come keeps it.
    if (!came(page)) return;
    list.cursor.arrived();
    list.rules.clear();
    append(list, page.value(), soft);
}

void LimitViewController::append(RuleList& list, const std::shared_ptr<CategoryVO>& page, bool soft)
{
    size_t added = 0, came = 0;
    if (page)
        for (const auto& item : page->list()) {
            auto rule = std::dynamic_pointer_cast<CategoryTempVO>(item);
            if (!rule) continue;
            ++came;
            const bool listed = std::any_of(list.rules.begin(), list.rules.end(), [&](const auto& r) { return sameRule(*r, *rule, soft); });
            if (listed) continue;
            list.rules.push_back(rule);
            ++added;
        }
    // A full page may have more behind it; a page that brought nothing new ends the list.
    list.loadingRow = added > 0 && fullPages(came);
}

bool LimitViewController::sameRule(const CategoryTempVO& a, const CategoryTempVO& b, bool soft)
{
    if (!soft) return a.typeId() == b.typeId();
    return a.gameName() == b.gameName() && a.procName() == b.procName();
}

void LimitViewController::downMore(bool soft)
{
    // The page of the first rule not listed: after a deletion the service's
    // pages have shifted, and the rules listed already are left out.
    const int page = PageCursor::pageAfter(list(soft).rules.size());
    // A page of the list as it was before a change or a reload is dropped.
    Exchange(strong())
        .through([soft](LimitViewController& screen) -> ReplyGate& { return screen.list(soft).gate; })
        .closing([](LimitViewController& screen, bool newest) {
            if (!newest) screen.reloadData();
        })
        .retrying([soft](LimitViewController& screen) -> PageCursor& { return screen.list(soft).cursor; },
                  [soft](LimitViewController& screen) {
                      if (screen.list(soft).loadingRow && !screen.list(soft).gate.busy()) screen.downMore(soft);
                  })
        .waiting([soft](LimitViewController& screen) { return screen.list(soft).loadingCell->spinner(); })
        .send([soft, page] { return soft ? Category::init()->RQGameType(page) : Category::init()->RQUrlType(page); },
              [soft, page](LimitViewController& screen, const Replied<CategoryVO>& reply) {
                  RuleList& into = screen.list(soft);
                  if (came(reply)) {
                      into.cursor.arrived();
                      (soft ? screen.softPageIndex : screen.webPageIndex) = page;
                      append(into, reply.value(), soft);
                  } else {
                      // No reply keeps the loading row; the page is asked again after a while.
                      into.cursor.failed();
                  }
                  screen.reloadData();
              });
}

void LimitViewController::reloadData()
{
    myTableview->reloadData();
    networkActivityIndicatorOff();
}

NSInteger LimitViewController::tableView_numberOfRowsInSection(UITableView*, NSInteger)
{
    const RuleList& list = shown();
    return static_cast<NSInteger>(list.rules.size()) + (list.loadingRow ? 1 : 0);
}

std::shared_ptr<UITableViewCell> LimitViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    RuleList& list = shown();
    if (ip.row >= static_cast<NSInteger>(list.rules.size())) {
        if (!list.gate.busy() && list.cursor.mayAsk()) downMore(softShown());
        return list.loadingCell;
    }
    auto cell = tv->cellForRowAtIndexPath(ip);
    if (!cell || !cell->viewWithTag(20001)) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "Cell");
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        // The labels sit on the cell itself, right of the delete control the
        // rows show from the start: in the content view, which editing moves
        // aside, the rule's name would run past the screen's edge.
        auto add = [&](NSInteger tag, CGRect frame, CGFloat size, std::shared_ptr<UIColor> color) {
            auto l = UILabel::initWithFrame(frame);
            l->setTag(tag);
            l->font = UIFont::systemFontOfSize(size);
            l->textColor = std::move(color);
            l->setBackgroundColor(UIColor::clearColor());
            cell->addSubview(l);
            return l;
        };
        add(20001, CGRectMake(36, 0, 110, 43), 16, UIColor::lightGrayColor());
        auto name = add(20002, CGRectMake(130, 0, 160, 43), 18, UIColor::whiteColor());
        // A long address shrinks before it is cut.
        name->adjustsFontSizeToFitWidth = true;
        name->minimumFontSize = 12;
    }
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    const auto& rule = list.rules[static_cast<size_t>(ip.row)];
    const bool soft = softShown();
    dynamic_cast<UILabel*>(cell->viewWithTag(20001))->setText(shownText(soft ? rule->gameType() : rule->type()));
    dynamic_cast<UILabel*>(cell->viewWithTag(20002))->setText(shownText(soft ? rule->gameName() : rule->typeName()));
    return cell;
}

std::optional<bool> LimitViewController::tableView_canEditRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    return ip.row < static_cast<NSInteger>(shown().rules.size());
}

std::shared_ptr<UIView> LimitViewController::tableView_viewForHeaderInSection(UITableView*, NSInteger)
{
    return cellHeadView(L(softShown() ? "LimitViewctrl_softtabletitle" : "LimitViewctrl_webtabletitle"), 16,
                        UIColor::lightGrayColor());
}

void LimitViewController::tableView_commitEditingStyle_forRowAtIndexPath(UITableView*, UITableViewCellEditingStyle,
                                                                         NSIndexPath ip)
{
    RuleList& list = shown();
    if (ip.row >= static_cast<NSInteger>(list.rules.size())) return;
    const std::vector<std::shared_ptr<CategoryTempVO>> rule{list.rules[static_cast<size_t>(ip.row)]};
    const bool soft = softShown();
    Exchange(strong())
        .holding<&LimitViewController::deleting_>(ruleValues(*rule.front(), soft))
        .saying([](LimitViewController&, const Replied<UserUrlRuleReturnMessage>& reply) {
            return succeeded(reply) ? L("LimitViewctrl_deletesuccess") : failureText(reply, "serviceBackMessage_failed");
        }, ShownOver::Screen, kMessageShown)
        .send([soft, rule] { return soft ? Internet::init()->DLGameByType(rule) : Internet::init()->DLUrlByType(rule); },
              [soft, deleted = rule.front()](LimitViewController& screen, const Replied<UserUrlRuleReturnMessage>& reply) {
                  screen.ruleDeleted(soft, *deleted, reply);
              });
}

void LimitViewController::ruleDeleted(bool soft, const CategoryTempVO& rule, const Replied<UserUrlRuleReturnMessage>& reply)
{
    RuleList& list = this->list(soft);
    if (succeeded(reply)) {
        list.gate.supersede();  // a page asked for before the deletion still holds the rule
        // The rule's row is found again: pages may have come, or rules gone, while it was on its way.
        auto at = std::find_if(list.rules.begin(), list.rules.end(), [&](const auto& r) { return sameRule(*r, rule, soft); });
        if (at != list.rules.end()) {
            const NSIndexPath ip = NSIndexPath::indexPathForRow(static_cast<NSInteger>(at - list.rules.begin()), 0);
            list.rules.erase(at);
            if (softShown() == soft) myTableview->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimationLeft);
        }
    }
    NX_LOG("＝＝＝＝＝＝ 从服务器删除黑名单 ＝＝＝＝＝＝＝＝＝");
    NX_LOG(soft ? "删除软件" : "删除网页");
    myTableview->reloadData();
}

void LimitViewController::addUrlOrSoft(const id&)
{
    auto alert = UIAlertView::initWithTitle(L("LimitViewctrl_addwebblacklist"), "\n\n\n", strong(), L("LimitViewctrl_ok"),
                                            {L("LimitViewctrl_cancel")});
    alert->setTag(kAddAlertTag);
    auto label = UILabel::initWithFrame(CGRectMake(10, 40, 120, 25));
    label->font = UIFont::systemFontOfSize(16);
    label->textColor = UIColor::whiteColor();
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(L("LimitViewctrl_inputweburl"));
    addField_ = UITextField::initWithFrame(CGRectMake(10, 70, 270, 35));
    addField_->borderStyle = UITextBorderStyleBezel;
    addField_->setBackgroundColor(UIColor::whiteColor());
    addField_->placeholder = "www.example.com";
    // The buttons move below the field, keeping their places to each other.
    CGFloat top = alert->bounds().size.height;
    for (const auto& b : alert->subviews()) top = std::min(top, b->frame().origin.y);
    const CGFloat down = std::max<CGFloat>(0, 110 - top);
    for (const auto& b : alert->subviews()) {
        CGRect f = b->frame();
        f.origin.y += down;
        b->setFrame(f);
    }
    CGRect box = alert->frame();
    box.size.height += down;
    alert->setFrame(box);
    alert->addSubview(label);
    alert->addSubview(addField_);
    alert->setTransform(CGAffineTransformMakeTranslation(0, -60));
    alert->show();
}

void LimitViewController::alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index)
{
    if (alert->tag() == kAddAlertTag) {
        const NSString typed = addField_ ? addField_->text() : NSString();
        addField_ = nullptr;
        if (index == 0) addWebRule(typed.isNil() ? NSString("") : typed);
        reloadTableSoon();
    } else if (alert->tag() == kDeleteAllAlertTag && index == 0) {
        deleteAll();
    }
}

void LimitViewController::addWebRule(const NSString& typed)
{
    if (!isMatchedByRegex(typed, "([\\w-]+\\.)+[\\w-]+(/[\\w- ./?%&=]*)?")) {
        flash(view().get(), L("LimitViewctrl_urlerr"), kMessageShown);
        return;
    }
    if (namesOwnDomain(typed)) {
        flash(view().get(), L("LimitViewctrl_notsetblackname"), kMessageShown);
        return;
    }
    const NSString address = typed.lowercaseString().stringByReplacingOccurrencesOfString("www.", "");
    if (address.length() == 0) {
        Constant_alert(L("LimitViewctrl_urlempty"), nullptr);
        return;
    }
    Exchange(strong())
        .holding<&LimitViewController::adding_>({address})
        .saying([](LimitViewController&, const Replied<MessageInfo>& reply) {
            return commandSucceeded(reply) ? L("LimitViewctrl_addwebblacklistsuccess")
                                           : failureText(reply, "serviceBackMessage_failed");
        }, ShownOver::Screen, kMessageShown)
        .send([address] { return Category::init()->ADUrlTypeForSite(address); },
              [address](LimitViewController& screen, const Replied<MessageInfo>& reply) {
                  screen.webRuleAdded(address, reply);
              });
}

void LimitViewController::webRuleAdded(const NSString& address, const Replied<MessageInfo>& reply)
{
    if (commandSucceeded(reply)) {
        auto rule = std::make_shared<CategoryTempVO>();
        rule->setType("未知");
        rule->setTypeId(address);
        rule->setTypeName(address);
        web_.rules.push_back(rule);
        web_.gate.supersede();  // a page asked for before the addition lacks the rule
    }
    reloadTableSoon();
}

void LimitViewController::delAllUrlOrSoft(const id&)
{
    if (shown().rules.empty()) {
        flash(view().get(), L("LimitViewctrl_nodatatodel"), kMessageShown);
        return;
    }
    auto alert = UIAlertView::initWithTitle(L("LimitViewctrl_infotitle"), L("LimitViewctrl_suretodeleteall"), strong(),
                                            L("LimitViewctrl_ok"), {L("LimitViewctrl_cancel")});
    alert->setTag(kDeleteAllAlertTag);
    alert->show();
}

void LimitViewController::deleteAll()
{
    const bool soft = softShown();
    const NSString bid = MessageExchange::deviceId();
    Exchange(strong())
        .holding<&LimitViewController::deleting_>({listName(soft)})
        .saying([](LimitViewController&, const Cleared& cleared) {
            return cleared.done && cleared.done.value() ? L("LimitViewctrl_deletesuccess")
                                                        : failureText(cleared.done, "serviceBackMessage_failed");
        }, ShownOver::Screen, kMessageShown)
        .send([soft, bid] { return clearOnService(soft, bid); },
              [soft](LimitViewController& screen, const Cleared& cleared) { screen.listCleared(soft, cleared.done, cleared.left); });
}

void LimitViewController::listCleared(bool soft, const ServiceReply<bool>& done, const std::shared_ptr<CategoryVO>& left)
{
    RuleList& list = this->list(soft);
    list.rules.clear();
    list.gate.supersede();  // a page still on its way was asked for before the deletion
    list.cursor.pulled();
    if (done && done.value()) {
        list.loadingRow = false;
    } else {
        // Stopped part way: the list shows what is left, as far as it was
        // read; the loading row brings the rest.
        list.loadingRow = true;
        if (left) append(list, left, soft);
    }
    reloadTableSoon();
}

void LimitViewController::reloadTableSoon()
{
    Exchange(strong()).soon([](LimitViewController& screen) { screen.myTableview->reloadData(); });
}

void LimitViewController::webOrSoftValueChanged(const id&)
{
    addButton->setHidden(softShown());
    myTableview->reloadData();
}

void LimitViewController::reload()
{
    webPageIndex = softPageIndex = 1;
    web_.cursor.pulled();
    soft_.cursor.pulled();
    myTableview->setContentOffset(CGPointZero);
    downList();
}

void LimitViewController::timeLimitChanged(const id& sender)
{
    if (auto control = std::dynamic_pointer_cast<UIControl>(sender)) control->setSelected(!control->selected());
    isShowEditBtn();
}

void LimitViewController::isShowEditBtn()
{
    if (tableView_numberOfRowsInSection(myTableview.get(), 0) > 0) {
        navigationItem()->setRightBarButtonItem(
            veskBarItem(L("LimitViewctrl_edit"), std::static_pointer_cast<NSObject>(strong()), NX_SEL0(LimitViewController, edit)));
        setEditTitle();
    } else {
        navigationItem()->setRightBarButtonItem(nullptr);
        myTableview->setEditing(false);
    }
}

void LimitViewController::edit()
{
    myTableview->setEditing(!myTableview->editing(), true);
    setEditTitle();
}

// The button says what a tap on it does: Done while the table is editing.
void LimitViewController::setEditTitle()
{
    auto item = navigationItem()->rightBarButtonItem;
    if (auto* button = item ? dynamic_cast<UIButton*>(item->customView.get()) : nullptr)
        button->setTitle(L(myTableview->editing() ? "LimitViewctrl_complete" : "LimitViewctrl_edit"), UIControlStateNormal);
}

void LimitViewController::editTime(const id&)
{
    auto grid = UIViewController::init<TimeLimitViewController>();
    grid->index = static_cast<int>(webOrSoft->selectedSegmentIndex());
    grid->setTitle(L(softShown() ? "LimitViewctrl_softtimesetting" : "LimitViewctrl_webtimesetting"));
    if (auto* nav = navigationController()) nav->pushViewController(grid, true);
}

void LimitViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

void LimitViewController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

NX_SCREEN_FACTS(LimitViewController, {
    .stops = {"pc-black-list", "pc-add-rule", "pc-black-list-added", "pc-black-list-delete", "pc-black-list-deleted"},
    .sends = {sentBy<LimitViewController>({"RQUrlRuleSelf", "RQGameRuleSelf",
                                           "ADUrlRuleSelf", "DLUrlRuleSelf", "DLGameRuleSelf"})},
    .sendingControls = {sendingControl<LimitViewController>("black list add", "ADUrlRuleSelf", "adding_"),
                        sendingControl<LimitViewController>("black list delete all", "DLUrlRuleSelf", "deleting_")},
    .roundTrips = {{"PC weekly grid, sync on (black list)", "UDGamePeriod + UDUrlPeriod",
                    "`BlackList.TheTimeRulesGridOffersItsSyncControlsUnderTheToolbar`"},
                   {"black-list rule added, deleted, during refresh", "ADUrlRuleSelf, DLUrlRuleSelf",
                    "`BlackList.ChangesMadeWhileARefreshIsOnItsWayStand`"},
                   {"black-list rules deleted all", "DLGameRuleSelf",
                    "`BlackList.DeletingEveryProgramRuleLeavesNoneOnReopening`"}},
    .keeps = "the list chosen, its pages loaded",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab,
    .menuEntry = MenuEntry::CareBlacklist
});
