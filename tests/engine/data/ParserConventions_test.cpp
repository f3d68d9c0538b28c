// The readers, text operations and envelope rules every reply parser uses.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/VJsonResultParser.h"
#include "engine/model/ComplexPt.h"
#include "tests/engine/data/DataTestSupport.h"

namespace mapengine::test {
namespace {

using P = VJsonResultParser;

// Pins down the static helpers of VJsonResultParser that turn JSON nodes and raw text into bounded
// C++ values. Most tests parse a small reply, hand a node and a key to a helper, then check both
// the return code (1 for found, 0 for not) and the output. Outputs often start with a marker
// value, because the helpers differ on a miss: the keyed number readers write 0, while the array,
// string and geometry readers leave the output as it was. The tests share no state and can run in
// any order.
class ParserConventionsTest : public EngineTest {};

TEST_F(ParserConventionsTest, NumberReadersHoldValuesToTheirRanges) {
  Reply reply(R"({"n":12.7,"neg":-0.5e1,"huge":1e300,"tiny":-1e300,"s":"12","big":5e9,"minus":-3,"t":true})");
  ASSERT_NE(reply.root(), nullptr);
  struct Case {
    const char* key;
    int found;
    int asInt;
    int fromDouble;
    // The unsigned range is returned in a double because its top, 4294967295, does not fit an int.
    // Negative values are held to 0.
    double asUInt;
  } cases[] = {
      {"n", 1, 12, 12, 12.0},
      {"neg", 1, -5, -5, 0.0},
      {"huge", 1, INT_MAX, INT_MAX, 4294967295.0},
      {"tiny", 1, INT_MIN, INT_MIN, 0.0},
      {"big", 1, INT_MAX, INT_MAX, 4294967295.0},
      {"minus", 1, -3, -3, 0.0},
      {"s", 0, 0, 0, 0.0},   // numbers in strings are no numbers here
      {"t", 0, 0, 0, 0.0},
      {"absent", 0, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The marker 99 shows that the readers write even when they return 0: for "s", "t" and
    // "absent" the outputs must end up as 0.
    int i = 99, d = 99;
    double u = 99;
    EXPECT_EQ(P::GetInt(reply.root(), c.key, &i), c.found);
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(P::GetIntFromDouble(reply.root(), c.key, &d), c.found);
    EXPECT_EQ(d, c.fromDouble);
    EXPECT_EQ(P::GetUIntAsDouble(reply.root(), c.key, &u), c.found);
    EXPECT_EQ(u, c.asUInt);
  }
  // Key look-up ignores ASCII case; a node that is no object has no members.
  int i = 0;
  EXPECT_EQ(P::GetInt(reply.root(), "N", &i), 1);
  EXPECT_EQ(i, 12);
  // The root's first child is the number node of "n" itself, so looking up a key in it finds
  // nothing.
  EXPECT_EQ(P::GetInt(reply.root()->child, "n", &i), 0);
  EXPECT_EQ(P::GetInt(nullptr, "n", &i), 0);
}

TEST_F(ParserConventionsTest, TextNumbersAreClampedNeverUndefined) {
  EXPECT_EQ(P::TextToInt("12958160"), 12958160);
  // Reading stops at the first byte that is no digit, so a numeric prefix is enough, while "x1"
  // has none and gives 0.
  EXPECT_EQ(P::TextToInt("-42abc"), -42);
  EXPECT_EQ(P::TextToInt("99999999999999999999"), INT_MAX);
  EXPECT_EQ(P::TextToInt("-99999999999999999999"), INT_MIN);
  EXPECT_EQ(P::TextToInt("x1"), 0);
  EXPECT_EQ(P::TextToInt(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(P::TextToInt(W(u"131城")), 131);
  EXPECT_EQ(P::TextToInt(W(u"-7")), -7);
  // Leading white space is not skipped, unlike with atoi or strtol.
  EXPECT_EQ(P::TextToInt(W(u" 7")), 0);
  // 1e999 is beyond the range of a double and would read as infinity; the result stays finite at
  // DBL_MAX.
  EXPECT_EQ(P::TextToDouble("1e999"), DBL_MAX);
  EXPECT_EQ(P::TextToDouble("-1e999"), -DBL_MAX);
  EXPECT_EQ(P::TextToDouble("nan"), 0.0);
  // Converting NaN or an out-of-range double to int is undefined in C++, so both need an answer
  // before the cast.
  EXPECT_EQ(P::ClampToInt(std::nan("")), 0);
  EXPECT_EQ(P::ClampToInt(1e300), INT_MAX);
  // Fractions are dropped towards zero: -2.9 gives -2, where rounding down would give -3.
  EXPECT_EQ(P::ClampToInt(-2.9), -2);
}

TEST_F(ParserConventionsTest, ArrayNumbersLeaveTheOutputWhenMissing) {
  Reply reply(R"({"a":[0,1,"2"]})");
  const VJson* a = Member(reply.root(), "a");
  int out = 7;
  EXPECT_EQ(P::GetArrayInt(a, 1, &out), 1);
  EXPECT_EQ(out, 1);
  // From here every call must fail: a string element, an index past the end, a negative index, and
  // an object in place of the array. The 1 read before has to survive them all.
  EXPECT_EQ(P::GetArrayInt(a, 2, &out), 0);
  EXPECT_EQ(P::GetArrayInt(a, 3, &out), 0);
  EXPECT_EQ(P::GetArrayInt(a, -1, &out), 0);
  EXPECT_EQ(P::GetArrayInt(reply.root(), 0, &out), 0);
  EXPECT_EQ(out, 1);
}

TEST_F(ParserConventionsTest, StringsAreCutOnWholeGbkCharacters) {
  std::string longText(150, 'a');
  // 98 ASCII bytes then a Chinese character: its two bytes do not fit into
  // the 99 bytes a field of 100 holds, so the field ends before it.
  std::string edge = std::string(98, 'b') + "\xE4\xB8\xAD";  // U+4E2D in UTF-8
  Reply reply("{\"long\":\"" + longText + "\",\"edge\":\"" + edge + "\",\"n\":5,\"cn\":\"中文\"}");
  ASSERT_NE(reply.root(), nullptr);
  char field[100];
  std::memset(field, 0, sizeof field);
  EXPECT_EQ(P::GetString(reply.root(), "long", field, sizeof field), 1);
  EXPECT_EQ(std::string(field), std::string(99, 'a'));
  EXPECT_EQ(field[99], 0);

  // Filled with 'x' so that the comparison holds only if the terminator is written directly after
  // the 98 bytes.
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(P::GetString(reply.root(), "edge", field, sizeof field), 1);
  EXPECT_EQ(std::string(field), std::string(98, 'b'));

  // Two characters of two bytes and the terminator fill the five bytes exactly. With four bytes,
  // only three are left for text and the second character is dropped whole.
  char small[5] = {};
  EXPECT_EQ(P::GetString(reply.root(), "cn", small, sizeof small), 1);
  EXPECT_EQ(G(small), u"中文");
  char tiny[4] = {};
  EXPECT_EQ(P::GetString(reply.root(), "cn", tiny, sizeof tiny), 1);
  EXPECT_EQ(G(tiny), u"中");

  // A lead byte that lost its second byte is left out.
  Reply lone(R"({"lone":"a\u4e2d"})");
  // The escape becomes the three UTF-8 bytes E4 B8 AD. Read in pairs, E4 B8 counts as one
  // character and AD is left without a partner.
  char bytes[10] = {};
  EXPECT_EQ(P::GetString(lone.root(), "lone", bytes, sizeof bytes), 1);
  EXPECT_STREQ(bytes, "a\xE4\xB8");

  // Missing, wrong kind, no field or a width below 2: nothing is written.
  char kept[8] = "kept";
  EXPECT_EQ(P::GetString(reply.root(), "n", kept, sizeof kept), 0);
  EXPECT_EQ(P::GetString(reply.root(), "absent", kept, sizeof kept), 0);
  EXPECT_EQ(P::GetString(reply.root(), "cn", kept, 1), 0);
  EXPECT_EQ(P::GetString(reply.root(), "cn", nullptr, 8), 0);
  EXPECT_STREQ(kept, "kept");
}

TEST_F(ParserConventionsTest, WholeCharactersAreCutAlikeWhateverMixOfBytesLeadsUpToTheCut) {
  // Texts made of ASCII, GBK pairs (one with an ASCII second byte) and
  // escapes whose UTF-8 bytes pair up differently, cut at every width: the
  // field holds the longest run of whole characters, read one by one from
  // the start, that leaves room for the terminator.
  const char* const pieces[] = {"a", "bcdefghi", "\xB1\xB2", "\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA", "\xB1" "a",
                                "\\u4e2d", "\\u00e9"};
  // A plain model of the cut to compare with. A byte from 0x80 up takes the next byte with it,
  // whatever that is. For "a\xB1\xB2" and width 3, the "a" fits, the pair would need 3 bytes where
  // 2 are free, and the result is "a"; width 4 holds everything.
  auto expected = [](const std::string& text, size_t width) {
    size_t n = 0;
    while (n < text.size()) {
      const size_t size = static_cast<unsigned char>(text[n]) >= 0x80 ? 2 : 1;
      if (n + size > text.size() || n + size > width - 1) {
        break;
      }
      n += size;
    }
    return text.substr(0, n);
  };
  // A fixed seed gives the same 300 texts on every run, so a failure can be repeated.
  unsigned seed = 1;
  for (int t = 0; t < 300; ++t) {
    std::string json = "{\"s\":\"";
    for (int k = static_cast<int>(seed % 9); k > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      json += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    // Steps the seed even when no piece was drawn. Otherwise a seed divisible by 9 would give an
    // empty text in all later rounds.
    seed = seed * 1103515245u + 12345u;
    json += "\"}";
    VJson* root = VJson_Parse(json.c_str());
    ASSERT_NE(root, nullptr) << json;
    // The expectation starts from the parsed string, since the escapes in the JSON source have
    // become bytes by now.
    const std::string text = root->child->valuestring;
    // From the smallest width that is written at all to one byte more than the text and its
    // terminator need.
    for (int width = 2; width <= static_cast<int>(text.size()) + 2; ++width) {
      std::vector<char> field(static_cast<size_t>(width), 0);
      ASSERT_EQ(P::GetString(root, "s", field.data(), width), 1);
      ASSERT_EQ(std::string(field.data()), expected(text, static_cast<size_t>(width))) << json << " " << width;
    }
    VJson_Delete(root);
  }
}

TEST_F(ParserConventionsTest, RepeatedItemsCollapseOnlyBetweenNeighbours) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"a;a;b", "a;b"}, {"a;b;", "a;b;"}, {"a;a;", "a;"},     {";a", "a"},
      {"a;b;a", "a;b;a"}, {"", ""},     {"abc", "abc"},       {";;;", ""},
      {"aa;a;a;ab", "aa;a;ab"},
  };
  for (const Case& c : cases) {
    char text[32];
    std::strcpy(text, c.text);
    // Works in place, hence the writable copy. Whole items are compared, so "aa;a;a;ab" loses only
    // the second "a".
    P::RemoveRepeatedItems(text);
    EXPECT_STREQ(text, c.result) << c.text;
  }
  // Collapsing happens on a copy before the text is cut to the field.
  Reply reply(R"({"addr":"王府井大街;王府井大街;东城区"})");
  char addr[100] = {};
  EXPECT_EQ(P::GetString(reply.root(), "addr", addr, sizeof addr, 1), 1);
  EXPECT_EQ(G(addr), u"王府井大街;东城区");
}

TEST_F(ParserConventionsTest, TelephonesKeepTheirAsciiPrefix) {
  std::string tel = "010 65116400 " + Gbk(u"转总机");
  std::vector<char> text(tel.begin(), tel.end());
  text.push_back(0);
  // The return value is the length before the cut, here 19 bytes, while 13 remain in the text.
  EXPECT_EQ(P::CutAtNonAscii(text.data()), static_cast<int>(tel.size()));
  EXPECT_STREQ(text.data(), "010 65116400 ");
}

TEST_F(ParserConventionsTest, GeometryKindIsChosenFromTheTextShape) {
  // 20 bytes beginning with "." with ";" at byte 14: one point.
  Reply reply(R"({"p15":".=BAAAAACAAAAA;","p20":".=BAAAAACAAAAA;xxxxx","short":".=BAAAAACAAA;",)"
              R"("odd":"?=BAAAAACAAAAA;xxxxx","n":3})");
  ASSERT_NE(reply.root(), nullptr);
  for (const char* key : {"p15", "p20"}) {
    CComplexPt geo;
    EXPECT_EQ(P::GetGeo(reply.root(), key, &geo), 1) << key;
    EXPECT_EQ(geo.GetType(), 1);
    ASSERT_EQ(geo.GetPartSize(), 1);
    EXPECT_EQ(geo.GetPoint(0, 0), (_VPoint{1, 2}));
  }
  for (const char* key : {"short", "odd", "n", "absent"}) {
    // Starts at a known point so that a failed read can be seen to leave the geometry alone.
    CComplexPt geo(5, 6);
    EXPECT_EQ(P::GetGeo(reply.root(), key, &geo), 0) << key;
    EXPECT_EQ(geo.GetPoint(0, 0), (_VPoint{5, 6})) << key;
  }
}

TEST_F(ParserConventionsTest, EnvelopeTypeAndError) {
  struct Case {
    const char* text;
    int typeFound;
    int type;
    int error;
  } cases[] = {
      {R"({"Result":{"Type":2,"error":4}})", 1, 2, 4},
      {R"({"result":{"type":11}})", 1, 11, 0},
      {R"({"result":[{"type":11,"error":3}]})", 0, -1, 0},
      {R"({"result":{"type":"11","error":"3"}})", 0, -1, 0},
      {R"([1,2])", 0, -1, 0},
  };
  for (const Case& c : cases) {
    Reply reply(c.text);
    ASSERT_NE(reply.root(), nullptr) << c.text;
    int type = -1, error = -1;
    EXPECT_EQ(P::GetResultType(reply.root(), &type), c.typeFound) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    // Unlike the type, which stays at -1 when it is not found, the error is set to 0, so a reply
    // without a usable error code reads as no error.
    P::GetResultError(reply.root(), &error);
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace mapengine::test
