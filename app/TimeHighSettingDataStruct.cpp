/*
 * Turns the service's time periods into row records, compares records and turns a range of them
 * back into a request body.
 */
#include "app/TimeHighSettingDataStruct.h"

#include <algorithm>

#include "app/ScreenParts.h"
#include "protocol/TimeInfo.h"

std::shared_ptr<TimeHighSettingDataStruct> TimeHighSettingDataStruct::fromPeriod(const TimePeriod& period)
{
    auto record = std::make_shared<TimeHighSettingDataStruct>();
    // A missing text becomes "", so a record made here holds no nil.
    record->setTitleStr(shownText(period.sttm()));
    record->setTitleStr_1(shownText(period.edtm()));
    record->setDetailStr(shownText(period.week()));
    record->setType(shownText(period.type()));
    record->setRemark(shownText(period.remark()));
    record->setHoliday(shownText(period.holiday()));
    return record;
}

bool TimeHighSettingDataStruct::sameAs(const TimeHighSettingDataStruct& other) const
{
    // Remark and holiday are left out: records differing only in those count as the same.
    return titleStr().description() == other.titleStr().description() &&
           titleStr_1().description() == other.titleStr_1().description() &&
           detailStr().description() == other.detailStr().description() && type().description() == other.type().description();
}

NSString periodsBody(const std::vector<std::shared_ptr<TimeHighSettingDataStruct>>& rows, size_t from, size_t to)
{
    std::vector<PeriodEntry> periods;
    // `to` is exclusive and cut to the row count: of 5 rows, from 3 to 9 takes rows 3 and 4.
    for (size_t i = from; i < std::min(to, rows.size()); ++i) {
        const auto& r = *rows[i];
        periods.push_back({r.titleStr(), r.titleStr_1(), r.detailStr(), r.type()});
    }
    return TimeInfo::periodsBody(periods);
}
