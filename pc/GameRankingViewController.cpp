#include "pc/GameRankingViewController.h"

#include "protocol/Internet.h"

RankingPage::Request GameRankingViewController::request() const
{
    return [](const std::shared_ptr<Body>& body) {
        return entriesOf(Game::init()->RQGameBrowse(body), [](const GameMessage& m) { return m.gameName(); },
                         [](const GameMessage& m) { return m.number(); });
    };
}
