/*
 * Lists blocked visits, one row per HomeCurLimit with its kind, name and count. loadView builds
 * the table and makes this screen its delegate and data source, so the table calls back here for
 * its rows, header and cells. Those callbacks read mTableDataArray, which setDataArrayByData
 * replaces before it reloads. setIsUrlType only stores a flag that the header reads when it is
 * drawn, so it has to be set before the rows are handed over.
 */
#include "app/HomeDetailAlertInfoView.h"

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

void HomeDetailAlertInfoView::loadView()
{
    auto v = UIView::initWithFrame(CGRectMake(0, 0, 320, 480));
    if (auto tile = UIImage::imageNamed("shouye_vesk.png")) v->setBackgroundColor(UIColor::colorWithPatternImage(tile));
    v->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    setView(v);

    setTitle(L("homedetailAlert_alert"));
    auto back = Ulvo::customBackButton(L("homedetailAlert_back"), "button_vesk", NSString(), NSString());
    back->addTarget(std::static_pointer_cast<NSObject>(shared_from_this()), NX_SEL(HomeDetailAlertInfoView, backBtnCallBack),
                    UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithCustomView(back));

    auto table = UITableView::initWithFrame(v->frame(), UITableViewStylePlain);
    // No member holds the table: setDataArrayByData finds it again by this tag, so the tag must
    // stay unique within the view.
    table->setTag(kTableTag);
    table->separatorStyle = UITableViewCellSeparatorStyleNone;
    table->setBackgroundColor(UIColor::clearColor());
    auto self = std::static_pointer_cast<HomeDetailAlertInfoView>(shared_from_this());
    table->setDelegate(self);
    table->setDataSource(self);
    v->addSubview(table);
    // The rows are kept here, so a view built again after a memory warning
    // lists them at once.
    table->reloadData();
}

void HomeDetailAlertInfoView::setDataArrayByData(std::vector<std::shared_ptr<HomeCurLimit>> rows)
{
    // The rows are stored before view() is called, so a view that is built by that call already
    // lists the new ones.
    mTableDataArray = std::move(rows);
    if (auto* table = dynamic_cast<UITableView*>(view()->viewWithTag(kTableTag))) table->reloadData();
}

void HomeDetailAlertInfoView::backBtnCallBack(const id&)
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

NSInteger HomeDetailAlertInfoView::tableView_numberOfRowsInSection(UITableView*, NSInteger)
{
    return static_cast<NSInteger>(mTableDataArray.size());
}

std::shared_ptr<UIView> HomeDetailAlertInfoView::tableView_viewForHeaderInSection(UITableView*, NSInteger)
{
    return cellHeadView(L(mIsUrlType ? "homedetailAlert_web" : "homedetailAlert_soft"), 12, UIColor::lightGrayColor());
}

std::shared_ptr<UITableViewCell> HomeDetailAlertInfoView::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    // The cell is asked for by its own index path, so one that exists already has its labels and
    // only its texts are set again below. A new cell is laid out for a width of 320: kind 0 to 60,
    // name 70 to 230, icon centred at 250, count 268 to 308.
    auto cell = tv->cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "timerCell");
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        auto add = [&](NSInteger tag, CGRect frame, CGFloat size, std::shared_ptr<UIColor> color, bool centred) {
            auto l = UILabel::initWithFrame(frame);
            l->setTag(tag);
            l->font = UIFont::systemFontOfSize(size);
            l->textColor = std::move(color);
            l->setBackgroundColor(UIColor::clearColor());
            if (centred) l->textAlignment = UITextAlignmentCenter;
            cell->contentView()->addSubview(l);
            return l;
        };
        add(kKindTag, CGRectMake(0, 0, 60, 43), 16, UIColor::lightGrayColor(), true);
        auto name = add(kNameTag, CGRectMake(70, 0, 160, 43), 18, UIColor::whiteColor(), false);
        // A long site or program name shrinks before it is cut.
        name->adjustsFontSizeToFitWidth = true;
        name->minimumFontSize = 12;
        auto icon = UIImageView::initWithImage(UIImage::imageNamed("alertIcon.png"));
        icon->setCenter(CGPointMake(250, 20));
        cell->contentView()->addSubview(icon);
        add(kCountTag, CGRectMake(268, 0, 40, 43), 18, UIColor::redColor(), true);
    }
    // Rows 0, 2, 4 and so on get the striped image; odd rows show the screen's own background.
    if (ip.row % 2 == 0) cell->setBackgroundView(UIImageView::initWithImage(UIImage::imageNamed("alertTableViewCellBg.png")));
    const bool has = ip.row < static_cast<NSInteger>(mTableDataArray.size());
    // The two branches differ in type, so the result is a temporary shared_ptr that this reference
    // keeps alive. A row past the end gives null, and its three labels get a nil string instead of
    // reading outside the vector.
    const auto& row = has ? mTableDataArray[static_cast<size_t>(ip.row)] : nullptr;
    auto text = [&](NSInteger tag, const NSString& value) {
        if (auto* l = dynamic_cast<UILabel*>(cell->viewWithTag(tag))) l->setText(shownText(value));
    };
    text(kKindTag, row ? row->type() : NSString());
    text(kNameTag, row ? row->name() : NSString());
    text(kCountTag, row ? row->num() : NSString());
    return cell;
}

NX_SCREEN_FACTS(HomeDetailAlertInfoView, {
    .stops = {"pc-alert-list", "phone-alert-list"},
    .reached = "the PC's and the phone's home pages' alert lines",
    .keeps = "the alerts listed",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
