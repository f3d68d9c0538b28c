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
// A page that did not come is asked again on the parent's next pull or after
// a back-off (1, 2, 4 ... 64 s), never at once: a trailing row drawn again
// while the service fails would otherwise ask in a loop.

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/foundation/NSClock.h"

class NSTimer;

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

    // Whether the trailing row may ask now: not while a failed page waits
    // for its back-off.
    bool mayAsk() const { return !waiting_; }
    // A page came, with records or without: the back-off starts over.
    void arrived();
    // No page came: `askAgain` runs on the main thread after the back-off,
    // unless a page comes or the parent pulls first. The delay chosen.
    NSTimeInterval failed(std::function<void()> askAgain);
    // The parent pulled (a refresh): the next ask goes at once.
    void pulled() { arrived(); }

private:
    void stopTimer();

    int failures_ = 0;
    bool waiting_ = false;
    std::shared_ptr<NSTimer> retry_;
};
