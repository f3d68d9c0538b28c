/*
 * Builds the four-page browser, fetches the web categories once per loaded view and keeps title,
 * page dots and table in step with the page in view. Static initialisers register both screens'
 * interface files, so the outlets are filled before viewDidLoad touches them. viewDidLoad starts
 * the fetch, whose reply lands in arrar1 and reloads the table. The table has rows only while the
 * page control stands on page 0, so scrollViewDidScroll updates that control first and reloads the
 * table after. The second screen just pushes the login screen when nobody is logged in.
 */
#include "pc/RecordViewController.h"

#include "app/AppText.h"
#include "app/LoginViewController.h"
#include "app/ScreenFacts.h"
#include "exchange/Exchange.h"
#include "pc/StatisticsCommon.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/Analysis.h"
#include "protocol/Constant.h"

// The interface file: four pages side by side in a paging scroll view, the
// page control under it, the table on the first page.
template <>
const bool UINibFile<RecordViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(RecordViewController)), [](NSObject* owner) {
    // The registration is under this class's name, so the owner must be a RecordViewController;
    // the cast is used without a test.
    auto* browser = dynamic_cast<RecordViewController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::blackColor());
    browser->scrollView = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 386));
    browser->scrollView->pagingEnabled = true;
    browser->scrollView->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self));
    const double shades[4][3] = {{0.13, 0.16, 0.22}, {0.16, 0.2, 0.14}, {0.22, 0.15, 0.13}, {0.18, 0.14, 0.22}};
    // These point at the outlets themselves, so the loop stores each new page in its member. Page
    // i starts at x = 320 * i, so view3 (i = 2) sits at 640, one full scroll view width per page
    // as paging needs.
    std::shared_ptr<UIView>* pages[4] = {&browser->view1, &browser->view2, &browser->view3, &browser->view4};
    for (int i = 0; i < 4; ++i) {
        *pages[i] = UIView::initWithFrame(CGRectMake(320.0 * i, 0, 320, 386));
        (*pages[i])->setBackgroundColor(UIColor::colorWithRed(shades[i][0], shades[i][1], shades[i][2], 1));
        browser->scrollView->addSubview(*pages[i]);
    }
    browser->tableview1 = UITableView::initWithFrame(CGRectMake(10, 10, 300, 366), UITableViewStylePlain);
    browser->tableview1->setBackgroundColor(UIColor::whiteColor());
    browser->tableview1->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self));
    browser->tableview1->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self));
    browser->view1->addSubview(browser->tableview1);
    browser->pageControl = UIPageControl::initWithFrame(CGRectMake(0, 388, 320, 24));
    // This count, the four pages laid out above and the factor 4 of the content size in
    // viewDidLoad must change together.
    browser->pageControl->setNumberOfPages(4);
    browser->pageControl->addTarget(self, NX_SEL(RecordViewController, changePage), UIControlEventValueChanged);
    view->addSubview(browser->scrollView);
    view->addSubview(browser->pageControl);
    return std::vector<id>{view};
}), true);

namespace {

// The constant exists for its initialiser: registerNib runs at start-up and the comma expression
// then yields true. The screen has no outlets, so the owner is ignored.
const bool kFirstNib = (UINib::registerNib(NSStringFromClass(typeid(FirstViewController)), [](NSObject*) {
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::blackColor());
    return std::vector<id>{view};
}), true);

}  // namespace

void RecordViewController::viewDidLoad()
{
    // The rows exist before the worker can deliver any.
    arrar1.clear();
    startDownloadWebData();
    // A view built again comes back on the page it showed, with the title
    // that page was shown with.
    if (title().isNil()) setTitle(localized("recviewctrl_webtype"));
    UIViewController::viewDidLoad();
    const CGSize size = scrollView->frame().size;
    // Without a content size wider than the frame there is nothing to page through: a 320-wide
    // scroll view gets 1280, and its unchanged height rules out vertical scrolling.
    scrollView->setContentSize(CGSizeMake(4 * size.width, size.height));
}

