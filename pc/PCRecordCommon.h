#pragma once
// What the home page, the record screens and the black lists share: how long
// their passing message stays, the title label of a day's list, the day
// window of the records and the service's own domain test.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

// A passing message of these screens stays this long.
constexpr NSTimeInterval kMessageShown = 2.0;

// The navigation bar's title view of a list: white system font 12, centred,
// on a clear background, 200 x 44.
std::shared_ptr<UILabel> titleLabel(const NSString& text);

// A label of the system font at size in the colour, on a clear background,
// added to the parent: the text of the record pages' bar and rows.
std::shared_ptr<UILabel> addLabel(UIView* parent, CGRect frame, CGFloat size, std::shared_ptr<UIColor> color);

// Whether the day ("yyyy-MM-dd") is the server's day or one of the two days
// before it. The server's day is Constant::serverDay, the service's clock;
// when that names no day, the local day of the present time stands in.
bool inRecordDayWindow(const NSString& day);

// Whether the text names the service's own web domain anywhere (case as typed).
bool namesOwnDomain(const NSString& text);

// The visit time "yyyy-MM-dd HH:mm:ss" from its tenth character (a blank and
// the clock time); a shorter text whole.
NSString clockPartOfVisit(const NSString& visitedTime);

// The text, or the strings table's text for the key when the text is nil or empty.
NSString orText(const NSString& text, const char* key);

// Whether two rows of a paged list are one record: of one kind (web visit,
// program, category count, capture) with every field that tells it alike, as
// when a page that shifted on brings a listed record again.
bool sameRecord(const id& a, const id& b);

// Reply items as the objects a list holds.
template <class Item>
std::vector<id> ids(const std::vector<std::shared_ptr<Item>>& items)
{
    return std::vector<id>(items.begin(), items.end());
}

// Largest count first, as compareNum orders the items.
template <class Item>
void sortByCount(std::vector<std::shared_ptr<Item>>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a->compareNum(*b) == NSOrderedAscending;
    });
}
