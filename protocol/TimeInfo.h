#pragma once
// The timed lock of a countdown and the weekly time periods of the supervised
// device.

#include <memory>
#include <vector>

#include "platform/foundation/NSString.h"
#include "protocol/ServiceReply.h"
#include "protocol/MessageInfo.h"
#include "protocol/Property.h"

// One allowed period: days of the week, start and end time, device, kind
// ("1" a school-time period), remark and holiday flag.
class TimePeriod : public NSObject {
    NX_PROPERTY(NSString, week, setWeek);
    NX_PROPERTY(NSString, sttm, setSttm);
    NX_PROPERTY(NSString, edtm, setEdtm);
    NX_PROPERTY(NSString, bid, setBid);
    NX_PROPERTY(NSString, type, setType);
    NX_PROPERTY(NSString, remark, setRemark);
    NX_PROPERTY(NSString, holiday, setHoliday);
};

// One period as the period requests name it: start and end ("HH:mm"), days
// of the week, kind.
struct PeriodEntry {
    NSString sttm, edtm, week, type;
};

class TiemPeriodVo : public NSObject {
    NX_PROPERTY(std::vector<std::shared_ptr<TimePeriod>>, list, setList);
};

// Each request blocks the calling (worker) thread for its exchange and returns
// nil when the exchange failed or no account or device is stored.
class TimeInfo : public NSObject {
public:
    static std::shared_ptr<TimeInfo> init() { return std::make_shared<TimeInfo>(); }
    // The one shared instance, made on first use (safe from any thread).
    static std::shared_ptr<TimeInfo> shareTimeInfo();

    // Locks the screen at the due time ("yyyy-MM-dd HH:mm"), or withdraws that lock.
    Replied<MessageInfo> setTimeLen(const NSString& dueTime) const;
    Replied<MessageInfo> delTimeLen(const NSString& dueTime) const;
    Replied<TiemPeriodVo> RQTimePeriodList() const;
    // Adds or deletes the periods of a complete body text ("<BODY>" to "</MSG>").
    Replied<MessageInfo> ADTimePeriod(const NSString& body) const;
    Replied<MessageInfo> DELTimePeriodList(const NSString& body) const;
    // The body naming these periods, in order, for the chosen device; nil
    // while none is chosen.
    static NSString periodsBody(const std::vector<PeriodEntry>& periods);
};
