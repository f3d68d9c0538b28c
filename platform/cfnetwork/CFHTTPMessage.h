#pragma once
// HTTP messages: a request (method, URL, version, header fields) and the
// response a read stream builds while it receives the status line and headers.

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cfnetwork/NSURL.h"
#include "platform/foundation/NSString.h"

extern const NSString kCFHTTPVersion1_0;  // "HTTP/1.0"
extern const NSString kCFHTTPVersion1_1;  // "HTTP/1.1"

// A field's name as a caller gives it: a string it holds, or a text (most
// often a literal), looked up without a string made for it. Lives only as
// long as what it was given.
class CFHTTPHeaderName {
public:
    CFHTTPHeaderName(const NSString& name) : view_(name.view()), string_(&name) {}  // NOLINT: implicit on purpose
    CFHTTPHeaderName(const char* name) : view_(name ? name : ""), text_(name) {}  // NOLINT: implicit on purpose
    std::string_view view() const { return view_; }
    // What it was given: the string (null when it was given a text), else the text.
    const NSString* string() const { return string_; }
    const char* text() const { return text_; }

private:
    std::string_view view_;
    const NSString* string_ = nullptr;
    const char* text_ = nullptr;
};

// Whether two field names are one: ASCII tokens, compared without regard to
// case as the C locale's strcasecmp compares them, with no copy made.
bool CFHTTPHeaderNamesEqual(std::string_view x, std::string_view y);

// Header fields in arrival order. Names compare without regard to case, and a
// field that came several times (Set-Cookie) keeps each value apart. Copies
// share the fields until one of them is changed: a request's fields go into
// its message whole, and are rarely changed there.
class CFHTTPHeaderFields {
public:
    // Replaces every value of the name (a nil value removes the field); a
    // value given to keep is moved in.
    void setValue(CFHTTPHeaderName name, const NSString& value);
    void setValue(CFHTTPHeaderName name, NSString&& value);
    // Sets each of `other`'s fields in its order, as setValue would one by one.
    void setValues(const CFHTTPHeaderFields& other);
    // Adds a value, keeping earlier ones.
    void addValue(CFHTTPHeaderName name, const NSString& value);
    void removeValue(CFHTTPHeaderName name) { setValue(name, NSString()); }
    // The value; repeated fields are joined with ", ". nil when absent.
    NSString objectForKey(CFHTTPHeaderName name) const;
    std::vector<NSString> valuesForKey(CFHTTPHeaderName name) const;
    bool contains(CFHTTPHeaderName name) const;
    using Fields = std::vector<std::pair<NSString, NSString>>;
    const Fields& fields() const { return fields_ ? *fields_ : none(); }
    size_t count() const { return fields().size(); }
    bool empty() const { return fields().empty(); }

private:
    static const Fields& none();
    bool eachNamedOnce() const;
    // The fields to change, shared with no other copy.
    Fields& own();

    std::shared_ptr<Fields> fields_;
};

class CFHTTPMessage : public NSObject {
public:
    bool isRequest = false;
    NSString method;                    // requests
    std::shared_ptr<NSURL> url;         // requests
    NSString version;
    CFHTTPHeaderFields headers;
    long statusCode = 0;                // responses
    NSString statusLine;                // responses: the whole status line
    bool headerComplete = false;        // responses
};

using CFHTTPMessageRef = std::shared_ptr<CFHTTPMessage>;

// nil for a missing method or URL, a URL that names no http/https host, or a
// version other than 1.0 and 1.1.
CFHTTPMessageRef CFHTTPMessageCreateRequest(const NSString& method, const std::shared_ptr<NSURL>& url,
                                            const NSString& version);
void CFHTTPMessageSetHeaderFieldValue(const CFHTTPMessageRef& message, CFHTTPHeaderName name, const NSString& value);
NSString CFHTTPMessageCopyHeaderFieldValue(const CFHTTPMessageRef& message, CFHTTPHeaderName name);
CFHTTPHeaderFields CFHTTPMessageCopyAllHeaderFields(const CFHTTPMessageRef& message);
bool CFHTTPMessageIsHeaderComplete(const CFHTTPMessageRef& message);
long CFHTTPMessageGetResponseStatusCode(const CFHTTPMessageRef& message);
NSString CFHTTPMessageCopyResponseStatusLine(const CFHTTPMessageRef& message);
NSString CFHTTPMessageCopyVersion(const CFHTTPMessageRef& message);
