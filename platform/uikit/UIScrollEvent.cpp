#include "platform/uikit/UIScrollEvent.h"

#include "platform/uikit/UIView.h"

CGPoint UIScrollEvent::locationInView(const UIView* view) const { return view ? view->convertPointFromView(point_, nullptr) : point_; }
