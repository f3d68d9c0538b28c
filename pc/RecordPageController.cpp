#include "pc/RecordPageController.h"

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "exchange/Exchange.h"
#include "pc/PCRecordCommon.h"
#include "protocol/Body.h"

NSString RecordPageController::text(const char* key) const
{
    return L(NSString::stringWithFormat("%s_%s", keys(), key).UTF8String());
}

void RecordPageController::viewDidLoad()
{
    currentPage = 1;
    pageSize = 20;
    cursor_.pulled();
    list.clear();
    marker = false;
    moreCell_ = MoreRowCell::initWithText(L("app_more"), 60);
    downList(1, true);
}

void RecordPageController::reload()
{
    currentPage = 1;
    cursor_.pulled();
    list.clear();
    marker = false;
    tableView()->reloadData();
    downList(1, true);
}

void RecordPageController::downList(int page, bool boxed)
{
    const NSString day = dateString;
    const int size = pageSize;
    Exchange exchange(strong());
    exchange.through(&RecordPageController::gate_)
        .retrying([](RecordPageController& self) -> PageCursor& { return self.cursor_; },
                  [](RecordPageController& self) {
                      if (self.marker) self.nextPage(false);
                  });
    if (boxed) exchange.waiting(text("loading"));
    // A page after the first is the marker's: its spinner turns while the page is out.
    if (page > 1) exchange.waiting([](RecordPageController& self) { return self.moreCell_->spinner(); });
    exchange.send([fetch = pageRequest(), day, page, size] { return fetch(day, page, size); },
                  [page](RecordPageController& self, const std::optional<std::vector<id>>& records) {
                      // No reply leaves the list and its marker, and the same page is
                      // asked again after a while; a page that brings no new record
                      // ends it (the service's pages shift on as visits come, and a
                      // record a page brings again is listed once).
                      if (records) {
                          self.cursor_.arrived(page);
                          self.currentPage = page;
                          const size_t added = appendUnlisted(self.list, *records, sameRecord);
                          self.marker = added > 0 && records->size() >= size_t(self.pageSize);
                      } else if (self.marker) {
                          self.cursor_.failed();
                      }
                      self.tableView()->reloadData();
                  });
}

void RecordPageController::nextPage(bool boxed)
{
    if (gate_.busy() || !cursor_.mayAsk()) return;
    downList(cursor_.next(list.size(), pageSize), boxed);
}

NSInteger RecordPageController::tableView_numberOfRowsInSection(UITableView*, NSInteger)
{
    return static_cast<NSInteger>(list.size()) + (marker ? 1 : 0);
}

std::shared_ptr<UITableViewCell> RecordPageController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    if (ip.row < static_cast<NSInteger>(list.size())) {
        const id& record = list[static_cast<size_t>(ip.row)];
        auto cell = recordCell(tv, ip, record);
        // A record the service gave no name has nothing to put on the black list.
        if (nameOf(record).length() == 0) cell->accessoryType = UITableViewCellAccessoryNone;
        return cell;
    }
    nextPage(false);
    return moreCell_;
}

void RecordPageController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    if (ip.row < static_cast<NSInteger>(list.size()) || gate_.busy()) return;
    nextPage(std::string(keys()) == "urlviewctrl");
}

void RecordPageController::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView*, NSIndexPath ip)
{
    if (ip.row >= static_cast<NSInteger>(list.size()) || nameOf(list[static_cast<size_t>(ip.row)]).length() == 0) return;
    selectedIndex = ip;
    auto alert = UIAlertView::initWithTitle(
        text("info"), NSString::stringWithFormat("%@\"%@\"%@", text("willset"), nameOf(list[static_cast<size_t>(ip.row)]), text("toforbiddenlist")),
        strong(), NSString(), {text("yes"), text("no")});
    alert->show();
}

void RecordPageController::alertView_clickedButtonAtIndex(UIAlertView*, NSInteger index)
{
    if (index != 0 || !selectedIndex || selectedIndex->row >= static_cast<NSInteger>(list.size())) return;
    // The record is taken here, on the main thread: a reload may empty the
    // list while the add runs.
    const id record = list[static_cast<size_t>(selectedIndex->row)];
    Exchange(strong())
        .holding<&RecordPageController::blackListing_>({nameOf(record)})
        .waiting(text("adding"))
        .saying([](RecordPageController& self, const ServiceReply<bool>& added) {
            return added && added.value() ? self.text("addsuccess")
                                          : failureText(added, NSString::stringWithFormat("%s_addfail", self.keys()));
        })
        .send(blackListRequest(record));
}

std::shared_ptr<Body> RecordPageController::pageBody(const NSString& day, int page, int size)
{
    return Body::initWithDataDate(day, NSString::stringWithFormat("%d", page), NSString::stringWithFormat("%d", size));
}

NX_SCREEN_FACTS(RecordPageController, {
    .stops = {"pc-day-records"},
    .reached = "each of its pages",
    // A rule added from a record goes as the rule forms' does: its TYPE ends in a blank.
    .sends = {sentBy<RecordPageController>({"RQUrlAccess", "RQGameAccess", "ADUrlRuleSelf ", "ADGameRuleSelf "})},
    .keeps = "the pages loaded",
    .leftBy = "with the day's records",
    .noSignalStop = ScreenFacts::kLaidInside
});
