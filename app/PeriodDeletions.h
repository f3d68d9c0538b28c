#pragma once
// The periods of a list whose deletion is on its way to the service.
//
// A period list sends itself whole when a period is added. A period whose
// deletion the service may already have taken must not go with it, or the
// service would store it again and the parent's deletion would be undone by
// their own later change. So what a list sends whole is `kept`: its periods
// but those whose deletion is on its way. A deletion `take`s its periods as
// it goes and lets go of them with its answer, whatever the answer is: a
// deletion the service took removes them from the list (`removeFrom`); one
// it refused leaves them in the list, as on the service, and the next whole
// list sends them again. Periods are told apart by what they say (start,
// end, days, type), since a list read again makes them anew. Main thread
// only.

#include <map>
#include <memory>
#include <vector>

#include "app/TimeHighSettingDataStruct.h"

class PeriodDeletions {
public:
    using Periods = std::vector<std::shared_ptr<TimeHighSettingDataStruct>>;
    using Deletion = unsigned;

    // The periods' deletion goes; what lets go of them.
    Deletion take(Periods periods);
    void letGo(Deletion deletion);
    // The periods of the list but those whose deletion is on its way.
    Periods kept(const Periods& list) const;
    // Takes the periods deleted out of the list.
    static void removeFrom(Periods& list, const Periods& deleted);

private:
    std::map<Deletion, Periods> onTheirWay_;
    Deletion last_ = 0;
};
