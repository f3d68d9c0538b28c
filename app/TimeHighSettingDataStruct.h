#pragma once
// The weekly period record the period list, its editor and the hour grid's
// school locks share.

#include <memory>
#include <vector>

#include "platform/foundation/NSString.h"
#include "protocol/Property.h"

class TimePeriod;

// One weekly period: start and end "HH:mm", day numbers 1 (Monday) ... 7
// joined by "," in ascending order, type ("0" for periods made here).
class TimeHighSettingDataStruct : public NSObject {
    NX_PROPERTY(NSString, titleStr, setTitleStr);
    NX_PROPERTY(NSString, titleStr_1, setTitleStr_1);
    NX_PROPERTY(NSString, detailStr, setDetailStr);
    NX_PROPERTY(NSString, type, setType);
    NX_PROPERTY(NSString, remark, setRemark);
    NX_PROPERTY(NSString, holiday, setHoliday);
public:
    // The period as the period list's reply names it, nil texts as "".
    static std::shared_ptr<TimeHighSettingDataStruct> fromPeriod(const TimePeriod& period);
    bool sameAs(const TimeHighSettingDataStruct& other) const;
};

// The body naming the rows from `from` up to `to` (within the rows) for the
// chosen device, as the period requests send them; nil while no device is
// chosen.
NSString periodsBody(const std::vector<std::shared_ptr<TimeHighSettingDataStruct>>& rows, size_t from, size_t to);
