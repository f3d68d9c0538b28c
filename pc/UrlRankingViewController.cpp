#include "pc/UrlRankingViewController.h"

#include "app/ScreenFacts.h"
#include "protocol/Internet.h"

RankingPage::Request UrlRankingViewController::request() const
{
    return [](const std::shared_ptr<Body>& body) {
        return entriesOf(Internet::init()->RQUrlBrowse(body), [](const InternetMessage& m) { return m.url(); },
                         [](const InternetMessage& m) { return m.count(); });
    };
}

NX_SCREEN_FACTS(UrlRankingViewController, {
    .stops = {"by-rank"},
    .keeps = "the ranking read",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
