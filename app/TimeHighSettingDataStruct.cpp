#include "app/TimeHighSettingDataStruct.h"

#include <algorithm>

#include "protocol/TimeInfo.h"

bool TimeHighSettingDataStruct::sameAs(const TimeHighSettingDataStruct& other) const
{
    return titleStr().description() == other.titleStr().description() &&
           titleStr_1().description() == other.titleStr_1().description() &&
           detailStr().description() == other.detailStr().description() && type().description() == other.type().description();
}

NSString periodsBody(const std::vector<std::shared_ptr<TimeHighSettingDataStruct>>& rows, size_t from, size_t to)
{
    std::vector<PeriodEntry> periods;
    for (size_t i = from; i < std::min(to, rows.size()); ++i) {
        const auto& r = *rows[i];
        periods.push_back({r.titleStr(), r.titleStr_1(), r.detailStr(), r.type()});
    }
    return TimeInfo::periodsBody(periods);
}
