// What moves on its own in the window, driven by the X server's own events:
// a list pulled past its top and let go, its scroll indicator, a click on a
// list that glides, a flick let go a moment after its last move, a picker's
// wheel dragged while the client was held up, a list flung to its end above
// the tab bar and the more row's spinner at rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/HomeViewCtrl.h"
#include "pc/ListViewController.h"
#include "pc/RecordDetailInfoView.h"
#include "pc/SwRecordHomeViewController.h"
#include "tests/window/WindowTest.h"
#include "tests/window/XSession.h"

namespace windowtest {
namespace {

// The window's scale: pixels a point.
constexpr int kScale = 2;

// A band of a list's rows (points of the screen), within the list: by
// default rows of the web records' list.
struct Band {
    int top = 140, bottom = 200, left = 0, right = 300;
};

class MotionTest : public WindowTest {
protected:
    // The busy PC's web records of the day, a list of sixty, at rest at its top.
    void openWebRecords()
    {
        busyPC.serve(service);
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
        ASSERT_NO_FATAL_FAILURE(follow({kRecordsTab, traced<SwRecordHomeViewController>()}));
        ASSERT_NO_FATAL_FAILURE(follow({kSearchRecords, traced<ListViewController>()}));
    }

    // Pixels of light text in a band of the screen (points), clear of the
    // list's right edge, where its indicator runs: none where the black list
    // shows no row.
    static int lightPixels(const std::vector<uint32_t>& screen, int width, int top, int bottom, int left = 0, int right = 300)
    {
        int n = 0;
        for (int y = top * kScale; y < bottom * kScale; ++y)
            for (int x = left * kScale; x < right * kScale; ++x) {
                const uint32_t p = screen[static_cast<size_t>(y) * width + x];
                n += ((p >> 16) & 0xff) > 128 && ((p >> 8) & 0xff) > 128 && (p & 0xff) > 128;
            }
        return n;
    }

    // How far down (points) the band of rows lies from where `top` shows
    // it: the shift at which they match, -1 when none within `most` points
    // does.
    static int rowsShiftedDown(const std::vector<uint32_t>& now, const std::vector<uint32_t>& top, int width, int most, Band band = {})
    {
        if (now.size() != top.size()) return -1;
        for (int shift = 0; shift <= most * kScale; ++shift) {
            bool same = true;
            for (int y = band.top * kScale; y < band.bottom * kScale && same; ++y)
                for (int x = band.left * kScale; x < band.right * kScale && same; ++x)
                    same = now[static_cast<size_t>(y + shift) * width + x] == top[static_cast<size_t>(y) * width + x];
            if (same) return shift / kScale;
        }
        return -1;
    }

    // Rows (pixels) with grey down the list's right edge, where its indicator
    // runs, clear of the rows' text: none at rest, where the black rows show.
    static int indicatorPixels(const std::vector<uint32_t>& screen, int width)
    {
        int rows = 0;
        for (int y = 64 * kScale; y < 430 * kScale; ++y) {
            bool grey = false;
            for (int x = 312 * kScale; x < 320 * kScale && !grey; ++x) {
                const uint32_t p = screen[static_cast<size_t>(y) * width + x];
                const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                grey = r > 40 && r < 220 && r == g && g == b;
            }
            rows += grey;
        }
        return rows;
    }
};

// A list pulled down past its top follows the pointer on a rubber band, less
// than the pointer's way, shows its indicator meanwhile, and let go springs
// back onto its top over frames (the trace tells it gliding back); the
// indicator fades once it rests.
TEST_F(MotionTest, AListPulledPastItsTopStretchesAndSpringsBackWithItsIndicator)
{
    ASSERT_NO_FATAL_FAILURE(openWebRecords());
    int width = 0;
    const auto top = restingScreen(width);
    EXPECT_EQ(indicatorPixels(top, width), 0) << "an indicator at rest";

    constexpr double kPull = 120;
    ASSERT_TRUE(client->press(160, 150));
    ASSERT_TRUE(client->moveTo(160, 150, 160, 150 + kPull));
    ASSERT_TRUE(waitUntil([&] { return rowsShiftedDown(screen(), top, width, static_cast<int>(kPull)) >= kPull * 0.3; }, kBound))
        << "the rows did not follow the pointer";
    // Where the rows rest while the button stays down.
    ASSERT_TRUE(resting());
    const std::vector<uint32_t> held = screen();
    const int shown = rowsShiftedDown(held, top, width, static_cast<int>(kPull));
    EXPECT_LT(shown, kPull * 0.7) << "past its top the list moved as far as the pointer";
    EXPECT_GT(shown, kPull * 0.3);
    EXPECT_GT(indicatorPixels(held, width), 20) << "no indicator while the list is dragged";

    ASSERT_TRUE(client->release());
    EXPECT_TRUE(client->waitForFrameWith("(gliding)", kBound)) << "the list jumped back: " << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
    EXPECT_TRUE(waitUntil([&] { return differingBelowStatusBar(screen(), top, width) == 0; }, kBound))
        << "the list did not come back to its top, or its indicator stayed";
}

// The device chooser's list of three devices fits its room, yet pulled
// down it follows the pointer on the rubber band and let go springs back
// onto its top over frames, as a phone's table does.
TEST_F(MotionTest, AShortListPulledDownStretchesAndSpringsBack)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(waitForTheDevices());
    int width = 0;
    const auto top = restingScreen(width);
    // The first two devices' rows; the pull starts on the list's empty foot.
    const Band rows{180, 240, 72, 288};
    constexpr double kPull = 100;
    ASSERT_TRUE(client->press(180, 345));
    ASSERT_TRUE(client->moveTo(180, 345, 180, 345 + kPull));
    ASSERT_TRUE(waitUntil([&] { return rowsShiftedDown(screen(), top, width, static_cast<int>(kPull), rows) >= kPull * 0.3; }, kBound))
        << "the rows did not follow the pointer";
    ASSERT_TRUE(resting());
    const int shown = rowsShiftedDown(screen(), top, width, static_cast<int>(kPull), rows);
    EXPECT_LT(shown, kPull * 0.7) << "past its top the list moved as far as the pointer";

