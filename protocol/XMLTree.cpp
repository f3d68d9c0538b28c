/*
 * Parses XML text into a linked tree of elements and attributes and offers lookups by name. Each
 * init method ends in decodeData, which copies the input into a buffer owned by the tree;
 * decodeBytes then walks it once and calls readStartTag for each opening tag. Names, texts and
 * values are pointers into that buffer, decoded and zero-terminated in place, so elements must not
 * be used after their tree is gone. Malformed input gives a tree without a root, not a null tree.
 */
#include "protocol/XMLTree.h"

#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "protocol/NSDataAdditions.h"
#include "protocol/UTF8Check.h"

#include <algorithm>
#include <cstring>

namespace {

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The argument is
// unsigned so that UTF-8 bytes above 127 do not turn negative.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Needs no end pointer: the buffer's final zero is not a space and stops the loop.
char* skipSpace(char* p)
{
    while (isSpace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Finds `marker` in [from, end); null when absent.
char* find(char* from, char* end, std::string_view marker)
{
    if (from >= end) return nullptr;
    std::string_view hay(from, static_cast<size_t>(end - from));
    size_t at = hay.find(marker);
    return at == std::string_view::npos ? nullptr : from + at;
}

bool startsWith(const char* p, const char* end, std::string_view marker)
{
    // The length test comes first, so a marker cut off by the end of the buffer is not read past
    // it.
    return static_cast<size_t>(end - p) >= marker.size() && std::memcmp(p, marker.data(), marker.size()) == 0;
}

constexpr std::string_view kCDataOpen = "<![CDATA[";
// Also handed to strstr through data(), so it must remain a zero-terminated literal.
constexpr std::string_view kCDataClose = "]]>";

// Writes the code point as UTF-8; false for code points XML text cannot hold here.
bool putUTF8(unsigned long cp, char*& out)
{
    // Zero would end the zero-terminated text early; surrogates and values above 0x10FFFF are not
    // valid in UTF-8. Nothing has been written when this returns false.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // The size of the code point picks one to four bytes. For example, 0x20AC takes the three-byte
    // branch and becomes E2 82 AC.
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

// Decodes the reference between "&" and ";" (exclusive) into out. Every
// reference is at least as long as what it stands for, so this can write
// over the bytes it reads.
bool decodeReference(std::string_view ref, char*& out)
{
    static constexpr struct { std::string_view name; char c; } named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : named) {
        if (ref == n.name) {
            *out++ = n.c;
            return true;
        }
    }
    if (ref.size() < 2 || ref[0] != '#') return false;
    // Only a lower-case "x" starts a hexadecimal reference.
    bool hex = ref[1] == 'x';
    std::string_view digits = ref.substr(hex ? 2 : 1);
    // Eight digits are at most 0xFFFFFFFF, which fits an unsigned long even where that has 32
    // bits.
    if (digits.empty() || digits.size() > 8) return false;
    unsigned long cp = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // For "#x41" this gives 4 * 16 + 1 = 65, the letter "A".
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    return putUTF8(cp, out);
}

// Moves [src, end) to out, decoding references; an "&" that starts no known
// reference stays as written. out never passes src.
void appendDecoded(char*& out, const char* src, const char* end)
{
    while (src < end) {
        const char* amp = static_cast<const char*>(std::memchr(src, '&', static_cast<size_t>(end - src)));
        const char* chunkEnd = amp ? amp : end;
        // The ranges can overlap once an earlier reference has shrunk the text, hence memmove.
        // Until then both pointers are equal and nothing needs moving.
        if (out != src) std::memmove(out, src, static_cast<size_t>(chunkEnd - src));
        out += chunkEnd - src;
        if (!amp) return;
        // The window of 12 bytes counts both "&" and ";", which just fits the longest accepted
        // form, such as "&#x0010FFFF;". It also keeps a stray "&" from scanning the whole
        // remaining text.
        const char* semi = static_cast<const char*>(std::memchr(amp, ';', static_cast<size_t>(std::min<ptrdiff_t>(end - amp, 12))));
        if (semi && decodeReference(std::string_view(amp + 1, static_cast<size_t>(semi - amp - 1)), out)) {
            src = semi + 1;
        } else {
            *out++ = '&';
            // Only the "&" is consumed, so what follows is scanned again: "&x&lt;" becomes "&x<".
            src = amp + 1;
        }
    }
}

// For CDATA content and comments, where "&" has no special meaning and must not be decoded.
void appendVerbatim(char*& out, const char* src, const char* end)
{
    if (out != src) std::memmove(out, src, static_cast<size_t>(end - src));
    out += end - src;
}

// Trims white space at both ends of a zero-terminated text, in place.
char* trim(char* text)
{
    // The result may start later than the argument, so the caller must store the returned pointer.
    // Text made only of white space becomes empty.
    text = skipSpace(text);
    char* end = text + std::strlen(text);
    while (end > text && isSpace(static_cast<unsigned char>(end[-1]))) --end;
    *end = '\0';
    return text;
}

NSString stringFromBytes(const char* bytes)
{
    // A null pointer means an element that is present but holds no text, which reads as an empty
    // string. Bytes that are not well-formed UTF-8 give nil instead.
    if (!bytes) return NSString("");
    std::string_view text(bytes);
    return UTF8IsWellFormed(text) ? NSString(text) : NSString();
}

// Compares the whole name, case included; a namespace prefix is part of the name, so "a:Body" does
// not match "Body".
bool nameIs(const char* candidate, std::string_view name)
{
    return std::strlen(candidate) == name.size() && std::memcmp(candidate, name.data(), name.size()) == 0;
}

}  // namespace

std::shared_ptr<XMLTree> XMLTree::initWithXMLString(const NSString& xml)
{
    auto tree = std::make_shared<XMLTree>();
    if (!xml.isNil()) tree->decodeData(xml.str().data(), xml.str().size());
    return tree;
}

std::shared_ptr<XMLTree> XMLTree::initWithXMLData(const NSData& data)
{
    auto tree = std::make_shared<XMLTree>();
    tree->decodeData(reinterpret_cast<const char*>(data.data()), data.size());
    return tree;
}

std::shared_ptr<XMLTree> XMLTree::initWithXMLFile(const NSString& name, const NSString& extension)
{
    NSString path = NSBundle::mainBundle()->pathForResource(name, extension);
    std::optional<NSData> data;
    // A missing resource leaves data unset and ends as an empty tree, like an empty file.
    if (!path.isNil()) data = NSDataAdditions::dataWithUncompressedContentsOfFile(path);
    return initWithXMLData(data ? *data : NSData());
}

std::shared_ptr<XMLTree> XMLTree::initWithXMLFile(const NSString& fileName)
{
    NSString extension = fileName.pathExtension();
    // The extra 1 drops the dot: "rules.xml" has length 9 and extension length 3, so the first 5
    // characters, "rules", are the name.
    NSString name = extension.length() ? fileName.substringToIndex(fileName.length() - extension.length() - 1) : fileName;
    return initWithXMLFile(name, extension);
}

// Blocks the calling thread until the content is there. A null URL, a transport error or a status
// outside 200 to 299 gives a tree without a root.
std::shared_ptr<XMLTree> XMLTree::initWithURL(const std::shared_ptr<NSURL>& url)
{
    std::optional<NSData> content;
    if (url && url->scheme().lowercaseString() == "file") {
        content = NSDataWithContentsOfFile(url->path());
    } else if (url) {
        auto request = NXHTTPRequest::requestWithURL(url);
        request->startSynchronous();
        const int status = request->response().statusCode();
        if (!request->error() && status >= 200 && status <= 299) content = request->response().data();
    }
    return initWithXMLString(content ? NSString::stringWithData(*content, NSUTF8StringEncoding) : NSString());
}

void XMLTree::decodeData(const char* bytes, size_t length)
{
    // The input ends at its first zero byte, because the parser uses zero as its end mark. The
    // length test avoids calling memchr on a possibly null pointer.
    const void* zero = length ? std::memchr(bytes, '\0', length) : nullptr;
    length_ = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length;
    buffer_ = std::make_unique<char[]>(length_ + 1);
    if (length_) std::memcpy(buffer_.get(), bytes, length_);
    buffer_[length_] = '\0';
    // Elements built before the error stay in their blocks, but without a root the partial
    // document is not offered to callers.
    if (!decodeBytes()) root_ = nullptr;
}

_XMLTreeElement* XMLTree::nextAvailableElement()
{
    if (elementsUsed_ == kPoolBlock) {
        // A full block is followed by a new one, never enlarged, so pointers already handed out
        // stay valid. make_unique value-initialises the array, which the linking code relies on
        // for null pointers.
        elementBlocks_.push_back(std::make_unique<_XMLTreeElement[]>(kPoolBlock));
        elementsUsed_ = 0;
    }
    return &elementBlocks_.back()[elementsUsed_++];
}

_XMLTreeAttribute* XMLTree::nextAvailableAttribute()
{
    if (attributesUsed_ == kPoolBlock) {
        attributeBlocks_.push_back(std::make_unique<_XMLTreeAttribute[]>(kPoolBlock));
        attributesUsed_ = 0;
    }
    return &attributeBlocks_.back()[attributesUsed_++];
}

// One pass over the buffer. `textEnd` is where the current element's text is
// being written (decoded in place), null while no text is being collected.
bool XMLTree::decodeBytes()
{
    // Points at the terminating zero, so lt[1] is readable even when "<" is the last byte.
    char* const end = buffer_.get() + length_;
    char* p = buffer_.get();
    _XMLTreeElement* current = nullptr;
    char* textEnd = nullptr;

    for (;;) {
        // Each round first finishes the text before the next "<" and then handles the markup that
        // starts there.
        char* lt = static_cast<char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!lt) lt = end;
        if (textEnd) appendDecoded(textEnd, p, lt);
        if (lt == end) break;

        if (startsWith(lt, end, "<!--")) {
            // A comment inside an element's text stays part of that text.
            char* close = find(lt + 4, end, "-->");
            // Unterminated markup rejects the whole document.
            if (!close) return false;
            if (textEnd) appendVerbatim(textEnd, lt, close + 3);
            p = close + 3;
            continue;
        }
        if (startsWith(lt, end, kCDataOpen)) {
            char* close = find(lt + kCDataOpen.size(), end, kCDataClose);
            if (!close) return false;
            // The CDATA markers are dropped and the content is appended undecoded; textEnd stays
            // set, so text after the section joins the same string.
            if (textEnd) appendVerbatim(textEnd, lt + kCDataOpen.size(), close);
            p = close + kCDataClose.size();
            continue;
        }

        const char kind = lt[1];
        if (textEnd) *textEnd = '\0';  // lt itself may be overwritten: kind is read
        textEnd = nullptr;

        if (kind == '!' || kind == '?') {
            // Declarations and processing instructions are skipped up to the first ">" and leave
            // no trace in the tree.
            char* gt = static_cast<char*>(std::memchr(lt + 1, '>', static_cast<size_t>(end - lt - 1)));
            if (!gt) return false;
            p = gt + 1;
        } else if (kind == '/') {
            char* q = lt + 2;
            while (q < end && *q != '>' && *q != '<') ++q;
            if (q == end || *q == '<') return false;
            // The tag's name is not compared: an end tag closes the innermost open element, and
            // one with nothing open is ignored.
            if (current) {
                // Trimming waits for the end tag, when all pieces of the text have been joined and
                // terminated. The pointer is null here if a child element was closed before.
                if (current->text) current->text = trim(current->text);
                current = current->parentElement;
                if (current) current->text = nullptr;  // an element with children keeps no text
            }
            p = q + 1;
        } else {
            p = lt;
            if (!readStartTag(p, current, textEnd)) return false;
        }
    }
    // Elements still open: the document was cut.
    return current == nullptr;
}

// Reads the start tag at p ("<name attributes>" or "<name attributes/>"),
// links its element and leaves p after the tag.
bool XMLTree::readStartTag(char*& p, _XMLTreeElement*& current, char*& textEnd)
{
    _XMLTreeElement* element = nextAvailableElement();
    // The first element becomes the root. A later one at the top level gets no links and cannot be
    // reached from it.
    if (!root_) root_ = element;
    if (current) {
        element->parentElement = current;
        // lastChild lets a new element be appended without walking its siblings, keeping document
        // order.
        if (current->lastChild) {
            current->lastChild->nextSibling = element;
            element->previousSibling = current->lastChild;
        } else {
            current->firstChild = element;
        }
        current->lastChild = element;
    }

    char* s = p + 1;
    element->name = s;
    while (*s && !isSpace(static_cast<unsigned char>(*s)) && *s != '/' && *s != '>' && *s != '<') ++s;
    // The terminating zero is held back until the tag has been read, because this byte may be the
    // "/" or ">" that the loop still has to see.
    char* nameEnd = s;

    _XMLTreeAttribute* lastAttribute = nullptr;
    bool selfClosing = false;
    for (;;) {
        s = skipSpace(s);
        // The input ended or a new tag began before ">": the document is rejected.
        if (*s == '\0' || *s == '<') return false;
        if (*s == '>') break;
        if (*s == '/') {
            if (s[1] == '>') {
                selfClosing = true;
                ++s;
                break;
            }
            // A "/" that does not close the tag is skipped.
            ++s;
            continue;
        }
        char* attrName = s;
        while (*s && !isSpace(static_cast<unsigned char>(*s)) && *s != '=' && *s != '>' && *s != '/' && *s != '<') ++s;
        if (*s == '\0' || *s == '<') return false;
        if (*s == '>' || *s == '/') continue;  // a name without value is dropped
        char* attrNameEnd = s;
        s = skipSpace(s);
        if (*s == '=') s = skipSpace(s + 1);
        // Parsing resumes at the current character, so in a tag holding a b="1" the bare a is
        // dropped and b is still read.
        if (*s != '"' && *s != '\'') continue;  // an unquoted value is dropped
        const char quote = *s;
        char* value = ++s;
        char* out = value;
        // The value is decoded over itself, with out at or behind s. Each round copies up to the
        // closing quote or a "<", which is either the start of a CDATA section or an ordinary
        // character.
        for (;;) {
            char* stop = s;
            while (*stop && *stop != quote && *stop != '<') ++stop;
            appendDecoded(out, s, stop);
            if (*stop == '\0') return false;  // unterminated quote
            if (*stop == quote) {
                s = stop + 1;
                break;
            }
            // CDATA inside a quoted value is unwrapped too: "a<![CDATA[&]]>b" gives "a&b".
            if (startsWith(stop, stop + std::strlen(stop), kCDataOpen)) {
                char* inner = stop + kCDataOpen.size();
                char* close = std::strstr(inner, kCDataClose.data());
                if (!close) return false;
                appendVerbatim(out, inner, close);
                s = close + kCDataClose.size();
            } else {
                *out++ = '<';
                s = stop + 1;
            }
        }
        *attrNameEnd = '\0';
        *out = '\0';
        // Taken from the pool only once the value is complete, so dropped attributes use no slot.
        _XMLTreeAttribute* attribute = nextAvailableAttribute();
        attribute->name = attrName;
        attribute->value = value;
        (lastAttribute ? lastAttribute->next : element->firstAttribute) = attribute;
        lastAttribute = attribute;
    }
    // s is at the closing ">"; the name end may be that very byte.
    *nameEnd = '\0';
    p = s + 1;
    // A self-closing element does not become current and keeps a null text, which later reads as
    // an empty string.
    if (!selfClosing) {
        element->text = p;
        // Text is written back where it begins; decoding never lengthens it, so the write position
        // cannot overtake the reading.
        textEnd = p;
        current = element;
    }
    return true;
}

// Looks at direct children only and returns the first match; nextSiblingNamed continues from there
// through repeated elements. A null parent gives null, so lookups can be nested and tested once at
// the end.
_XMLTreeElement* XMLTree::childElementNamed(std::string_view name, const _XMLTreeElement* parent)
{
    if (!parent) return nullptr;
    for (_XMLTreeElement* child = parent->firstChild; child; child = child->nextSibling) {
        if (nameIs(child->name, name)) return child;
    }
    return nullptr;
}

_XMLTreeElement* XMLTree::nextSiblingNamed(std::string_view name, const _XMLTreeElement* element)
{
    if (!element) return nullptr;
    for (_XMLTreeElement* next = element->nextSibling; next; next = next->nextSibling) {
        if (nameIs(next->name, name)) return next;
    }
    return nullptr;
}

NSString XMLTree::textForElement(const _XMLTreeElement* element)
{
    // A missing element gives nil, while one that is present without text gives an empty string.
    return element ? stringFromBytes(element->text) : NSString();
}

NSString XMLTree::elementName(const _XMLTreeElement* element)
{
    return element ? stringFromBytes(element->name) : NSString();
}

NSString XMLTree::attributeName(const _XMLTreeAttribute* attribute)
{
    return attribute ? stringFromBytes(attribute->name) : NSString();
}

NSString XMLTree::attributeValue(const _XMLTreeAttribute* attribute)
{
    return attribute ? stringFromBytes(attribute->value) : NSString();
}

// With duplicate attributes the first one wins. An absent attribute gives nil, and so does a value
// that is not well-formed UTF-8.
NSString XMLTree::valueOfAttributeNamed(std::string_view name, const _XMLTreeElement* element)
{
    if (!element) return NSString();
    for (const _XMLTreeAttribute* a = element->firstAttribute; a; a = a->next) {
        if (nameIs(a->name, name)) return stringFromBytes(a->value);
    }
    return NSString();
}
