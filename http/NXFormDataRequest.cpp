/*
 * Turns key/value pairs and files into the body of an HTTP form request, URL-encoded or multipart.
 * The add and set methods just collect entries in postData_ and fileData_; buildPostBody later
 * serialises both lists in order, values before files, and then hands over to the base class. One
 * file is enough to force multipart, whatever format was chosen. Text goes through
 * stringEncoding_, while file contents are appended as raw bytes. An error set while adding or
 * building stops the build before the base class step.
 */
#include "http/NXFormDataRequest.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

// Goes into the Content-Type header and into each delimiter line, so the two must stay the same
// text; the clash check searches for it too.
const NSString NXFormDataRequest::kBoundary = "0xKhTmLbOuNdArY";

namespace {

// Field and file names go inside double quotes in a part header: CR, LF and
// the quote are escaped as browsers do, so a name can never end the header.
NSString quotedName(const NSString& name)
{
    std::string out;
    for (char ch : name.str()) {
        if (ch == '\r') out += "%0D";
        else if (ch == '\n') out += "%0A";
        else if (ch == '"') out += "%22";
        else out += ch;
    }
    return NSString(out);
}

bool bytesContain(std::string_view haystack, std::string_view needle)
{
    // Compares by length, not up to a zero byte, so binary data is searched to its end.
    return haystack.find(needle) != std::string_view::npos;
}

// Whether a file holds the text, read in blocks that overlap by its length.
bool fileContains(const NSString& path, std::string_view needle)
{
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(path.str().c_str(), "rb"), fclose);
    if (!in) return false;
    std::string window;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in.get())) > 0) {
        window.append(block, n);
        if (bytesContain(window, needle)) return true;
        // Keeps the last needle.size() bytes, so a match cut by a block edge is found in the next
        // round. With the 15-byte boundary, a first block of 65536 bytes drops 65521 and keeps 15.
        // A shorter window is kept whole.
        window.erase(0, window.size() > needle.size() ? window.size() - needle.size() : 0);
    }
    return false;
}

}  // namespace

std::shared_ptr<NXFormDataRequest> NXFormDataRequest::initWithURL(std::shared_ptr<NSURL> url)
{
    return std::make_shared<NXFormDataRequest>(std::move(url));
}

void NXFormDataRequest::addPostValue(const NSString& value, const NSString& key) { postData_.push_back({key, value}); }

// A null value is stored as a nil string, not skipped, so the key still appears in the form.
void NXFormDataRequest::addPostValue(const id& value, const NSString& key)
{
    addPostValue(value ? value->description() : NSString(), key);
}

// Replaces every earlier value of the key, and the new one goes to the end: a=1, b=2, a=3 with a
// set to 9 becomes b=2, a=9.
void NXFormDataRequest::setPostValue(const NSString& value, const NSString& key)
{
    std::erase_if(postData_, [&](const PostValue& v) { return v.key == key; });
    addPostValue(value, key);
}

void NXFormDataRequest::setPostValue(const id& value, const NSString& key)
{
    setPostValue(value ? value->description() : NSString(), key);
}

void NXFormDataRequest::addFile(const std::variant<NSString, NSData>& data, const NSString& key)
{
    addFile(data, NSString(), NSString(), key);
}