    ASSERT_TRUE(client->release());
    EXPECT_TRUE(client->waitForFrameWith("(gliding)", kBound)) << "the list jumped back: " << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
    EXPECT_TRUE(waitUntil([&] { return differingBelowStatusBar(screen(), top, width) == 0; }, kBound))
        << "the list did not come back to its top";
    EXPECT_EQ(client->lastFrame().find("ZarpeActionSheet"), std::string::npos) << "the pull opened a device's sheet";
}

// A fling up the list lets it glide on; a quick click while it glides stops
// it and opens no record; a click at rest opens the record under it.
TEST_F(MotionTest, AQuickClickOnAGlidingListStopsItAndOpensNoRecord)
{
    ASSERT_NO_FATAL_FAILURE(openWebRecords());
    // A fling slowed before its release (xdotool held up on a busy machine)
    // lets go at rest and is made again, as a person would.
    bool gliding = false;
    for (int attempt = 0; attempt < 3 && !gliding; ++attempt) {
        ASSERT_TRUE(client->fling(160, 400, 160, 100));
        gliding = client->waitForFrameWith("(gliding)", 5);
    }
    ASSERT_TRUE(gliding) << "the list does not glide: " << client->lastFrame();
    ASSERT_TRUE(client->clickAt(160, 250));
    ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
    ASSERT_TRUE(resting());
    EXPECT_EQ(client->lastFrame().find(traced<RecordDetailInfoView>()), std::string::npos) << "the click that stopped the glide opened a record";
    EXPECT_NE(client->lastFrame().find(traced<ListViewController>()), std::string::npos) << client->lastFrame();

    ASSERT_TRUE(client->clickAt(160, 250));
    EXPECT_TRUE(client->waitForFrameWith(traced<RecordDetailInfoView>(), kBound)) << client->lastFrame();
}

// A person lets the button go a moment after the last move of a flick, and
// the list glides on at the speed of its last movements; a drag that rests
// before it lets go (longer than a tenth of a second) stops where it is.
TEST_F(MotionTest, AFlickLetGoAMomentAfterItsLastMoveGlidesAndADragThatRestedStops)
{
    ASSERT_NO_FATAL_FAILURE(openWebRecords());
    int width = 0;
    const auto top = restingScreen(width);
    const struct {
        const char* what;
        double releaseAfter;  // seconds after the last move
        bool glides;
    } cases[] = {{"a drag that rests", 0.3, false}, {"a flick let go 15 ms after its last move", 0.015, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = client->tracedLines();
        // A flick slowed before its release (xdotool held up on a busy
        // machine) lets go at rest and is made again, as a person would.
        bool gliding = false;
        // Each stroke is short, so that however many are made the list is let
        // go well before its foot: what glides is the flick, not the spring
        // back of a list let go past its end.
        for (int attempt = 0; attempt < (c.glides ? 3 : 1) && !gliding; ++attempt) {
            ASSERT_TRUE(client->fling(160, 350, 160, 250, c.releaseAfter));
            gliding = client->waitForFrameWith("(gliding)", 5);
        }
        EXPECT_EQ(gliding, c.glides) << client->lastFrame();
        ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
        ASSERT_TRUE(resting());
        EXPECT_EQ(client->everShowed("(gliding)", before), c.glides);
        EXPECT_GT(differingBelowStatusBar(screen(), top, width), 10000) << "the list did not move";
    }
}

// Points of the location map's day picker: the Options button, the day's
// route in the panel it opens, the middle of the year wheel's band and OK.
constexpr CGPoint kMapOptions{282, 42};
constexpr CGPoint kDaysRoute{256, 192};
constexpr CGPoint kYearWheel{230, 207};
constexpr CGPoint kDayPickerOK{75, 333};

// A slow drag on the day picker's year wheel, let go 150 ms after its last
// move, while the client is held up as a busy spell holds it: the X server
// hands the whole drag over at once, late. The wheel goes by the events'
// own times: it turns by the two rows dragged and glides no further, and
// the day asked for is the one it rests on.
TEST_F(MotionTest, AFlungWheelRestsOnTheDateThePickerGives)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin(NX_DEMO_CLIENT_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(follow(kTomsPhoneStep));
    ASSERT_NO_FATAL_FAILURE(openLocationMap());
    ASSERT_TRUE(client->clickAt(kMapOptions.x, kMapOptions.y));
    ASSERT_TRUE(resting()) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kDaysRoute.x, kDaysRoute.y));
    ASSERT_TRUE(resting()) << client->lastFrame();

