#include "platform/cfnetwork/CFHTTPMessage.h"

#include <gtest/gtest.h>

TEST(CFHTTPMessage, HeaderFieldsAreFoundWithoutRegardToCaseAndRepeatedOnesJoined)
{
    CFHTTPHeaderFields fields;
    fields.addValue("Set-Cookie", "a=1");
    fields.addValue(NSString("set-cookie"), "b=2");
    fields.setValue("Content-Type", "text/plain");
    fields.addValue("X-Empty", "");
    fields.addValue("X-Empty", "c");

    struct Case {
        const char* name;
        const char* joined;  // nullptr: absent
    };
    for (const Case& c : std::vector<Case>{{"Set-Cookie", "a=1, b=2"},
                                           {"SET-COOKIE", "a=1, b=2"},
                                           {"content-type", "text/plain"},
                                           {"Content-Typ", nullptr},
                                           {"Content-Types", nullptr},
                                           {"X-Empty", ", c"},
                                           {"", nullptr}}) {
        EXPECT_EQ(fields.objectForKey(c.name), NSString(c.joined)) << c.name;
        EXPECT_EQ(fields.objectForKey(NSString(c.name)), NSString(c.joined)) << c.name;
        EXPECT_EQ(fields.contains(c.name), c.joined != nullptr) << c.name;
    }
    EXPECT_EQ(fields.valuesForKey("SET-cookie"), (std::vector<NSString>{"a=1", "b=2"}));

    // A value set replaces every field of the name in the first one's place,
    // which keeps the name as it was first written; nil removes them all.
    fields.setValue("SET-COOKIE", "c=3");
    ASSERT_EQ(fields.count(), 4u);
    EXPECT_EQ(fields.fields()[0], std::make_pair(NSString("Set-Cookie"), NSString("c=3")));
    NSString kept = "k";
    fields.setValue(NSString("x-empty"), kept);
    EXPECT_EQ(kept, NSString("k"));
    EXPECT_EQ(fields.objectForKey("X-Empty"), NSString("k"));
    fields.removeValue("set-cookie");
    EXPECT_FALSE(fields.contains("Set-Cookie"));
    EXPECT_EQ(fields.count(), 2u);
}

TEST(CFHTTPMessage, ARequestNeedsAMethodAnHTTPURLWithAHostAndAKnownVersion)
{
    struct Case {
        const char* method;
        const char* url;
        NSString version;
        bool made;
    };
    for (const Case& c : std::vector<Case>{{"GET", "http://example.com/", kCFHTTPVersion1_1, true},
                                           {"POST", "HTTPS://example.com/", kCFHTTPVersion1_0, true},
                                           {"GET", "HtTp://example.com/", kCFHTTPVersion1_1, true},
                                           {"GET", "ftp://example.com/", kCFHTTPVersion1_1, false},
                                           {"GET", "httpx://example.com/", kCFHTTPVersion1_1, false},
                                           {"GET", "file:///tmp/x", kCFHTTPVersion1_1, false},
                                           {"", "http://example.com/", kCFHTTPVersion1_1, false},
                                           {"GET", "http://example.com/", "HTTP/2", false}}) {
        auto message = CFHTTPMessageCreateRequest(c.method, NSURL::URLWithString(c.url), c.version);
        EXPECT_EQ(message != nullptr, c.made) << c.method << " " << c.url;
    }
}

TEST(CFHTTPMessage, FieldsSetTogetherComeOutAsSetOneByOne)
{
    using Fields = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        Fields before;
        Fields given;  // added as they come, a name repeated included
    };
    for (const Case& c : std::vector<Case>{{{}, {{"Host", "a"}, {"User-Agent", "b"}}},
                                           {{}, {{"Cookie", "a"}, {"X", "b"}, {"COOKIE", "c"}}},
                                           {{{"Authorization", "a"}}, {{"X", "b"}, {"authorization", "c"}}},
                                           {{{"Y", "a"}}, {{"X", "b"}}},
                                           {{}, {}}}) {
        CFHTTPHeaderFields given, together, oneByOne;
        for (const auto& [name, value] : c.given) given.addValue(name, value);
        for (const auto& [name, value] : c.before) {
            together.setValue(name, value);
            oneByOne.setValue(name, value);
        }
        together.setValues(given);
        for (const auto& [name, value] : given.fields()) oneByOne.setValue(name, value);
        EXPECT_EQ(together.fields(), oneByOne.fields()) << c.given.size() << " fields given onto " << c.before.size();
    }
}

// Copies share their fields until one changes: each change to either side,
// after a copy of either kind, leaves the other as it was.
TEST(CFHTTPMessage, CopiesOfFieldsChangeApart)
{
    using Change = void (*)(CFHTTPHeaderFields&);
    const std::vector<std::pair<const char*, Change>> changes{
        {"a value replaced", [](CFHTTPHeaderFields& f) { f.setValue("a", "3"); }},
        {"a field set", [](CFHTTPHeaderFields& f) { f.setValue("C", "3"); }},
        {"a value added", [](CFHTTPHeaderFields& f) { f.addValue("A", "3"); }},
        {"a field removed", [](CFHTTPHeaderFields& f) { f.removeValue("B"); }},
        {"fields set together", [](CFHTTPHeaderFields& f) {
             CFHTTPHeaderFields more;
             more.addValue("C", "3");
             f.setValues(more);
         }}};
    // A copy made whole, or fields set together onto none.
    const std::vector<std::pair<const char*, CFHTTPHeaderFields (*)(const CFHTTPHeaderFields&)>> copies{
        {"copied", [](const CFHTTPHeaderFields& f) { return f; }},
        {"set onto none", [](const CFHTTPHeaderFields& f) {
             CFHTTPHeaderFields onto;
             onto.setValues(f);
             return onto;
         }}};
    for (const auto& [changeName, change] : changes)
        for (const auto& [copyName, copyOf] : copies)
            for (bool changeTheCopy : {false, true}) {
                CFHTTPHeaderFields original;
                original.setValue("A", "1");
                original.setValue("B", "2");
                CFHTTPHeaderFields copy = copyOf(original);
                CFHTTPHeaderFields& changed = changeTheCopy ? copy : original;
                const CFHTTPHeaderFields& other = changeTheCopy ? original : copy;
                const auto before = other.fields();
                change(changed);
                EXPECT_NE(changed.fields(), before) << changeName;
                EXPECT_EQ(other.fields(), before) << changeName << " in the " << (changeTheCopy ? "copy " : "original ")
                                                  << copyName;
            }
}
