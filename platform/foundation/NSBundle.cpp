/*
 * Finds resource files in a folder and reads localized strings and the Info dictionary from them.
 * mainBundle shares one bundle and replaces it when the main resource path changes.
 * localizedStringForKey finds a strings file through pathForResource, parseStringsTable decodes
 * its text and StringsReader turns that into a map. Each bundle keeps its parsed tables behind its
 * mutex, so a strings file edited later is not read again by the same bundle.
 */
#include "platform/foundation/NSBundle.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"

namespace fs = std::filesystem;

namespace {

// Seen, not copied: every request asks for the main bundle, and the path is
// compared with the bundle's before any copy is needed.
std::string_view mainResourcePath()
{
    // Read at each call, so a changed variable takes effect at the next mainBundle; an empty one
    // counts as unset. The view points into the environment's own storage and holds only while the
    // variable stays as it is.
    if (const char* dir = std::getenv("NX_RESOURCE_DIR"); dir && *dir) return dir;
    // The program does not move while it runs: look beside it once. Never
    // destroyed: threads still running at exit read it.
    static const auto* found = new NSString([] {
        // Failures land in ec instead of being thrown, so a link that cannot be read just leads on
        // to the next folder.
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            fs::path beside = exe.parent_path() / "resources";
            if (fs::is_directory(beside, ec)) return NSString(beside.string());
        }
        // The build's resource folder holds the source tree's resources and the
        // generated pictures; the source tree's alone is the last resort.
        if (fs::is_directory(NX_BUILD_RESOURCE_DIR, ec)) return NSString(NX_BUILD_RESOURCE_DIR);
        return NSString(NX_SOURCE_DIR "/resources");
    }());
    return found->view();
}

// A reader of the strings-table syntax over UTF-8 text.
class StringsReader {
public:
    explicit StringsReader(std::string_view s) : s_(s) {}

    // Reads entries until the text ends. A syntax error stops the reading but keeps the entries
    // before it, and a key given twice keeps its later value.
    std::map<NSString, NSString> read()
    {
        std::map<NSString, NSString> out;
        for (;;) {
            if (!skipBlanks()) break;
            // The end of the text is a proper end only here, where a key could start; anywhere
            // inside an entry it is a syntax error.
            if (i_ >= s_.size()) return out;
            auto key = token();
            if (!key || !skipBlanks()) break;
            std::optional<std::string> value = key;  // "key"; stands for "key" = "key";
            if (peek() == '=') {
                ++i_;
                if (!skipBlanks() || !(value = token()) || !skipBlanks()) break;
            }
            if (peek() != ';') break;
            ++i_;
            out[NSString(*key)] = NSString(*value);
        }
        // The line is the one where reading stopped: for an unclosed comment where it opens, for
        // an unclosed string the end of the text.
        NX_LOG("strings table: syntax error on line %ld", line());
        return out;
    }

private:
    static bool isWordChar(char c)
    {
        // strchr also finds the terminating NUL, so a NUL character is ruled out first.
        return std::isalnum(static_cast<unsigned char>(c)) || (c && std::strchr("_.$:/-", c));
    }

    // Only for characters that isxdigit accepts. Setting bit 0x20 lowers a letter: 'F' becomes
    // 'f', giving 5 + 10 = 15.
    static int hexValue(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; }

    // The NUL given at the end matches none of the characters callers test for, so they need no
    // bounds check.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    long line() const { return 1 + static_cast<long>(std::count(s_.begin(), s_.begin() + static_cast<long>(i_), '\n')); }

    // Skips blanks and comments; false on an unterminated comment.
    bool skipBlanks()
    {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
            } else if (s_.substr(i_, 2) == "//") {
                size_t nl = s_.find('\n', i_);
                i_ = nl == std::string_view::npos ? s_.size() : nl + 1;
            } else if (s_.substr(i_, 2) == "/*") {
                size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos) return false;
                i_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // A quoted string with its escapes, or a bare word.
    std::optional<std::string> token()
    {
        if (peek() != '"') {
            size_t start = i_;
            while (i_ < s_.size() && isWordChar(s_[i_]))
                ++i_;
            // An empty word is an error, such as a stray '=' where a key should be.
            if (i_ == start) return std::nullopt;
            return std::string(s_.substr(start, i_ - start));
        }
        ++i_;
        std::string out;
        std::u16string units;  // \U escapes gathered, so that surrogate pairs join
        // Units wait until another character or the closing quote comes: \UD83D\UDE00 is converted
        // as one pair into U+1F600, where each half alone is no character.
        auto flush = [&] {
            if (!units.empty()) out += NSString::stringWithUTF16(units).str();
            units.clear();
        };
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') {
                flush();
                return out;
            }
            // Other bytes are copied as they are, so multi-byte UTF-8 characters pass through
            // whole.
            if (c != '\\') {
                flush();
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            char e = s_[i_++];
            if (e == 'U' || e == 'u') {
                size_t n = 0;
                char16_t unit = 0;
                // Takes one to four hex digits; a fifth is ordinary text. \U00e9 gives 0xE9, and
                // \U41 before a blank gives 0x41, an 'A'.
                for (; n < 4 && i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_])); ++n, ++i_)
                    unit = static_cast<char16_t>(unit * 16 + hexValue(s_[i_]));
                if (n == 0) return std::nullopt;
                units += unit;
                continue;
            }
            flush();
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            default: out += e; break;  // \" \\ \' and any other character stand for themselves
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view s_;
    size_t i_ = 0;
};

}  // namespace

