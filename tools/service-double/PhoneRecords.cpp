/*
 * Answers the phone requests of the service double from state kept in maps, so that a write in one
 * exchange shows in the next read. script() puts one shared answer in front of whatever script
 * each TYPE had, and messages that are not for a phone fall through to that earlier script.
 * answer() parses the message, takes the lock, branches on the TYPE, reads or changes the maps and
 * wraps the result as an inner reply. A device's or sender's entry is copied from the start values
 * on first use, so startWith belongs before the first request. Setters and getters share the same
 * mutex and maps with the request side.
 */
#include "tools/service-double/PhoneRecords.h"

#include <algorithm>
#include <optional>

#include "protocol/XMLEscape.h"
#include "tools/service-double/DemoAccount.h"
#include "protocol/XMLTree.h"

namespace servicedouble {

namespace {

// Each TYPE here needs its own branch in answer(), whose last else takes whatever is left as
// "UDUserSetting": a TYPE added only here would be handled as a sync interval.
const char* const kTypes[] = {"RQHomePage", "ADCmd", "UDTimeConfig", "RQFamilyPhone", "ADFamilyPhone", "DLFamilyPhone",
                              "RQSHF", "ADSHF", "RQUserSetting", "UDUserSetting", "RQLocation", "RQCmdLocation"};

// A missing parent and a missing element both give "", so callers that must know whether an
// element is there look it up with childElementNamed first.
std::string field(const _XMLTreeElement* parent, const char* name)
{
    const _XMLTreeElement* e = parent ? XMLTree::childElementNamed(name, parent) : nullptr;
    return e ? XMLTree::textForElement(e).str() : std::string();
}

// Escapes the value because innerReply pastes the content into the document as it is: a name
// holding an ampersand or an angle bracket would otherwise break the reply's markup.
std::string tag(const char* name, const std::string& value)
{
    return std::string("<") + name + ">" + XMLEscapedString(NSString(value)).str() + "</" + name + ">";
}

std::string outcome(bool ok) { return ok ? "<Code>0</Code><Desc>成功</Desc>" : "<Code>1</Code><Desc>失败</Desc>"; }

// Whether the message's BODY has the element.
bool hasElement(const Exchange& e, const char* name)
{
    // Presence alone counts, so an Unlimited that is there but empty still makes the message one
    // for the phone's records.
    auto tree = XMLTree::initWithXMLString(NSString(e.message));
    const _XMLTreeElement* root = tree->rootXMLElement();
    const _XMLTreeElement* body = root ? XMLTree::childElementNamed("BODY", root) : nullptr;
    return body && XMLTree::childElementNamed(name, body);
}

std::vector<const _XMLTreeElement*> lists(const _XMLTreeElement* body)
{
    std::vector<const _XMLTreeElement*> out;
    // A null body gives a null first element, so the loop ends at once with an empty result. The
    // pointers lead into the tree, which has to outlive the vector.
    for (const _XMLTreeElement* e = body ? XMLTree::childElementNamed("List", body) : nullptr; e; e = XMLTree::nextSiblingNamed("List", e))
        out.push_back(e);
    return out;
}

std::vector<Position> positionsIn(const _XMLTreeElement* body)
{
    std::vector<Position> positions;
    // Keeps the document's order. The "RQLocation" answer does not sort, so positions listed
    // newest first stay that way.
    for (const _XMLTreeElement* e : lists(body))
        positions.push_back({field(e, "Longitude"), field(e, "Latitude"), field(e, "Address"), field(e, "UpdateTime")});
    return positions;
}

// The protect mode ("UDTimeConfig" without Unlimited) is a time rule of the
// device like a PC's: the script the phone's records replace keeps it, so
// that the grid and the protect screen read back what was saved.
bool keptHere(const Exchange& e) { return e.type != "UDTimeConfig" || hasElement(e, "Unlimited"); }

// The device a message is about, for the TYPEs that name one (as BID, or
// as UserID on the home page); nothing for the others (the family numbers
// and invitations are the sender's).
std::optional<std::string> deviceOf(const Exchange& e)
{
    const char* const named[] = {"RQHomePage", "ADCmd", "UDTimeConfig", "RQLocation", "RQCmdLocation"};
    // No value means the TYPE names no device. That differs from a value of "", where the TYPE
    // names one but the message has neither BID nor UserID; isPhone is then asked about "".
    if (std::find(std::begin(named), std::end(named), e.type) == std::end(named)) return std::nullopt;
    auto tree = XMLTree::initWithXMLString(NSString(e.message));
    const _XMLTreeElement* root = tree->rootXMLElement();
    const _XMLTreeElement* body = root ? XMLTree::childElementNamed("BODY", root) : nullptr;
    const std::string bid = field(body, "BID");
    return bid.empty() ? field(body, "UserID") : bid;
}

int number(const std::string& text, int fallback)
{
    try {
        // stoi takes leading digits, so "12x" gives 12. A text without a number, or with one too
        // large for an int, throws and gives the fallback.
        return std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

}  // namespace

void PhoneRecords::script(ServiceDouble& service, const ServiceDouble::Script& answer,
                          const std::function<bool(const Exchange&)>& isFor)
{
    for (const char* type : kTypes) {
        // Must be read before on() replaces it, or the earlier script would be lost. The lambda
        // holds its own copy, so serving several times stacks layers, the latest asked first.
        ServiceDouble::Script others = service.script(type);
        service.on(type, [answer, isFor, others](const Exchange& e) {
            // With no earlier script there is nowhere to pass a message on to, so answer takes
            // even those isFor turns down.
            if (others && !isFor(e)) return others(e);
            return answer(e);
        });
    }
}

void PhoneRecords::serve(ServiceDouble& service)
{
    // The scripts hold a bare this, so these records must outlive their use by the double; the
    // static serve shares ownership instead.
    script(service, [this](const Exchange& e) { return answer(e); }, keptHere);
}

void PhoneRecords::serve(ServiceDouble& service, std::shared_ptr<PhoneRecords> records,
                         std::function<bool(const std::string& bid)> isPhone)
{
    // The positions are the phone's own, never a parent's change: the demo's
    // day answers whichever day or moment is asked for, as it always has.
    script(service, [records](const Exchange& e) { return records->answer(e); }, [isPhone](const Exchange& e) {
        // A TYPE that names no device, such as "RQFamilyPhone" or "RQUserSetting", is taken here
        // whoever sends it; one that names a device is taken only when isPhone accepts it.
        const std::optional<std::string> device = deviceOf(e);
        return keptHere(e) && e.type != "RQLocation" && (!device || isPhone(*device));
    });
}

void PhoneRecords::startWith(const std::map<std::string, std::string>& replies)
{
    auto content = [&](const char* type) {
        auto at = replies.find(type);
        // The contents are sibling elements without a root, so BODY is put around them to make a
        // document. A TYPE missing from the map gives an empty BODY, in which the lookups below
        // find nothing.
        return XMLTree::initWithXMLString(NSString("<BODY>" + (at == replies.end() ? std::string() : at->second) + "</BODY>"));
    };
    auto home = content("RQHomePage"), numbers = content("RQFamilyPhone"), invited = content("RQSHF");
    auto setting = content("RQUserSetting"), mode = content("RQCmdLocation");
    // Parsing is done before the lock is taken, so requests wait only while the start values
    // change.
    std::lock_guard lock(mutex_);
    const _XMLTreeElement* h = home->rootXMLElement();
    auto set = [&](std::string& value, const char* name) {
        // An element left out keeps the default, while one that is present but empty replaces it
        // with an empty text.
        if (XMLTree::childElementNamed(name, h)) value = field(h, name);
    };
    set(startStatus_.isOnline, "IsOnline"), set(startStatus_.networkStatus, "NetworkStatus");
    set(startStatus_.screenStatus, "ScreenStatus"), set(startStatus_.unlimited, "Unlimited");
    set(startStatus_.badUrls, "BadUrls"), set(startStatus_.limitUrls, "LimitUrls"), set(startStatus_.limitGames, "LimitGames");
    // Rows join the start list in document order. A sender that already has its own list does not
    // see them.
    for (const _XMLTreeElement* l : lists(numbers->rootXMLElement()))
        startFamily_.push_back({field(l, "PhoneNo"), field(l, "PhoneName"), field(l, "PhoneType"), field(l, "IsDel"),
                                field(l, "UpdateTime"), field(l, "Type")});
    for (const _XMLTreeElement* l : lists(invited->rootXMLElement()))
        startInvitations_.push_back({field(l, "FID"), field(l, "FNAME"), field(l, "AddTime"), true});
    // Other parameters are passed over; if "SyncTime" comes more than once, the last one stays.
    for (const _XMLTreeElement* l : lists(setting->rootXMLElement()))
        if (field(l, "ParaName") == "SyncTime") startSyncTime_ = field(l, "ParaValue");
    // Only "5" means off: another value, even an empty one, turns the mode on.
    if (XMLTree::childElementNamed("Type", mode->rootXMLElement())) startLocationMode_ = field(mode->rootXMLElement(), "Type") != "5";
}

void PhoneRecords::refuse(const std::string& type, bool refused)
{
    std::lock_guard lock(mutex_);
    if (refused)
        refused_.insert(type);
    else
        refused_.erase(type);
}

Reply PhoneRecords::answer(const Exchange& e)
{
    auto tree = XMLTree::initWithXMLString(NSString(e.message));
    const _XMLTreeElement* root = tree->rootXMLElement();
    const _XMLTreeElement* body = root ? XMLTree::childElementNamed("BODY", root) : nullptr;
    const _XMLTreeElement* list = body ? XMLTree::childElementNamed("List", body) : nullptr;
    // Held until the reply is built, since the branches use references into the maps. statusOf,
    // familyOf and invitationsOf take no lock themselves; calling a public getter such as status()
    // from here would lock the same mutex twice, which std::mutex does not allow.
    std::lock_guard lock(mutex_);
    const bool refused = refused_.count(e.type) != 0;
    std::string content;
    if (e.type == "RQHomePage") {
        // The home page names its device as UserID.
        const PhoneStatus& s = statusOf(field(body, "UserID"));
        content = refused ? outcome(false) : tag("BadUrls", s.badUrls) + tag("LimitUrls", s.limitUrls) + tag("LimitGames", s.limitGames) +
                  tag("IsOnline", s.isOnline) + tag("NetworkStatus", s.networkStatus) +
                  tag("ScreenStatus", s.screenStatus) + tag("Unlimited", s.unlimited);
    } else if (e.type == "ADCmd" || e.type == "UDTimeConfig") {
        if (!refused) {
            PhoneStatus& s = statusOf(field(body, "BID"));
            const std::string type = field(body, "Type");
            // Unlimited is looked at first, so a "UDTimeConfig" carrying it never reaches the Type
            // commands. Of those, "0" sets the screen to "1" and "2" sets it back to "2"; "1" sets
            // the network to "0" and "3" sets it back to "3", the values PhoneStatus starts with.
            // "4" and "5" touch only the location mode.
            if (e.type == "UDTimeConfig" && XMLTree::childElementNamed("Unlimited", body))
                s.unlimited = field(body, "Unlimited");
            else if (type == "0" || type == "2")
                s.screenStatus = type == "0" ? "1" : "2";
            else if (type == "1" || type == "3")
                s.networkStatus = type == "1" ? "0" : "3";
            else if (type == "4" || type == "5")
                locationModes_[field(body, "BID")] = type == "4";
        }
        content = outcome(!refused);
    } else if (e.type == "RQFamilyPhone") {
        const auto& rows = familyOf(e.sender);
        content = tag("TotalRecord", std::to_string(rows.size()));
        for (const auto& f : rows)
            content += "<List>" + tag("PhoneNo", f.phoneNo) + tag("PhoneName", f.phoneName) +
                       tag("PhoneType", f.phoneType) + tag("IsDel", f.isDel) + tag("UpdateTime", f.updateTime) +
                       tag("Type", f.type) + "</List>";
    } else if (e.type == "ADFamilyPhone" || e.type == "DLFamilyPhone") {
        if (!refused) {
            auto& rows = familyOf(e.sender);
            const std::string no = field(list, "PhoneNo");
            // Removing first makes an add with a known number replace its row, which then moves to
            // the end. Rows whose type is not "0" stay, whether the request adds or deletes.
            std::erase_if(rows, [&](const FamilyNumber& f) { return f.phoneNo == no && f.type == "0"; });
            if (e.type == "ADFamilyPhone")
                rows.push_back({no, field(list, "PhoneName"), field(list, "PhoneType"), "0", field(list, "UpdateTime"), "0"});
        }
        content = outcome(!refused);
    } else if (e.type == "RQSHF") {
        // Filtered before paging, so that TotalRecord and the page borders count only what Valid
        // lets through. An invitation made by "ADSHF" has succeeded false, so a list asked with
        // Valid "1" leaves it out.
        std::vector<Invitation> chosen;
        for (const auto& i : invitationsOf(e.sender))
            if (field(body, "Valid") != "1" || i.succeeded) chosen.push_back(i);
        const size_t size = static_cast<size_t>(std::max(1, number(field(body, "PageSize"), 10)));
        // Pages count from 1, and both values are raised to at least 1 so that zero or a negative
        // number cannot wrap when made unsigned. With 25 invitations and size 10, page 3 lists k
        // from 20 to 24; page 4 would start at 30 and has no rows, though TotalRecord still says
        // 25.
        const size_t page = static_cast<size_t>(std::max(1, number(field(body, "PageIndex"), 1)));
        content = tag("TotalRecord", std::to_string(chosen.size()));
        for (size_t k = (page - 1) * size; k < chosen.size() && k < page * size; ++k)
            content += "<List>" + tag("FID", chosen[k].fID) + tag("FNAME", chosen[k].fName) +
                       tag("AddTime", chosen[k].addTime) + "</List>";
    } else if (e.type == "ADSHF") {
        // The newest invitation comes first.
        if (!refused)
            invitationsOf(e.sender).insert(invitationsOf(e.sender).begin(),
                                           {field(list, "FID"), field(list, "FNAME"), now_.empty() ? ServiceDouble::now() : now_});
        content = outcome(!refused);
    } else if (e.type == "RQUserSetting") {
        const std::string bid = field(body, "Equipid");
        // find leaves no entry behind, so a device without an interval of its own goes on
        // following startSyncTime_.
        auto at = syncTimes_.find(bid);
        content = "<List>" + tag("Equipid", bid) + tag("ParaName", "SyncTime") +
                  tag("ParaValue", at == syncTimes_.end() ? startSyncTime_ : at->second) + "</List>";
    } else if (e.type == "RQLocation") {
        // A day ("yyyy-MM-dd") or a moment of it ("yyyy-MM-dd HH:mm:ss").
        const std::string date = field(body, "DataDate");
        // The first ten characters are the day and must match. A longer date also sets an upper
        // end: asked with the time 12:00:00, a position at 11:59:00 is listed and one at 12:00:01
        // is not. Comparing as text works because the parts have a fixed width and run from year
        // to second.
        for (const auto& p : positions_[field(body, "BID")])
            if (p.updateTime.compare(0, 10, date, 0, 10) == 0 && (date.size() <= 10 || p.updateTime <= date))
                content += "<List>" + tag("Longitude", p.longitude) + tag("Latitude", p.latitude) +
                           tag("Address", p.address) + tag("UpdateTime", p.updateTime) + "</List>";
    } else if (e.type == "RQCmdLocation") {
        auto at = locationModes_.find(field(body, "BID"));
        content = tag("STTM", now_.empty() ? ServiceDouble::now() : now_) +
                  tag("Type", (at == locationModes_.end() ? startLocationMode_ : at->second) ? "4" : "5");
    } else {  // UDUserSetting
        // Kept as the text sent, which the next "RQUserSetting" for the same Equipid gives back.
        if (!refused) syncTimes_[field(body, "Equipid")] = field(body, "ParaValue");
        content = outcome(!refused);
    }
    return Reply{ServiceDouble::innerReply(e, content)};
}

// try_emplace copies the start only for a new bid and otherwise returns the entry untouched. The
// reference stays good while other devices are added, as std::map does not move its nodes.
PhoneStatus& PhoneRecords::statusOf(const std::string& bid) { return status_.try_emplace(bid, startStatus_).first->second; }

std::vector<FamilyNumber>& PhoneRecords::familyOf(const std::string& sender)
{
    // From then on the list is the sender's own: its adds and deletes reach neither startFamily_
    // nor another sender.
    return family_.try_emplace(sender, startFamily_).first->second;
}

std::vector<Invitation>& PhoneRecords::invitationsOf(const std::string& sender)
{
    return invitations_.try_emplace(sender, startInvitations_).first->second;
}

void PhoneRecords::setStatus(const std::string& bid, PhoneStatus status)
{
    std::lock_guard lock(mutex_);
    status_[bid] = std::move(status);
}

PhoneStatus PhoneRecords::status(const std::string& bid) const
{
    std::lock_guard lock(mutex_);
    // Reads without creating an entry: until a request or setStatus makes one, the result follows
    // startStatus_.
    auto at = status_.find(bid);
    return at == status_.end() ? startStatus_ : at->second;
}

void PhoneRecords::setFamily(const std::string& sender, std::vector<FamilyNumber> numbers)
{
    std::lock_guard lock(mutex_);
    // Replaces the whole list, start numbers included. An empty vector leaves the sender with no
    // numbers instead of going back to the start.
    family_[sender] = std::move(numbers);
}

std::vector<FamilyNumber> PhoneRecords::family(const std::string& sender) const
{
    std::lock_guard lock(mutex_);
    auto at = family_.find(sender);
    return at == family_.end() ? startFamily_ : at->second;
}

void PhoneRecords::setInvitations(const std::string& sender, std::vector<Invitation> invitations)
{
    std::lock_guard lock(mutex_);
    invitations_[sender] = std::move(invitations);
}

std::vector<Invitation> PhoneRecords::invitations(const std::string& sender) const
{
    std::lock_guard lock(mutex_);
    auto at = invitations_.find(sender);
    return at == invitations_.end() ? startInvitations_ : at->second;
}

void PhoneRecords::setSyncTime(const std::string& bid, std::string minutes)
{
    std::lock_guard lock(mutex_);
    syncTimes_[bid] = std::move(minutes);
}

std::string PhoneRecords::syncTime(const std::string& bid) const
{
    std::lock_guard lock(mutex_);
    auto at = syncTimes_.find(bid);
    return at == syncTimes_.end() ? startSyncTime_ : at->second;
}

void PhoneRecords::setNow(std::string now)
{
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

void PhoneRecords::setPositions(const std::string& bid, std::vector<Position> positions)
{
    std::lock_guard lock(mutex_);
    // Positions have no start value, so a device that was never given any answers "RQLocation"
    // with an empty list.
    positions_[bid] = std::move(positions);
}

void PhoneRecords::setLocationMode(const std::string& bid, bool on)
{
    std::lock_guard lock(mutex_);
    // The same entry that "ADCmd" Types 4 and 5 write, so whichever comes later counts.
    locationModes_[bid] = on;
}

bool PhoneRecords::locationMode(const std::string& bid) const
{
    std::lock_guard lock(mutex_);
    auto at = locationModes_.find(bid);
    return at == locationModes_.end() ? startLocationMode_ : at->second;
}

std::vector<Position> PhoneRecords::demoDay(const std::string& day)
{
    const DemoAccount demo = DemoAccount::load(DemoAccount::defaultFolder());
    std::string lists = demo.replies.at("RQLocation");
    // The placeholder is 8 characters long. Each round searches from the beginning again until
    // none is left; placeholders with another number stay as they are.
    for (size_t at; (at = lists.find("{DATE-0}")) != std::string::npos;) lists.replace(at, 8, day);
    auto tree = XMLTree::initWithXMLString(NSString("<BODY>" + lists + "</BODY>"));
    return positionsIn(tree->rootXMLElement());
}

}  // namespace servicedouble
