#include "pc/TypeStatisticsPage.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "exchange/Exchange.h"
#include "pc/ListViewController.h"
#include "pc/PCRecordCommon.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UINib.h"
#include "protocol/Internet.h"

namespace {

// The interface file of both pages: the table filling the page, the no-data
// label in the middle.
std::vector<id> buildPage(NSObject* owner, bool withPiePicture)
{
    auto* page = dynamic_cast<TypeStatisticsPage*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 294, 304));
    addStatisticsTable(view.get(), page->scrollview, page->tableview, page->dataNotFound, page->lblNoData,
                       CGRectMake(0, 110, 294, 60));
    if (withPiePicture) {
        auto* game = dynamic_cast<GameTypeViewController*>(owner);
        game->piePic = UIImageView::initWithFrame(CGRectZero);
        game->piePic->setHidden(true);
        view->addSubview(game->piePic);
    }
    return {view};
}

const bool kUrlNib = (UINib::registerNib(NSStringFromClass(typeid(UrlTypeViewController)), [](NSObject* o) { return buildPage(o, false); }), true);
const bool kGameNib = (UINib::registerNib(NSStringFromClass(typeid(GameTypeViewController)), [](NSObject* o) { return buildPage(o, true); }), true);

}  // namespace

NSString TypeStatisticsPage::key(const char* suffix) const { return localized(NSString(std::string(keyPrefix()) + suffix)); }

void TypeStatisticsPage::viewDidLoad()
{
    UIViewController::viewDidLoad();
    tableview->setDataSource(std::static_pointer_cast<UITableViewDataSource>(strong()));
    tableview->setDelegate(std::static_pointer_cast<UITableViewDelegate>(strong()));
    lblNoData->setText(key("nodata"));
    setPageTitle(key("softlist"));
    colorList = typeColorList();
    loading = addLoadingBox(view().get(), key("loading"));
    downList(dateString);
}

void TypeStatisticsPage::reload() { downList(dateString); }

void TypeStatisticsPage::downList(const NSString& day)
{
    // A table built again after a memory warning shows no rows yet, though
    // the page still holds the categories it had.
    if (!topTenList.empty() && tableview->numberOfRowsInSection(0) > 0)
        tableview->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionTop, true);
    // What the last load brought goes at once, not only its rows: a day that
    // comes back empty or fails, or another PC chosen meanwhile, must not
    // leave its categories to the day's lists.
    list.clear();
    totalRecord = 0;
    imgURL = NSString("");
    topTenList.clear();
    percentRows_.removeAll();
    for (auto subviews = scrollview->subviews(); const auto& v : subviews) v->removeFromSuperview();
    tableview->reloadData();

    auto body = Body::initWithDataDate(day, "1", "20");
    // The box shows until the last load's reply; one a later load overtook
    // changes nothing.
    Exchange(strong())
        .through(&TypeStatisticsPage::loads_)
        .waiting(&TypeStatisticsPage::loading)
        .send([body, fetch = request()] { return fetch(body); }, std::mem_fn(&TypeStatisticsPage::apply));
}

void TypeStatisticsPage::apply(const Replied<AnalysisReturnMessage>& reply)
{
    if (reply && reply->list().empty()) dataNotFound->setHidden(false);
    if (reply && !reply->list().empty()) {
        dataNotFound->setHidden(true);
        list.clear();
        for (const auto& entry : reply->list())
            if (auto row = std::dynamic_pointer_cast<AnalysisMessage>(entry)) list.push_back(row);
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->compareNum(*b) == NSOrderedAscending; });
        topTenList.assign(1, nullptr);
        topTenList.insert(topTenList.end(), list.begin(), list.begin() + std::min(list.size(), kShownRows));
        // The base of the shares, summed as a double so that large counts cannot overflow.
        totalRecord = 0;
        imgURL = NSString("");
        const auto first = baseIsShownRows() ? topTenList.begin() + 1 : list.begin();
        const auto last = baseIsShownRows() ? topTenList.end() : list.end();
        for (auto it = first; it != last; ++it) {
            const long long count = countValue((*it)->num());
            totalRecord += static_cast<double>(count);
            imgURL = NSString(imgURL.str() + std::to_string(count) + ",");
        }
        tableview->reloadData();
    }
    tellDelegate();
}

void TypeStatisticsPage::tellDelegate()
{
    if (auto d = delegate.lock()) d->allSubviewDidload();
}

std::shared_ptr<UITableViewCell> TypeStatisticsPage::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    auto cell = tv->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "Cell");
    cell->setBackgroundColor(UIColor::clearColor());
    const size_t r = static_cast<size_t>(ip.row);
    if (r == 0 || r >= topTenList.size()) {
        PercentRows::clear(cell.get());
        cell->accessoryType = UITableViewCellAccessoryNone;
        return cell;
    }
    const auto& entry = topTenList[r];
    percentRows_.show(tv, cell.get(), ip.row, entry->type(), colorList[(r - 1) % colorList.size()],
                   shareOf(countValue(entry->num()), totalRecord));
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    return cell;
}

