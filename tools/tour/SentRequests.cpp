#include "tools/tour/SentRequests.h"

#include <map>
#include <set>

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
    for (const SentRequest& request : sent)
        if (!RequestWays::throughOneWay(request))
            outside_.push_back(request.type.str() + " sent outside the one exchange in \"" + step + "\", " + howItLeft(request));
}

}  // namespace tour
