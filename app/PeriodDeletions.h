#pragma once
// The periods of a list whose deletion is on its way to the service.
//
// A period list sends itself whole when a period is added. A period whose
// deletion the service may already have taken must not go with it, or the
// service would store it again and the parent's deletion would be undone by
// their own later change. So what a list sends whole is `kept`: its periods
// but those whose deletion is on its way. A deletion sent notes its periods
// under its body (`going`); the exchange that sent it closes it on every
// answer (`ended`): a deletion the service took removes them from the list
// (`removeFrom`), one it refused leaves them in the list, as on the service,
// and the next whole list sends them again. Periods are told apart by what
// they say (start, end, days, type), since a list read again makes them
// anew. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TimeHighSettingDataStruct.h"

class PeriodDeletions {
public:
    using Periods = std::vector<std::shared_ptr<TimeHighSettingDataStruct>>;

    // The deletion the body names has gone with these periods.
    void going(const NSString& body, Periods periods);
    // Its answer came, whatever it was.
    void ended(const NSString& body);
    // The periods of the list but those whose deletion is on its way.
    Periods kept(const Periods& list) const;
    // Takes the periods deleted out of the list.
    static void removeFrom(Periods& list, const Periods& deleted);

private:
    std::map<std::string, Periods> onTheirWay_;  // by the deletion's body
};
