/*
 * Tracks period deletions awaiting an answer, grouped by request body, and filters or removes list
 * entries by comparing contents.
 */
#include "app/PeriodDeletions.h"

#include <algorithm>

#include "exchange/MainThreadCheck.h"

namespace {

bool listed(const PeriodDeletions::Periods& periods, const TimeHighSettingDataStruct& period)
{
    return std::any_of(periods.begin(), periods.end(), [&](const auto& p) { return p->sameAs(period); });
}

}  // namespace

void PeriodDeletions::going(const NSString& body, Periods periods)
{
    checkMainThread();
    // A second deletion with the same body replaces the periods noted under it.
    onTheirWay_[body.str()] = std::move(periods);
}

void PeriodDeletions::ended(const NSString& body)
{
    checkMainThread();
    onTheirWay_.erase(body.str());
}

PeriodDeletions::Periods PeriodDeletions::kept(const Periods& list) const
{
    checkMainThread();
    Periods out;
    // A period is dropped if any pending deletion lists it: from A, B, C with B pending, A and C
    // remain in order.
    for (const auto& period : list)
        if (std::none_of(onTheirWay_.begin(), onTheirWay_.end(), [&](const auto& d) { return listed(d.second, *period); }))
            out.push_back(period);
    return out;
}

void PeriodDeletions::removeFrom(Periods& list, const Periods& deleted)
{
    std::erase_if(list, [&](const auto& period) { return listed(deleted, *period); });
}
