#pragma once
// The tour of the main job: the client, launched headless against the
// service double, is driven as a user would drive it, and every screen
// visited is written as a PNG ("NN-name.png") with a contact sheet of them
// all ("contact-sheet.png").
//
// Each area adds its stops in a source file of its own in this folder with
// NX_TOUR_STEP(order, name) { ... }; the steps run in order. The app shell's
// steps (app.cpp) leave the PC tab set on screen for orders 200-299 and the
// phone tab set for orders 400-499, so the PC and phone screens' steps find
// their tab sets there.

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/NXUITestDriver.h"
#include "tools/tour/KeptFrame.h"
#include "tools/tour/ListedFindings.h"
#include "tools/tour/SentRequests.h"
#include "tools/service-double/ServiceDouble.h"

namespace tour {

// A step could not go on (a screen did not come, a control was missing).
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Tour {
public:
    Tour(NXUITestDriver& driver, servicedouble::ServiceDouble& service, std::filesystem::path folder, ListedFindings listed);
    ~Tour();
    Tour(const Tour&) = delete;
    Tour& operator=(const Tour&) = delete;

    NXUITestDriver& driver;
    servicedouble::ServiceDouble& service;

    // Writes the key window as the next stop and prints a line for it, then
    // a line per finding of the screen lint, marking those listed as designed.
    // An alert on screen must take every touch outside it (Failure else).
    // The picture the desktop window would show, drawn at every frame from
    // the views' marks alone, must be a full drawing's: where it is not, the
    // stop is recorded as stale with a picture of the difference
    // ("NN-name-stale.png").
    // Then the screen is left, a memory warning comes, and shown again it
    // must look as it did (MemoryWarning.h); a screen not left says why.
    // The stop pictures the screens whose facts name it (app/ScreenFacts.h):
    // a stop no screen's facts name throws Failure.
    // `pictured` runs once the stop is written and before the screen is
    // left: a step that holds a reply back to picture the screen loading
    // lets it go there, as the person can leave the screen loaded.
    void stop(const std::string& name, const std::string& what, const std::function<void()>& pictured = {});
    size_t lintFindings() const { return lintFindings_; }
    size_t listedFindings() const { return listedFindings_; }
    const ListedFindings& listed() const { return listed_; }
    // Writes the contact sheet of every stop; its path.
    std::filesystem::path writeContactSheet() const;
    const std::vector<std::filesystem::path>& pictures() const { return pictures_; }

    // The screen of the step under way leads the user on to another screen on
    // purpose (the splash to the login, a device to its tab set): the
    // navigation bars, alerts and boxes after it are that screen's. The rest
    // that belongs to the whole application it must still put back.
    void movesOn() { movesOn_ = true; }
    // The screens that left the application changed, one line each, with the
    // screen's name and what it left.
    const std::vector<std::string>& leftChanged() const { return leftChanged_; }
    // The stops whose kept picture was not a full drawing's, one line each,
    // with the stop's name and the stale rectangle in window points.
    const std::vector<std::string>& staleFrames() const { return staleFrames_; }
    // The screens that came back from a memory warning changed, one line
    // each, with the screen's name and what changed.
    const std::vector<std::string>& changedByWarning() const { return changedByWarning_; }
    // The stops that show "(null)" for a missing text, one line each: never
    // designed, they fail the tour.
    const std::vector<std::string>& nullTexts() const { return nullTexts_; }
    // The requests each step sent and how they left; those sent outside the
    // one exchange fail the tour.
    const SentRequests& sentRequests() const { return sent_; }
    // A step could not go on and the steps after it did not run.
    bool stoppedEarly() const { return stoppedEarly_; }
    // The screens of the catalogue whose facts the run did not meet, one
    // line each, once every step has run: a stop they name did not come (a
    // screen the tour no longer looks at there), none left it for a memory
    // warning and its facts say not why, or one did though they say why
    // none can.
    const std::vector<std::string>& rowsNotMet() const { return rowsNotMet_; }

    // Where the window would show a frame, the kept picture is drawn (from
    // the start). A run that shows the frames itself (a benchmark's) takes
    // the driver's frame hook and gives it back here; the kept picture is
    // then drawn whole at the next frame.
    void keepFrames();

    // Runs the main loop until the condition holds (workers answer), else
    // throws Failure with the text.
    void waitFor(const std::function<bool()>& done, const std::string& what, NSTimeInterval bound = 30);
    // Throws Failure with the text when the view is missing.
    template <class T>
    T* require(T* view, const std::string& what)
    {
        if (!view) throw Failure("no " + what + " on screen");
        return view;
    }

private:
    void requireAlertModal(const std::string& name) const;
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> pictures_;
    std::vector<std::string> captions_;
    ListedFindings listed_;
    size_t lintFindings_ = 0, listedFindings_ = 0;
    bool movesOn_ = false, stoppedEarly_ = false;
    std::vector<std::string> leftChanged_, changedByWarning_, nullTexts_, rowsNotMet_;
    std::set<std::string> warned_;  // the screen classes left for a memory warning
    KeptFrame kept_;
    SentRequests sent_;
    std::vector<std::string> staleFrames_;
    friend bool runSteps(Tour& tour);
};

using Step = std::function<void(Tour&)>;

struct StepEntry {
    int order;
    std::string name;
    Step run;
};

std::vector<StepEntry>& steps();

struct StepRegistrar {
    StepRegistrar(int order, std::string name, Step run) { steps().push_back({order, std::move(name), std::move(run)}); }
};

// Runs every registered step in order; false (after printing why) when one
// fails, a screen leaves the application changed (application-wide state
// recorded before and after each step: AppState.h), a stop's picture, drawn
// from the views' marks, is stale, a screen comes back from a memory
// warning changed, a step sends a request outside the one exchange or one
// its screen's facts do not give it, or a stop a screen's facts name never
// came.
bool runSteps(Tour& tour);

}  // namespace tour

#define NX_TOUR_CONCAT2(a, b) a##b
#define NX_TOUR_CONCAT(a, b) NX_TOUR_CONCAT2(a, b)
// NX_TOUR_STEP(150, "login") { ... tour.stop("login", "The login screen"); }
#define NX_TOUR_STEP(order, name)                                                                              \
    static void NX_TOUR_CONCAT(tourStep_, __LINE__)(::tour::Tour & tour);                                     \
    static ::tour::StepRegistrar NX_TOUR_CONCAT(tourStepRegistrar_, __LINE__)(order, name,                    \
                                                                              NX_TOUR_CONCAT(tourStep_, __LINE__)); \
    static void NX_TOUR_CONCAT(tourStep_, __LINE__)(::tour::Tour & tour)
