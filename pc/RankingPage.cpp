#include "pc/RankingPage.h"

#include <algorithm>
#include <functional>

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "exchange/Exchange.h"
#include "pc/GameRankingViewController.h"
#include "pc/UrlRankingViewController.h"
#include "platform/cfnetwork/NSURL.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"
#include "protocol/ServiceConfig.h"

namespace {

constexpr NSInteger kChartTag = 51790;

}  // namespace

// The interface file of both screens: the table filling the screen, the
// no-data label, and the date view (a date picker and its OK button) that
// waits off screen until the bar button adds it.
template <>
struct UINibFile<RankingPage> {
    static std::vector<id> build(NSObject* owner);
    static const bool registered;
};

std::vector<id> UINibFile<RankingPage>::build(NSObject* owner)
{
    auto* page = dynamic_cast<RankingPage*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    addStatisticsTable(view.get(), page->scrollview, page->tableview, page->dataNotFound, page->lblNoData,
                       CGRectMake(0, 190, 320, 60));
    page->control = UISegmentedControl::initWithItems({});
    page->dateView = UIView::initWithFrame(CGRectMake(0, 156, 320, 260));
    page->dateView->setBackgroundColor(UIColor::colorWithWhite(0.2, 1));
    page->datePicker = UIDatePicker::initWithFrame(CGRectMake(0, 0, 320, 216));
    page->datePicker->datePickerMode = UIDatePickerModeDate;
    page->btnOk = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    page->btnOk->setFrame(CGRectMake(110, 220, 100, 34));
    page->btnOk->addTarget(self, NX_SEL(RankingPage, dateChanged), UIControlEventTouchUpInside);
    page->dateView->addSubview(page->datePicker);
    page->dateView->addSubview(page->btnOk);
    return {view};
}

const bool UINibFile<RankingPage>::registered = (UINib::registerNib(NSStringFromClass(typeid(UrlRankingViewController)), build),
                                                 UINib::registerNib(NSStringFromClass(typeid(GameRankingViewController)), build), true);

NSString RankingPage::key(const char* suffix) const { return localized(NSString(std::string(keyPrefix()) + suffix)); }

NSString RankingPage::chartURL(const NSString& list)
{
    return NSString(ServiceConfig::chartServerURL().str() + kChartPath + list.str());
}

void RankingPage::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<RankingPage>(shared_from_this());
    tableview->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableview->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    lblNoData->setText(key("nodata"));
    btnOk->setTitle(key("ok"), UIControlStateNormal);
    // The picker starts on the service's today, the day the page shows first.
    if (auto today = Constant::stringToDate(Constant::serverToday())) datePicker->setDate(today->timeIntervalSince1970());
    imgURL = NSString("");
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithTitle(
        key("selectdate"), UIBarButtonItemStyleBordered, std::static_pointer_cast<NSObject>(self),
        NX_SEL0(RankingPage, changeDate)));
    whiteList.clear();
    topTenList.clear();
    colorList = rankColorList();
    loading = addLoadingBox(view().get(), key("loading"));
    reloadData(dateString);
}

void RankingPage::changeDate() { view()->addSubview(dateView); }

void RankingPage::dateChanged(const id&)
{
    const NSDate picked = NSDate::dateWithTimeIntervalSince1970(datePicker->date());
    reloadData(NSString(Constant::dateToString(picked).str().substr(0, 10)));
    dateView->removeFromSuperview();
}

void RankingPage::reloadData(const NSString& day)
{
    const NSString shown = day.isNil() ? Constant::serverToday() : day;
    // The day shown before goes at once: a day that fails must not keep it.
    whiteList.clear();
    topTenList.clear();
    percentRows_.removeAll();
    totalRecord = 0;
    piePic.reset();
    imgURL = NSString("");
    dataNotFound->setHidden(true);
    tableview->reloadData();
    auto body = Body::initWithDataDate(shown, "1", "20");
    // The box shows until the last load's reply; one a later load overtook
    // changes nothing.
    Exchange(std::static_pointer_cast<RankingPage>(shared_from_this()))
        .through(&RankingPage::loads_)
        .waiting(&RankingPage::loading)
        .send([body, fetch = request()] { return fetch(body); }, std::mem_fn(&RankingPage::apply));
}

void RankingPage::apply(const ServiceReply<std::vector<RankEntry>>& entries)
{
    // No reply: the screen says the day could not be loaded.
    lblNoData->setText(entries ? key("nodata") : failureText(entries, NSString(std::string(keyPrefix()) + "loadfail")));
    dataNotFound->setHidden(entries && !entries.value().empty());
    if (entries) {
        whiteList = entries.value();
        std::stable_sort(whiteList.begin(), whiteList.end(),
                         [](const RankEntry& a, const RankEntry& b) { return a.count > b.count; });
        topTenList.clear();
        percentRows_.removeAll();
        totalRecord = 0;
        std::string counts;
        piePic.reset();
        if (!whiteList.empty()) {
            topTenList.push_back(RankEntry{});
            topTenList.insert(topTenList.end(), whiteList.begin(),
                              whiteList.begin() + std::min(whiteList.size(), kShownRows));
            NX_LOG("%s %d\n", "reloadData", __LINE__);
            // Whole numbers only go into the chart's query, and the base of
            // the shares is summed as a double.
            for (auto it = topTenList.begin() + 1; it != topTenList.end(); ++it) {
                totalRecord += static_cast<double>(it->count);
                counts += std::to_string(it->count) + ",";
            }
            piePic = PixImageView::initWithPlaceholderImage(nullptr);
            piePic->setFrame(CGRectMake(0, 0, 320, kChartHeight));
            piePic->setContentMode(UIViewContentModeScaleAspectFit);
            piePic->setTag(kChartTag);
            piePic->setImageURL(NSURL::URLWithString(chartURL(NSString(counts))));
        }
        imgURL = NSString(counts);
        tableview->reloadData();
    }
    if (auto d = delegate.lock()) d->allSubviewDidload();
}

std::shared_ptr<UITableViewCell> RankingPage::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    auto cell = tv->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "Cell");
    cell->setBackgroundColor(UIColor::clearColor());
    cell->accessoryType = UITableViewCellAccessoryNone;
    if (UIView* old = cell->viewWithTag(kChartTag)) old->removeFromSuperview();
    const size_t r = static_cast<size_t>(ip.row);
    if (r == 0) {
        PercentRows::clear(cell.get());
        if (piePic) cell->addSubview(piePic);
        return cell;
    }
    if (r < topTenList.size()) {
        const RankEntry& entry = topTenList[r];
        percentRows_.show(tv, cell.get(), ip.row, entry.name, colorList[(r - 1) % colorList.size()], shareOf(entry.count, totalRecord));
    }
    return cell;
}

NX_SCREEN_FACTS(RankingPage, {
    .stops = {"by-rank"},
    .reached = "each of its pages",
    .sends = {sentBy<RankingPage>({"RQUrlBrowse", "RQGameBrowse"})},
    .keeps = "the ranking read",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kLaidInside
});
