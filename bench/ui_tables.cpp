// One scroll frame of a table: a list holding 5,000 rows against the same
// frame with 20 rows held, in one run. A frame's cost must not grow with the
// rows held, only with the rows in view. Goal: 5,000 rows at most 1.5 times
// the 20 rows' time.
#include <benchmark/benchmark.h>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

// Rows of a record list: reused cells with a title and a detail.
struct Rows : UITableViewDataSource, UITableViewDelegate {
    NSInteger count = 0;
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return count; }
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath ip) override { return 44 + ip.row % 2 * 16; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override
    {
        auto cell = tv->dequeueReusableCellWithIdentifier("record");
        if (!cell) cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "record");
        cell->textLabel()->setText(NSString::stringWithFormat("record %ld", static_cast<long>(ip.row)));
        cell->detailTextLabel()->setText("2026-12-10 12:00");
        return cell;
    }
};

// Frames step 7 points down and back up over the first screen and a half,
// the same offsets whatever the list holds.
void BM_ScrollFrame(benchmark::State& state)
{
    auto rows = std::make_shared<Rows>();
    rows->count = state.range(0);
    auto table = UITableView::initWithFrame(CGRectMake(0, 0, 320, 367), UITableViewStylePlain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
    CGFloat y = 0, step = 7;
    for (auto _ : state) {
        y += step;
        if (y >= 480 || y <= 0) step = -step;
        table->setContentOffset(CGPointMake(0, y), false);
        benchmark::DoNotOptimize(table->visibleCells().size());
    }
}

}  // namespace

BENCHMARK(BM_ScrollFrame)->Arg(20)->Arg(5000);

BENCHMARK_MAIN();