namespace nxstrings {

std::map<NSString, NSString> parseStringsTable(const NSData& data)
{
    // Only a byte order mark, in either order, selects UTF-16; data without one is read as UTF-8.
    bool utf16 = data.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    NSString text = NSString::stringWithData(data, utf16 ? NSUTF16StringEncoding : NSUTF8StringEncoding);
    if (text.isNil()) {
        NX_LOG("strings table: not UTF-8 or UTF-16 text");
        return {};
    }
    std::string_view s = text.view();
    // A UTF-8 byte order mark is no blank, so left in place it would stand in the way of the first
    // key.
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return StringsReader(s).read();
}

}  // namespace nxstrings

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    // Never destroyed, as what else threads still running at exit read. The
    // bundle is read without the lock, which is taken to replace it.
    static auto* m = new std::mutex;
    static auto* bundle = new std::atomic<std::shared_ptr<NSBundle>>;
    std::string_view path = mainResourcePath();
    auto kept = bundle->load(std::memory_order_acquire);
    if (kept && kept->bundlePath().view() == path) return kept;
    std::lock_guard lock(*m);
    // Looked at again under the lock, since another thread may have stored the new bundle
    // meanwhile. Callers still holding the old one keep it alive through their own pointers.
    kept = bundle->load(std::memory_order_acquire);
    if (!kept || kept->bundlePath().view() != path) {
        kept = std::make_shared<NSBundle>(NSString(path));
        bundle->store(kept, std::memory_order_release);
    }
    return kept;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const NSString& path)
{
    bool isDirectory = false;
    if (!NSFileManager::defaultManager()->fileExistsAtPath(path, &isDirectory) || !isDirectory) return nullptr;
    return std::make_shared<NSBundle>(path);
}

NSString NSBundle::pathForResource(const NSString& name, const NSString& type) const
{
    if (name.isNil() || name.str().empty()) return {};
    // "Localizable" with type "strings" gives "Localizable.strings"; without a type the name is
    // used as it is. The result is nil when no such file exists.
    NSString file = type.isNil() || type.str().empty() ? name : NSString::stringWithFormat("%@.%@", name, type);
    NSString full = path_.stringByAppendingPathComponent(file);
    return NSFileManager::defaultManager()->fileExistsAtPath(full) ? full : NSString();
}

NSString NSBundle::localizedStringForKey(const NSString& key, const NSString& value, const NSString& table) const
{
    if (key.isNil()) return value.isNil() || value.str().empty() ? NSString("") : value;
    NSString name = table.isNil() || table.str().empty() ? NSString("Localizable") : table;
    // Held through the loading too, so that two threads asking for the same table do not both
    // parse it. pathForResource takes no lock and can be called under it.
    std::lock_guard lock(mutex_);
    auto it = tables_.find(name);
    if (it == tables_.end()) {
        auto data = NSDataWithContentsOfFile(pathForResource(name, "strings"));
        // A table with no data is stored as an empty map, so its file is not looked for again at
        // each string.
        it = tables_.emplace(name, data ? nxstrings::parseStringsTable(*data) : std::map<NSString, NSString>()).first;
    }
    auto entry = it->second.find(key);
    if (entry != it->second.end()) return entry->second;
    // A missing entry falls back to the given value, and to the key itself when that is nil or
    // empty.
    return value.isNil() || value.str().empty() ? key : value;
}

PlistValue NSBundle::infoDictionary() const
{
    std::lock_guard lock(mutex_);
    // Loaded on first request, under the same mutex as the tables.
    if (!info_) info_ = PlistValue::dictionaryWithContentsOfFile(pathForResource("Info", "plist"));
    return *info_;
}

NSString NSLocalizedString(const NSString& key, const NSString&)
{
    // With an empty fallback value, a key missing from the Localizable table comes back as its own
    // text. The second argument is not used.
    return NSBundle::mainBundle()->localizedStringForKey(key, "", NSString());
}
