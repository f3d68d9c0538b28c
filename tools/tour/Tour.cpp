#include "tools/tour/Tour.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/NSFileManager.h"
#include "platform/testing/NXScreenLint.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "tools/tour/AppState.h"
#include "tools/tour/MapRoad.h"
#include "tools/tour/MemoryWarning.h"

namespace tour {

namespace {

constexpr int kColumns = 5;
constexpr CGFloat kCellWidth = 160, kCellHeight = 240, kCaption = 22, kGap = 8;

// A scroll's indicators fade a moment after its content rests: a picture
// waits for them as for a slide, in the clock's fixed steps.
void letIndicatorsFade(NXUITestDriver& driver)
{
    const auto showing = [&] {
        return driver.findView([](UIView& v) { return dynamic_cast<NXScrollIndicator*>(&v) && !v.hidden() && v.alpha() > 0.01; }) != nullptr;
    };
    for (int step = 0; step < 100 && showing(); ++step) driver.advanceClock(0.05);
}

}  // namespace

std::vector<StepEntry>& steps()
{
    static std::vector<StepEntry> registered;
    return registered;
}

Tour::Tour(NXUITestDriver& d, servicedouble::ServiceDouble& s, std::filesystem::path folder, ListedFindings listed)
    : driver(d), service(s), folder_(std::move(folder)), listed_(std::move(listed))
{
    std::filesystem::create_directories(folder_);
    gateClockOnMapEngine(driver);
    keepFrames();
}

void Tour::keepFrames()
{
    kept_ = KeptFrame{};
    driver.setFrameHook([this] { kept_.present(driver.window()); });
}

Tour::~Tour() { driver.setFrameHook(nullptr); }

void Tour::stop(const std::string& name, const std::string& what, const std::function<void()>& pictured)
{
    const std::vector<CataloguedScreen> screens = ScreenCatalogue::atStop(name);
    if (screens.empty()) throw Failure("stop \"" + name + "\" pictures no screen: no screen's facts (NX_SCREEN_FACTS) name it");
    // Pictures are taken at rest: a screen still sliding in is let arrive,
    // a scroll's indicators fade.
    driver.letTransitionsEnd();
    letIndicatorsFade(driver);
    driver.layout();
    char file[128];
    std::snprintf(file, sizeof file, "%02zu-%s.png", pictures_.size() + 1, name.c_str());
    const auto path = folder_ / file;
    if (!NXSnapshotToPNG(driver.window(), NSString(path.string()), 1)) throw Failure("cannot write " + path.string());
    pictures_.push_back(path);
    captions_.push_back(name);
    std::printf("%-32s %s\n", file, what.c_str());
    const std::string stale = kept_.differenceFromFullDrawing(driver.window(), path.parent_path() / (path.stem().string() + "-stale.png"));
    if (!stale.empty()) {
        staleFrames_.push_back("stop " + std::string(file) + " (" + name + ") shows stale pixels in " + stale);
        std::fprintf(stderr, "tour: %s\n", staleFrames_.back().c_str());
    }
    requireAlertModal(name);
    for (const auto& finding : NXLintViewTree(driver.window())) {
        const std::string line = NXLintDescription(finding);
        if (finding.rule == "null text") {
            nullTexts_.push_back("stop " + std::string(file) + " (" + name + ") " + line);
            std::fprintf(stderr, "tour: %s\n", nullTexts_.back().c_str());
        }
        const bool designed = listed_.listed(name, line);
        std::printf("    lint: %s%s\n", line.c_str(), designed ? " (listed as designed)" : "");
        ++lintFindings_;
        listedFindings_ += designed;
    }
    if (pictured) pictured();
    const WarningCheck warning = checkMemoryWarning(*this, screens, name, path);
    if (warning.outcome != WarningCheck::NotLeft)
        for (const CataloguedScreen& screen : screens) warned_.insert(screen.name);
    if (warning.outcome == WarningCheck::NotLeft) std::printf("    memory warning: not left, %s\n", warning.detail.c_str());
    if (warning.outcome == WarningCheck::ComesBackOtherwise)
        std::printf("    memory warning: comes back otherwise by design, %s\n", warning.detail.c_str());
    if (warning.outcome == WarningCheck::Changed) {
        changedByWarning_.push_back("screen \"" + name + "\" came back from a memory warning changed: " + warning.detail);
        std::printf("    memory warning: came back changed, %s\n", warning.detail.c_str());
    }
    std::fflush(stdout);
}

// An alert or sheet on screen takes every touch: one outside it, at the
// window's corners below the status bar, reaches nothing below it (a box
// laid over the alert later may take it).
void Tour::requireAlertModal(const std::string& name) const
{
    UIView* alert = driver.visibleAlert();
    if (!alert) return;
    UIWindow* window = driver.window();
    const auto& layers = window->subviews();
    const auto layerOf = [&](UIView* v) {
        while (v->superview() != window) v = v->superview();
        return std::find_if(layers.begin(), layers.end(), [&](const auto& s) { return s.get() == v; });
    };
    const CGRect panel = alert->convertRect(alert->bounds(), nullptr);
    const CGRect screen = UIScreen::mainScreen().applicationFrame();
    for (const CGPoint p : {CGPointMake(CGRectGetMinX(screen) + 2, CGRectGetMinY(screen) + 2),
                            CGPointMake(CGRectGetMaxX(screen) - 2, CGRectGetMinY(screen) + 2),
                            CGPointMake(CGRectGetMinX(screen) + 2, CGRectGetMaxY(screen) - 2),
                            CGPointMake(CGRectGetMaxX(screen) - 2, CGRectGetMaxY(screen) - 2)}) {
        if (CGRectContainsPoint(panel, p)) continue;
        UIView* hit = window->hitTest(p, nullptr);
        if (hit && (hit == window || layerOf(hit) < layerOf(alert)))
            throw Failure(name + ": a touch outside the alert reaches a " + NSStringFromClass(*hit).str() + " below it");
    }
}

void Tour::waitFor(const std::function<bool()>& done, const std::string& what, NSTimeInterval bound)
{
    if (!driver.pumpUntil(done, bound)) throw Failure("waited in vain for " + what);
}

std::filesystem::path Tour::writeContactSheet() const
{
    const int count = static_cast<int>(pictures_.size());
    const int rows = std::max(1, (count + kColumns - 1) / kColumns);
    const CGSize size = CGSizeMake(kColumns * (kCellWidth + kGap) + kGap, rows * (kCellHeight + kCaption + kGap) + kGap);
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 0.15, 0.15, 0.17, 1);
    CGContextFillRect(c, CGRectMake(0, 0, size.width, size.height));
    for (int i = 0; i < count; ++i) {
        const CGFloat x = kGap + (i % kColumns) * (kCellWidth + kGap);
        const CGFloat y = kGap + (i / kColumns) * (kCellHeight + kCaption + kGap);
        if (auto picture = UIImage::imageWithContentsOfFile(NSString(pictures_[i].string())))
            picture->drawInRect(CGRectMake(x, y, kCellWidth, kCellHeight));
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        drawInRect(NSString(pictures_[i].stem().string()), CGRectMake(x, y + kCellHeight + 3, kCellWidth, kCaption - 3),
                   UIFont::systemFontOfSize(11), UILineBreakModeTailTruncation, UITextAlignmentCenter);
    }
    auto sheet = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    const auto path = folder_ / "contact-sheet.png";
    auto png = UIImagePNGRepresentation(sheet);
    if (!png || !NSDataWriteToFile(*png, NSString(path.string()), true)) throw Failure("cannot write " + path.string());
    return path;
}

