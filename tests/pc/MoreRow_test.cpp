// The more row at the end of the PC's paged lists, driven as a parent pages
// them: its spinner turns while the next page is out, and once the list has
// come to its end, or a page did not come, the row shows its text and its
// spinner rests.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ScreenKit.h"
#include "pc/ListViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "platform/testing/NXScreenLint.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "protocol/Constant.h"
#include "tests/pc/PCRecordFixture.h"

namespace {

class MoreRow : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        Constant::setServerTime("2026-12-07 08:55:00");
    }

    // The day's records of the kind (0 web, 1 software) found from the records tab.
    ListViewController* search(int kind)
    {
        tab_ = showTabNamed<SwRecordHomeViewController>();
        if (!tab_) return nullptr;
        if (kind) tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), kind);
        tapSearch();
        driver->advanceClock(1);
        return top<ListViewController>();
    }
    // The table scrolled to its end, its rows laid out.
    void toEnd(UITableView* table)
    {
        driver->layout();
        driver->scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
        driver->layout();
    }
    static UITableViewCell* lastCell(UITableView* table)
    {
        const NSInteger rows = table->numberOfRowsInSection(0);
        return rows ? table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(rows - 1, 0)).get() : nullptr;
    }
    // The spinners of the row that turn.
    static int turning(UIView* row)
    {
        int n = 0;
        std::function<void(UIView*)> walk = [&](UIView* v) {
            if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(v); spinner && spinner->isAnimating()) ++n;
            for (const auto& sub : v->subviews()) walk(sub.get());
        };
        walk(row);
        return n;
    }
    // The row reads the text, in sight on the list (not cut, not lost in
    // the list's colour), and no spinner of it turns.
    void expectRestingRow(UITableViewCell* row, const char* key)
    {
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->textLabel()->text(), L(key));
        for (const auto& finding : NXLintViewTree(driver->window()))
            EXPECT_NE(finding.view, row->textLabel()) << NXLintDescription(finding);
        EXPECT_EQ(turning(row), 0) << "the row's spinner turns with no page out";
    }
    // The records' TYPE answered without the total of the day's records, as
    // a service may leave it out.
    void leaveOutTheTotal(const std::string& type)
    {
        service.on(type, [script = service.script(type)](const servicedouble::Exchange& e) {
            servicedouble::Reply reply = script(e);
            const size_t from = reply.inner.find("<TotalRecord>");
            const size_t to = reply.inner.find("</TotalRecord>");
            if (from != std::string::npos && to != std::string::npos) reply.inner.erase(from, to + 14 - from);
            return reply;
        });
    }

    std::shared_ptr<SwRecordHomeViewController> tab_;
};

struct EndCase {
    const char* name;
    int kind;           // 0 web, 1 software records
    int records;        // of the day
    bool totalLeftOut;  // the service gives no total
};

class ListEnd : public MoreRow, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

// Paged to its end, a records list says "No more records"; the more row left
// at its foot then reads its text, and its spinner rests.
TEST_P(ListEnd, AfterNoMoreRecordsTheMoreRowShowsItsTextAndNoTurningSpinner)
{
    const EndCase& c = GetParam();
    servicedouble::PCRecords made;
    made.webRecords = made.gameRecords = c.records;
    model.setRecords(kDevice, made);
    if (c.totalLeftOut) leaveOutTheTotal(c.kind ? "RQGameAccess" : "RQUrlAccess");
    auto* list = search(c.kind);
    ASSERT_NE(list, nullptr);
    UITableView* table = list->tableview.get();
    bool told = false;
    for (int page = 0; page < 10 && !told; ++page) {
        toEnd(table);
        told = hudText(list->view().get()) == L("listviewctrl_nomoredata");
        ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    }
    ASSERT_TRUE(told) << "no \"No more records\"";
    ASSERT_TRUE(settle());
    toEnd(table);
    ASSERT_TRUE(list->hasMoreRow());
    expectRestingRow(lastCell(table), "app_more");
    EXPECT_FALSE(list->fetching());
}

INSTANTIATE_TEST_SUITE_P(Records, ListEnd,
                         ::testing::Values(EndCase{"SevenPrograms", 1, 7, false}, EndCase{"FortyProgramsUncounted", 1, 40, true},
                                           EndCase{"FortySitesUncounted", 0, 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The more row's spinner turns while the page it asked for is out; a page
// that did not come leaves the row reading its text, its spinner at rest
// until the page is asked again.
TEST_F(MoreRow, TheSpinnerTurnsWhileThePageIsOutAndRestsWhenItDidNotCome)
{
    auto* list = search(0);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(settle());
    UITableView* table = list->tableview.get();
    service.hold("RQUrlAccess");
    toEnd(table);
    ASSERT_TRUE(service.waitForHeld("RQUrlAccess"));
    EXPECT_EQ(turning(lastCell(table)), 1) << "no spinner turns while the page is out";
    service.release("RQUrlAccess");
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    ASSERT_EQ(list->list().size(), 40u);

    service.failNext("RQUrlAccess", servicedouble::Fault::CloseConnection, 1);
    toEnd(table);
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    ASSERT_TRUE(list->hasMoreRow());
    ASSERT_EQ(list->list().size(), 40u);
    toEnd(table);
    expectRestingRow(lastCell(table), "app_more");
}