    // The day the picker opens on, the service's today: the day of the
    // latest position the map asked for as it opened.
    std::string today;
    for (const auto& e : service.exchanges())
        if (const size_t at = e.message.find("<DataDate>"); e.type == "RQLocation" && today.empty() && at != std::string::npos)
            today = e.message.substr(at + 10, 10);
    ASSERT_EQ(today.size(), 10u) << "no latest position was asked for";

    ASSERT_TRUE(client->stop());
    const bool flung = client->fling(kYearWheel.x, kYearWheel.y, kYearWheel.x, kYearWheel.y + 75, 0.15);
    ASSERT_TRUE(client->resume());
    ASSERT_TRUE(flung);
    ASSERT_TRUE(resting()) << client->lastFrame();
    const size_t asked = service.exchanges().size();
    ASSERT_TRUE(client->clickAt(kDayPickerOK.x, kDayPickerOK.y));
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = service.exchanges();
        return std::any_of(sent.begin() + static_cast<long>(std::min(asked, sent.size())), sent.end(),
                           [](const auto& e) { return e.type == "RQLocation"; });
    }, kBound));
    std::string day;
    for (const auto& e : service.exchanges())
        if (e.type == "RQLocation") day = e.message;
    // Two years back, the 29th of February kept within its month.
    const std::string monthDay = today.substr(4) == "-02-29" ? "-02-28" : today.substr(4);
    const std::string wanted = std::to_string(std::stoi(today.substr(0, 4)) - 2) + monthDay;
    EXPECT_NE(day.find("<DataDate>" + wanted + "</DataDate>"), std::string::npos) << day;
}

// The day's sixty web records flung up until a fling moves nothing more:
// every page has come and the list rests at its end. Held pulled on past
// that end, the list shows nothing under its last row above the tab bar: at
// rest that row was the one just above the bar, not one under it.
TEST_F(MotionTest, AListFlungToItsEndShowsItsLastRowAboveTheTabBar)
{
    servicedouble::PCRecords sixty;
    sixty.webRecords = 60;
    busyPC.setRecords("PC-HOME-01", sixty);
    ASSERT_NO_FATAL_FAILURE(openWebRecords());
    int width = 0;
    std::vector<uint32_t> shown = restingScreen(width);
    bool atEnd = false;
    for (int fling = 0; fling < 15 && !atEnd; ++fling) {
        ASSERT_TRUE(client->fling(160, 380, 160, 120));
        ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
        ASSERT_TRUE(resting()) << client->lastFrame();
        std::vector<uint32_t> now = restingScreen(width);
        atEnd = now == shown;
        shown = std::move(now);
    }
    ASSERT_TRUE(atEnd) << "the list did not come to rest at its end";
    // The last row, at rest just above the tab bar (431 points down).
    EXPECT_GT(lightPixels(shown, width, 387, 431), 100) << "no row shows above the tab bar";

    constexpr double kPull = 150;
    ASSERT_TRUE(client->press(160, 330));
    ASSERT_TRUE(client->moveTo(160, 330, 160, 330 - kPull));
    ASSERT_TRUE(resting());
    // The rubber band shows the pull at more than 60 points: the 50 above
    // the bar hold the list's empty foot.
    EXPECT_EQ(lightPixels(screen(), width, 381, 431), 0) << "a row lay under the tab bar at the list's end";
    ASSERT_TRUE(client->release());
    ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
}

// The software records of a day with seven programs: the list's more row
// says at once that there is no more, and once that message has gone the
// row reads its text and the window comes to rest: no spinner turns in it.
TEST_F(MotionTest, APagedListsMoreRowAtTheEndShowsItsTextAndNoSpinner)
{
    servicedouble::PCRecords seven;
    seven.gameRecords = 7;
    busyPC.setRecords("PC-HOME-01", seven);
    busyPC.serve(service);
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
    ASSERT_NO_FATAL_FAILURE(follow({kRecordsTab, traced<SwRecordHomeViewController>()}));
    ASSERT_TRUE(client->clickAt(kSoftwareKind.x, kSoftwareKind.y));
    ASSERT_NO_FATAL_FAILURE(follow({kSearchRecords, traced<ListViewController>()}));
    ASSERT_TRUE(resting()) << "the window never rests: " << client->lastFrame();
    int width = 0;
    const auto shown = restingScreen(width);
    // The more row, the eighth under the header: its text in the middle.
    EXPECT_GT(lightPixels(shown, width, 398, 426, 100, 220), 30) << "the more row shows no text";
}

}  // namespace
}  // namespace windowtest