// The variant's type decides the meaning: an NSString is a path, read only when the body is built,
// and an NSData is the content itself, which skips the path checks.
void NXFormDataRequest::addFile(const std::variant<NSString, NSData>& data, const NSString& fileName,
                                const NSString& contentType, const NSString& key)
{
    FileEntry entry{key, data, fileName, contentType};
    if (const NSString* path = std::get_if<NSString>(&data)) {
        struct stat st{};
        if (path->isNil() || stat(path->str().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            // There is no early return: the entry is still queued below, but buildPostBody does
            // nothing once an error is set.
            failWithError(errorWithCode(NXInternalErrorWhileBuildingRequestType,
                                        NSString::stringWithFormat("No file exists at %@", *path)));
        } else {
            if (entry.fileName.isNil()) entry.fileName = path->lastPathComponent();
            if (entry.contentType.isNil()) entry.contentType = nxhttp::mimeTypeForFileAtPath(*path);
        }
    }
    fileData_.push_back(std::move(entry));
}

// Touches fileData_ only, so it also drops entries made by addData, while a post value with the
// same key stays.
void NXFormDataRequest::removeFiles(const NSString& key)
{
    std::erase_if(fileData_, [&](const FileEntry& f) { return f.key == key; });
}

void NXFormDataRequest::setFile(const std::variant<NSString, NSData>& data, const NSString& key)
{
    removeFiles(key);
    addFile(data, key);
}

void NXFormDataRequest::setFile(const std::variant<NSString, NSData>& data, const NSString& fileName,
                                const NSString& contentType, const NSString& key)
{
    removeFiles(key);
    addFile(data, fileName, contentType, key);
}

void NXFormDataRequest::addData(const NSData& data, const NSString& key) { addData(data, "file", NSString(), key); }

void NXFormDataRequest::addData(const NSData& data, const NSString& fileName, const NSString& contentType,
                                const NSString& key)
{
    addFile(data, fileName, contentType.isNil() ? NSString("application/octet-stream") : contentType, key);
}

void NXFormDataRequest::setData(const NSData& data, const NSString& key)
{
    removeFiles(key);
    addData(data, key);
}

void NXFormDataRequest::setData(const NSData& data, const NSString& fileName, const NSString& contentType,
                                const NSString& key)
{
    removeFiles(key);
    addData(data, fileName, contentType, key);
}

void NXFormDataRequest::buildPostBody()
{
    if (haveBuiltPostBody() || error()) return;
    if (!postData_.empty() || !fileData_.empty()) {
        // Set before the builders run, so that the first append already sees it.
        if (!fileData_.empty()) setShouldStreamPostDataFromDisk(true);
        if (postFormat_ == NXURLEncodedPostFormat) buildURLEncodedPostBody();
        else buildMultipartFormDataPostBody();
        if (error()) return;
    }
    NXHTTPRequest::buildPostBody();
}

// Names the encoding that appendPostString and encodeURL apply to the text; all three go by
// stringEncoding_.
NSString NXFormDataRequest::charsetName() const
{
    switch (stringEncoding_) {
    case NSISOLatin1StringEncoding: return "iso-8859-1";
    case NSASCIIStringEncoding: return "us-ascii";
    case NSUTF16StringEncoding: return "utf-16";
    default: return "utf-8";
    }
}

void NXFormDataRequest::appendPostString(const NSString& string)
{
    if (auto bytes = string.dataUsingEncoding(stringEncoding_)) appendPostData(*bytes);
}

// Escapes bytes, not characters, so the result depends on stringEncoding_: é gives %C3%A9 in UTF-8
// but %E9 in Latin-1. A space becomes %20, not a plus sign.
NSString NXFormDataRequest::encodeURL(const NSString& string) const
{
    auto bytes = string.dataUsingEncoding(stringEncoding_);
    if (!bytes) return "";
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : *bytes) {
        // The 0x80 limit keeps a locale from counting high bytes as letters.
        if (std::isalnum(b) && b < 0x80) out += static_cast<char>(b);
        else if (b == '-' || b == '_' || b == '.') out += static_cast<char>(b);
        else out += {'%', hex[b >> 4], hex[b & 15]};
    }
    return NSString(out);
}

