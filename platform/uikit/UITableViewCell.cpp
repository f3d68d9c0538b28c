/*
 * Builds a row's subviews once and afterwards places them from a few flags. The setters for
 * editing, the Delete confirmation and the accessory view record the change and ask for a layout.
 * That layout takes the delete control's width off the left and the accessory or Delete button off
 * the right, then gives what remains to the content view and the labels. The delete control and
 * Delete button are made when first needed and then kept, going in and out of the hierarchy as the
 * flags change.
 */
#include "platform/uikit/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UITableViewParts.h"

// Each part is made only when it is absent, so calling this on a cell that already has its parts
// adds no duplicates. Labels that exist keep their fonts and alignment even if the style changes.
void UITableViewCell::setUp(UITableViewCellStyle style, const NSString& reuseIdentifier)
{
    style_ = style;
    reuseIdentifier_ = reuseIdentifier;
    const CGRect b = bounds();
    if (!contentView_) {
        contentView_ = UIView::initWithFrame(b);
        addSubview(contentView_);
    }
    if (!imageView_) {
        imageView_ = UIImageView::initWithFrame(CGRectMake(0, 0, 0, b.size.height));
        contentView_->addSubview(imageView_);
    }
    if (!textLabel_) {
        textLabel_ = UILabel::initWithFrame(CGRectMake(10, 0, b.size.width - 20, b.size.height));
        textLabel_->font = UIFont::boldSystemFontOfSize(20);
        contentView_->addSubview(textLabel_);
    }
    if (style != UITableViewCellStyleDefault && !detailTextLabel_) {
        const bool below = style == UITableViewCellStyleSubtitle;
        detailTextLabel_ = UILabel::initWithFrame(below ? CGRectMake(10, b.size.height / 2, b.size.width - 20, b.size.height / 2)
                                                        : CGRectMake(b.size.width / 2, 0, b.size.width / 2 - 10, b.size.height));
        detailTextLabel_->font = UIFont::systemFontOfSize(below ? 14 : 17);
        if (style == UITableViewCellStyleValue1) detailTextLabel_->textAlignment = UITextAlignmentRight;
        contentView_->addSubview(detailTextLabel_);
    }
    setNeedsLayout();
}

void UITableViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    // The background fills the cell at the row's height.
    if (backgroundView_) backgroundView_->setFrame(b);

    CGFloat left = 0, right = b.size.width;
    // Both conditions matter: in editing mode a row with the none or insert style gets no control,
    // and its content stays at the left edge.
    if (editing_ && editingStyle == UITableViewCellEditingStyleDelete) {
        if (!deleteControl_) deleteControl_ = UIView::initWithFrame<UITableViewCellEditControl>(CGRectZero);
        deleteControl_->setFrame(CGRectMake(0, 0, UITableViewCellEditControl::kWidth, b.size.height));
        if (!deleteControl_->superview()) addSubview(deleteControl_);
        left = UITableViewCellEditControl::kWidth;
    } else if (deleteControl_) {
        deleteControl_->removeFromSuperview();
    }
    if (confirming_) {
        if (!deleteButton_) deleteButton_ = UITableViewCellDeleteButton::make();
        const CGSize size = deleteButton_->frame().size;
        // The button keeps its own size. In a 320 by 44 cell a 64 by 30 button lands at x 246, y
        // 7, and the content ends at 246. Rounding down keeps y on a whole point.
        deleteButton_->setFrame(CGRectMake(b.size.width - 10 - size.width, std::floor((b.size.height - size.height) / 2),
                                           size.width, size.height));
        if (!deleteButton_->superview()) addSubview(deleteButton_);
        right = deleteButton_->frame().origin.x;
    } else if (deleteButton_) {
        deleteButton_->removeFromSuperview();
    }

    // The accessory stands aside in editing mode and while Delete is out.
    UIView* accessory = nullptr;
    if (!editing_ && !confirming_) {
        if (accessoryView_) {
            accessory = accessoryView_.get();
        } else if (accessoryType != UITableViewCellAccessoryNone) {
            // accessoryType is a plain field with no setter to react to a change, so each layout
            // compares it with the type last built and replaces the accessory when they differ.
            if (!standardAccessory_ || standardType_ != accessoryType) {
                if (standardAccessory_) standardAccessory_->removeFromSuperview();
                standardAccessory_ = UITableViewCellAccessory::initWithType(accessoryType);
                standardType_ = accessoryType;
            }
            accessory = standardAccessory_.get();
        }
    }
    if (standardAccessory_ && accessory != standardAccessory_.get()) standardAccessory_->removeFromSuperview();
    // A custom accessory is hidden rather than removed, because setAccessoryView is what adds it
    // and this layout would not put it back.
    if (accessoryView_) accessoryView_->setHidden(accessory != accessoryView_.get());
    if (accessory) {
        const CGSize size = accessory->frame().size;
        accessory->setFrame(CGRectMake(b.size.width - 10 - size.width, std::floor((b.size.height - size.height) / 2),
                                       size.width, size.height));
        if (accessory == standardAccessory_.get() && !standardAccessory_->superview()) addSubview(standardAccessory_);
        // Content stops 5 points short of the accessory: a 10 point wide one in a 320 point cell
        // starts at 300, so the content ends at 295.
        right = accessory->frame().origin.x - 5;
    }
    shownAccessory_ = accessory;

    if (contentView_) contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, right - left), b.size.height));
    layoutLabels(std::max<CGFloat>(0, right - left));
}

