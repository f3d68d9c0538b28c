#pragma once
// The one paging rule of the lists that load 20 records at a time behind a
// trailing row (the record lists, the day's access records, the captures,
// the black lists).
//
// The page asked for is the one holding the first record not listed yet,
// worked out from what the list holds, never from a count of asks: a page
// that did not come moves nothing, so none is skipped, and after a deletion
// (which shifts the service's pages by one) the page asked again still
// holds the next record; the list leaves out what it holds already.
//
// New records can shift the pages the other way between two asks (a visit
// listed first moves every later record one place on): the record lists
// then ask the page after the last one that came, never one already had, and
// leave out the rows they list already (appendUnlisted).
//
// A page that did not come is asked again on the parent's next pull or after
// a back-off (1, 2, 4 ... 64 s), never at once: a trailing row drawn again
// while the service fails would otherwise ask in a loop.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/NSClock.h"

class NSTimer;

// Appends the rows of a page that the list does not hold yet (`same` tells
// two rows of one record); the number appended.
template <class Row, class Same>
std::size_t appendUnlisted(std::vector<Row>& list, const std::vector<Row>& page, Same same)
{
    const std::size_t before = list.size();
    for (const Row& row : page)
        if (std::none_of(list.begin(), list.end(), [&](const Row& held) { return same(held, row); })) list.push_back(row);
    return list.size() - before;
}

class PageCursor {
public:
    static constexpr int kPageSize = 20;
    static constexpr NSTimeInterval kFirstDelay = 1, kLongestDelay = 64;

    PageCursor() = default;
    PageCursor(const PageCursor&) = delete;
    PageCursor& operator=(const PageCursor&) = delete;
    ~PageCursor();

    // The page holding the record after the `held` ones listed (pages from 1).
    static int pageAfter(std::size_t held, int pageSize = kPageSize)
    {
        return static_cast<int>(held / static_cast<std::size_t>(pageSize)) + 1;
    }

    // The page after the `held` rows of a list whose pages may have shifted
    // on since: never one that came already.
    int next(std::size_t held, int pageSize = kPageSize) const { return std::max(pageAfter(held, pageSize), lastCame_ + 1); }

    // Whether the trailing row may ask now: not while a failed page waits
    // for its back-off.
    bool mayAsk() const { return !waiting_; }
    // A page came, with records or without: the back-off starts over.
    void arrived();
    // The same, for page `page` (from 1) of a list that asks with next().
    void arrived(int page)
    {
        arrived();
        lastCame_ = page;
    }
    // How the page is asked again, set by the exchange that asks for it
    // (exchange/Exchange.h, `retrying`), which holds the screen only weakly.
    void askAgainWith(std::function<void()> askAgain) { askAgain_ = std::move(askAgain); }
    // No page came: it is asked again on the main thread after the back-off,
    // unless a page comes or the parent pulls first. The delay chosen.
    NSTimeInterval failed();
    // The parent pulled (a refresh): the next ask goes at once, and the list
    // starts again from its first page.
    void pulled()
    {
        arrived();
        lastCame_ = 0;
    }

private:
    void stopTimer();

    int failures_ = 0;
    int lastCame_ = 0;
    bool waiting_ = false;
    std::shared_ptr<NSTimer> retry_;
    std::function<void()> askAgain_;
};
