#include "exchange/SendHold.h"

#include <list>
#include <mutex>

namespace {

struct Holds {
    std::mutex lock;
    std::list<ListedHold> listed;  // entries stay where they are as more come
};

Holds& holds()
{
    static auto* all = new Holds;  // never destroyed: holds are listed as the program starts
    return *all;
}

}  // namespace

const ListedHold& SendHolds::list(const std::type_info& screen, const char* spelled)
{
    const std::string signature(spelled);
    const std::string member = signature.substr(0, signature.find_first_of("];", signature.rfind('&')));
    Holds& all = holds();
    std::lock_guard hold(all.lock);
    return all.listed.emplace_back(ListedHold{&screen, member.substr(member.rfind("::") + 2)});
}

std::vector<const ListedHold*> SendHolds::listed()
{
    Holds& all = holds();
    std::lock_guard hold(all.lock);
    std::vector<const ListedHold*> listed;
    for (const ListedHold& entry : all.listed) listed.push_back(&entry);
    return listed;
}
