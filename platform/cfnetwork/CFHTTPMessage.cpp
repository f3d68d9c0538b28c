#include "platform/cfnetwork/CFHTTPMessage.h"

#include <atomic>

const NSString kCFHTTPVersion1_0 = "HTTP/1.0";
const NSString kCFHTTPVersion1_1 = "HTTP/1.1";

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Schemes are ASCII tokens too.
bool equalIgnoringCase(std::string_view x, std::string_view y) { return CFHTTPHeaderNamesEqual(x, y); }

// Most names compared differ in length: that much is seen in place.
bool sameName(const NSString& a, CFHTTPHeaderName b)
{
    return a.view().size() == b.view().size() && CFHTTPHeaderNamesEqual(a.view(), b.view());
}

using Fields = CFHTTPHeaderFields::Fields;

// A message carries a handful of fields: room for them at once spares the
// vector's growth steps, each of which moves every field.
template <class Value>
void append(Fields& fields, CFHTTPHeaderName name, Value&& value)
{
    if (fields.capacity() == 0) fields.reserve(8);
    // The name is made in the field from what the caller gave.
    if (const NSString* given = name.string()) fields.emplace_back(*given, std::forward<Value>(value));
    else fields.emplace_back(name.text(), std::forward<Value>(value));
}

template <class Value>
void replace(Fields& fields, CFHTTPHeaderName name, Value&& value)
{
    auto it = fields.begin();
    bool replaced = false;
    while (it != fields.end()) {
        if (!sameName(it->first, name)) {
            ++it;
        } else if (!replaced && !value.isNil()) {
            it->second = std::forward<Value>(value);
            replaced = true;
            ++it;
        } else {
            it = fields.erase(it);
        }
    }
    if (!replaced && !value.isNil()) append(fields, name, std::forward<Value>(value));
}

}  // namespace

bool CFHTTPHeaderNamesEqual(std::string_view x, std::string_view y)
{
    if (x.size() != y.size()) return false;
    if (x == y) return true;  // most often written alike
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i] && asciiLower(x[i]) != asciiLower(y[i])) return false;
    return true;
}

const Fields& CFHTTPHeaderFields::none()
{
    static const auto* empty = new Fields;  // never destroyed: read by threads still running at exit
    return *empty;
}

Fields& CFHTTPHeaderFields::own()
{
    if (!fields_) {
        fields_ = std::make_shared<Fields>();
    } else if (fields_.use_count() > 1) {
        fields_ = std::make_shared<Fields>(*fields_);
    } else {
        // The last other copy may have gone on another thread: what it read
        // comes before what is written here.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *fields_;
}

void CFHTTPHeaderFields::setValue(CFHTTPHeaderName name, const NSString& value)
{
    if (value.isNil() && !contains(name)) return;
    replace(own(), name, value);
}

void CFHTTPHeaderFields::setValue(CFHTTPHeaderName name, NSString&& value)
{
    if (value.isNil() && !contains(name)) return;
    replace(own(), name, std::move(value));
}

void CFHTTPHeaderFields::setValues(const CFHTTPHeaderFields& other)
{
    // Set on no fields, fields each named once come out as they stand:
    // shared whole, with no name looked up.
    if (empty() && other.eachNamedOnce()) {
        fields_ = other.fields_;
        return;
    }
    for (const auto& [name, value] : other.fields()) setValue(name, value);
}

bool CFHTTPHeaderFields::eachNamedOnce() const
{
    const Fields& fields = this->fields();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        for (auto later = it + 1; later != fields.end(); ++later)
            if (sameName(it->first, later->first)) return false;
    return true;
}

void CFHTTPHeaderFields::addValue(CFHTTPHeaderName name, const NSString& value)
{
    if (!value.isNil()) append(own(), name, value);
}

NSString CFHTTPHeaderFields::objectForKey(CFHTTPHeaderName name) const
{
    // Most names come once: their value is copied as it stands, and the
    // joined text is made only for a second one.
    const NSString* first = nullptr;
    std::string joined;
    for (const auto& [n, v] : fields()) {
        if (!sameName(n, name)) continue;
        if (!first) {
            first = &v;
            continue;
        }
        if (joined.empty()) joined = first->str();
        joined.append(", ").append(v.str());
    }
    if (!first) return NSString();
    return joined.empty() ? *first : NSString(std::move(joined));
}

std::vector<NSString> CFHTTPHeaderFields::valuesForKey(CFHTTPHeaderName name) const
{
    std::vector<NSString> out;
    for (const auto& [n, v] : fields())
        if (sameName(n, name)) out.push_back(v);
    return out;
}

bool CFHTTPHeaderFields::contains(CFHTTPHeaderName name) const
{
    for (const auto& f : fields())
        if (sameName(f.first, name)) return true;
    return false;
}

CFHTTPMessageRef CFHTTPMessageCreateRequest(const NSString& method, const std::shared_ptr<NSURL>& url,
                                            const NSString& version)
{
    if (method.isNil() || method.str().empty() || !url) return nullptr;
    if (version != kCFHTTPVersion1_0 && version != kCFHTTPVersion1_1) return nullptr;
    const NSString& scheme = url->scheme();
    if (!(equalIgnoringCase(scheme.view(), "http") || equalIgnoringCase(scheme.view(), "https")) || url->host().isNil())
        return nullptr;
    auto m = std::make_shared<CFHTTPMessage>();
    m->isRequest = true;
    m->method = method;
    m->url = url;
    m->version = version;
    return m;
}

void CFHTTPMessageSetHeaderFieldValue(const CFHTTPMessageRef& message, CFHTTPHeaderName name, const NSString& value)
{
    if (message) message->headers.setValue(name, value);
}

NSString CFHTTPMessageCopyHeaderFieldValue(const CFHTTPMessageRef& message, CFHTTPHeaderName name)
{
    return message ? message->headers.objectForKey(name) : NSString();
}

CFHTTPHeaderFields CFHTTPMessageCopyAllHeaderFields(const CFHTTPMessageRef& message)
{
    return message ? message->headers : CFHTTPHeaderFields();
}

bool CFHTTPMessageIsHeaderComplete(const CFHTTPMessageRef& message) { return message && message->headerComplete; }

long CFHTTPMessageGetResponseStatusCode(const CFHTTPMessageRef& message) { return message ? message->statusCode : 0; }

NSString CFHTTPMessageCopyResponseStatusLine(const CFHTTPMessageRef& message)
{
    return message ? message->statusLine : NSString();
}

NSString CFHTTPMessageCopyVersion(const CFHTTPMessageRef& message) { return message ? message->version : NSString(); }
