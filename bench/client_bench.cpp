// The client as a person meets it: launched through its own start-up against
// the service and map doubles on 127.0.0.1, in a home folder of its own, and
// driven as the tests drive it (NXUITestDriver, the virtual clock, the tour's
// road through the splash, the help offer and the login). Each figure stands
// beside its reference in the same run:
// - a tap on the PC's row of the device chooser to the first frame drawn
//   (the touch delivered, the run loop's passes until the tab set shows, the
//   frame the window shows built from the views' marks) against one full
//   frame of the same window; goal 2x or less; and that frame drawn from
//   cold caches, as the tap's frame is, for how much of the gap they make;
// - one frame of a drag on the phone's home page (a move of the finger, the
//   frame built from the marks, the pixels it drew counted), and one frame of
//   the glide after a fling there, against a memcpy of the window's pixels;
//   goal 2x or less;
// - the wake-ups of every thread over 10 s at rest on the device chooser and
//   on the location map, counted (the clock moved on 10 s in 100 ms steps
//   between passes of the run loop; each thread's voluntary context
//   switches): goal none but due timers and the clock's minute;
// - the resident memory the client holds once launched, before its first
//   screen is drawn (the bench's process, with the doubles in it);
// - the heap's growth over rounds of use (logins, both kinds of device, the
//   location map): goal none.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EquipListViewController.h"
#include "app/EquipSelectController.h"
#include "appshell/nemkAppDelegate.h"
#include "bench/WindowMemcpy.h"
#include "phone/MapController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UIApplicationMain.h"
#include "tools/map-double/LocationService.h"
#include "tools/map-double/MapDouble.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/PhoneRecords.h"
#include "tools/service-double/ServiceDouble.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/MapRoad.h"

namespace {

const CGSize kWindow{320, 480};
constexpr CGFloat kScale = 2;  // the desktop window's pixels per point
const char* const kDemoPC = "PC-HOME-01";
// More than any last-level cache of the machines measured.
constexpr size_t kMoreThanTheCaches = size_t{64} << 20;

size_t statusField(const std::filesystem::path& status, const std::string& name)
{
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) return std::stoul(line.substr(name.size() + 1));
    return 0;
}

