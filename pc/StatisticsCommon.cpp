/*
 * Helpers for the statistics screens: they read counts from text, turn them into percentages,
 * supply bar colours, lay out the common views and work out which page a scroll view shows. Most
 * are free functions without state. PercentRows is the exception: it puts a PercentView's view
 * into a table cell under a fixed tag and keeps the controller in rows_, so clear can find the
 * view again when the cell is reused.
 */
#include "pc/StatisticsCommon.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "pc/PercentView.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

// Reads the leading digits and stops at the first other character: " 42 visits" gives 42 and
// "1,234" gives 1. Nil, empty text and "-5" give 0.
long long countValue(const NSString& text)
{
    if (text.isNil()) return 0;
    const std::string& s = text.str();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    long long value = 0;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        const int digit = s[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. At 922337203685477580 a
        // following 7 still fits and gives exactly kMax, while an 8 returns kMax at once.
        if (value > (kMax - digit) / 10) return kMax;
        value = value * 10 + digit;
    }
    return value;
}

// A percentage, not a fraction: 3 of 12 gives 25. A total of zero or less gives 0 instead of a
// division by zero, and a count above the total gives more than 100.
double shareOf(long long count, double total)
{
    if (total <= 0) return 0;
    return static_cast<double>(count) / total * 100;
}

namespace {

std::shared_ptr<UIColor> pattern(const char* name) { return UIColor::colorWithPatternImage(UIImage::imageNamed(name)); }

}  // namespace

// Ten entries drawn from five pictures, so colours repeat: the first and eighth are the same. The
// order decides which entry gets which colour.
std::vector<std::shared_ptr<UIColor>> typeColorList()
{
    std::vector<std::shared_ptr<UIColor>> colors;
    for (const char* name : {"redBar.jpg", "yellow.jpg", "salmon.jpg", "rosered.jpg", "green.jpg", "yellow.jpg",
                             "rosered.jpg", "redBar.jpg", "green.jpg", "salmon.jpg"})
        colors.push_back(pattern(name));
    return colors;
}

std::vector<std::shared_ptr<UIColor>> rankColorList()
{
    std::vector<std::shared_ptr<UIColor>> colors;
    for (const char* name : {"redBar.jpg", "yellow.jpg", "salmon.jpg", "rosered.jpg", "green.jpg"})
        colors.push_back(pattern(name));
    // Plain colours fill places six to ten, so unlike typeColorList no entry repeats.
    colors.push_back(UIColor::colorWithRed(0, 1, 127.0 / 255, 1));
    colors.push_back(UIColor::colorWithRed(0, 1, 1, 1));
    colors.push_back(UIColor::colorWithRed(0, 127.0 / 255, 1, 1));
    colors.push_back(UIColor::colorWithRed(0, 0, 1, 1));
    colors.push_back(UIColor::colorWithRed(127.0 / 255, 0, 1, 1));
    return colors;
}

std::shared_ptr<LoadingBoxView> addLoadingBox(UIView* view, const NSString& title)
{
    auto loading = LoadingBoxView::initWithTitle(title);
    view->addSubview(loading);
    loading->setCenter(CGPointMake(view->bounds().size.width / 2, 250));
    return loading;
}

// The order of adding is the stacking order: the table covers the scroll view and the no-data
// label lies over both. lblNoData sits inside dataNotFound, so showing or hiding the outer label
// takes the text along. The table's data source and delegate are left to the caller.
void addStatisticsTable(UIView* view, std::shared_ptr<UIScrollView>& scrollview, std::shared_ptr<UITableView>& table,
                        std::shared_ptr<UILabel>& dataNotFound, std::shared_ptr<UILabel>& lblNoData, CGRect noDataFrame)
{
    view->setBackgroundColor(UIColor::colorWithRed(0.11, 0.13, 0.17, 1));
    scrollview = UIScrollView::initWithFrame(view->bounds());
    view->addSubview(scrollview);
    table = UITableView::initWithFrame(view->bounds(), UITableViewStylePlain);
    table->setBackgroundColor(UIColor::clearColor());
    table->separatorColor = UIColor::colorWithWhite(0.3, 1);
    view->addSubview(table);
    dataNotFound = UILabel::initWithFrame(noDataFrame);
    dataNotFound->setBackgroundColor(UIColor::clearColor());
    dataNotFound->setHidden(true);
    lblNoData = UILabel::initWithFrame(dataNotFound->bounds());
    lblNoData->setBackgroundColor(UIColor::clearColor());
    lblNoData->textColor = UIColor::whiteColor();
    lblNoData->textAlignment = UITextAlignmentCenter;
    dataNotFound->addSubview(lblNoData);
    view->addSubview(dataNotFound);
}

NSInteger pageOfScrollView(const UIScrollView* scrollView)
{
    const CGFloat width = scrollView->frame().size.width;
    if (!(width > 0)) return 0;
    // Rounds to the nearest page: at width 320 an offset of 150 gives 0 and 170 gives 1, so the
    // page changes at the halfway point. The result is not held to the existing pages; a pull to
    // -200 gives -1.
    const double page = std::floor((scrollView->contentOffset().x - width / 2) / width) + 1;
    return std::isfinite(page) ? static_cast<NSInteger>(page) : 0;
}

namespace {
constexpr NSInteger kRowTag = 51800;
}  // namespace

void PercentRows::clear(UITableViewCell* cell)
{
    if (UIView* old = cell->viewWithTag(kRowTag)) old->removeFromSuperview();
}

void PercentRows::show(UITableView* table, UITableViewCell* cell, NSInteger index, const NSString& title,
                       const std::shared_ptr<UIColor>& color, double percent)
{
    // A reused cell may still carry another row's view, which would otherwise stay beneath the new
    // one.
    clear(cell);
    auto row = UIViewController::init<PercentView>();
    row->frame = CGRectMake(0, 0, table->bounds().size.width, 44);
    row->title = title;
    row->color = color;
    row->percent = percent;
    row->view()->setTag(kRowTag);
    cell->addSubview(row->view());
    // The cell keeps only the view, so the controller is held here; showing the same index again
    // replaces the earlier one.
    rows_[index] = row;
}
