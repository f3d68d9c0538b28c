/*
 * Plays the service over HTTP: handle() picks the endpoint by path, reads the SOAP envelope,
 * deciphers its arguments and finds the script for the message's TYPE. The script's answer is
 * enciphered and wrapped again, unless a fault set for that TYPE spoils or replaces it on the way
 * out. Each such exchange is recorded before its reply leaves, and a reply can be held there until
 * it is released. Scripts, faults, holds and records share one mutex, which is not held while a
 * script runs. Stopping lets held replies go before it stops the server.
 */
#include "tools/service-double/ServiceDouble.h"

#include <algorithm>
#include <ctime>

#include "platform/foundation/NSClock.h"
#include "protocol/CrypHelper.h"
#include "protocol/XMLTree.h"
#include "tools/service-double/CaptureImages.h"
#include "tools/service-double/ChartImages.h"

namespace servicedouble {

namespace {

// Compared exactly, upper and lower case included; the login path is spelled differently from the
// other two.
constexpr const char* kMessagePath = "/ZAZORE2.2/MsgService.asmx";
constexpr const char* kAuthPath = "/ZazoRE2.2/AuthService.asmx";
constexpr const char* kFilePath = "/ZAZORE2.2/FileService.asmx";

// Element names compared without their namespace prefix.
std::string_view localName(const _XMLTreeElement* e)
{
    // "soap:Body" gives "Body" and a name without a colon is returned whole, so the client may
    // choose its own prefixes. The view points into the element's name and is good only as long as
    // that is.
    std::string_view name = e->name;
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A null parent gives null, so lookups can be chained through levels that may be missing, as
// handle() does with Header and SecureSoapHeader.
const _XMLTreeElement* child(const _XMLTreeElement* parent, std::string_view name)
{
    for (const _XMLTreeElement* e = parent ? parent->firstChild : nullptr; e; e = e->nextSibling) {
        if (localName(e) == name) return e;
    }
    return nullptr;
}

std::string textOf(const _XMLTreeElement* e)
{
    NSString text = e ? XMLTree::textForElement(e) : NSString();
    return text.isNil() ? std::string() : text.str();
}

// A text that cannot be deciphered comes back as nil and is turned into "", which handle() tests
// for.
std::string decipher(const std::string& text)
{
    NSString plain = CrypHelper::decryptStr(NSString(text));
    return plain.isNil() ? std::string() : plain.str();
}

std::string encipher(const std::string& text) { return CrypHelper::encryptStr(NSString(text)).str(); }

// Works character by character, so the ampersands it writes are not escaped a second time.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Reads TYPE and SNDR from an inner message.
void readHead(const std::string& message, Exchange& exchange)
{
    // A message without a HEAD leaves both fields empty, and handle() answers an empty type with a
    // SOAP fault.
    auto tree = XMLTree::initWithXMLString(NSString(message));
    const _XMLTreeElement* head = child(tree->rootXMLElement(), "HEAD");
    exchange.type = textOf(child(head, "TYPE"));
    exchange.sender = textOf(child(head, "SNDR"));
}

const char* kSoapOpen =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
    "<soap:Body>";
const char* kSoapClose = "</soap:Body></soap:Envelope>";

testserver::Headers soapHeaders() { return {{"Content-Type", "application/soap+xml; charset=utf-8"}}; }

void sendSoapFault(testserver::Connection& c, const std::string& reason)
{
    c.send(500,
           std::string(kSoapOpen) + "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
               "<soap:Reason><soap:Text xml:lang=\"en\">" + escaped(reason) + "</soap:Text></soap:Reason></soap:Fault>" +
               kSoapClose,
           soapHeaders());
}

}  // namespace

namespace {

// Lowers a record limit above kRecordLimit to it and leaves a smaller one alone. The constructor
// uses it for both the server and recordLimit_, so the two keep to the same limit.
testserver::Server::Options bounded(testserver::Server::Options options)
{
    options.recordLimit = std::min(options.recordLimit, ServiceDouble::kRecordLimit);
    return options;
}

}  // namespace

ServiceDouble::ServiceDouble(testserver::Server::Options options)
    : recordLimit_(bounded(options).recordLimit),
      server_([this](const testserver::Request& r, testserver::Connection& c) { handle(r, c); }, bounded(options))
{
}

ServiceDouble::~ServiceDouble() { stop(); }

void ServiceDouble::stop()
{
    {
        // Clearing held_ ends the wait in waitWhileHeld, and letGo_ makes later calls of hold do
        // nothing. Both come before server_.stop(), or a handler could still be waiting for a
        // release while the server stops.
        std::lock_guard lock(mutex_);
        letGo_ = true;
        held_.clear();
    }
    released_.notify_all();
    server_.stop();
}

void ServiceDouble::hold(const std::string& type)
{
    std::lock_guard lock(mutex_);
    // false means that the TYPE is held but no reply has arrived yet; waitWhileHeld turns it to
    // true.
    if (!letGo_) held_[type] = false;
}

void ServiceDouble::release(const std::string& type)
{
    {
        std::lock_guard lock(mutex_);
        held_.erase(type);
    }
    released_.notify_all();
}

bool ServiceDouble::waitForHeld(const std::string& type, testserver::Millis timeout) const
{
    std::unique_lock lock(mutex_);
    // Gives false when the time runs out first. It waits on the condition variable that release
    // and stop also use, so the predicate is checked again on each wake.
    return released_.wait_for(lock, timeout, [&] {
        auto at = held_.find(type);
        return at != held_.end() && at->second;
    });
}

void ServiceDouble::waitWhileHeld(const std::string& type)
{
    std::unique_lock lock(mutex_);
    auto at = held_.find(type);
    if (at == held_.end() || at->second) return;  // not held, or another reply is the one held
    // Marks this reply as the one held, so later replies of the same TYPE pass through, and wakes
    // waitForHeld. The wait then gives up the lock until release erases the entry or stop clears
    // them all.
    at->second = true;
    released_.notify_all();
    released_.wait(lock, [&] { return held_.count(type) == 0; });
}

void ServiceDouble::on(const std::string& type, Script script)
{
    std::lock_guard lock(mutex_);
    // A request that has already copied the earlier script still finishes with it.
    scripts_[type] = std::move(script);
}

ServiceDouble::Script ServiceDouble::script(const std::string& type) const
{
    std::lock_guard lock(mutex_);
    auto at = scripts_.find(type);
    // An empty Script tests false, which lets a caller that wraps the earlier script see that
    // there was none.
    return at == scripts_.end() ? Script() : at->second;
}

void ServiceDouble::reply(const std::string& type, const std::string& bodyContent)
{
    // The content goes into the reply unescaped, so it has to be well-formed markup already. The
    // head is made anew for each request from its sender and TYPE.
    on(type, [bodyContent](const Exchange& e) { return Reply{innerReply(e, bodyContent)}; });
}

void ServiceDouble::replyLogin(const std::vector<std::pair<std::string, std::string>>& fields)
{
    // The document is built once, here, so each login gets the same one, whatever name and
    // password it carries.
    on("Login", [document = loginDocument(fields)](const Exchange&) { return Reply{document}; });
}

void ServiceDouble::fault(const std::string& type, Fault fault)
{
    std::lock_guard lock(mutex_);
    // Stays until it is set to None. The empty TYPE stands for those without an entry of their
    // own.
    if (fault == Fault::None) faults_.erase(type);
    else faults_[type] = fault;
}

void ServiceDouble::failNext(const std::string& type, Fault fault, size_t times)
{
    std::lock_guard lock(mutex_);
    // Zero times or None cancels what is left of an earlier call. With times 2, the next two
    // requests of the TYPE fail without running its script and the third is answered normally.
    if (fault == Fault::None || times == 0) failing_.erase(type);
    else failing_[type] = {fault, times};
}

std::vector<Exchange> ServiceDouble::exchanges() const
{
    std::lock_guard lock(mutex_);
    // A copy, oldest first, of at most recordLimit_ exchanges.
    return {exchanges_.begin(), exchanges_.end()};
}

size_t ServiceDouble::exchangeCount() const
{
    std::lock_guard lock(mutex_);
    // Counts dropped exchanges too: after 5 exchanges with a limit of 3 this gives 5, while
    // exchanges() holds 3.
    return exchangeCount_;
}

size_t ServiceDouble::exchangeCount(const std::string& type) const
{
    std::lock_guard lock(mutex_);
    auto at = countByType_.find(type);
    return at == countByType_.end() ? 0 : at->second;
}

bool ServiceDouble::waitForExchanges(size_t n, testserver::Millis timeout) const
{
    std::unique_lock lock(mutex_);
    // n is the total since the double was made, not the number still to come, so a count already
    // reached returns at once.
    return recorded_.wait_for(lock, timeout, [&] { return exchangeCount_ >= n; });
}

void ServiceDouble::record(Exchange exchange)
{
    {
        std::lock_guard lock(mutex_);
        ++exchangeCount_;
        // Counted before the move below, which may leave exchange.type empty.
        ++countByType_[exchange.type];
        exchanges_.push_back(std::move(exchange));
        if (exchanges_.size() > recordLimit_) exchanges_.pop_front();
    }
    recorded_.notify_all();
}

namespace {

std::string localTime(double since1970, const char* format)
{
    // Drops the fraction of a second. The buffer of 32 leaves room for the longest format used
    // here, which takes 19 characters and the ending zero.
    const auto t = static_cast<std::time_t>(since1970);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::string ServiceDouble::now() { return localTime(NSClock::timeIntervalSince1970(), "%Y-%m-%d %H:%M:%S"); }

std::string ServiceDouble::daysAgo(int days)
{
    return localTime(NSClock::timeIntervalSince1970() - days * 86400.0, "%Y-%m-%d");
}

std::string ServiceDouble::innerReply(const Exchange& request, const std::string& bodyContent)
{
    // The request's sender becomes the receiver and its TYPE is repeated. Only the content differs
    // between scripts, and it is inserted as given.
    return "<?xml version='1.0' encoding='utf-8' ?><MSG><HEAD><SNDR>SYS</SNDR><RCVR>" + request.sender +
           "</RCVR><SEQN>1</SEQN><DTTM>" + now() + "</DTTM><TYPE>" + request.type + "</TYPE></HEAD><BODY>" +
           bodyContent + "</BODY></MSG>";
}

std::string ServiceDouble::loginDocument(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string doc = "<?xml version='1.0' encoding='utf-8' ?><LoginReturn>";
    // Keeps the order of the fields and does not escape them, so values must be fit for markup as
    // they are.
    for (const auto& [name, value] : fields) doc += "<" + name + ">" + value + "</" + name + ">";
    return doc + "</LoginReturn>";
}

void ServiceDouble::handle(const testserver::Request& request, testserver::Connection& c)
{
    Exchange exchange;
    exchange.request = request;
    std::string operation;
    // Returns before anything is recorded, so a picture that is served counts in neither
    // exchanges() nor exchangeCount().
    if (serveCaptureImage(request, c)) return;
    if (isChartRequest(request)) {
        // Recorded before the answer, so whoever holds the chart finds its query.
        exchange.endpoint = "PieServlet";
        record(exchange);
        serveChartImage(request, c);
        return;
    }
    if (request.path == kMessagePath) exchange.endpoint = "MsgService", operation = "SendMessage";
    else if (request.path == kAuthPath) exchange.endpoint = "AuthService", operation = "Login";
    else if (request.path == kFilePath) exchange.endpoint = "FileService", operation = "UploadFile";
    else {
        // An unknown path, like a method other than POST below, is answered without a record, so
        // waitForExchanges does not count it.
        c.send(404, "no such endpoint\n", {{"Content-Type", "text/plain"}});
        return;
    }
    if (request.method != "POST") {
        c.send(405, "POST only\n", {{"Content-Type", "text/plain"}, {"Allow", "POST"}});
        return;
    }

    // The envelope: header credentials and the operation's arguments.
    auto tree = XMLTree::initWithXMLString(NSString(request.body));
    const _XMLTreeElement* envelope = tree->rootXMLElement();
    const _XMLTreeElement* security = child(child(envelope, "Header"), "SecureSoapHeader");
    exchange.headerUserName = textOf(child(security, "UserName"));
    exchange.headerPassword = textOf(child(security, "PassWord"));
    // Null when the body's operation does not belong to the path, for instance a Login sent to the
    // message endpoint; that ends in the SOAP fault below. The namespace found here is repeated on
    // the response element.
    const _XMLTreeElement* call = child(child(envelope, "Body"), operation);
    std::string ns = call ? XMLTree::valueOfAttributeNamed("xmlns", call).str() : std::string();

    if (operation == "SendMessage") {
        exchange.message = decipher(textOf(child(call, "p_strMsg")));
        // A sender may encipher its message itself before the transport does.
        if (!exchange.message.empty() && exchange.message.front() != '<') {
            // A message starts with an angle bracket, so another first character suggests a second
            // layer. If deciphering again gives nothing, the text is kept as it was and
            // encipheredTwice is not set.
            std::string inner = decipher(exchange.message);
            if (!inner.empty()) exchange.message = inner, exchange.encipheredTwice = true;
        }
        readHead(exchange.message, exchange);
    } else if (operation == "Login") {
        exchange.type = "Login";
        // Each login argument is enciphered by itself. There is no inner message here, so the TYPE
        // is fixed and the user name stands in as the sender.
        exchange.projectID = decipher(textOf(child(call, "p_strProjectID")));
        exchange.userName = decipher(textOf(child(call, "p_strUserName")));
        exchange.password = decipher(textOf(child(call, "p_strUserPasswd")));
        exchange.sender = exchange.userName;
    } else {
        // The inner message travels as markup inside <msg>.
        size_t open = request.body.find("<msg>"), close = request.body.rfind("</msg>");
        // The 5 is the length of the opening tag: with it at 3 and the closing tag at 10, the
        // message is the 2 characters from 8. Searching for the closing tag from the end keeps an
        // inner one from cutting the message short.
        if (open != std::string::npos && close != std::string::npos && close > open)
            exchange.message = request.body.substr(open + 5, close - open - 5);
        readHead(exchange.message, exchange);
    }

    if (!call || exchange.type.empty()) {
        // Recorded with its fault and an empty reply, so a test can still see what arrived.
        exchange.fault = Fault::Http500;
        record(exchange);
        sendSoapFault(c, "The request is not a message of this service.");
        return;
    }

    Script script;
    Fault fault = Fault::None;
    bool down = false;
    {
        // Copies what it needs and lets go of the lock before the script runs, so a script may
        // call on() or fault() itself and does not keep other requests waiting.
        std::lock_guard lock(mutex_);
        if (auto s = scripts_.find(exchange.type); s != scripts_.end()) script = s->second;
        if (auto f = faults_.find(exchange.type); f != faults_.end()) fault = f->second;
        else if (auto any = faults_.find(""); any != faults_.end()) fault = any->second;
        // A failNext count comes before a standing fault, and a standing fault before one the
        // script returns. The count goes down as the request is taken, and the entry is erased on
        // reaching zero.
        if (auto d = failing_.find(exchange.type); d != failing_.end()) {
            down = true;
            fault = d->second.first;
            if (--d->second.second == 0) failing_.erase(d);
        }
    }
    Reply answer;
    if (down) answer.fault = fault;
    else if (script) answer = script(exchange);
    else if (operation == "Login") answer.inner = loginDocument({{"RetNo", "1"}, {"RetMsg", "unknown account"}});
    else if (operation == "SendMessage") answer.inner = innerReply(exchange, "<Code>-1</Code><Desc>unknown request</Desc>");
    // Only a request with no fault set from outside takes the one in the script's reply.
    if (fault == Fault::None) fault = answer.fault;
    // The reply is recorded as the script gave it; the changes a fault makes below do not show in
    // the record.
    exchange.reply = answer.inner;
    exchange.fault = fault;
    // Copied because the exchange is moved into the record before the hold needs its TYPE.
    // Recording first lets waitForExchanges see an exchange whose reply is still held.
    const std::string type = exchange.type;
    record(std::move(exchange));
    waitWhileHeld(type);

    std::string inner = answer.inner;
    switch (fault) {
    case Fault::CloseConnection: c.close(); return;
    case Fault::Stall: c.stall(); return;
    case Fault::Http500: sendSoapFault(c, "Server was unable to process request."); return;
    case Fault::NoBody: {
        // Cuts from the BODY tag on and closes MSG again, so the document stays well formed. One
        // without a BODY, such as the login document, passes unchanged.
        size_t body = inner.find("<BODY>");
        inner = body == std::string::npos ? inner : inner.substr(0, body) + "</MSG>";
        break;
    }
    // The bytes ff and fe never occur in UTF-8, and c3 lacks the byte that must follow it. They
    // are enciphered like a normal reply, so the flaw shows only after deciphering.
    case Fault::NotUTF8: inner = "\xff\xfe<MSG>\xc3</MSG>"; break;
    default: break;
    }

    std::string result = operation + "Result";
    // An upload is answered with a plain "0" that is not enciphered, whatever the script gave, and
    // BadBase64 does not alter it.
    std::string value = operation == "UploadFile" ? std::string("0")
                        : fault == Fault::BadBase64 ? std::string("%%%not-base64%%%")
                                                    : encipher(inner);
    // With EscapedResult the result's tags arrive as text, so a client looking for the element
    // finds none although the value is there.
    std::string element = fault == Fault::NoResultElement  ? std::string()
                          : fault == Fault::EscapedResult ? "&lt;" + result + "&gt;" + value + "&lt;/" + result + "&gt;"
                                                          : "<" + result + ">" + value + "</" + result + ">";
    std::string body = std::string(kSoapOpen) + "<" + operation + "Response xmlns=\"" + escaped(ns) + "\">" + element +
                       "</" + operation + "Response>" + kSoapClose;
    // Unlike NotUTF8, this spoils the envelope itself, in front of the SOAP body and outside the
    // enciphered value.
    if (fault == Fault::NotUTF8Response) body.insert(body.find("<soap:Body>"), "\xff\xfe");
    if (fault == Fault::Trickle) {
        testserver::Response head;
        head.headers = soapHeaders();
        // The full length is announced first, so the client knows that more is coming while the
        // bytes arrive one at a time.
        head.headers.add("Content-Length", std::to_string(body.size()));
        c.writeHead(head);
        for (char byte : body) {
            c.write(std::string_view(&byte, 1));
            // Stops as soon as a flush or a delay reports failure, leaving the body shorter than
            // announced.
            if (!c.flush() || !c.delay(kTrickleGap)) return;
        }
        return;
    }
    c.send(200, body, soapHeaders());
}

}  // namespace servicedouble
