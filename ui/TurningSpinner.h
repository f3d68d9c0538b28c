#pragma once
// A large white spinner that turns for as long as it shows: it tells that
// something is under way without being about one request (the waiting screen,
// the shared loading spinner). A request's spinner is the exchange's to start
// and stop.

#include <memory>

#include "platform/uikit/UIActivityIndicatorView.h"

std::shared_ptr<UIActivityIndicatorView> turningSpinner(CGRect frame);
