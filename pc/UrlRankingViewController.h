#pragma once
// The web sites the supervised PC visited most on a day.

#include "pc/RankingPage.h"

class UrlRankingViewController : public RankingPage {
protected:
    Request request() const override;
    const char* keyPrefix() const override { return "urlrankkingviewctrl_"; }
};
