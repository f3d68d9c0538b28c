// The text field's face: its border, its text, the selection and the caret.

#include <algorithm>
#include <cmath>

#include "platform/uikit/UITextField.h"

namespace {
// This much room is also kept free at the line's right end, so that a caret after the last
// character still shows.
constexpr CGFloat kCaretWidth = 2;
// The border's line is a point wide, inside the face's outer edge.
constexpr CGFloat kBorderWidth = 1;
constexpr CGFloat kRoundedFaceRadius = 6.5;
}  // namespace

CGFloat UITextField::faceRadius() const { return borderStyle == UITextBorderStyleRoundedRect ? kRoundedFaceRadius : 0; }

CGRect UITextField::textLine() const
{
    CGRect b = bounds();
    if (borderStyle == UITextBorderStyleRoundedRect || borderStyle == UITextBorderStyleLine || borderStyle == UITextBorderStyleBezel)
        b = CGRectInset(b, 7, 0);
    const CGFloat h = font ? font->lineHeight() : 0;
    // One line of text, centred and rounded down: bounds 31 high with a line height of 22 put it
    // floor(4.5) = 4 points down.
    return CGRectMake(b.origin.x, b.origin.y + std::floor((b.size.height - h) / 2), b.size.width, h);
}

NSString UITextField::shownText() const
{
    // One bullet stands for each UTF-16 unit, not each character, so caret and selection indexes
    // into text_ fit the shown text too. A surrogate pair therefore shows two bullets.
    if (!secureTextEntry || !hasText()) return text_;
    std::string bullets;
    for (NSUInteger i = 0; i < text_.length(); ++i) bullets += "\u2022";
    return NSString(bullets);
}

CGFloat UITextField::offsetOf(NSUInteger index) const
{
    // Measures the shown text up to the index, so for secure entry the offsets are those of the
    // bullets.
    return index == 0 ? 0 : sizeWithFont(shownText().substringToIndex(index), font).width;
}

CGFloat UITextField::textStartX(CGRect line, CGFloat width) const
{
    // Text longer than the field scrolls; shorter text keeps its alignment.
    if (width + kCaretWidth > line.size.width) return line.origin.x - scroll_;
    const CGFloat room = line.size.width - width;
    const CGFloat share = textAlignment == UITextAlignmentCenter ? 0.5 : textAlignment == UITextAlignmentRight ? 1 : 0;
    return line.origin.x + std::floor(room * share);
}

void UITextField::keepCaretInView()
{
    if (!editing_) return;
    const CGFloat width = hasText() ? sizeWithFont(shownText(), font).width : 0;
    const CGFloat room = textLine().size.width - kCaretWidth;
    // The same limit as in textStartX, so text that follows its alignment has no scroll left over.
    if (width <= room) {
        scroll_ = 0;
        return;
    }
    const CGFloat caret = offsetOf(caret_);
    // Moves the scroll no further than the caret needs. With room 100, the caret at 180 and scroll
    // 0, the range is 80 to 180, so the scroll becomes 80 and the caret sits at the right end.
    scroll_ = std::clamp(scroll_, caret - room, caret);
    // Keeps a shortened text from leaving a gap at the right. If the text shrinks to 120 with room
    // 100 and the caret at its end, a scroll of 150 is first cut to 120 and then to 20.
    scroll_ = std::clamp(scroll_, CGFloat(0), width - room);
}

NSUInteger UITextField::indexAt(CGPoint p) const
{
    if (!hasText()) return 0;
    const CGRect line = textLine();
    const CGFloat x = p.x - textStartX(line, sizeWithFont(shownText(), font).width);
    // The character boundary nearest the point.
    NSUInteger best = 0;
    CGFloat bestDistance = std::fabs(x);
    for (NSUInteger i = 0; i < textLength();) {
        // Stepping by whole characters keeps the caret from landing inside a surrogate pair.
        i = characterAfter(i);
        const CGFloat distance = std::fabs(offsetOf(i) - x);
        // On a tie the earlier boundary stays. With boundaries at 0, 10 and 20, an x of 14 picks
        // the one at 10.
        if (distance < bestDistance) bestDistance = distance, best = i;
    }
    return best;
}

void UITextField::drawRect(CGRect rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    if (borderStyle == UITextBorderStyleRoundedRect || borderStyle == UITextBorderStyleLine ||
        borderStyle == UITextBorderStyleBezel) {
        // The line's middle, half its width inside the face's edge.
        const CGFloat inset = kBorderWidth / 2;
        const CGRect line = CGRectInset(b, inset, inset);
        // The path runs half a point inside the edge, so its radius shrinks as much: 6.5 becomes
        // 6. A square face would give -0.5, which is raised to 0.
        const CGFloat radius = std::max<CGFloat>(faceRadius() - inset, 0);
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        CGContextBeginPath(c);
        NXContextAddRoundedRect(c, line, radius, radius);
        CGContextFillPath(c);
        CGContextSetRGBStrokeColor(c, 0.55, 0.55, 0.55, 1);
        CGContextSetLineWidth(c, kBorderWidth);
        // Filling uses up the path, so it is built again for the stroke.
        CGContextBeginPath(c);
        NXContextAddRoundedRect(c, line, radius, radius);
        CGContextStrokePath(c);
    }
    const CGRect line = textLine();
    if (!hasText()) {
        if (editing_) {
            // The caret where typing will go, before the placeholder.
            CGContextSetRGBFillColor(c, 0.26, 0.42, 0.95, 1);
            CGContextFillRect(c, CGRectMake(textStartX(line, 0), line.origin.y, kCaretWidth, line.size.height));
        }
        const NSString hint = placeholder;
        if (hint.isNil() || hint.length() == 0) return;
        CGContextSetRGBFillColor(c, 0.7, 0.7, 0.7, 1);
        drawInRect(hint, line, font, UILineBreakModeTailTruncation, textAlignment);
        return;
    }
    const NSString shown = shownText();
    // A field at rest shows its beginning and cuts the tail; while edited
    // the text scrolls to keep the caret in view.
    if (!editing_) {
        if (textColor) textColor->setFill();
        drawInRect(shown, line, font, UILineBreakModeTailTruncation, textAlignment);
        return;
    }
    const CGFloat x = textStartX(line, sizeWithFont(shown, font).width);
    CGContextSaveGState(c);
    // Scrolled text starts left of the line, by 80 points at a scroll of 80; the clip keeps it off
    // the border and the space beside it.
    CGContextClipToRect(c, CGRectMake(line.origin.x, line.origin.y, line.size.width, line.size.height));
    const NSRange selected = selectedRange();
    if (selected.length > 0) {
        const CGFloat from = offsetOf(selected.location), to = offsetOf(selected.max());
        CGContextSetRGBFillColor(c, 0.70, 0.82, 0.98, 1);
        // Painted before the text, so that the letters stay on top.
        CGContextFillRect(c, CGRectMake(x + from, line.origin.y, to - from, line.size.height));
    }
    if (textColor) textColor->setFill();
    drawAtPoint(shown, CGPointMake(x, line.origin.y), font);
    if (selected.length == 0) {
        CGContextSetRGBFillColor(c, 0.26, 0.42, 0.95, 1);
        // Right-aligned text ends at the line's edge, where the clip would hide the caret. In a
        // line from 0 to 100 it is pulled back from 100 to 98.
        CGContextFillRect(c, CGRectMake(std::min(x + offsetOf(caret_), CGRectGetMaxX(line) - kCaretWidth), line.origin.y,
                                        kCaretWidth, line.size.height));
    }
    CGContextRestoreGState(c);
}
