#pragma once
// The programs the supervised PC used most on a day.

#include "pc/RankingPage.h"

class GameRankingViewController : public RankingPage {
protected:
    Request request() const override;
    const char* keyPrefix() const override { return "gamerankkingviewctrl_"; }
};