bool runSteps(Tour& tour)
{
    auto ordered = steps();
    std::stable_sort(ordered.begin(), ordered.end(), [](const StepEntry& a, const StepEntry& b) { return a.order < b.order; });
    tour.sent_.listen();
    for (const auto& step : ordered) {
        const AppState before = recordAppState(tour.driver);
        const size_t firstStop = tour.captions_.size();
        tour.movesOn_ = false;
        try {
            step.run(tour);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tour: step %d \"%s\" failed: %s\n", step.order, step.name.c_str(), e.what());
            tour.stoppedEarly_ = true;
            return false;
        }
        // What the screen started (exchanges, fades, tiles) is let end
        // before the application is looked at.
        try {
            settle(tour);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tour: after step %d \"%s\": %s\n", step.order, step.name.c_str(), e.what());
            tour.stoppedEarly_ = true;
            return false;
        }
        tour.sent_.endStep(step.name);
        std::string stops;
        for (size_t i = firstStop; i < tour.captions_.size(); ++i) stops += (stops.empty() ? "" : ", ") + tour.captions_[i];
        for (const auto& change : appStateChanges(before, recordAppState(tour.driver), tour.movesOn_)) {
            tour.leftChanged_.push_back("screen \"" + step.name + "\" (" + stops + ") left " + change);
            std::fprintf(stderr, "tour: %s\n", tour.leftChanged_.back().c_str());
        }
    }
    for (const CataloguedScreen& screen : ScreenCatalogue::screens()) {
        const ScreenFacts& facts = screen.facts;
        if (facts.stops.empty()) continue;
        std::string stops, missed;
        for (const char* stop : facts.stops) {
            stops += (stops.empty() ? "" : ", ") + std::string(stop);
            if (std::find(tour.captions_.begin(), tour.captions_.end(), stop) == tour.captions_.end())
                missed += (missed.empty() ? "" : ", ") + std::string(stop);
        }
        const bool warned = tour.warned_.count(screen.name) != 0;
        std::string fault;
        if (missed == stops) fault = "none of its stops (" + stops + ") came";
        else if (!missed.empty()) fault = "its stops " + missed + " did not come";
        else if (!warned && !facts.notWarned) fault = "none of its stops (" + stops + ") left it for a memory warning, and its facts say not why";
        else if (warned && facts.notWarned) fault = "left for a memory warning, though its facts say it cannot be: " + std::string(facts.notWarned);
        if (fault.empty()) continue;
        tour.rowsNotMet_.push_back("screen " + screen.name + ": " + fault);
        std::fprintf(stderr, "tour: %s\n", tour.rowsNotMet_.back().c_str());
    }
    return tour.leftChanged_.empty() && tour.staleFrames_.empty() && tour.changedByWarning_.empty() && tour.nullTexts_.empty() &&
           tour.sent_.outside().empty() && tour.sent_.offCatalogue().empty() && tour.rowsNotMet_.empty();
}

}  // namespace tour
