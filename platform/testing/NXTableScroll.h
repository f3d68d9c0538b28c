#pragma once
// A table scrolled from its top to its end as a finger would, half a screen
// at a time, each page a list asks for at its end let come: the rows in the
// order they came into view, each taken once, and how many cells were alive
// at most. A row skipped ends the rows there, so comparing them with the
// rows expected catches a skip, a repeat and a wrong order at once.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

struct NXTableScroll {
    std::vector<std::string> rows;
    size_t mostLive = 0;  // cells alive at once, on the table or kept by it
    size_t screen = 0;    // the cells of the first screen
    bool settled = true;  // every page asked for came within the bound
};

// `text` reads a row's text from its cell, nothing for a row that is no
// record (a "next page" row); rows are counted in one section. `busy` tells
// while a page is on its way.
inline NXTableScroll NXScrollEndToEnd(NXUITestDriver& driver, UITableView* table, const std::function<bool()>& busy,
                                      const std::function<std::optional<std::string>(UITableViewCell&)>& text,
                                      NSTimeInterval bound = 10)
{
    NXTableScroll out;
    std::vector<std::weak_ptr<UITableViewCell>> made;
    driver.layout();
    table->layoutSubviews();
    out.screen = table->visibleCells().size();
    const CGFloat step = table->bounds().size.height / 2;
    for (CGFloat y = 0;;) {
        table->layoutSubviews();
        for (const auto& ip : table->indexPathsForVisibleRows()) {
            auto cell = table->cellForRowAtIndexPath(ip);
            made.push_back(cell);
            if (ip.row != static_cast<NSInteger>(out.rows.size())) continue;
            if (auto shown = text(*cell)) out.rows.push_back(*shown);
        }
        std::set<const UITableViewCell*> live;
        for (const auto& w : made)
            if (auto cell = w.lock()) live.insert(cell.get());
        out.mostLive = std::max(out.mostLive, live.size());
        std::erase_if(made, [](const auto& w) { return w.expired(); });
        const CGFloat end = std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height);
        if (y >= end) break;
        y = std::min(y + step, end);
        driver.scrollTo(table, CGPointMake(0, y));
        out.settled = driver.pumpUntil([&] { return !busy(); }, bound) && out.settled;
    }
    return out;
}
