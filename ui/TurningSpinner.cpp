/*
 * Builds a large white activity indicator with the caller's frame and returns it already
 * animating.
 */
#include "ui/TurningSpinner.h"

std::shared_ptr<UIActivityIndicatorView> turningSpinner(CGRect frame)
{
    auto spinner = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->setFrame(frame);
    spinner->startAnimating();
    return spinner;
}