// Lets go of the view's parts so the memory can be freed. A reply may still arrive afterwards,
// which is why reloadData and the row count test tableview1 and pageControl for null.
void RecordViewController::viewDidUnload()
{
    scrollView.reset();
    pageControl.reset();
    view1.reset();
    view2.reset();
    view3.reset();
    view4.reset();
    tableview1.reset();
}

void RecordViewController::scrollViewDidScroll(UIScrollView* sv)
{
    // The table is a scroll view too and has this controller as its delegate, so its own scrolling
    // must not be taken for a page turn.
    if (sv != scrollView.get()) return;
    const NSInteger page = pageOfScrollView(sv);
    // Compared before the control is updated, or a turn would never be noticed. The reload below
    // needs the new value, as the row count reads it.
    const bool turned = page != pageControl->currentPage();
    pageControl->setCurrentPage(page);
    // The table's rows follow the page shown: categories that came while
    // another page showed appear once the first page is back.
    if (turned && tableview1) tableview1->reloadData();
    // Pages 2 and 3 set no title, so they keep the one shown last.
    if (page == 1) setTitle(localized("recviewctrl_web"));
    if (page == 0) setTitle(localized("recviewctrl_webtype"));
}

// The control already holds the new page when this runs: page 2 at width 320 asks for the
// rectangle at x = 640. The scrolling that follows calls scrollViewDidScroll, which sees to title
// and rows.
void RecordViewController::changePage(const id&)
{
    const CGSize size = scrollView->frame().size;
    scrollView->scrollRectToVisible(
        CGRectMake(size.width * static_cast<CGFloat>(pageControl->currentPage()), 0, size.width, size.height), true);
}

void RecordViewController::startDownloadWebData()
{
    Exchange(std::static_pointer_cast<RecordViewController>(shared_from_this()))
        .send([] { return Analysis::init()->RQUrlTypeBrowse(nullptr); },
              [](RecordViewController& browser, const Replied<AnalysisReturnMessage>& reply) {
                  // A failed or empty reply leaves the rows and the total as they were; otherwise
                  // both are replaced together. The table is reloaded in either case.
                  if (reply && !reply->list().empty()) {
                      browser.arrar1 = reply->list();
                      browser.totalRecord1 = reply->totalRecord().intValue();
                  }
                  browser.reloadData(1);
              });
}

void RecordViewController::reloadData(int what)
{
    // Only 1, the first page's table, has an effect; other values are ignored.
    if (what == 1 && tableview1) tableview1->reloadData();
}

NSInteger RecordViewController::tableView_numberOfRowsInSection(UITableView*, NSInteger)
{
    return pageControl && pageControl->currentPage() == 0 ? static_cast<NSInteger>(arrar1.size()) : 0;
}

std::shared_ptr<UITableViewCell> RecordViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath)
{
    auto cell = tv->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "Cell");
    cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    cell->textLabel()->setText("123");
    return cell;
}

// Runs at each appearance, so a parent who comes back without having logged in is sent to the
// login screen again. Outside a navigation controller nothing is pushed.
void FirstViewController::viewWillAppear(bool)
{
    if (Constant::isLogin()) return;
    if (auto* nav = navigationController()) nav->pushViewController(UIViewController::init<LoginViewController>(), true);
}

NX_SCREEN_FACTS(RecordViewController, {
    .stops = {"browser", "browser-page-2"},
    .sends = {sentBy<RecordViewController>({"RQUrlTypeBrowse"})},
    .keeps = "the page turned to",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});

NX_SCREEN_FACTS(FirstViewController, {
    .stops = {"browser", "browser-page-2"},
    .reached = "each of its pages",
    .keeps = "the page's rows",
    .leftBy = "with the browser",
    .noSignalStop = ScreenFacts::kLaidInside
});
