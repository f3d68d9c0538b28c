#include "tools/tour/SentRequests.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/tour/Screens.h"

namespace tour {

namespace {

// "Screen: TYPE, TYPE; Screen: TYPE", each once, in alphabetical order, so
// that the list is the same whichever reply came first.
std::string listed(const std::vector<SentRequest>& sent, RequestWay way)
{
    std::map<std::string, std::set<std::string>> screens;
    for (const SentRequest& request : sent)
        if (request.way == way && RequestWays::throughOneWay(request)) screens[request.screen].insert(request.type.str());
    std::string text;
    for (const auto& [screen, types] : screens) {
        text += (text.empty() ? "" : "; ") + screen + ":";
        const char* separator = " ";
        for (const std::string& type : types) {
            text += separator + type;
            separator = ", ";
        }
    }
    return text;
}

std::string howItLeft(const SentRequest& request)
{
    const std::string thread = request.onMainThread ? "the main thread" : "a worker";
    switch (request.way) {
    case RequestWay::Exchange: return "from " + thread + " in " + request.screen + "'s exchange";
    case RequestWay::Unmarked: break;
    }
    return "from " + thread + " of no exchange";
}

// Whether the site names the place the request was sent from: its file
// (as the compiler named it, from wherever it built) and its function.
bool sentFrom(const SendSite& site, const SentRequest& request)
{
    const std::string file = site.file;
    const bool sameFile = request.file == file || (request.file.size() > file.size() &&
                                                   request.file.ends_with(file) &&
                                                   request.file[request.file.size() - file.size() - 1] == '/');
    return sameFile && request.function == site.function;
}

// Whether the catalogue gives the screen that sent it the place it was sent
// from: a send of the screen's row, or a shared helper's own send. A view
// laid inside a screen (the PC's time settings in its time screen) has no
// row: its sends are listed in the row of the screen that holds it.
bool catalogued(const SentRequest& request)
{
    for (const auto& [helper, why] : sendHelpers())
        if (sentFrom(helper, request)) return true;
    const auto sends = [&](const Screen& screen) {
        return std::any_of(screen.sends.begin(), screen.sends.end(), [&](const SendSite& site) { return sentFrom(site, request); });
    };
    const auto& rows = screens();
    const auto own = std::find_if(rows.begin(), rows.end(), [&](const Screen& screen) { return request.screen == screen.screenClass; });
    return own != rows.end() ? sends(*own) : std::any_of(rows.begin(), rows.end(), sends);
}

}  // namespace

void SentRequests::listen()
{
    sent_ = std::make_shared<Sent>();
    RequestWays::setListener([sent = sent_](const SentRequest& request) {
        std::lock_guard<std::mutex> hold(sent->lock);
        sent->requests.push_back(request);
    });
}

SentRequests::~SentRequests()
{
    if (sent_) RequestWays::setListener(nullptr);
}

void SentRequests::endStep(const std::string& step)
{
    std::vector<SentRequest> sent;
    if (sent_) {
        std::lock_guard<std::mutex> hold(sent_->lock);
        sent.swap(sent_->requests);
    }
    if (sent.empty()) return;
    byStep_.push_back("| " + step + " | " + listed(sent, RequestWay::Exchange) + " |");
    for (const SentRequest& request : sent) {
        if (!RequestWays::throughOneWay(request))
            outside_.push_back(request.type.str() + " sent outside the one exchange in \"" + step + "\", " + howItLeft(request));
        else if (!catalogued(request))
            offCatalogue_.push_back(request.screen + " sent " + request.type.str() + " from " + request.function + " in " +
                                    request.file + " in \"" + step + "\", which the screen catalogue does not give it");
    }
}

}  // namespace tour
