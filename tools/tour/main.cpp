// tour [OUTPUT-FOLDER]: the main job. Starts the service double in-process on
// a free loopback port with the demo account, launches the client headless
// (its main interface, its delegate, its screens) on the virtual clock and
// tours it as a user would, writing one PNG per screen visited and a contact
// sheet to the output folder ("tour-output" by default), a line per screen
// with the screen lint's findings under it and, on the last line, their total
// and how many of them docs/SCREEN-LINT.md lists as the design's own.
// The client's settings live in a temporary home of the tour's own; its log
// is kept in the output folder as "client.log".

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/NSThread.h"
#include "platform/foundation/NXHomeLock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplicationMain.h"
#include "protocol/ServiceConfig.h"
#include "tools/map-double/LocationService.h"
#include "tools/map-double/MapDouble.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/tour/MapRoad.h"
#include "tools/tour/Tour.h"

namespace {

// What the client keeps below its home that is not the user's alone: a file
// or folder others may open, or a file holding the parent's password in
// plain text. One line each.
std::vector<std::string> exposedAtRest(const std::filesystem::path& home, const std::string& password)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        const auto others = fs::perms::group_all | fs::perms::others_all;
        if ((status.permissions() & others) != fs::perms::none) found.push_back(it->path().string() + " may be opened by others");
        if (!fs::is_regular_file(status)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(password) != std::string::npos) found.push_back(it->path().string() + " holds the password in plain text");
    }
    return found;
}

int run(const std::filesystem::path& folder)
{
    mapdouble::MapDouble maps;
    // The map screens show a map: sea, land, borders and rivers drawn from
    // the geography packages scripts/setup installs.
    if (!mapdouble::addRealDataTileService(maps)) {
        std::fprintf(stderr, "tour: the geography packages (gmt-dcw, gmt-gshhg-low) are missing; run scripts/setup\n");
        return 1;
    }
    mapdouble::LocationService locations;
    servicedouble::ServiceDouble service;
    servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
    setenv("NX_SERVICE_HOST", "127.0.0.1", 1);
    setenv("NX_SERVICE_PORT", std::to_string(service.port()).c_str(), 1);

    NXUITestDriver driver;
    NXApplicationLaunch(NSString());
    if (!driver.useKeyWindow()) {
        std::fprintf(stderr, "tour: the client shows no window\n");
        return 1;
    }
    // From its start the map engine asks the map doubles, never a real host:
    // what it fetches, and how long that takes, is the same in every run.
    try {
        tour::useMapDoubles(maps, locations);
    } catch (const tour::Failure& e) {
        std::fprintf(stderr, "tour: %s\n", e.what());
        return 1;
    }
    std::printf("tour: the client against the service double on %s\n", ServiceConfig::URLWithPath("").UTF8String());
    std::printf("tour: writing the screens to %s\n", std::filesystem::absolute(folder).string().c_str());
    tour::Tour tour(driver, service, folder, tour::ListedFindings::load(NX_SCREEN_LINT_LIST));
    const bool ok = tour::runSteps(tour);
    std::printf("%-32s %s\n", tour.writeContactSheet().filename().string().c_str(), "every screen above");
    NSThread::joinDetachedThreads(10);
    service.stop();
    std::printf("%-32s %s\n", "client.log", "what the client logged (copied at the end)");
    for (const auto& entry : tour.listed().unmet()) std::printf("tour: listed as designed but not found: %s\n", entry.c_str());
    for (const auto& line : tour.leftChanged()) std::printf("tour: %s\n", line.c_str());
    for (const auto& line : tour.staleFrames()) std::printf("tour: %s\n", line.c_str());
    for (const auto& line : tour.changedByWarning()) std::printf("tour: %s\n", line.c_str());
    for (const auto& line : tour.nullTexts()) std::printf("tour: %s\n", line.c_str());
    for (const auto& line : tour.rowsNotMet()) std::printf("tour: %s\n", line.c_str());
    std::printf("tour: the requests of each step, by screen\n| step | through the exchange |\n| --- | --- |\n");
    for (const auto& line : tour.sentRequests().byStep()) std::printf("%s\n", line.c_str());
    for (const auto& line : tour.sentRequests().outside()) std::printf("tour: %s\n", line.c_str());
    for (const auto& line : tour.sentRequests().offCatalogue()) std::printf("tour: %s\n", line.c_str());
    std::printf("tour: %zu screens, %zu exchanges with the service double%s, %zu lint findings, %zu of them listed as designed, "
                "%zu changes left behind by screens, %zu stale pictures, %zu screens changed by a memory warning, %zu stops showing \"(null)\", "
                "%zu requests sent outside the one exchange, %zu sent from places the screen catalogue does not give\n",
                tour.pictures().size(), service.exchanges().size(), tour.stoppedEarly() ? " (stopped early)" : "", tour.lintFindings(),
                tour.listedFindings(), tour.leftChanged().size(), tour.staleFrames().size(), tour.changedByWarning().size(), tour.nullTexts().size(),
                tour.sentRequests().outside().size(), tour.sentRequests().offCatalogue().size());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("tour-output");
    std::string home = (fs::temp_directory_path() / "nx-tour-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        std::perror("tour: temporary home");
        return 1;
    }
    setenv("NX_APP_HOME", home.c_str(), 1);
    // The same rule as the client's: one program per home folder.
    if (!NXTakeHomeForLife("tour")) return 1;
    NSUserDefaults::resetStandardUserDefaults();
    int status = 1;
    try {
        status = run(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tour: %s\n", e.what());
    }
    // The client logs into its home folder as a device keeps its console log;
    // the home goes, so its log is kept beside the pictures.
    // Every screen visited, every capture loaded: what stays on the disk is
    // the parent's alone.
    const auto exposed = exposedAtRest(home, servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).password);
    for (const auto& line : exposed) std::printf("tour: at rest, %s\n", line.c_str());
    if (!exposed.empty()) status = 1;
    std::error_code ignored;
    const fs::path log = fs::path(home) / "Library/Logs/ParentalControlClient.log";
    if (fs::exists(log, ignored)) {
        fs::create_directories(folder, ignored);
        fs::copy_file(log, folder / "client.log", fs::copy_options::overwrite_existing, ignored);
    }
    fs::remove_all(home, ignored);
    return status;
}
