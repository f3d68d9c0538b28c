// The service's times read and written as the service wrote them, in any
// zone of the parent's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "protocol/ServiceTime.h"

namespace {

// Reads a table of texts as a day and as a time under four zones and formats the results back, so
// any detour through local time would show as a shifted day or clock. A failed parse and a null
// expectation both become a nil string, so one comparison serves good and bad texts alike.
TEST(ServiceTime, TimesAndDaysReadAsWrittenWhateverTheParentsZone)
{
    struct Case {
        const char* text;
        const char* day;    // nullptr: no day
        const char* clock;  // nullptr: no time
    };
    // The day can stand when the time is refused: "2026-12-08 24:00:00" still gives its day, but
    // "2026-12-0812:50:00" gives neither.
    const Case cases[] = {
        {"2026-12-08 12:50:00", "2026-12-08", "12:50"},
        // New York's clocks skip 02:00-03:00 on this day and repeat 01:00-02:00 on the next.
        {"2027-03-14 02:30:00", "2027-03-14", "02:30"},
        {"2027-11-07 01:30:59", "2027-11-07", "01:30"},
        {"2028-02-29 23:59:59", "2028-02-29", "23:59"},
        {"2026-12-08", "2026-12-08", nullptr},
        {"2026-12-08T09:00:00", "2026-12-08", nullptr},
        {"2027-02-29 10:00:00", nullptr, nullptr},
        {"2026-12-08 24:00:00", "2026-12-08", nullptr},
        {"2026-12-08 12:60:00", "2026-12-08", nullptr},
        {"2026-12-08 12:50", "2026-12-08", nullptr},
        {"2026-12-08 12:50:00 ", "2026-12-08", nullptr},
        {"2026-1-08 12:50:00", nullptr, nullptr},
        {"2026-12-0812:50:00", nullptr, nullptr},
        {"+026-12-08", nullptr, nullptr},
        {"soon", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    // Lord Howe moves its clocks by half an hour, not a whole one. The C library takes up a
    // changed TZ through tzset.
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai", "Australia/Lord_Howe"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " \"" + c.text + "\"");
            const auto day = serviceDayFromString(c.text);
            EXPECT_EQ(day ? serviceDayString(*day) : NSString(), c.day ? NSString(c.day) : NSString());
            const auto time = serviceTimeFromString(c.text);
            EXPECT_EQ(time ? serviceClockString(*time) : NSString(), c.clock ? NSString(c.clock) : NSString());
            // The day within the parsed time must agree with the day parsed alone.
            if (time) {
                EXPECT_EQ(serviceDayString(std::chrono::floor<std::chrono::days>(*time)), NSString(c.day));
            }
        }
    }
    EXPECT_FALSE(serviceDayFromString(NSString()));
    EXPECT_FALSE(serviceTimeFromString(NSString()));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

}  // namespace
