/*
 * Lists map pins on a modal page and reports the one tapped. The registered builder makes the
 * table with the screen as its data source and delegate, initWithArray stores the pins, and
 * viewDidLoad adds the bar and loads the rows. A tap passes the pin's description to the weakly
 * held delegate and then closes the page; the back button closes it without reporting.
 */
#include "phone/PosSelectViewController.h"

#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINib.h"

namespace {

// The interface file: a dark page with the list below the navigation bar.
const bool kNib = (UINib::registerNib(NSStringFromClass(typeid(PosSelectViewController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<PosSelectViewController*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 460));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    // The first 44 points are left free for the bar that viewDidLoad adds; 44 + 416 fills the
    // 460-point page.
    screen->_table = UITableView::initWithFrame(CGRectMake(0, 44, 320, 416), UITableViewStylePlain);
    screen->_table->setBackgroundColor(UIColor::clearColor());
    screen->_table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(owner->shared_from_this()));
    screen->_table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(owner->shared_from_this()));
    view->addSubview(screen->_table);
    return std::vector<id>{view};
}), true);

}  // namespace

std::shared_ptr<PosSelectViewController> PosSelectViewController::initWithArray(
    std::vector<std::shared_ptr<MapPointAnnotion>> pins)
{
    // The pins are stored before the new screen is returned, so they are there by the time
    // viewDidLoad loads the table.
    auto screen = UIViewController::init<PosSelectViewController>();
    screen->_tableData = std::move(pins);
    return screen;
}

void PosSelectViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // The page is closed by dismissal, not by a pop, so it brings its own bar and fills it with a
    // hand-made item.
    auto bar = UIView::initWithFrame<UINavigationBar>(CGRectMake(0, 0, view()->bounds().size.width, 44));
    bar->barStyle = UIBarStyleBlack;
    view()->addSubview(bar);
    auto item = std::make_shared<UINavigationItem>();
    item->title = L("posselectviewctrl_selectpos");
    item->setLeftBarButtonItem(veskBarItem(L("posselectviewctrl_back"), std::static_pointer_cast<NSObject>(shared_from_this()),
                                           NX_SEL0(PosSelectViewController, goBack)));
    bar->pushNavigationItem(item, true);
    _table->reloadData();
}

void PosSelectViewController::goBack() { dismissModalViewControllerAnimated(true); }

NSInteger PosSelectViewController::tableView_numberOfRowsInSection(UITableView*, NSInteger)
{
    return static_cast<NSInteger>(_tableData.size());
}

std::shared_ptr<UITableViewCell> PosSelectViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    static const NSString kIdentifier("infoCell");
    auto cell = tv->dequeueReusableCellWithIdentifier(kIdentifier);
    // The label is added just once, when the cell is made. A reused cell already carries it and is
    // found again by its tag; adding it outside this branch would stack labels on scrolling.
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, kIdentifier);
        auto label = UILabel::initWithFrame(CGRectMake(10, 0, 320, 44));
        label->setBackgroundColor(UIColor::clearColor());
        label->font = UIFont::boldSystemFontOfSize(13);
        label->textColor = UIColor::whiteColor();
        label->numberOfLines = 0;
        label->setTag(kRowLabelTag);
        cell->contentView()->addSubview(label);
    }
    // The row number is used unchecked, which holds as long as _tableData keeps the size last
    // reported to the table.
    const auto& pin = _tableData[static_cast<size_t>(ip.row)];
    const CLLocationCoordinate2D at = pin->coordinate();
    // A place the service sent no address for is named by its position alone.
    const NSString address = pin->subtitle().isNil() ? NSString("") : pin->subtitle();
    // With no address, a pin at 31.23041, 121.4737 reads "(31.2304,121.4737)".
    static_cast<UILabel*>(cell->viewWithTag(kRowLabelTag))
        ->setText(NSString::stringWithFormat("%@(%.4f,%.4f)", address, at.latitude, at.longitude));
    return cell;
}

std::optional<CGFloat> PosSelectViewController::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath) { return 44; }

void PosSelectViewController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    // The delegate is told before the page closes. If it no longer exists the choice goes
    // unreported, and the page closes all the same.
    if (auto d = delegate.lock()) d->showSelectPos(_tableData[static_cast<size_t>(ip.row)]->description());
    goBack();
}

NX_SCREEN_FACTS(PosSelectViewController, {
    .stops = {"map-day-picker"},
    .keeps = "the day picked",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
