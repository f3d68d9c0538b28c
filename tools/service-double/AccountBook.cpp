/*
 * Answers account requests from maps keyed by user name, which the handlers change as they go. One
 * shared book is registered on the double; each handler takes its fields from the exchange, looks
 * up or updates the maps and returns a reply. A single mutex guards the passwords, packages, codes
 * and last login, while the values taken from the demo are set in the constructor and only read
 * afterwards. A name in the password map has an entry in the package map too, and a successful
 * login picks the account that the user information later describes.
 */
#include "tools/service-double/AccountBook.h"

#include "protocol/XMLTree.h"
#include "tools/service-double/DemoAccount.h"

namespace servicedouble {

namespace {

// The text of the inner message's BODY element of that name, entities
// decoded as the service's reader decodes them; empty when absent or when
// the message does not read.
std::string element(const std::string& message, const std::string& name)
{
    // Each lookup passes null on, so a missing root, BODY or field ends as empty text. An element
    // that is present but empty gives the same result, so callers treat both as missing.
    auto tree = XMLTree::initWithXMLString(NSString(message));
    const _XMLTreeElement* root = tree->rootXMLElement();
    const _XMLTreeElement* body = root ? XMLTree::childElementNamed("BODY", root) : nullptr;
    const _XMLTreeElement* field = body ? XMLTree::childElementNamed(name, body) : nullptr;
    return field ? XMLTree::textForElement(field).str() : std::string();
}

// The text with the first <name>...</name> holding the value instead.
std::string withElement(const std::string& text, const std::string& name, const std::string& value)
{
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t from = text.find(open), to = text.find(close);
    // Without a closing tag the second substr would throw, so a text lacking either tag, or with
    // them in the wrong order, comes back unchanged.
    if (from == std::string::npos || to == std::string::npos || to < from) return text;
    return text.substr(0, from + open.size()) + value + text.substr(to);
}

Reply answer(const Exchange& e, const std::string& code, const std::string& desc)
{
    // Both texts go in unescaped, so they must hold no markup characters; the callers pass plain
    // literals.
    return Reply{ServiceDouble::innerReply(e, "<Code>" + code + "</Code><Desc>" + desc + "</Desc>")};
}

}  // namespace

AccountBook::AccountBook(const DemoAccount& demo) : loginFields_(demo.login), demoUser_(demo.userName)
{
    if (auto info = demo.replies.find("RQUserInfo"); info != demo.replies.end()) demoInfo_ = info->second;
    // The package is read from the login reply's own fields. A field the demo lacks leaves that
    // part empty, and of duplicates the last one counts.
    for (const auto& [name, value] : loginFields_) {
        if (name == "TaoCan") firstPackage_.code = value;
        if (name == "TaoCanDays") firstPackage_.days = value;
        if (name == "MobileCount") firstPackage_.mobiles = value;
    }
    passwords_[demo.userName] = demo.password;
    packages_[demo.userName] = firstPackage_;
    // Set before any login so that userInfo finds a package for this name from the start.
    loggedIn_ = demo.userName;
}

std::shared_ptr<AccountBook> AccountBook::serve(ServiceDouble& service, const DemoAccount& demo)
{
    auto book = std::make_shared<AccountBook>(demo);
    service.on("Login", [book](const Exchange& e) { return book->login(e); });
    service.on("ADUserInfo", [book](const Exchange& e) { return book->signUp(e); });
    service.on("UDPassword", [book](const Exchange& e) { return book->changePassword(e); });
    service.on("RQValidateCode", [book](const Exchange& e) { return book->validateCode(e); });
    if (!book->demoInfo_.empty()) service.on("RQUserInfo", [book](const Exchange& e) { return book->userInfo(e); });
    return book;
}

std::string AccountBook::password(const std::string& userName) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = passwords_.find(userName);
    return it == passwords_.end() ? std::string() : it->second;
}

