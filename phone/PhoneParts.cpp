/*
 * Reads a service time and floors it to whole days before writing it.
 */
#include "phone/PhoneParts.h"

#include "app/ScreenKit.h"
#include "protocol/ServiceTime.h"

NSString dayOf(const NSString& time)
{
    const auto read = serviceTimeFromString(time);
    return read ? serviceDayString(std::chrono::floor<std::chrono::days>(*read)) : NSString("");
}
