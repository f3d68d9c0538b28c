#pragma once
// Every request the client sends on the tour, by the step that sent it, and
// how it left, as the client records it (protocol/RequestWay.h): through a
// screen's exchange. A request that left any other way is listed as sent
// outside the one exchange, naming its TYPE and the step; one of a TYPE
// that the sending screen's facts (app/ScreenFacts.h) do not give it, or
// from a screen with no facts, is listed as sent off the catalogue, with
// the place of its send.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/RequestWay.h"

namespace tour {

class SentRequests {
public:
    SentRequests() = default;
    ~SentRequests();
    SentRequests(const SentRequests&) = delete;
    SentRequests& operator=(const SentRequests&) = delete;

    // Records every request from now on, for as long as it lives.
    void listen();
    // The requests sent since the step before are the step's.
    void endStep(const std::string& step);
    // A line per step that sent: the step, then each screen with the TYPEs
    // it sent through its exchange, then those sent waiting on the main
    // thread, as the row of a Markdown table.
    const std::vector<std::string>& byStep() const { return byStep_; }
    // A line per request sent outside the one exchange: its TYPE, the step
    // and the thread it left from.
    const std::vector<std::string>& outside() const { return outside_; }
    // A line per request an exchange sent that the screens' facts do not
    // give its screen: the screen, its TYPE, the file and function of the
    // send and the step.
    const std::vector<std::string>& offCatalogue() const { return offCatalogue_; }

private:
    // Written on the threads that send, which may outlive the record.
    struct Sent {
        std::mutex lock;
        std::vector<SentRequest> requests;
    };
    std::shared_ptr<Sent> sent_;
    std::vector<std::string> byStep_, outside_, offCatalogue_;
};

}  // namespace tour
