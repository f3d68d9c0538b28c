/*
 * Answers the messages about a PC from two sources: state kept per device (status, web rules, game
 * rules) and records computed from their number. startWith() sets the starting state, and a device
 * gets its own copy of it when an exchange first needs it, so changes to one PC leave the others
 * alone. The three serve functions route different sets of types to answer(), which works out the
 * device, takes the lock and builds the reply. Access lists, captures and statistics are not
 * stored: PCRecords says how many there are, and the helpers derive each row from its number.
 */
#include "tools/service-double/PCModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "protocol/XMLEscape.h"
#include "protocol/XMLTree.h"

namespace servicedouble {

namespace {

// The types serveState() takes over. The access lists and captures are left out, so scripts
// registered for them before stay in force.
const char* const kStateTypes[] = {"RQHomePage",     "ADCmd",          "RQCurLimit",    "RQUrlRuleSelf",  "ADUrlRuleSelf",
                                   "DLUrlRuleSelf",  "RQGameRuleSelf", "ADGameRuleSelf", "DLGameRuleSelf"};
// The types of serve(): those of kStateTypes and three record lists. A new type that reads or
// changes state belongs in both tables.
const char* const kTypes[] = {"RQHomePage",     "ADCmd",          "RQCurLimit",     "RQUrlRuleSelf", "ADUrlRuleSelf",
                              "DLUrlRuleSelf",  "RQGameRuleSelf", "ADGameRuleSelf", "DLGameRuleSelf", "RQUrlAccess",
                              "RQGameAccess",   "RQCapturePic"};

using Node = const _XMLTreeElement*;

// A null parent, a missing element and an empty one all give an empty string.
std::string text(Node parent, const char* name)
{
    Node e = parent ? XMLTree::childElementNamed(name, parent) : nullptr;
    return e ? XMLTree::textForElement(e).str() : std::string();
}

std::string element(const char* name, const std::string& value)
{
    // The value is escaped but the name is written as it is, so names must be plain tag names.
    return std::string("<") + name + ">" + XMLEscapedString(NSString(value)).str() + "</" + name + ">";
}

std::string result(bool ok) { return ok ? "<Code>0</Code><Desc>成功</Desc>" : "<Code>1</Code><Desc>失败</Desc>"; }

std::vector<Node> lists(Node body)
{
    std::vector<Node> out;
    for (Node e = body ? XMLTree::childElementNamed("List", body) : nullptr; e; e = XMLTree::nextSiblingNamed("List", e))
        out.push_back(e);
    return out;
}

// A positive page number of the body, else 1; a page size, else 20.
int number(Node body, const char* name, int fallback)
{
    // atoi() gives 0 for an empty or non-numeric text, so these take the fallback, as 0 and
    // negative numbers do.
    const int n = std::atoi(text(body, name).c_str());
    return n > 0 ? n : fallback;
}

std::string two(int n)
{
    char s[8];
    // The remainder keeps the result to two digits, so numbers repeat after a hundred: 7 and 107
    // both give "07".
    std::snprintf(s, sizeof s, "%02d", n % 100);
    return s;
}

// Capture pictures are numbered 1 to 99 (CaptureImages.h).
int picture(int n) { return (n - 1) % 99 + 1; }

// Record n takes entry n % 4: record 1 is News, record 4 is Study. The 4 is written out again in
// webRecord() and in the RQUrlTypeBrowse reply, so a new kind means changing those too.
const char* const kSiteKinds[] = {"Study", "News", "Games", "Video"};

std::string site(int n, const std::string& prefix)
{
    char name[40];
    std::snprintf(name, sizeof name, "site-%03d.example.com", n);
    return prefix + name;
}

std::string program(int n, const std::string& prefix) { return prefix + "Program " + two(n); }

// Each field follows from n, so a record looks the same on whichever page it is listed. Record 5
// has Num 995, time 13:05:35, kind News and picture 5. The hours stay between 08 and 19, and Num
// falls as n rises.
std::string webRecord(int n, const std::string& day, const std::string& self, const std::string& prefix)
{
    return "<List>" + element("Url", site(n, prefix)) + element("Num", std::to_string(1000 - n)) + element("Allowed", "2") +
           element("VisitedTime", day + " " + two(8 + n % 12) + ":" + two(n % 60) + ":" + two(n * 7 % 60)) +
           element("Type", prefix + kSiteKinds[n % 4]) + element("Name", prefix + "Example site " + std::to_string(n)) +
           element("Path", self + "/captures/" + std::to_string(picture(n)) + "-full.png") + "</List>";
}

// Record 5 has Num 495, time 14:15:00, type Game and picture 55, and no Author, as its number
// divides by five. The 50 added to the picture number makes game record 1 show a different picture
// from web record 1.
std::string gameRecord(int n, const std::string& day, const std::string& self, const std::string& prefix)
{
    const std::string name = program(n, prefix);
    return "<List>" + element("GameName", name) + element("Allowed", "2") + element("Num", std::to_string(500 - n)) +
           element("VisitedTime", day + " " + two(9 + n % 10) + ":" + two(n * 3 % 60) + ":00") +
           element("ProcName", "program" + two(n) + ".exe") + element("Author", n % 5 ? "Example Soft" : "") +
           element("Type", prefix + (n % 2 ? "Game" : "Tool")) + element("Path", self + "/captures/" + std::to_string(picture(50 + n)) + "-full.png") +
           element("Path1", "C:\\Programs\\" + name + "\\program" + two(n) + ".exe") +
           element("SHA1", "5ha1" + std::to_string(n)) + "</List>";
}

// The picture number and the place in the day are separate: i counts from 0 and sets the name and
// time, four captures to the hour. With i = 5 the row is "Capture 6" at 09:16:07. From i = 64 on
// the hour wraps round to 00.
std::string capture(int number, int i, const std::string& day, const std::string& self, const std::string& prefix)
{
    const std::string base = self + "/captures/" + std::to_string(number);
    return "<List>" + element("PicName", prefix + "Capture " + std::to_string(i + 1)) + element("PicPath", base + "-full.png") +
           element("PicMiddle", base + "-middle.png") + element("PicThumb", base + "-thumb.png") +
           element("CaptureTime", day + " " + two((8 + i / 4) % 24) + ":" + two(i % 4 * 15 + 1) + ":07") + "</List>";
}

// The number of the nth record listed when `fresh` new ones, numbered on
// from the `total` earlier ones, come first.
int listed(int n, int total, int fresh) { return n <= fresh ? total + fresh - n + 1 : n - fresh; }

// Rows [first, first + size) of a list of `total`, each made by the function.
template <class Make>
std::string page(int total, Node body, Make make)
{
    const int size = number(body, "PageSize", 20);
    // Pages count from 1: with 26 records and a page size of 20, page 2 holds records 21 to 26. A
    // page past the end has no rows, but TotalRecord still gives the full count.
    const int first = (number(body, "PageIndex", 1) - 1) * size;
    std::string rows;
    for (int n = first + 1; n <= std::min(total, first + size); ++n) rows += make(n);
    return element("TotalRecord", std::to_string(total)) + rows;
}

// The day's categories: how many of the records 1..count each one has; a
// category without records is not listed.
template <class Kind>
std::string categories(int count, int kinds, Kind kind)
{
    std::string rows;
    int listed = 0;
    // The names of the categories come from kind(0) to kind(kinds - 1), so the function has to
    // repeat with that period or some records go uncounted. Two web records give News and Games
    // with one each, and TotalRecord 2.
    for (int k = 0; k < kinds; ++k) {
        int n = 0;
        for (int r = 1; r <= count; ++r) n += kind(r) == kind(k);
        if (n == 0) continue;
        rows += "<List>" + element("Type", kind(k)) + element("Num", std::to_string(n)) + "</List>";
        ++listed;
    }
    // Written last because the number of categories with records is known only after the loop.
    return element("TotalRecord", std::to_string(listed)) + rows;
}

}  // namespace

int PCModel::capturesOfDay(const std::string& day)
{
    // Text not shaped like "yyyy-MM-dd", an empty date included, has no captures.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return 0;
    static const int counts[] = {26, 7, 12};
    // The day of the month picks the count: day 05 gives 5 % 3 = 2, so 12 captures.
    return counts[std::atoi(day.c_str() + 8) % 3];
}

// The scripts hold a plain pointer to this model, so it must outlive the service's use of them.
// serveState() shares ownership instead.
void PCModel::serve(ServiceDouble& service)
{
    const std::string self = "http://127.0.0.1:" + std::to_string(service.port());
    for (const char* type : kTypes)
        service.on(type, [this, self](const Exchange& e) { return answer(e, self); });
}

// These four types are in neither table above, so a caller that wants statistics from the model
// has to call this as well. The model must stay alive here too.
void PCModel::serveStatistics(ServiceDouble& service)
{
    const std::string self = "http://127.0.0.1:" + std::to_string(service.port());
    for (const char* type : {"RQUrlTypeBrowse", "RQGameTypeBrowse", "RQUrlBrowse", "RQGameBrowse"})
        service.on(type, [this, self](const Exchange& e) { return answer(e, self); });
}

// Each script holds a share of the model, so the caller may let go of its own pointer.
void PCModel::serveState(ServiceDouble& service, std::shared_ptr<PCModel> model)
{
    const std::string self = "http://127.0.0.1:" + std::to_string(service.port());
    for (const char* type : kStateTypes)
        service.on(type, [model, self](const Exchange& e) { return model->answer(e, self); });
}

void PCModel::startWith(const std::string& homePage, const std::string& webRules, const std::string& gameRules)
{
    // A reply's content is a run of sibling elements; the BODY around it gives the parser the
    // single root it needs.
    auto parse = [](const std::string& content) { return XMLTree::initWithXMLString(NSString("<BODY>" + content + "</BODY>")); };
    auto homeTree = parse(homePage), webTree = parse(webRules), gameTree = parse(gameRules);
    Node home = homeTree->rootXMLElement();
    // A field changes only when its element is present. An element that is present but empty
    // clears the field.
    auto set = [&](std::string& field, const char* name) {
        if (XMLTree::childElementNamed(name, home)) field = text(home, name);
    };
    auto setTime = [&](std::string& field, const char* name) {
        std::string value = text(home, name);
        // Keeps what follows the last space, so "{DATE-0} 08:15:00" is stored as "08:15:00" and
        // answer() can put the current date before it. Without a space, npos + 1 wraps to 0 and
        // the whole text is kept.
        if (!value.empty()) field = value.substr(value.find_last_of(' ') + 1);
    };
    std::lock_guard lock(mutex_);
    PCStatus& s = startStatus_;
    set(s.isOnline, "IsOnline"), set(s.networkStatus, "NetworkStatus"), set(s.screenStatus, "ScreenStatus");
    set(s.usedTime, "UsedTime"), set(s.usingUrl, "UsingUrl"), set(s.usingGame, "UsingGame");
    set(s.badUrls, "BadUrls"), set(s.limitUrls, "LimitUrls"), set(s.limitGames, "LimitGames");
    setTime(s.bootTime, "BootTime"), setTime(s.closeTime, "CloseTime");
    setTime(s.urlTime, "UrlTime"), setTime(s.gameTime, "GameTime");
    // The starting rules are replaced only when the reply lists at least one; otherwise those
    // already in startWeb_ stay.
    if (Node web = webTree->rootXMLElement(); XMLTree::childElementNamed("List", web)) {
        startWeb_.clear();
        for (Node l : lists(web)) startWeb_.push_back({text(l, "UrlBlack"), text(l, "UrlType"), text(l, "UrlName")});
    }
    if (Node games = gameTree->rootXMLElement(); XMLTree::childElementNamed("List", games)) {
        startGames_.clear();
        // The values are given by position, so their order must match the fields of GameRule, as
        // must the list in the ADGameRuleSelf branch of answer().
        for (Node l : lists(games))
            startGames_.push_back({text(l, "GameName"), text(l, "ProcName"), text(l, "Author"), text(l, "GameType"),
                                   text(l, "Type"), text(l, "SHA1"), text(l, "Path")});
    }
}

std::vector<WebRule>& PCModel::webOf(const std::string& bid)
{
    // try_emplace() copies the starting rules only when the device has no entry yet. From then on
    // the device has its own list, and a later startWith() no longer reaches it. The caller must
    // hold the lock while it uses the reference.
    return web_.try_emplace(bid, startWeb_).first->second;
}

std::vector<GameRule>& PCModel::gamesOf(const std::string& bid)
{
    // Works as webOf() does, for the game rules.
    return games_.try_emplace(bid, startGames_).first->second;
}

PCRecords PCModel::recordsOf(const std::string& bid, const std::string& sender) const
{
    // Records set for the device itself win. Failing that, the sender's user ID is tried, for
    // requests that do not name the device by the key used in setRecords(). Entries without a user
    // ID are skipped, so an empty sender matches nothing.
    if (auto at = records_.find(bid); at != records_.end()) return at->second;
    for (const auto& [device, records] : records_)
        if (!records.userID.empty() && records.userID == sender) return records;
    return PCRecords{};
}

Reply PCModel::answer(const Exchange& e, const std::string& self)
{
    auto tree = XMLTree::initWithXMLString(NSString(e.message));
    Node root = tree->rootXMLElement();
    Node body = root ? XMLTree::childElementNamed("BODY", root) : nullptr;
    // The device is named by BID, else by UserID, else by the sender. The result is the key to the
    // status and rule maps, so a PC that is addressed in two ways has two separate states.
    std::string bid = text(body, "BID");
    if (bid.empty()) bid = text(body, "UserID");
    if (bid.empty()) bid = e.sender;
    const std::string day = text(body, "DataDate");

    // webOf(), gamesOf() and recordsOf() do not lock, so they may be called only after this line.
    // The parsing above touches nothing shared.
    std::lock_guard lock(mutex_);
    std::string content;
    if (e.type == "RQHomePage") {
        // The first read already gives the device its own status, taken from the starting one.
        const PCStatus& s = status_.try_emplace(bid, startStatus_).first->second;
        // The stored times have no date, so the page shows them as today's whenever it is asked
        // for.
        const std::string today = ServiceDouble::now().substr(0, 10);
        content = element("BootTime", today + " " + s.bootTime) + element("CloseTime", today + " " + s.closeTime) +
                  element("UsedTime", s.usedTime) + element("UsingUrl", s.usingUrl) +
                  element("UrlTime", today + " " + s.urlTime) + element("UsingGame", s.usingGame) +
                  element("GameTime", today + " " + s.gameTime) + element("BadUrls", s.badUrls) +
                  element("LimitUrls", s.limitUrls) + element("LimitGames", s.limitGames) +
                  element("IsOnline", s.isOnline) + element("NetworkStatus", s.networkStatus) +
                  element("ScreenStatus", s.screenStatus);
    } else if (e.type == "ADCmd") {
        PCStatus& s = status_.try_emplace(bid, startStatus_).first->second;
        const std::string type = text(body, "Type");
        // Types 0 and 2 set the screen status, 1 and 3 the network status, and the next RQHomePage
        // shows the new value.
        if (type == "0") s.screenStatus = "1";
        if (type == "1") s.networkStatus = "1";
        if (type == "2") s.screenStatus = "2";
        if (type == "3") s.networkStatus = "3";
        // Other types change nothing and still report success.
        content = result(true);
    } else if (e.type == "RQCurLimit") {
        // Type 0 gives one fixed site, 1 the device's web rules and 2 its game rules, so a rule
        // just added shows here too. Another type gives an empty body.
        const std::string kind = text(body, "Type");
        if (kind == "0") content = "<List>" + element("Type", "0") + element("Name", "bad.example.com") + element("Num", "1") + "</List>";
        if (kind == "1")
            for (const auto& r : webOf(bid))
                content += "<List>" + element("Type", "1") + element("Name", r.site) + element("Num", "1") + "</List>";
        if (kind == "2")
            for (const auto& r : gamesOf(bid))
                content += "<List>" + element("Type", "2") + element("Name", r.gameName) + element("Num", "1") + "</List>";
    } else if (e.type == "RQUrlRuleSelf") {
        const auto& rules = webOf(bid);
        content = element("TotalRecord", std::to_string(rules.size()));
        // The web rules are sent in full, without regard to PageIndex and PageSize; the game rules
        // below are paged.
        for (const auto& r : rules)
            content += "<List>" + element("UrlBlack", r.site) + element("UrlType", r.type) + element("UrlName", r.name) + "</List>";
    } else if (e.type == "ADUrlRuleSelf" || e.type == "DLUrlRuleSelf") {
        auto& rules = webOf(bid);
        for (Node l : lists(body)) {
            const std::string site = text(l, "UrlBlack");
            // Looked up afresh for each entry, because push_back() and erase() invalidate
            // iterators. It also means a site given twice in one request is added once.
            auto at = std::find_if(rules.begin(), rules.end(), [&](const WebRule& r) { return r.site == site; });
            // A new rule has no type or name of its own: the type is "未知" (unknown) and the site
            // serves as the name.
            if (e.type == "ADUrlRuleSelf" && at == rules.end()) rules.push_back({site, "未知", site});
            if (e.type == "DLUrlRuleSelf" && at != rules.end()) rules.erase(at);
        }
        // Adding a site already listed, or removing one that is not, changes nothing and counts as
        // success.
        content = result(true);
    } else if (e.type == "RQGameRuleSelf") {
        const auto& rules = gamesOf(bid);
        content = page(static_cast<int>(rules.size()), body, [&](int n) {
            // page() counts rows from 1, the vector from 0.
            const GameRule& r = rules[static_cast<size_t>(n - 1)];
            return "<List>" + element("GameType", r.gameType) + element("GameName", r.gameName) +
                   element("ProcName", r.procName) + element("Author", r.author) + element("Type", r.type) +
                   element("SHA1", r.sha1) + element("Path", r.path) + "</List>";
        });
    } else if (e.type == "ADGameRuleSelf" || e.type == "DLGameRuleSelf") {
        auto& rules = gamesOf(bid);
        for (Node l : lists(body)) {
            GameRule g{text(l, "GameName"), text(l, "ProcName"), text(l, "Author"), "未知", text(l, "Type"), text(l, "SHA1"), text(l, "Path")};
            // A program is the same when both its name and its process name match; a different
            // SHA1 or Path does not make a second rule.
            auto at = std::find_if(rules.begin(), rules.end(), [&](const GameRule& r) { return r.gameName == g.gameName && r.procName == g.procName; });
            if (e.type == "ADGameRuleSelf" && at == rules.end()) rules.push_back(g);
            if (e.type == "DLGameRuleSelf" && at != rules.end()) rules.erase(at);
        }
        content = result(true);
    } else if (e.type == "RQUrlAccess") {
        const PCRecords r = recordsOf(bid, e.sender);
        // New records come first, newest on top, and are numbered on from the earlier ones. With
        // 30 earlier and 2 new, rows 1 and 2 are records 32 and 31, and row 3 is record 1.
        content = page(r.webRecords + r.newFirst, body,
                       [&](int n) { return webRecord(listed(n, r.webRecords, r.newFirst), day, self, r.prefix); });
    } else if (e.type == "RQGameAccess") {
        const PCRecords r = recordsOf(bid, e.sender);
        content = page(r.gameRecords + r.newFirst, body,
                       [&](int n) { return gameRecord(listed(n, r.gameRecords, r.newFirst), day, self, r.prefix); });
    } else if (e.type == "RQCapturePic") {
        const PCRecords r = recordsOf(bid, e.sender);
        // The day of the month starts at offset 8. The min() stops at the end of a shorter text,
        // which then gives 0.
        const int dayNumber = std::atoi(day.c_str() + std::min<size_t>(day.size(), 8));
        // A negative count means that none was set, and the number follows from the date.
        const int count = r.captures < 0 ? capturesOfDay(day) : r.captures;
        content = page(count + r.newFirst, body, [&](int n) {
            const int k = listed(n, count, r.newFirst);
            // The pictures shift by seven from one day to the next: the first capture of day 5
            // uses picture 36, while on day 30 number 211 wraps round to 13. The name and time
            // follow k, so a new capture has a later number than the earlier ones.
            return capture(picture(dayNumber * 7 + k), k - 1, day, self, r.prefix);
        });
    } else if (e.type == "RQUrlTypeBrowse") {
        const PCRecords r = recordsOf(bid, e.sender);
        content = categories(r.webRecords, 4, [&](int n) { return r.prefix + kSiteKinds[n % 4]; });
    } else if (e.type == "RQGameTypeBrowse") {
        const PCRecords r = recordsOf(bid, e.sender);
        // The remainder 0 is counted first, so Tool is listed before Game.
        content = categories(r.gameRecords, 2, [&](int n) { return r.prefix + (n % 2 ? "Game" : "Tool"); });
    } else if (e.type == "RQUrlBrowse" || e.type == "RQGameBrowse") {
        // The most used first, twelve at most.
        const PCRecords r = recordsOf(bid, e.sender);
        const bool web = e.type == "RQUrlBrowse";
        // Num falls as n rises, so taking the first twelve numbers gives the most used.
        // TotalRecord is the number shown, not the number of records.
        const int shown = std::min(12, web ? r.webRecords : r.gameRecords);
        content = element("TotalRecord", std::to_string(shown));
        for (int n = 1; n <= shown; ++n)
            content += web ? "<List>" + element("Url", site(n, r.prefix)) + element("Num", std::to_string(1000 - n)) + "</List>"
                           : "<List>" + element("GameName", program(n, r.prefix)) + element("Num", std::to_string(500 - n)) +
                                 element("ProcName", "program" + two(n) + ".exe") + element("Author", "Example Soft") + "</List>";
    }
    return Reply{ServiceDouble::innerReply(e, content)};
}

void PCModel::setStatus(const std::string& bid, PCStatus status)
{
    std::lock_guard lock(mutex_);
    // Replaces the whole status, so a caller that wants to change one field starts from status().
    status_[bid] = std::move(status);
}

PCStatus PCModel::status(const std::string& bid) const
{
    std::lock_guard lock(mutex_);
    auto at = status_.find(bid);
    // A device without an entry shows the starting status; no entry is made for it here, unlike in
    // answer().
    return at == status_.end() ? startStatus_ : at->second;
}

void PCModel::setWebRules(const std::string& bid, std::vector<WebRule> rules)
{
    std::lock_guard lock(mutex_);
    // An empty list is kept as such: once the device has an entry, the starting rules are not used
    // for it again.
    web_[bid] = std::move(rules);
}

std::vector<WebRule> PCModel::webRules(const std::string& bid) const
{
    std::lock_guard lock(mutex_);
    auto at = web_.find(bid);
    return at == web_.end() ? startWeb_ : at->second;
}

void PCModel::setRecords(const std::string& bid, PCRecords records)
{
    std::lock_guard lock(mutex_);
    // recordsOf() also finds these records through their userID, so they can answer a sender whose
    // request names another device.
    records_[bid] = std::move(records);
}

void PCModel::setGameRules(const std::string& bid, std::vector<GameRule> rules)
{
    std::lock_guard lock(mutex_);
    games_[bid] = std::move(rules);
}

std::vector<GameRule> PCModel::gameRules(const std::string& bid) const
{
    std::lock_guard lock(mutex_);
    auto at = games_.find(bid);
    // Returns a copy, so the caller can go through the rules after the lock is released.
    return at == games_.end() ? startGames_ : at->second;
}

}  // namespace servicedouble