void UITableViewCell::layoutLabels(CGFloat contentWidth)
{
    // Beside each other, the labels take the row's whole height, so their text
    // sits in the middle of a row of any height.
    const bool stacked = style_ == UITableViewCellStyleSubtitle;
    auto fitWidth = [&](UILabel* label) {
        if (!label) return;
        CGRect f = label->frame();
        // The label keeps its own left edge. At x 10 in a content width of 295 it becomes 275
        // wide; a content view too narrow for it gives 0, not a negative width.
        f.size.width = std::max<CGFloat>(0, contentWidth - f.origin.x - 10);
        if (!stacked) f = CGRectMake(f.origin.x, 0, f.size.width, bounds().size.height);
        label->setFrame(f);
    };
    fitWidth(textLabel_.get());
    if (style_ == UITableViewCellStyleValue1 && detailTextLabel_) {
        detailTextLabel_->setFrame(CGRectMake(contentWidth / 2, 0, std::max<CGFloat>(0, contentWidth / 2 - 10), bounds().size.height));
    } else if (stacked) {
        fitWidth(detailTextLabel_.get());
    }
    if (!stacked || !textLabel_ || !detailTextLabel_ || !textLabel_->font ||
        !detailTextLabel_->font)
        return;
    const CGFloat titleHeight = std::ceil(textLabel_->font->lineHeight());
    const CGFloat detailHeight = std::ceil(detailTextLabel_->font->lineHeight());
    // With line heights of 24 and 17 in a 44 point row, top is 1 (1.5 rounded down), the title
    // runs from 1 to 25 and the detail from 25 to 42. In a row too low for both lines top goes
    // negative, and the pair overflows at both ends.
    const CGFloat top = std::floor((bounds().size.height - titleHeight - detailHeight) / 2);
    const CGRect title = textLabel_->frame(), detail = detailTextLabel_->frame();
    textLabel_->setFrame(CGRectMake(title.origin.x, top, title.size.width, titleHeight));
    detailTextLabel_->setFrame(CGRectMake(detail.origin.x, top + titleHeight, detail.size.width, detailHeight));
}

// Passing null just removes the old view, and the next layout goes back to accessoryType.
void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> v)
{
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::setEditing(bool editing, bool)
{
    if (editing_ == editing) return;
    editing_ = editing;
    // The Delete button must not outlive editing mode, so leaving it clears the confirmation too.
    // Entering editing mode leaves that flag alone.
    if (!editing) confirming_ = false;
    setNeedsLayout();
}

void UITableViewCell::setShowingDeleteConfirmation(bool confirming)
{
    if (confirming_ == confirming) return;
    confirming_ = confirming;
    setNeedsLayout();
    // The delete control draws its bar according to this flag, so a new layout alone would leave
    // the old bar showing.
    if (deleteControl_) deleteControl_->setNeedsDisplay();
}

// The flag is a reference to selected_ or highlighted_, so one body serves both setters, and
// setting the same value again costs no redraw.
void UITableViewCell::light(bool& flag, bool value)
{
    if (flag == value) return;
    flag = value;
    setNeedsDisplay();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> v)
{
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (!backgroundView_) return;
    backgroundView_->setFrame(bounds());
    // Index 0 puts it behind the content view and the standard parts, which were or will be added
    // above it.
    insertSubview(backgroundView_, 0);
}
