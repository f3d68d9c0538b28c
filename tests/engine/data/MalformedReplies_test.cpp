// Every parser against replies that are cut, damaged, of the wrong kind at
// any place, or very large: each answers with its failure or a partial
// record, never a crash (the sanitizers watch every read).
#include <climits>
#include <functional>
#include <random>

#include "engine/model/RouteRecords.h"
#include "engine/data/VJsonResultParser.h"
#include "tests/engine/data/DataTestSupport.h"
#include "tools/mapdemo/DemoReplies.h"
#include "fuzz/support/EveryParser.h"

namespace mapengine::test {
namespace {

// Puts damaged input through the parsers in three ways: good trees with one node at a time changed
// in place, texts cut or overwritten before they are read, and one reply of several megabytes.
// DemoReplies supplies the good texts and ForEachNode lists the nodes of a tree. The first two
// tests compare no results, so they pass by running to the end; the last also checks where long
// fields are cut.
class MalformedRepliesTest : public EngineTest {};

// Both damage tests loop over this list, so a new kind of reply is covered by them once it is
// added here.
std::vector<std::string> DemoReplies() {
  using namespace mapdemo;
  return {PoiSearchReply(11, "天安门"), PoiSearchReply(12, "门"), MultiPoiReply({"门", "站"}), PoiDetailReply(),
          CityInfoReply(), CurrentCityReply(), CityListReply(), PoiPointReply("前门"), PoiBkgReply(),
          GeocodeReply("前门"), ReverseGeocodeReply("天安门"), SuggestionReply("天安门"), ContentReply(),
          StateReply(), DriveRouteReply(), WalkRouteReply(), TransitReply(), BusLineDetailReply(),
          RouteAddrReply(), OfflineTaskListReply(), VersionReply(), LocationReply({1, 2})};
}

// Runs every parser over the tree, each into a fresh record.
void ForEachNode(VJson* node, const std::function<void(VJson*)>& visit) {
  // Visits a node before its children and follows the siblings in the loop, so the recursion is
  // only as deep as the nesting. A null node ends it at once.
  for (; node; node = node->next) {
    visit(node);
    ForEachNode(node->child, visit);
  }
}

TEST_F(MalformedRepliesTest, EveryNodeOfEveryReplyInEveryWrongKind) {
  // Strings as the reader leaves them in a tree: the length byte first.
  char emptyText[] = "\0";
  char oddText[] = "\1\xB0";  // half a GBK character
  // The pointers skip the length byte, so code that looks one byte before the string finds 0 or 1.
  char* empty = emptyText + 1;
  char* odd = oddText + 1;
  for (const std::string& text : DemoReplies()) {
    Reply reply(text);
    ASSERT_NE(reply.root(), nullptr) << text;
    ParseWithEvery(reply.root());
    // The nodes are gathered before any is changed, because clearing a child pointer would hide
    // everything below it from the walk.
    std::vector<VJson*> nodes;
    ForEachNode(reply.root(), [&](VJson* n) { nodes.push_back(n); });
    for (VJson* node : nodes) {
      // The copy keeps the child link as well as the value. Putting it back after the last kind
      // makes the tree whole again before the next node is tried.
      VJson saved = *node;
      struct Kind {
        int type;
        char* string;
        double number;
      } kinds[] = {{VJson_Number, nullptr, -1e300}, {VJson_String, empty, 0}, {VJson_String, odd, 0},
                   {VJson_Array, nullptr, 0},        {VJson_Object, nullptr, 0}, {VJson_NULL, nullptr, 0}};
      for (const Kind& k : kinds) {
        node->type = k.type;
        node->valuestring = k.string;
        node->valuedouble = k.number;
        // -1e300 is far outside the range of int and converting it would be undefined, so the
        // integer is set by hand.
        node->valueint = k.number < 0 ? INT_MIN : 0;
        node->child = nullptr;
        ParseWithEvery(reply.root());
      }
      *node = saved;
    }
  }
}

TEST_F(MalformedRepliesTest, CutAndDamagedReplies) {
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 random(27);
  for (const std::string& text : DemoReplies()) {
    for (size_t cut = 0; cut < text.size(); cut += 7) {
      // The root is not checked for null here, so the parsers also get whatever the reader returns
      // for an empty or broken text.
      Reply reply(text.substr(0, cut));
      ParseWithEvery(reply.root());
    }
    for (int round = 0; round < 50; ++round) {
      std::string damaged = text;
      for (int flips = 0; flips < 3; ++flips) {
        damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
      }
      Reply reply(damaged);
      ParseWithEvery(reply.root());
    }
  }
}

TEST_F(MalformedRepliesTest, OversizedRepliesAreCutToTheirFields) {
  std::string name(5000, 'N');
  std::string pois;
  for (int i = 0; i < 400; ++i) {
    pois += (i ? "," : "") + std::string("{\"name\":\"") + name + "\",\"uid\":\"" + name + "\",\"tel\":\"" + name +
            "\",\"addr\":\"" + name + ";" + name + "\",\"geo\":\"" + name + "\"}";
  }
  std::string text = "{\"result\":{\"type\":11,\"total\":400,\"wd\":\"" + name + "\"},\"content\":[" + pois + "]}";
  // Six copies of the 5000-letter name in each of 400 places come to 12 million bytes.
  ASSERT_GT(text.size(), 8000000u);
  Reply reply(text);
  ASSERT_NE(reply.root(), nullptr);
  tag_PoiResult result;
  VJsonResultParser parser;
  ASSERT_EQ(parser.ParsePoiSearchInCity(reply.root(), &result), 1);
  ASSERT_EQ(result.pois.GetSize(), 400);
  // Each expected length leaves room for a terminator, 59 letters in 60 bytes for example.
  // Building the std::string also relies on that terminator being there.
  EXPECT_EQ(std::string(result.keyword), std::string(59, 'N'));
  EXPECT_EQ(std::string(result.pois[399].name), std::string(99, 'N'));
  EXPECT_EQ(std::string(result.pois[399].uid), std::string(31, 'N'));
  EXPECT_EQ(std::string(result.pois[399].addr), std::string(99, 'N'));
  // Letters in "geo" give no point, yet the place itself is kept.
  EXPECT_EQ(result.pois[399].point.GetPartSize(), 0);
  ParseWithEvery(reply.root());
}

}  // namespace
}  // namespace mapengine::test