void TypeStatisticsPage::tableView_didSelectRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    tv->deselectRowAtIndexPath(ip, true);
    const size_t r = static_cast<size_t>(ip.row);
    if (r == 0 || r >= topTenList.size()) return;
    // The category is kept now: a reload may change the rows before the day comes.
    selectedType_ = topTenList[r]->type();
    askForDay(ip.row);
}

void TypeStatisticsPage::getDataByType(const NSString& typeName)
{
    // A search tapped again while the records are on their way, for this
    // category or another, opens no second list: the hold is the search's.
    // The day and the request are read here, on the main thread. The loading
    // box turns until the list is handed over.
    Exchange(strong())
        .holding<&TypeStatisticsPage::searching_>({})
        .waiting(&TypeStatisticsPage::loading)
        .send([fetch = recordsRequest(), day = chosenDay()] { return std::make_pair(day, fetch(day)); },
              [typeName](TypeStatisticsPage& p, const std::pair<NSString, CategoryRecords>& reply) {
                  p.didFinishGetDataByType(typeName, reply.first, reply.second);
              });
}

void TypeStatisticsPage::didFinishGetDataByType(const NSString& typeName, const NSString& day,
                                                const CategoryRecords& records)
{
    auto list = UIViewController::init<ListViewController>();
    list->setType(recordListType());
    list->setByTypeName(typeName);
    list->setDate(dateString);
    // Without records the list still asks for that day when refreshed.
    list->setSelectdate(day);
    if (records.arrived) {
        list->setList(records.rows, records.endsWithMoreRow);
        list->setTotalRecord(records.totalRecord);
        list->setNavTitle(typeName);
    }
    if (auto d = delegate.lock()) d->getDataByType(list);
}

void UrlTypeViewController::loadListViewCtrl()
{
    NX_LOG("current select index === %d", static_cast<int>(mCurSelelectIndex));
    getDataByType(selectedType());
}

TypeStatisticsPage::RecordsRequest UrlTypeViewController::recordsRequest() const
{
    return [](const NSString& day) {
        CategoryRecords records;
        if (auto reply = Internet::init()->RQUrlBrowseByType(day)) {
            auto rows = reply->list();
            sortByCount(rows);
            records.arrived = true;
            records.rows = ids(rows);
            records.totalRecord = reply->totalRecord().intValue();
        }
        return records;
    };
}

void GameTypeViewController::showDetailInfoView()
{
    NX_LOG("show game type info index ===== %d", static_cast<int>(mCurTableViewSelect));
    getDataByType(selectedType());
}

TypeStatisticsPage::RecordsRequest GameTypeViewController::recordsRequest() const
{
    return [](const NSString& day) {
        NX_LOG("game type =========== %@", day);
        CategoryRecords records;
        if (auto reply = Game::init()->RQGameBrowseByType(day)) {
            auto rows = reply->list();
            sortByCount(rows);
            records.arrived = true;
            records.rows = ids(rows);
            // A page that is not full ends in the more row, which then tells
            // that nothing more is there. The total goes with the rows, so the
            // list pages on to the last program the reply counted.
            records.endsWithMoreRow = rows.size() % ListViewController::kPageNum != 0;
            records.totalRecord = reply->totalRecord().intValue();
        }
        return records;
    };
}

void UrlTypeViewController::setPageTitle(const NSString& title) { navigationItem()->title = title; }

void UrlTypeViewController::askForDay(NSInteger row)
{
    mCurSelelectIndex = row;
    Exchange(std::static_pointer_cast<UrlTypeViewController>(strong())).soon([](UrlTypeViewController& page) {
        if (auto d = page.delegate.lock()) d->showTimeSelectView(page.strong());
    });
}

void GameTypeViewController::askForDay(NSInteger row)
{
    mCurTableViewSelect = row;
    if (auto d = delegate.lock()) d->showTimeSelectViewFromGameType(strong());
}

NX_SCREEN_FACTS(TypeStatisticsPage, {
    .stops = {"by-type-software"},
    .reached = "each of its pages",
    .sends = {sentBy<TypeStatisticsPage>({"RQUrlTypeBrowse", "RQGameTypeBrowse", "RQUrlAccess", "RQGameAccess"})},
    .keeps = "the figures read",
    .leftBy = "with the records home",
    .noSignalStop = ScreenFacts::kLaidInside
});

NX_SCREEN_FACTS(UrlTypeViewController, {
    .stops = {"records-home"},
    .keeps = "the figures read",
    .leftBy = "with the records home",
    .noSignalStop = ScreenFacts::kLaidInside
});

NX_SCREEN_FACTS(GameTypeViewController, {
    .stops = {"by-type-software"},
    .keeps = "the figures read",
    .leftBy = "with the records home",
    .noSignalStop = ScreenFacts::kLaidInside
});