std::string threadName(const std::string& thread)
{
    std::ifstream in("/proc/self/task/" + thread + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Every thread's voluntary context switches (its wake-ups from a wait), by
// thread id.
std::map<std::string, size_t> wakesByThread()
{
    std::map<std::string, size_t> wakes;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        wakes[task.path().filename()] = statusField(task.path() / "status", "voluntary_ctxt_switches");
    return wakes;
}

// The client's home folder, with defaults of its own; gone with it.
class Home {
public:
    Home()
    {
        std::filesystem::create_directories(path);
        setenv("NX_APP_HOME", path.c_str(), 1);
        NSUserDefaults::resetStandardUserDefaults();
    }
    ~Home()
    {
        NSUserDefaults::resetStandardUserDefaults();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("bench-client-" + std::to_string(getpid()));
};

// The doubles keep their latest exchanges only, filled within the first
// rounds of use: the heap's growth over more rounds is then the client's.
testserver::Server::Options shortRecord()
{
    testserver::Server::Options options;
    options.recordLimit = 64;
    return options;
}

class Client {
public:
    Client()
    {
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
        phone_.serve(service);
        // Today's alerts, which make the phone's home page taller than the screen.
        phone_.setStatus(tour::kDemoPhone, {"1", "3", "2", "0", "2", "0", "1"});
        phone_.setPositions(tour::kDemoPhone, servicedouble::PhoneRecords::demoDay(servicedouble::fillDates("{DATE-0}")));
        setenv("NX_SERVICE_HOST", "127.0.0.1", 1);
        setenv("NX_SERVICE_PORT", std::to_string(service.port()).c_str(), 1);
        NXApplicationLaunch(NSString());
        if (!driver.useKeyWindow()) throw tour::Failure("the client shows no window");
        launchedResidentKiB = statusField("/proc/self/status", "VmRSS");
        tour::useMapDoubles(maps_, locations_);
        driver.advanceClock(4);  // the splash
        declineHelp();
    }
    ~Client()
    {
        NSThread::joinDetachedThreads(10);
        service.stop();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Every new login screen offers help until it is taken: next time.
    void declineHelp()
    {
        road.waitFor([&] { return driver.visibleAlert() != nullptr; }, "the help offer");
        driver.pressAlertButton(1);
    }
    nemkAppDelegate* app() const
    {
        return dynamic_cast<nemkAppDelegate*>(UIApplication::sharedApplication().delegate.lock().get());
    }
    bool tabSetShows() const
    {
        UIView* bar = app()->tabBarController ? app()->tabBarController->customTabBarView() : nullptr;
        return bar && !bar->hidden() && bar->window();
    }
    // The device chooser, from wherever the client is: back to the login and
    // logged in again.
    EquipSelectController* chooser()
    {
        tour::backToLogin(road);
        declineHelp();
        EquipSelectController* shown = tour::logIn(road);
        tour::settle(road, 0.05);
        return shown;
    }
    // The middle of the chooser's row showing the device, in window points.
    CGPoint rowOf(EquipSelectController* shown, const std::string& number) const
    {
        EquipListViewController* list = shown->gameView();
        for (size_t row = 0; row < list->list().size(); ++row)
            if (list->list()[row]->typeName() == NSString(number)) {
                UITableView* table = list->tableView();
                const CGRect rect = table->convertRect(
                    table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0)), nullptr);
                return CGPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
            }
        throw tour::Failure("no device " + number + " in the chooser");
    }
    template <typename T>
    T* screen() const
    {
        UIView* v = driver.findView([](UIView& view) { return dynamic_cast<T*>(view.viewController()) != nullptr; });
        return v ? static_cast<T*>(v->viewController()) : nullptr;
    }
    // Ten seconds at rest: the run loop passes while the clock moves on in
    // steps of 100 ms; each thread's wake-ups counted.
    size_t wakesAtRest(std::map<std::string, size_t>* byThread = nullptr)
    {
        tour::settle(road, 0.05);
        const std::string main = std::to_string(gettid());
        const auto before = wakesByThread();
        for (int step = 0; step < 100; ++step) {
            driver.advanceClock(0.1);
            driver.pumpUntil([] { return false; }, 0.1);
        }
        size_t total = 0;
        for (const auto& [thread, wakes] : wakesByThread()) {
            // The main thread's passes are the driver's, not the client's.
            if (thread == main) continue;
            const auto was = before.find(thread);
            const size_t woke = wakes - (was == before.end() ? 0 : was->second);
            if (byThread) (*byThread)[thread + " " + threadName(thread)] = woke;
            total += woke;
        }
        return total;
    }

private:
    Home home_;

public:
    servicedouble::ServiceDouble service{shortRecord()};
    NXUITestDriver driver;
    tour::Tour road{driver, service, home_.path / "pictures", tour::ListedFindings{}};
    // Resident once launched, before the first screen is drawn.
    size_t launchedResidentKiB = 0;

private:
    servicedouble::PhoneRecords phone_;
    mapdouble::MapDouble maps_{8, 8};
    mapdouble::LocationService locations_;
};

std::unique_ptr<Client> g_client;

Client& client()
{
    if (!g_client) g_client = std::make_unique<Client>();
    return *g_client;
}

// While it lives, the benchmark's frame is the only one drawn where the
// window shows a frame: the tour's kept picture waits, as a second frame
// would not be drawn on the screen.
class OwnFrames {
public:
    explicit OwnFrames(Client& c) : client_(c) { c.driver.setFrameHook(nullptr); }
    ~OwnFrames() { client_.road.keepFrames(); }
    OwnFrames(const OwnFrames&) = delete;
    OwnFrames& operator=(const OwnFrames&) = delete;

private:
    Client& client_;
};

// The benchmark's frame is the window's: kept from one tap to the next and
// drawn from the marks, as the desktop window keeps its texture. Only the tap
// and its first frame are timed, not the frame's making or freeing (freeing
// one gave its window-sized buffer back to the system, a fifth of the figure,
// which no tap does).
void BM_TapOnADeviceRowToItsFirstFrame(benchmark::State& state)
{
    Client& c = client();
    const OwnFrames own(c);
    NXFrame frame(kWindow, kScale);
    for (auto _ : state) {
        state.PauseTiming();
        const CGPoint row = c.rowOf(c.chooser(), kDemoPC);
        frame.draw(c.driver.window());
        state.ResumeTiming();
        c.driver.tapAt(row);
        c.driver.pumpUntil([&] { return c.tabSetShows(); }, 10);
        benchmark::DoNotOptimize(frame.draw(c.driver.window()));
        state.PauseTiming();
        if (!c.tabSetShows()) state.SkipWithError("the tap on the PC's row showed no tab set");
        tour::settle(c.road, 0.05);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnADeviceRowToItsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole window drawn into a frame that has drawn nothing yet; making
// the frame (its buffer cleared, its pages taken as the window's are taken
// ahead of its first drawing) and freeing it are not timed.
void fullFrames(benchmark::State& state, bool fromColdCaches)
{
    Client& c = client();
    if (!c.tabSetShows()) tour::chooseDevice(c.road, c.chooser(), kDemoPC);
    tour::settle(c.road, 0.05);
    std::optional<NXFrame> frame;
    std::vector<unsigned char> overwrite(fromColdCaches ? kMoreThanTheCaches : 0);
    for (auto _ : state) {
        state.PauseTiming();
        frame.reset();
        frame.emplace(kWindow, kScale);
        auto* pixels = const_cast<volatile uint32_t*>(frame->pixels());
        const size_t count = static_cast<size_t>(frame->stride()) / 4 * static_cast<size_t>(frame->height());
        for (size_t at = 0; at < count; at += 1024) pixels[at] = pixels[at];
        if (fromColdCaches) {
            std::memset(overwrite.data(), static_cast<int>(state.iterations()), overwrite.size());
            benchmark::ClobberMemory();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(frame->draw(c.driver.window()));
    }
}

void BM_FullFrameOfThePCTabSet(benchmark::State& state) { fullFrames(state, false); }
BENCHMARK(BM_FullFrameOfThePCTabSet)->Unit(benchmark::kMillisecond);

// The same frame after 64 MiB were written over the processor's caches, as
// the tap's frame follows the building of a new tab set: how much of the
// tap's figure a first drawing costs beyond a drawing repeated.
void BM_FullFrameOfThePCTabSetFromColdCaches(benchmark::State& state) { fullFrames(state, true); }
BENCHMARK(BM_FullFrameOfThePCTabSetFromColdCaches)->Unit(benchmark::kMillisecond)->Iterations(200);

// The phone's home page with its alert line opened, taller than the screen;
// its scroll view (none: the page did not show).
UIScrollView* openedPhoneHomePage(Client& c)
{
    tour::chooseDevice(c.road, c.chooser(), tour::kDemoPhone);
    tour::settle(c.road, 0.05);
    auto* home = c.screen<PhoneHomeViewCtrl>();
    if (!home) return nullptr;
    c.driver.tapBarButtonItem(home->navigationItem()->rightBarButtonItem.get());
    c.road.waitFor([&] { return home->isShowAlertDetailInfo(); }, "the phone's alerts");
    c.driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag));
    tour::settle(c.road, 0.05);
    return home->scrollView();
}

void BM_DragFrameOnThePhonesHomePage(benchmark::State& state)
{
    Client& c = client();
    UIScrollView* page = openedPhoneHomePage(c);
    if (!page) {
        state.SkipWithError("no phone home page");
        return;
    }
    const CGFloat top = page->contentOffset().y;
    const OwnFrames own(c);
    // One finger down in the middle of the page and moved past the pan's
    // allowance, so that every measured move scrolls.
    const CGRect shown = page->bounds();
    CGPoint finger = page->convertPoint(CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown)), nullptr);
    c.driver.touchDown(finger);
    for (int lead = 0; lead < 4; ++lead) {
        c.driver.advanceClock(1.0 / 60);
        finger.y -= 4;
        c.driver.touchMove(finger);
    }
    NXFrame frame(kWindow, kScale);
    frame.draw(c.driver.window());
    int step = 0;
    bool moved = false;
    int64_t drawn = 0;
    for (auto _ : state) {
        // A sixtieth of a second passes and the finger moves the page as the
        // desktop window's pointer does, up and back down by 40 points, 4
        // points a frame.
        step = (step + 1) % 20;
        c.driver.advanceClock(1.0 / 60);
        finger.y += step < 10 ? -4 : 4;
        c.driver.touchMove(finger);
        frame.draw(c.driver.window());
        drawn += frame.pixelsDrawn();
        moved = moved || page->contentOffset().y != top;
    }
    c.driver.touchUp();
    state.counters["pixels_drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
    tour::settle(c.road, 0.05);
    if (!moved) state.SkipWithError("the drag did not move the page");
}
BENCHMARK(BM_DragFrameOnThePhonesHomePage)->Unit(benchmark::kMillisecond);

// One frame of the glide after a fling on the same page: a sixtieth of a
// second passes, the page moves on by a step (on the screen's device pixels,
// so the kept content is laid as in a drag), and the frame is built from the
// marks. A glide that came to rest is flung again, up and down in turn,
// untimed.
void BM_GlideFrameOnThePhonesHomePage(benchmark::State& state)
{
    Client& c = client();
    UIScrollView* page = openedPhoneHomePage(c);
    if (!page) {
        state.SkipWithError("no phone home page");
        return;
    }
    const OwnFrames own(c);
    NXFrame frame(kWindow, kScale);
    frame.draw(c.driver.window());
    CGFloat way = -1;
    int64_t drawn = 0, frames = 0, whole = 0;
    for (auto _ : state) {
        if (!page->decelerating()) {
            state.PauseTiming();
            way = -way;
            if (!c.driver.fling(page, CGPointMake(0, -60 * way), CGPointMake(0, -900 * way))) state.SkipWithError("the fling missed the page");
            frame.draw(c.driver.window());
            state.ResumeTiming();
        }
        c.driver.advanceClock(1.0 / 60);
        frame.draw(c.driver.window());
        drawn += frame.pixelsDrawn();
        ++frames;
        const CGFloat y = page->contentOffset().y * kScale;
        whole += y == std::round(y);
    }
    tour::settle(c.road, 0.05);
    state.counters["pixels_drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
    // The share of glide frames whose offset fell on whole pixels.
    state.counters["on_whole_pixels"] = frames ? static_cast<double>(whole) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_GlideFrameOnThePhonesHomePage)->Unit(benchmark::kMillisecond);

BENCHMARK(bench::BM_MemcpyOfTheWindow)->Unit(benchmark::kMillisecond);

// Ten seconds at rest on the device chooser, or on the phone's location map
// opened from it; the wake-ups of each thread that woke reported beside the
// sum ("tid name").
void BM_WakeUpsAtRest(benchmark::State& state, bool onTheMap)
{
    Client& c = client();
    EquipSelectController* chooser = c.chooser();
    if (onTheMap) {
        tour::chooseDevice(c.road, chooser, tour::kDemoPhone);
        tour::settle(c.road, 0.05);
        tour::openLocationMap(c.road, 0.05);
    }
    std::map<std::string, size_t> byThread;
    size_t wakes = 0;
    for (auto _ : state) wakes = c.wakesAtRest(&byThread);
    state.counters["wakeups"] = static_cast<double>(wakes);
    for (const auto& [thread, woke] : byThread)
        if (woke) state.counters[thread] = static_cast<double>(woke);
}
BENCHMARK_CAPTURE(BM_WakeUpsAtRest, OnTheDeviceChooser, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WakeUpsAtRest, OnTheLocationMap, true)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResidentMemoryBeforeTheFirstScreen(benchmark::State& state)
{
    Client& c = client();
    for (auto _ : state) benchmark::DoNotOptimize(c.launchedResidentKiB);
    state.counters["resident_MiB"] = static_cast<double>(c.launchedResidentKiB) / 1024;
}
BENCHMARK(BM_ResidentMemoryBeforeTheFirstScreen)->Iterations(1);

// The heap in use after each round of use: log in, the PC's tab set, back,
// the phone's home page and its location map, back to the login. The first
// rounds fill what is kept on purpose (named images, the tile cache, the
// connections, the doubles' short records); after them, what a round leaves
// behind is growth: goal none.
void BM_HeapOverRoundsOfUse(benchmark::State& state)
{
    Client& c = client();
    auto round = [&] {
        tour::chooseDevice(c.road, c.chooser(), kDemoPC);
        tour::settle(c.road, 0.05);
        tour::chooseDevice(c.road, c.chooser(), tour::kDemoPhone);
        tour::settle(c.road, 0.05);
        tour::openLocationMap(c.road, 0.05);
        tour::backToLogin(c.road);
        c.declineHelp();
        tour::settle(c.road, 0.05);
        NSThread::joinDetachedThreads(10);
        return mallinfo2().uordblks;
    };
    constexpr int kWarmRounds = 12;
    for (int warm = 0; warm < kWarmRounds; ++warm) round();
    const size_t warmed = round();
    size_t rounds = 0, last = warmed;
    for (auto _ : state) {
        last = round();
        ++rounds;
    }
    state.counters["heap_after_warm_KiB"] = static_cast<double>(warmed) / 1024;
    state.counters["growth_per_round_KiB"] = (static_cast<double>(last) - static_cast<double>(warmed)) / 1024 / static_cast<double>(rounds);
}
BENCHMARK(BM_HeapOverRoundsOfUse)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_client.reset();
    return 0;
}
