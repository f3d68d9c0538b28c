/*
 * Checks a geometry made of parts, each a run of points, from building it to reading it back.
 * Out-of-range reads give a null part or a zero point; copies own their parts, while a move hands
 * them over and empties the source. ParseGeoString turns encoded text into such a geometry and
 * returns 1, or returns 0 for text it refuses.
 */
#include "engine/model/ComplexPt.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/render/GeometryText.h"

using namespace mapengine;
using geometrytext::Absolute;
using geometrytext::Relative;

namespace {

CVArray<_VPoint, _VPoint> PointRun(std::initializer_list<_VPoint> points) {
  CVArray<_VPoint, _VPoint> out;
  for (const _VPoint& p : points) {
    out.Add(p);
  }
  return out;
}

}  // namespace

TEST(ComplexPtTest, ConstructionAndAccess) {
  CComplexPt empty;
  EXPECT_EQ(empty.GetType(), CComplexPt::kEmpty);
  EXPECT_EQ(empty.GetPartSize(), 0);
  EXPECT_EQ(empty.GetPart(0), nullptr);
  EXPECT_EQ(empty.GetPartPointCount(0), 0);
  EXPECT_EQ(empty.GetPoint(0, 0), (_VPoint{0, 0}));

  CComplexPt point(12, -34);
  EXPECT_EQ(point.GetType(), CComplexPt::kPoint);
  _VRect bound;
  point.GetBound(&bound);
  EXPECT_EQ(bound, (_VRect{12, -34, 12, -34}));
  EXPECT_EQ(point.GetPartSize(), 1);
  EXPECT_EQ(point.GetPoint(0, 0), (_VPoint{12, -34}));
  // One index past the last point, one part past the last, then a negative value for each; none
  // may read outside the arrays.
  for (auto [part, index] : {std::pair{0, 1}, {1, 0}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(point.GetPoint(part, index), (_VPoint{0, 0})) << part << "," << index;
  }
  EXPECT_EQ(point.GetPart(-1), nullptr);
  EXPECT_EQ(point.GetPartPointCount(1), 0);

  EXPECT_EQ(point.AddPart(nullptr), 0);
  auto run = PointRun({{1, 2}, {3, 4}, {5, 6}});
  EXPECT_EQ(point.AddPart(&run), 1);
  run[0] = {99, 99};  // the part is a copy
  EXPECT_EQ(point.GetPartSize(), 2);
  EXPECT_EQ(point.GetPartPointCount(1), 3);
  EXPECT_EQ(point.GetPoint(1, 0), (_VPoint{1, 2}));
  EXPECT_EQ(point.GetPoint(1, 2), (_VPoint{5, 6}));

  point.RemoveAll();
  EXPECT_EQ(point.GetType(), CComplexPt::kEmpty);
  EXPECT_EQ(point.GetPartSize(), 0);
  point.GetBound(&bound);
  EXPECT_EQ(bound, _VRect{});
}

TEST(ComplexPtTest, CopiesShareNoPart) {
  CComplexPt source(7, 8);
  auto run = PointRun({{1, 1}, {2, 2}});
  source.AddPart(&run);

  CComplexPt copy(source);
  CComplexPt assigned;
  assigned = source;
  for (CComplexPt* g : {&copy, &assigned}) {
    EXPECT_EQ(g->GetType(), CComplexPt::kPoint);
    EXPECT_EQ(g->GetPartSize(), 2);
    // Different addresses show that the part was cloned. The next line writes through the copy,
    // and the source check after the loop would read (50, 50) if the points were shared.
    EXPECT_NE(g->GetPart(1), source.GetPart(1));
    (*g->GetPart(1))[0] = {50, 50};
  }
  EXPECT_EQ(source.GetPoint(1, 0), (_VPoint{1, 1}));

  // Assignment replaces what was there; self-assignment changes nothing.
  CComplexPt other(1, 1);
  other.AddPart(&run);
  other.AddPart(&run);
  // At this point other has three parts, one from its constructor and two added, so a count of 2
  // shows that the old ones were dropped.
  other = source;
  EXPECT_EQ(other.GetPartSize(), 2);
  auto* part = source.GetPart(0);
  CComplexPt& self = source;
  source = self;
  // The same address as before shows that self-assignment did not release and rebuild the parts.
  EXPECT_EQ(source.GetPart(0), part);
  EXPECT_EQ(source.GetPartSize(), 2);
  EXPECT_EQ(source.GetPoint(0, 0), (_VPoint{7, 8}));
}

TEST(ComplexPtTest, ParseGeoString) {
  const std::string low = "-" + Absolute(100, 200) + ";";
  const std::string high = "-" + Absolute(900, 800) + ";";
  const std::string shape = "-" + Absolute(100, 200) + Relative(800, 600) + ";";
  // One kind character, the 13 characters of an absolute point ("=" and 12 digits) and the
  // semicolon. The cuts in the refused cases count on this length.
  ASSERT_EQ(low.size(), 15u);

  CComplexPt line;
  // Two corners of the bound, then the shape. The step (800, 600) from (100, 200) ends at (900,
  // 800), the second point read below.
  ASSERT_EQ(line.ParseGeoString((low + "|" + high + "|" + shape).c_str(), CComplexPt::kLine), 1);
  EXPECT_EQ(line.GetType(), CComplexPt::kLine);
  _VRect bound;
  line.GetBound(&bound);
  EXPECT_EQ(bound, (_VRect{100, 200, 900, 800}));
  ASSERT_EQ(line.GetPartSize(), 1);
  EXPECT_EQ(line.GetPoint(0, 1), (_VPoint{900, 800}));

  // One field of kind 1: one point, zero rectangle. Parsing again replaces.
  CComplexPt point = line;
  ASSERT_EQ(point.ParseGeoString(("." + Absolute(5, 6)).c_str(), CComplexPt::kPoint), 1);
  EXPECT_EQ(point.GetPartSize(), 1);
  EXPECT_EQ(point.GetPoint(0, 0), (_VPoint{5, 6}));
  point.GetBound(&bound);
  EXPECT_EQ(bound, _VRect{});

  // Some entries turn on a few characters. The trailing "|" opens an empty fourth field. The bad
  // corner keeps its length of 15 but has a ".", which is not one of the 64 digits. The bad shape,
  // cut from 23 characters to 20, loses its semicolon and two digits of the last step.
  struct Case {
    const char* name;
    std::string text;
    int kind;
  } refused[] = {
      {"one field of kind 2", "-" + Absolute(5, 6), CComplexPt::kLine},
      {"one short field", "." + Absolute(5, 6).substr(0, 12), CComplexPt::kPoint},
      {"two fields", low + "|" + high, CComplexPt::kLine},
      {"four fields", low + "|" + high + "|" + shape + "|", CComplexPt::kLine},
      {"fields of 14 and 20", low.substr(0, 14) + "|" + high + "ABCDE|" + shape, CComplexPt::kLine},
      // The second field is 15 long, but the first is too short to hold its
      // own point: decoding it must not borrow from the second.
      {"a first field of 5", low.substr(0, 5) + "|" + high + "|" + shape, CComplexPt::kLine},
      {"a bad corner", low.substr(0, 4) + "." + low.substr(5) + "|" + high + "|" + shape, CComplexPt::kLine},
      {"a bad shape", low + "|" + high + "|" + shape.substr(0, 20), CComplexPt::kLine},
      {"a shape of another kind", low + "|" + high + "|*" + shape.substr(1), CComplexPt::kLine},
  };
  for (const Case& c : refused) {
    CComplexPt g;
    EXPECT_EQ(g.ParseGeoString(c.text.c_str(), c.kind), 0) << c.name;
  }
  CComplexPt g(1, 1);
  EXPECT_EQ(g.ParseGeoString(nullptr, CComplexPt::kLine), 0);
  EXPECT_EQ(g.GetPartSize(), 1) << "a null text changes nothing";

  // Either bound field may be the 15-character one.
  CComplexPt lenient;
  // Cutting low to 14 characters drops just the semicolon and leaves its 12 digits whole, while
  // high still has 15.
  EXPECT_EQ(lenient.ParseGeoString((low.substr(0, 14) + "|" + high + "|" + shape).c_str(), CComplexPt::kLine), 1);
}

TEST(ComplexPtTest, AMovedGeometryTakesItsPartsAndLeavesItsSourceEmpty) {
  // Arrays of records move their geometry when they grow: the parts go
  // along as they are, never copied.
  CComplexPt source(7, 8);
  auto run = PointRun({{1, 1}, {2, 2}});
  source.AddPart(&run);
  // Noted before the move: finding the same point buffer and the same part afterwards proves that
  // they were handed over, not cloned.
  const auto* first = source.GetPart(0)->GetData();
  const auto* second = source.GetPart(1);
  CComplexPt moved(std::move(source));
  EXPECT_EQ(moved.GetType(), CComplexPt::kPoint);
  ASSERT_EQ(moved.GetPartSize(), 2);
  EXPECT_EQ(moved.GetPart(0)->GetData(), first);
  EXPECT_EQ(moved.GetPart(1), second);
  EXPECT_EQ(moved.GetPoint(1, 1), (_VPoint{2, 2}));
  EXPECT_EQ(source.GetType(), CComplexPt::kEmpty);  // what a move leaves behind is part of its contract
  EXPECT_EQ(source.GetPartSize(), 0);

  // Growing an array of geometries again and again keeps every one whole.
  CVArray<CComplexPt> shapes;
  // Every third shape, 67 in all, gets a second part, so neighbours differ and a mix-up during
  // growth would show in the counts checked afterwards.
  for (int i = 0; i < 200; ++i) {
    CComplexPt shape(i, -i);
    if (i % 3 == 0) {
      shape.AddPart(&run);
    }
    ASSERT_GE(shapes.Add(shape), 0);
  }
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(shapes[i].GetPartSize(), i % 3 == 0 ? 2 : 1) << i;
    EXPECT_EQ(shapes[i].GetPoint(0, 0), (_VPoint{i, -i})) << i;
  }
}
