#include "pc/UrlViewController.h"

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "pc/ListViewController.h"
#include "pc/PCRecordCommon.h"
#include "platform/uikit/UINib.h"
#include "protocol/Internet.h"
#include "protocol/UserRule.h"

NSString UrlViewController::tableView_titleForHeaderInSection(UITableView*, NSInteger) { return L("urlviewctrl_webcount"); }

RecordPageController::PageRequest UrlViewController::pageRequest() const
{
    return [](const NSString& day, int page, int size) -> std::optional<std::vector<id>> {
        auto reply = Internet::init()->RQUrlAccess(pageBody(day, page, size));
        if (!reply) return std::nullopt;
        return ids(reply->list());
    };
}

std::function<ServiceReply<bool>()> UrlViewController::blackListRequest(const id& record) const
{
    return [url = nameOf(record)] {
        return UserUrlRule::init()->ADUrlRuleSelf({url}).map([](const auto& reply) { return reply->code() == "0"; });
    };
}

NSString UrlViewController::nameOf(const id& record) const
{
    auto web = std::dynamic_pointer_cast<InternetMessage>(record);
    return web ? web->url() : NSString();
}

std::shared_ptr<UITableViewCell> UrlViewController::recordCell(UITableView* tv, NSIndexPath, const id& record)
{
    auto cell = std::dynamic_pointer_cast<ListViewCell>(tv->dequeueReusableCellWithIdentifier("ListViewCell"));
    if (!cell) cell = std::dynamic_pointer_cast<ListViewCell>(UINib::loadNibNamed("ListViewCell", this).back());
    auto web = std::dynamic_pointer_cast<InternetMessage>(record);
    cell->titleLabel->setText(web->url());
    cell->percentLabel->setText(web->count());
    cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    return cell;
}

NX_SCREEN_FACTS(UrlViewController, {
    .stops = {"pc-day-records"},
    .keeps = "the pages loaded",
    .leftBy = "with the day's records",
    .noSignalStop = ScreenFacts::kLaidInside
});
