#pragma once
// The row at the end of a paged list while more may follow: its text
// centred in white, as the lists' rows are, and a small grey spinner at its
// left that turns only while the list's next page is out and is hidden at
// rest. The request that asks for the page starts and stops the spinner; a
// list keeps its one row, so however often the table draws the row again
// the spinner goes on as the request left it.

#include <memory>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UITableViewCell.h"

class MoreRowCell : public UITableViewCell {
public:
    // The row with the text, its spinner centred at x, halfway down the row.
    static std::shared_ptr<MoreRowCell> initWithText(const NSString& text, CGFloat spinnerX);

    UIActivityIndicatorView* spinner() const { return spinner_.get(); }

private:
    std::shared_ptr<UIActivityIndicatorView> spinner_;
};
