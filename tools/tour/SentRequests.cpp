#include "tools/tour/SentRequests.h"

#include <map>
#include <set>

#include "app/ScreenFacts.h"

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

// Whether the screens' facts give the screen that sent it the TYPE it
// sent: the screen's own, or those of the screen a view that sends through
// an exchange of its own (the PC's time settings in its time tab) is laid
// inside. A shared helper's request is sent by the screen that calls it.
bool catalogued(const SentRequest& request) { return ScreenCatalogue::sends(request.screen, request.type.str()); }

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
                                    request.file + " in \"" + step + "\", which the screens' facts do not give it");
    }
}

}  // namespace tour
