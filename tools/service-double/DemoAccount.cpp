/*
 * Turns a folder of XML files into a scripted service. load() reads the credentials, the login
 * fields and one reply body per message type. serve() first registers those bodies as fixed
 * replies, then lets the models that keep state take over the types they handle, starting from the
 * same bodies. The order of registration matters, because a later script for a type replaces the
 * earlier one or wraps it.
 */
#include "tools/service-double/DemoAccount.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "protocol/XMLTree.h"
#include "tools/service-double/AccountBook.h"
#include "tools/service-double/DeviceList.h"
#include "tools/service-double/PCModel.h"
#include "tools/service-double/PhoneRecords.h"
#include "tools/service-double/TimeRules.h"

namespace servicedouble {

namespace {

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as stored, so UTF-8 text and line ends reach the parser
    // unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    // Text made up of blanks alone gives an empty string; the test is needed because substr()
    // throws when it starts at npos.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::string fillDates(const std::string& text)
{
    static const std::regex date(R"(\{DATE-(\d+)\})");
    std::string out;
    auto last = text.cbegin();
    // Copies the text between matches and puts a date in place of each match: "{DATE-3}" becomes
    // daysAgo(3). A number too large for int makes std::stoi throw.
    for (std::sregex_iterator m(text.begin(), text.end(), date), end; m != end; ++m) {
        out.append(last, (*m)[0].first);
        out += ServiceDouble::daysAgo(std::stoi((*m)[1].str()));
        last = (*m)[0].second;
    }
    out.append(last, text.cend());
    for (size_t at; (at = out.find("{NOW}")) != std::string::npos;) out.replace(at, 5, ServiceDouble::now());
    return out;
}

DemoAccount DemoAccount::load(const std::string& folder)
{
    namespace fs = std::filesystem;
    DemoAccount account;
    auto tree = XMLTree::initWithXMLString(NSString(readFile(fs::path(folder) / "account.xml")));
    const _XMLTreeElement* root = tree->rootXMLElement();
    auto text = [](const _XMLTreeElement* e) { return e ? XMLTree::textForElement(e).str() : std::string(); };
    account.userName = text(XMLTree::childElementNamed("UserName", root));
    account.password = text(XMLTree::childElementNamed("Password", root));
    const _XMLTreeElement* login = XMLTree::childElementNamed("Login", root);
    // An empty password is accepted, but a missing root, user name or Login element stops the
    // load.
    if (!root || account.userName.empty() || !login) throw std::runtime_error("account.xml holds no account");
    // The fields stay a list of pairs, which keeps their document order and any repeated names.
    for (const _XMLTreeElement* e = login->firstChild; e; e = e->nextSibling)
        account.login.emplace_back(XMLTree::elementName(e).str(), text(e));

    fs::path replies = fs::path(folder) / "replies";
    if (fs::is_directory(replies)) {
        for (const auto& entry : fs::directory_iterator(replies)) {
            // The file name without its extension is the message type: "RQPeriod.xml" answers
            // RQPeriod.
            if (entry.path().extension() != ".xml") continue;
            account.replies[entry.path().stem().string()] = trimmed(readFile(entry.path()));
        }
    }
    return account;
}

std::shared_ptr<AccountBook> DemoAccount::serve(ServiceDouble& service) const
{
    const std::string self = "http://127.0.0.1:" + std::to_string(service.port());
    for (const auto& [type, body] : replies) {
        std::string content = body;
        for (size_t at; (at = content.find("{SERVICE}")) != std::string::npos;) content.replace(at, 9, self);
        // The address is filled in once, but fillDates() runs at each exchange, so a double left
        // running past midnight moves on to the new day.
        service.on(type, [content](const Exchange& e) { return Reply{ServiceDouble::innerReply(e, fillDates(content))}; });
    }
    // What a user changes shows on the next read: the PC's time rules, status
    // and black lists, the phones' records and the account's devices are
    // kept, starting from the demo's replies. The one-key commands change the
    // status, so the PCs' model answers them for the PCs and the phones'
    // records for the phones.
    auto body = [this](const char* type) {
        // A type without a reply file gives an empty body, and the models are started with that.
        auto at = replies.find(type);
        return at == replies.end() ? std::string() : at->second;
    };
    auto rules = std::make_shared<TimeRules>();
    rules->startWith(body("RQPeriod"), body("RQGamePeriod"), body("RQTimeConfig"));
    TimeRules::serve(service, rules);
    auto pcs = std::make_shared<PCModel>();
    pcs->startWith(body("RQHomePage"), body("RQUrlRuleSelf"), body("RQGameRuleSelf"));
    PCModel::serveState(service, pcs);
    auto devices = std::make_shared<DeviceList>(body("RQManageUser"));
    auto phones = std::make_shared<PhoneRecords>();
    std::map<std::string, std::string> filled;
    // The phones' records get their dates once, here, unlike the fixed replies above.
    for (const auto& [type, content] : replies) filled[type] = fillDates(content);
    phones->startWith(filled);
    PhoneRecords::serve(service, phones, [devices](const std::string& bid) { return devices->isPhone(bid); });
    // Has to follow PCModel::serveState() and PhoneRecords::serve(): it picks up the ADCmd script
    // in place at this moment and passes on to it the commands it does not handle itself.
    DeviceList::serve(service, devices);
    // Accounts change with sign-ups and password changes.
    return AccountBook::serve(service, *this);
}

}  // namespace servicedouble