void NXFormDataRequest::buildURLEncodedPostBody()
{
    // This format has no place for file contents. The switch is stored in postFormat_, so a later
    // copy is multipart as well.
    if (!fileData_.empty()) {
        postFormat_ = NXMultipartFormDataPostFormat;
        buildMultipartFormDataPostBody();
        return;
    }
    addRequestHeader("Content-Type",
                     NSString::stringWithFormat("application/x-www-form-urlencoded; charset=%@", charsetName()));
    // The pairs a=1 and b=x y give a=1&b=x%20y, with no ampersand after the last.
    for (size_t i = 0; i < postData_.size(); ++i)
        appendPostString(NSString::stringWithFormat("%@=%@%@", encodeURL(postData_[i].key), encodeURL(postData_[i].value),
                                                    NSString(i + 1 < postData_.size() ? "&" : "")));
}

void NXFormDataRequest::buildMultipartFormDataPostBody()
{
    // A part that holds the boundary would end the form early and smuggle in
    // parts of its own: such a form is refused, never sent corrupt.
    const std::string boundary = kBoundary.str();
    // All contents are checked before the header or any body byte is added, so a refused form
    // leaves neither behind.
    bool clash = false;
    for (const auto& v : postData_) clash = clash || bytesContain(v.value.view(), boundary);
    for (const auto& f : fileData_) {
        if (const NSData* d = std::get_if<NSData>(&f.data))
            clash = clash || bytesContain(std::string_view(reinterpret_cast<const char*>(d->data()), d->size()), boundary);
        else clash = clash || fileContains(std::get<NSString>(f.data), boundary);
    }
    if (clash) {
        failWithError(errorWithCode(NXInternalErrorWhileBuildingRequestType,
                                    "The form data contains the multipart boundary"));
        return;
    }
    addRequestHeader("Content-Type", NSString::stringWithFormat("multipart/form-data; charset=%@; boundary=%@",
                                                                charsetName(), kBoundary));
    // The leading CRLF belongs to the delimiter, not to the part before it, so contents keep their
    // exact bytes. The first delimiter has no part before it and goes without.
    const NSString separator = NSString::stringWithFormat("\r\n--%@\r\n", kBoundary);
    appendPostString(NSString::stringWithFormat("--%@\r\n", kBoundary));
    for (size_t i = 0; i < postData_.size(); ++i) {
        appendPostString(NSString::stringWithFormat("Content-Disposition: form-data; name=\"%@\"\r\n\r\n",
                                                    quotedName(postData_[i].key)));
        appendPostString(postData_[i].value);
        // Two values and one file need two separators, one after each value; the last part of the
        // form is followed by the closing delimiter instead.
        if (i + 1 < postData_.size() || !fileData_.empty()) appendPostString(separator);
    }
    for (size_t i = 0; i < fileData_.size(); ++i) {
        const auto& f = fileData_[i];
        // Bytes given without a name or type still make a well-formed part.
        NSString fileName = f.fileName.isNil() ? NSString("file") : f.fileName;
        NSString type = f.contentType.isNil() ? NSString("application/octet-stream") : f.contentType;
        appendPostString(NSString::stringWithFormat("Content-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\n",
                                                    quotedName(f.key), quotedName(fileName)));
        appendPostString(NSString::stringWithFormat("Content-Type: %@\r\n\r\n", type));
        if (const NSData* d = std::get_if<NSData>(&f.data)) appendPostData(*d);
        else appendPostDataFromFile(std::get<NSString>(f.data));
        if (i + 1 < fileData_.size()) appendPostString(separator);
    }
    appendPostString(NSString::stringWithFormat("\r\n--%@--\r\n", kBoundary));
}

// The form's own members are copied one by one, so a new member needs a line here. Adding entries
// to the copy leaves this request's lists alone.
std::shared_ptr<NXFormDataRequest> NXFormDataRequest::copy() const
{
    auto c = initWithURL(url());
    copySettingsTo(*c);
    c->postData_ = postData_;
    c->fileData_ = fileData_;
    c->postFormat_ = postFormat_;
    c->stringEncoding_ = stringEncoding_;
    c->setRequestMethod(requestMethod());
    return c;
}
