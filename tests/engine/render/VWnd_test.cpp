/*
 * Checks a CVWnd from creation to repaint: calls before a view is attached return 0 and change
 * nothing, and a repaint afterwards reaches the shared test host.
 */
#include "engine/render/VWnd.h"

#include <gtest/gtest.h>

#include "tests/engine/support/EngineTestHost.h"

using namespace mapengine;

TEST(VWnd, AttachSizeAndRepaint) {
  CVWnd wnd;
  test::EngineTestHost& host = test::EngineTestHost::Shared();
  // The host serves the whole program, so its count may already be above zero; the checks compare
  // against this start.
  const uint64_t painted = host.ImageChanges();

  // Nothing happens before a view is attached.
  EXPECT_EQ(wnd.Invalidate(), 0);
  EXPECT_EQ(host.ImageChanges(), painted);
  EXPECT_EQ(wnd.SetWindowPos(0, 0, {320, 480}), 0);
  // The 9s are a marker that shows GetClientRect left the rectangle untouched.
  _VRect r{9, 9, 9, 9};
  wnd.GetClientRect(&r);
  EXPECT_EQ(r, (_VRect{9, 9, 9, 9}));
  EXPECT_EQ(wnd.Attach(nullptr), 0);

  int view = 0;
  ASSERT_EQ(wnd.Attach(&view), 1);
  EXPECT_TRUE(wnd.GetDC().IsValid());
  ASSERT_EQ(wnd.SetWindowPos(5, 6, {320, 480}), 1);
  wnd.GetClientRect(&r);
  EXPECT_EQ(r, (_VRect{0, 0, 320, 480}));
  EXPECT_EQ(wnd.m_x, 5);
  EXPECT_EQ(wnd.m_y, 6);
  EXPECT_EQ(wnd.GetDC().GetHandle()->bitmap->bitsPerPixel, 32);

  // An empty size keeps the old context and bitmap.
  tagDCObj* before = wnd.GetDC().GetHandle();
  EXPECT_EQ(wnd.SetWindowPos(0, 0, {640, 0}), 0);
  EXPECT_EQ(wnd.GetDC().GetHandle(), before);
  wnd.GetClientRect(&r);
  EXPECT_EQ(r.right, 320);

  EXPECT_EQ(wnd.Invalidate(), 1);
  EXPECT_EQ(host.ImageChanges() - painted, 1u);
}
