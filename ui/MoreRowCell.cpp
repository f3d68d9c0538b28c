/*
 * Builds the row in one factory call: the stock cell's own label takes the text, and the spinner
 * is added to the content view, where spinner() hands it to whoever starts and stops it.
 */
#include "ui/MoreRowCell.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<MoreRowCell> MoreRowCell::initWithText(const NSString& text, CGFloat spinnerX)
{
    auto cell = UITableViewCell::initWithStyle<MoreRowCell>(UITableViewCellStyleDefault, NSString());
    cell->textLabel()->setText(text);
    cell->textLabel()->textAlignment = UITextAlignmentCenter;
    cell->textLabel()->textColor = UIColor::whiteColor();
    cell->textLabel()->setBackgroundColor(UIColor::clearColor());
    cell->spinner_ = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    // Only x is the caller's; y is half the content height at this moment, so 44 points give 22.
    cell->spinner_->setCenter(CGPointMake(spinnerX, cell->contentView()->bounds().size.height / 2));
    // It stays halfway down whatever height the table gives the row.
    cell->spinner_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    cell->contentView()->addSubview(cell->spinner_);
    return cell;
}
