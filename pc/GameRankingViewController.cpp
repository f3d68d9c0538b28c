#include "pc/GameRankingViewController.h"

#include "app/ScreenFacts.h"
#include "protocol/Internet.h"

RankingPage::Request GameRankingViewController::request() const
{
    return [](const std::shared_ptr<Body>& body) {
        return entriesOf(Game::init()->RQGameBrowse(body), [](const GameMessage& m) { return m.gameName(); },
                         [](const GameMessage& m) { return m.number(); });
    };
}

NX_SCREEN_FACTS(GameRankingViewController, {
    .stops = {"by-rank"},
    .reached = "its programs' page",
    .keeps = "the ranking read",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kLaidInside
});
