// The reader over bundle files, plain and gzip-compressed, and gzip in memory.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/foundation/NSFileManager.h"
#include "platform/testing/TempFolder.h"
#include "protocol/NSDataAdditions.h"
#include "protocol/XMLTree.h"
#include "tools/testserver/TestServer.h"

namespace {

// Exercises gzip packing, the lenient Base64 codec and the loading of XML documents from resource
// files and URLs. The codec tests work in memory on byte vectors. The file tests write documents
// into a temporary folder that the fixture publishes through NX_RESOURCE_DIR, which has to be set
// before a resource is looked up by name. A loaded tree is judged by the text of its Code element,
// while a failed load shows as a tree with a null root, not as a null tree. The URL test adds a
// loopback server whose handler picks the answer by path.
NSData bytes(const std::string& s) { return NSData(s.begin(), s.end()); }

const std::string kDocument = "<MSG><BODY><Code>0</Code><Desc>文件</Desc></BODY></MSG>";

TEST(NSDataAdditions, DeflateThenInflateGivesTheDataBack)
{
    std::string big;
    // The product peaks at 99999 * 7919 = 791892081, which still fits a 32-bit int. The digits
    // repeat after 1000 numbers and come to 289000 bytes.
    for (int i = 0; i < 100000; ++i) big += std::to_string(i * 7919 % 1000);
    for (const std::string& s : {std::string("x"), kDocument, big}) {
        auto packed = NSDataAdditions::gzipDeflate(bytes(s));
        ASSERT_TRUE(packed.has_value());
        // A gzip member has at least a 10-byte header and an 8-byte trailer, even around a single
        // byte of data.
        ASSERT_GE(packed->size(), 18u);
        EXPECT_EQ((*packed)[0], 0x1f);
        EXPECT_EQ((*packed)[1], 0x8b);
        EXPECT_EQ(NSDataAdditions::gzipInflate(*packed), bytes(s));
    }
    // Empty input passes through as an empty value in both directions: no gzip header is made for
    // it, and the result is not a failure.
    EXPECT_EQ(NSDataAdditions::gzipInflate({}), NSData{});
    EXPECT_EQ(NSDataAdditions::gzipDeflate({}), NSData{});
}

TEST(NSDataAdditions, InflateRefusesDamageTruncationAndOversizedOutput)
{
    std::string big(1 << 20, 'a');
    NSData packed = *NSDataAdditions::gzipDeflate(bytes(big));
    // Cut anywhere: never a result.
    for (size_t cut : {size_t{1}, size_t{10}, packed.size() / 2, packed.size() - 1}) {
        // The cuts fall inside the header, right after it, in the compressed stream, and one byte
        // short of the trailer's end, where only the stored length is incomplete.
        EXPECT_FALSE(NSDataAdditions::gzipInflate(NSData(packed.begin(), packed.begin() + static_cast<long>(cut))))
            << cut;
    }
    EXPECT_FALSE(NSDataAdditions::gzipInflate(bytes("not compressed at all")));
    NSData damaged = packed;
    // Header and trailer stay intact, so the refusal has to come from the compressed stream or its
    // checksum.
    damaged[packed.size() / 2] ^= 0xff;
    damaged[packed.size() / 2 + 1] ^= 0xff;
    EXPECT_FALSE(NSDataAdditions::gzipInflate(damaged));
    // A megabyte from about a kilobyte: refused under a smaller cap, accepted at it.
    EXPECT_FALSE(NSDataAdditions::gzipInflate(packed, big.size() - 1));
    EXPECT_EQ(NSDataAdditions::gzipInflate(packed, big.size())->size(), big.size());
}

// The data objects' Base64 is lenient: bytes outside the alphabet are skipped,
// "=" ends the data, a last group without "=" is dropped.
TEST(NSDataAdditions, Base64DecodingSkipsForeignBytesAndStopsAtPadding)
{
    struct Case {
        NSString text;
        std::string data;
    };
    // Each character carries six bits. In "TR==" T is 010011 and R is 010001: the first eight
    // bits, 01001101, make "M" and the left-over 0001 is ignored.
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TW\nF u\t", "Man"},
        {"T*W%F!u", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TQ", ""},  // a short group without "=" is dropped
        {"TWFuTWE", "Man"},
        {"TWE=TWFu", "Ma"},  // nothing after "=" counts
        {"TR==", "M"},  // unused bits are not checked
        {"T===", ""},  // one character makes no byte
        {"", ""},
        {NSString(), ""},
        {"中文TWFu", "Man"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSDataAdditions::dataWithBase64EncodedString(c.text), bytes(c.data)) << c.text.str();
        EXPECT_EQ(NSDataAdditions::initWithBase64EncodedString(c.text), bytes(c.data)) << c.text.str();
    }
}

TEST(NSDataAdditions, Base64EncodingBreaksLinesAfterWholeGroups)
{
    EXPECT_EQ(NSDataAdditions::base64Encoding({}), NSString(""));
    EXPECT_EQ(NSDataAdditions::base64EncodingWithLineLength({}, 4), NSString(""));
    EXPECT_EQ(NSDataAdditions::base64Encoding(bytes("M")), NSString("TQ=="));
    EXPECT_EQ(NSDataAdditions::base64Encoding(bytes("Ma")), NSString("TWE="));
    const NSData ten = bytes("0123456789");  // 16 characters in 4 groups
    EXPECT_EQ(NSDataAdditions::base64Encoding(ten), NSString("MDEyMzQ1Njc4OQ=="));
    // A line that reaches the length gets its newline even when no data follows. At length 100 the
    // line never fills, so there is none.
    EXPECT_EQ(NSDataAdditions::base64EncodingWithLineLength(ten, 8), NSString("MDEyMzQ1\nNjc4OQ==\n"));
    // A line ends after the group that reaches the length, not inside a group.
    EXPECT_EQ(NSDataAdditions::base64EncodingWithLineLength(ten, 6), NSString("MDEyMzQ1\nNjc4OQ==\n"));
    EXPECT_EQ(NSDataAdditions::base64EncodingWithLineLength(ten, 1), NSString("MDEy\nMzQ1\nNjc4\nOQ==\n"));
    EXPECT_EQ(NSDataAdditions::base64EncodingWithLineLength(ten, 100), NSString("MDEyMzQ1Njc4OQ=="));
    // Every length of every byte value reads back.
    NSData all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    // The lengths run 0, 37, 74 and on to 222. As 37 leaves 1 when divided by 3, they cycle
    // through no, two and one padding characters.
    for (size_t n = 0; n <= all.size(); n += 37) {
        const NSData d(all.begin(), all.begin() + static_cast<long>(n));
        EXPECT_EQ(NSDataAdditions::dataWithBase64EncodedString(NSDataAdditions::base64EncodingWithLineLength(d, 64)), d) << n;
    }
}

class XMLFile : public testing::Test {
protected:
    // The variable is process-wide, so TearDown removes it and a later test does not inherit this
    // folder.
    void SetUp() override
    {
        ::setenv("NX_RESOURCE_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("NX_RESOURCE_DIR");
    }
    // ASSERT_TRUE needs a void function. A failed write ends only this helper; the calling test
    // runs on.
    void write(const char* name, const NSData& data)
    {
        ASSERT_TRUE(NSDataWriteToFile(data, NSString(dir_).stringByAppendingPathComponent(name), false));
    }
    TempFolder folder_;
    // Must stay declared after folder_: members are initialized in declaration order, and this one
    // reads the folder's path.
    std::string dir_ = folder_.path().str();
};

NSString codeOf(const std::shared_ptr<XMLTree>& tree)
{
    return XMLTree::textForElement(
        XMLTree::childElementNamed("Code", XMLTree::childElementNamed("BODY", tree->rootXMLElement())));
}

TEST_F(XMLFile, ReadsPlainAndCompressedResources)
{
    write("reply.xml", bytes(kDocument));
    write("packed.gz", *NSDataAdditions::gzipDeflate(bytes(kDocument)));
    EXPECT_EQ(codeOf(XMLTree::initWithXMLFile("reply.xml")), "0");
    EXPECT_EQ(codeOf(XMLTree::initWithXMLFile("reply", "xml")), "0");
    EXPECT_EQ(codeOf(XMLTree::initWithXMLFile("packed.gz")), "0");
    auto direct = NSDataAdditions::dataWithUncompressedContentsOfFile(NSString(dir_).stringByAppendingPathComponent("packed.gz"));
    EXPECT_EQ(direct, bytes(kDocument));
}

TEST_F(XMLFile, MissingOrDamagedResourceGivesNoRoot)
{
    write("bad.gz", bytes("not gzip"));
    EXPECT_EQ(XMLTree::initWithXMLFile("missing.xml")->rootXMLElement(), nullptr);
    EXPECT_EQ(XMLTree::initWithXMLFile("bad.gz")->rootXMLElement(), nullptr);
    // The data helper reports a missing file as no value, where the tree loader returns a tree
    // without a root.
    EXPECT_FALSE(NSDataAdditions::dataWithUncompressedContentsOfFile(NSString(dir_).stringByAppendingPathComponent("none")));
}

// A document at a URL: a file, or the body of a successful GET. A failed
// answer, bytes that are not UTF-8 or no server at all give no root.
TEST_F(XMLFile, ReadsTheDocumentAtAUrl)
{
    // The 404 body is well-formed on purpose: a loader that ignored the status would find a root
    // in it. In latin.xml the byte \xe9 announces a three-byte UTF-8 sequence but "<" follows it.
    testserver::Server server([](const testserver::Request& request, testserver::Connection& connection) {
        if (request.path == "/reply.xml") connection.send(200, kDocument);
        else if (request.path == "/latin.xml") connection.send(200, "<MSG><BODY><Code>\xe9</Code></BODY></MSG>");
        else connection.send(404, "<MSG><BODY><Code>404</Code></BODY></MSG>");
    });
    EXPECT_EQ(codeOf(XMLTree::initWithURL(NSURL::URLWithString(server.url("/reply.xml")))), "0");
    EXPECT_EQ(codeOf(XMLTree::xmlTreeWithURL(NSURL::URLWithString(server.url("/reply.xml")))), "0");
    EXPECT_EQ(server.requests().front().method, "GET");
    for (const char* path : {"/missing.xml", "/latin.xml"})
        EXPECT_EQ(XMLTree::initWithURL(NSURL::URLWithString(server.url(path)))->rootXMLElement(), nullptr) << path;
    const std::string refused = "http://127.0.0.1:" + std::to_string(testserver::Server::refusedPort()) + "/reply.xml";
    EXPECT_EQ(XMLTree::initWithURL(NSURL::URLWithString(refused))->rootXMLElement(), nullptr);
    EXPECT_EQ(XMLTree::initWithURL(nullptr)->rootXMLElement(), nullptr);

    write("reply.xml", bytes(kDocument));
    // dir_ has to be absolute here, or its first component would be read as the URL's host.
    EXPECT_EQ(codeOf(XMLTree::initWithURL(NSURL::URLWithString(NSString("file://" + dir_ + "/reply.xml")))), "0");
    EXPECT_EQ(XMLTree::initWithURL(NSURL::URLWithString(NSString("file://" + dir_ + "/none.xml")))->rootXMLElement(), nullptr);

    // A file URL carries its path percent-encoded; the file is read by the
    // decoded name.
    write("my reply.xml", bytes(kDocument));
    write("\xe5\x9b\x9e\xe5\xa4\x8d.xml", bytes(kDocument));
    // Each file is asked for twice, encoded and raw: "%20" and a plain space must both reach "my
    // reply.xml", so decoding has to leave unescaped bytes alone.
    for (const char* name : {"/my%20reply.xml", "/my reply.xml", "/%E5%9B%9E%E5%A4%8D.xml", "/\xe5\x9b\x9e\xe5\xa4\x8d.xml"})
        EXPECT_EQ(codeOf(XMLTree::initWithURL(NSURL::URLWithString(NSString("file://" + dir_ + name)))), "0") << name;
}

}  // namespace