std::string AccountBook::lastValidateCode(const std::string& phone) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = codes_.find(phone);
    return it == codes_.end() ? std::string() : it->second;
}

bool AccountBook::setPackage(const std::string& userName, const Package& package)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = packages_.find(userName);
    // Inserting here would create a package without a password, so an unknown name is refused.
    if (it == packages_.end()) return false;
    it->second = package;
    return true;
}

bool AccountBook::addAccount(const std::string& userName, const std::string& password)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // emplace leaves an existing password untouched and reports false, so a second sign-up changes
    // neither password nor package.
    if (!passwords_.emplace(userName, password).second) return false;
    packages_[userName] = firstPackage_;
    return true;
}

std::string AccountBook::loggedIn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggedIn_;
}

Reply AccountBook::login(const Exchange& e)
{
    Package held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = passwords_.find(e.userName);
        // An account stored with an empty password can't log in, even with an empty one.
        if (it == passwords_.end() || it->second.empty() || it->second != e.password)
            return Reply{ServiceDouble::loginDocument({{"RetNo", "1"}, {"RetMsg", "wrong user name or password"}})};
        // Copied under the lock, so the reply can be built after it is released.
        held = packages_[e.userName];
        loggedIn_ = e.userName;
    }
    // A copy, so the stored fields stay as the demo gave them and fillDates runs afresh for each
    // login.
    auto fields = loginFields_;
    for (auto& field : fields) {
        if (field.first == "TaoCan") field.second = held.code;
        if (field.first == "TaoCanDays") field.second = held.days;
        if (field.first == "MobileCount") field.second = held.mobiles;
        field.second = fillDates(field.second);
    }
    return Reply{ServiceDouble::loginDocument(fields)};
}

Reply AccountBook::signUp(const Exchange& e)
{
    const std::string user = element(e.message, "UserID"), pass = element(e.message, "Password");
    if (user.empty() || pass.empty()) return answer(e, "-1", "incomplete sign-up");
    // addAccount takes the mutex itself, so it must not be held here: std::mutex can't be locked
    // twice by one thread.
    if (!addAccount(user, pass)) return answer(e, "1", "the number has an account");
    return answer(e, "0", "signed up");
}

Reply AccountBook::changePassword(const Exchange& e)
{
    const std::string user = element(e.message, "UserID"), pass = element(e.message, "Password");
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = passwords_.find(user);
    if (it == passwords_.end() || pass.empty()) return answer(e, "-1", "no such account");
    it->second = pass;
    return answer(e, "0", "password changed");
}

Reply AccountBook::validateCode(const Exchange& e)
{
    const std::string phone = element(e.message, "Phone"), type = element(e.message, "Type");
    std::lock_guard<std::mutex> lock(mutex_);
    // The code comes from the request and is kept before the account is checked, so
    // lastValidateCode also returns codes of refused requests.
    codes_[phone] = element(e.message, "ValidateCode");
    const bool known = passwords_.count(phone) != 0;
    // Sign-up ("0") wants a new number, a reset ("1") an existing one.
    if (type == "1") return known ? answer(e, "0", "code sent") : answer(e, "-1", "no such account");
    // Any type other than "1", a missing one included, is handled as a sign-up.
    return known ? answer(e, "1", "the number has an account") : answer(e, "0", "code sent");
}

// The service knows its client by the session; the double serves one client
// at a time, so the account information is that of the last login.
Reply AccountBook::userInfo(const Exchange& e) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& user = loggedIn_;
    // at can't throw here: loggedIn_ is set by the constructor or after a password match, and both
    // names have a package.
    const Package& held = packages_.at(user);
    const std::string info = user == demoUser_ ? demoInfo_
                                               : "<UserID>" + user + "</UserID><Taocan></Taocan><Days></Days><Phone>" + user + "</Phone>";
    const std::string filled = withElement(withElement(info, "Taocan", held.code), "Days", held.days);
    return Reply{ServiceDouble::innerReply(e, fillDates(filled))};
}

}  // namespace servicedouble
