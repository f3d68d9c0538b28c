/*
 * Covers a view with a dimmed sheet and a spinner, and takes it off again. The tag alone ties the
 * two calls together: initTeset puts it on the sheet and removeFromView searches for it, so the
 * caller keeps no pointer.
 */
#include "app/WaitingViewController.h"

#include "app/ScreenParts.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINib.h"
#include "ui/TurningSpinner.h"

namespace {

// The interface file: a translucent box with a spinner in the middle of the screen.
const bool registered = (UINib::registerNib(NSStringFromClass(typeid(WaitingViewController)),
                                            [](NSObject*) -> std::vector<id> {
                                                auto view = UIView::initWithFrame(overlayFrame());
                                                view->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
                                                view->addSubview(turningSpinner(CGRectMake(141, 211, 37, 37)));
                                                return {view};
                                            }),
                         true);

}  // namespace

void WaitingViewController::initTeset(UIView* view)
{
    auto waiting = UIViewController::init<WaitingViewController>();
    waiting->view()->setTag(kTag);
    view->addSubview(waiting->view());
}

void WaitingViewController::removeFromView(UIView* view)
{
    // viewWithTag also looks at the view it is called on, so a view that carries the tag itself is
    // told apart and stays. One call takes off one sheet.
    if (UIView* waiting = view->viewWithTag(kTag); waiting && waiting != view) waiting->removeFromSuperview();
}
