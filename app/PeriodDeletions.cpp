#include "app/PeriodDeletions.h"

#include <algorithm>

#include "app/MainThreadCheck.h"

namespace {

bool listed(const PeriodDeletions::Periods& periods, const TimeHighSettingDataStruct& period)
{
    return std::any_of(periods.begin(), periods.end(), [&](const auto& p) { return p->sameAs(period); });
}

}  // namespace

PeriodDeletions::Deletion PeriodDeletions::take(Periods periods)
{
    checkMainThread();
    onTheirWay_.emplace(++last_, std::move(periods));
    return last_;
}

void PeriodDeletions::letGo(Deletion deletion)
{
    checkMainThread();
    onTheirWay_.erase(deletion);
}

PeriodDeletions::Periods PeriodDeletions::kept(const Periods& list) const
{
    checkMainThread();
    Periods out;
    for (const auto& period : list)
        if (std::none_of(onTheirWay_.begin(), onTheirWay_.end(), [&](const auto& d) { return listed(d.second, *period); }))
            out.push_back(period);
    return out;
}

void PeriodDeletions::removeFrom(Periods& list, const Periods& deleted)
{
    std::erase_if(list, [&](const auto& period) { return listed(deleted, *period); });
}
