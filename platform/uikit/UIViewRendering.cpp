// Drawing the view tree: layers, the standard views' own drawing, snapshots.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <typeinfo>

#include "platform/uikit/NXPageCurl.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/NXDrawing.h"
#include "platform/uikit/detail/NXText.h"

namespace {

void addRoundedRect(CGContextRef c, CGRect r, CGFloat radius) { NXContextAddRoundedRect(c, r, radius, radius); }

// What is drawn is where view animations have it (UIView::presentation).
bool visible(const UIView& v) { return !v.hidden() && v.presentation().alpha > 0.01; }

// The blue of filled tracks and selected segments.
void setBlueFill(CGContextRef c) { CGContextSetRGBFillColor(c, 0.16, 0.44, 0.89, 1); }
void setOutlineStroke(CGContextRef c) { CGContextSetRGBStrokeColor(c, 0.6, 0.6, 0.6, 1); }

// Whether any of the rectangle (user space) lies within the clip: drawing
// wholly outside it would change no pixel, so it is skipped.
bool withinClip(cairo_t* cr, CGRect r)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return r.origin.x < x2 && x1 < CGRectGetMaxX(r) && r.origin.y < y2 && y1 < CGRectGetMaxY(r);
}

// A square clip is the plain rectangle: a path with extra points along its
// sides rasterises the strokes crossing them a level or two differently,
// and pixels moved from one frame to the next must match a fresh drawing.
void clipToBounds(CGContextRef c, CGRect b, CGFloat radius)
{
    if (radius <= 0) {
        CGContextClipToRect(c, b);
        return;
    }
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextClip(c);
}

// The view's own drawing under its subviews: background, contents, drawRect
// and sublayers.
void drawBody(UIView& view, CGContextRef c)
{
    const CALayer& layer = *view.layer();
    // The background and contents fill the drawn bounds; drawRect draws for
    // the bounds themselves, shown within the drawn ones.
    const CGRect b = view.presentedBounds();
    const CGFloat radius = NXBackgroundRadius(view);
    if (auto bg = view.backgroundColor(); bg && (bg->alpha > 0 || bg->patternImage())) {
        CGContextSetFillColorWithColor(c, bg);
        CGContextBeginPath(c);
        addRoundedRect(c, b, radius);
        CGContextFillPath(c);
    }
    if (layer.contents) {
        CGContextSaveGState(c);
        CGContextBeginPath(c);
        addRoundedRect(c, b, radius);
        CGContextClip(c);
        layer.contents->drawInRect(b);
        CGContextRestoreGState(c);
    }
    CGContextSaveGState(c);
    CGContextClipToRect(c, b);  // a view's own drawing never leaves its bounds
    view.drawRect(view.bounds());
    CGContextRestoreGState(c);
    layer.renderSublayersInContext(c);
}

// Over its subviews: the status bar on the key window, and the border.
void drawTop(UIView& view, CGContextRef c)
{
    const CALayer& layer = *view.layer();
    const CGRect b = view.presentedBounds();
    // The device's status bar lies over the key window's top.
    const CGRect bar = CGRectMake(b.origin.x, b.origin.y, b.size.width, kNXStatusBarHeight);
    if (auto* window = dynamic_cast<UIWindow*>(&view);
        window && window->isKeyWindow() && !UIApplication::sharedApplication().statusBarHidden() && withinClip(c->cairo(), bar))
        NXDrawStatusBar(c, bar);
    if (layer.borderWidth > 0 && layer.borderColor) {
        CGContextSetStrokeColorWithColor(c, layer.borderColor);
        CGContextSetLineWidth(c, layer.borderWidth);
        CGContextBeginPath(c);
        const CGFloat inset = layer.borderWidth / 2;
        addRoundedRect(c, CGRectInset(b, inset, inset), std::max<CGFloat>(layer.cornerRadius - inset, 0));
        CGContextStrokePath(c);
    }
}

bool renderTree(UIView& view, CGContextRef c, const UIView* stop);

// From the view's bounds' coordinates into its subview's.
void enterSubview(CGContextRef c, const UIView& sub)
{
    const NXPresentation shown = sub.presentation();
    const CGPoint origin = sub.bounds().origin;
    CGContextTranslateCTM(c, shown.center.x, shown.center.y);
    CGContextConcatCTM(c, shown.transform);
    CGContextConcatCTM(c, CATransform3DGetAffineTransform(sub.layer()->transform()));
    CGContextTranslateCTM(c, -shown.size.width / 2 - origin.x, -shown.size.height / 2 - origin.y);
}

// A subview in its own place; false once `stop` is met (see renderSubviews).
bool renderSubview(UIView& sub, CGContextRef c, const UIView* stop)
{
    if (!visible(sub)) return true;
    CGContextSaveGState(c);
    enterSubview(c, sub);
    const bool on = renderTree(sub, c, stop);
    CGContextRestoreGState(c);
    return on;
}

// Which of a view's subviews to draw: all, or of a content layer the content
// alone or what lies over it.
enum class Subviews { all, content, overContent };

// The view's subviews in order, each in its own place; false once `stop` is
// met, which is left out with everything drawn after it.
bool renderSubviews(UIView& view, CGContextRef c, const UIView* stop, Subviews which = Subviews::all)
{
    for (const auto& sub : view.subviews()) {
        if (sub.get() == stop) return false;
        if (which != Subviews::all && NXDrawnOverContentLayer(*sub) != (which == Subviews::overContent)) continue;
        if (!renderSubview(*sub, c, stop)) return false;
    }
    return true;
}

// Device pixels, as a box that rectangles in user space are added to.
struct DeviceBox {
    double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
    void add(cairo_t* cr, CGRect r)
    {
        for (double x : {CGRectGetMinX(r), CGRectGetMaxX(r)})
            for (double y : {CGRectGetMinY(r), CGRectGetMaxY(r)}) {
                double dx = x, dy = y;
                cairo_user_to_device(cr, &dx, &dy);
                x1 = std::min(x1, dx), y1 = std::min(y1, dy), x2 = std::max(x2, dx), y2 = std::max(y2, dy);
            }
    }
};

// Adds to `box` where the view's drawing can reach: its bounds, and its
// subviews' reach where it does not clip them. False when a standalone
// sublayer, which may draw anywhere, leaves the reach unknown.
bool addReach(UIView& view, CGContextRef c, DeviceBox& box)
{
    view.layoutIfNeeded();  // as drawing it would, first
    const CALayer& layer = *view.layer();
    box.add(c->cairo(), view.markedBounds());
    if (layer.masksToBounds) return true;
    if (!layer.sublayers().empty()) return false;
    for (const auto& sub : view.subviews()) {
        if (!visible(*sub)) continue;
        CGContextSaveGState(c);
        enterSubview(c, *sub);
        const bool known = addReach(*sub, c, box);
        CGContextRestoreGState(c);
        if (!known) return false;
    }
    return true;
}

// A translucent view is drawn into a group the size of the clip, which is
// cleared, filled and blended whole: clipped first to the whole pixels its
// drawing can reach, a fading label costs a label's pixels, not the frame's.
// The clip holds all the view draws, so no pixel changes.
void clipToReach(UIView& view, CGContextRef c)
{
    DeviceBox box;
    if (!addReach(view, c, box) || !(box.x1 < box.x2 && box.y1 < box.y2)) return;
    cairo_t* cr = c->cairo();
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    const double x = std::floor(box.x1), y = std::floor(box.y1);
    cairo_rectangle(cr, x, y, std::ceil(box.x2) - x, std::ceil(box.y2) - y);
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

// The view's own drawing (its body where it shows), its subviews and what
// lies over them; false once `stop` is met (see renderSubviews).
bool renderLayers(UIView& view, CGContextRef c, const UIView* stop, bool shows)
{
    if (shows) drawBody(view, c);
    else view.layer()->renderSublayersInContext(c);  // standalone layers may reach beyond the bounds
    // Content drawn as one layer, then laid over what is under it, as a
    // frame that keeps the layer apart lays it; its indicators over that.
    bool on = true;
    if (NXContentIsLayer(view)) {
        cairo_t* cr = c->cairo();
        cairo_push_group(cr);
        on = renderSubviews(view, c, stop, Subviews::content);
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        on = on && renderSubviews(view, c, stop, Subviews::overContent);
    } else {
        on = renderSubviews(view, c, stop);
    }
    if (on && shows) drawTop(view, c);
    return on;
}

// The view and its subviews; false once `stop` is met (see renderSubviews).
bool renderTree(UIView& view, CGContextRef c, const UIView* stop)
{
    view.layoutIfNeeded();
    const CALayer& layer = *view.layer();
    const CGRect b = view.presentedBounds();
    cairo_t* cr = c->cairo();
    // A view's own drawing stays within its bounds; its subviews too when it clips them.
    const bool shows = withinClip(cr, view.markedBounds());
    if (!shows && layer.masksToBounds) return true;
    CGContextSaveGState(c);
    const CGFloat alpha = view.presentation().alpha;
    const bool translucent = alpha < 1;
    if (translucent) {
        clipToReach(view, c);
        cairo_push_group(cr);
    }
    if (layer.masksToBounds) clipToBounds(c, b, layer.cornerRadius);
    bool on = true;
    if (const NXPageCurl* curl = view.pageCurl()) {
        // A transition curling over the view draws it whole from its
        // pictures, its subviews with it.
        if (shows) curl->draw(c, b);
    } else {
        on = renderLayers(view, c, stop, shows);
    }
    if (translucent) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    CGContextRestoreGState(c);
    return on;
}

// What is drawn of the view after `below`, a view inside it seen through
// plain views (whole, unturned, none drawn as a group): in the view and each
// one down to `below`, the subviews after the one holding it, and the tops
// (the status bar) of those views.
void renderOver(UIView& view, CGContextRef c, const UIView* below)
{
    view.layoutIfNeeded();
    const CALayer& layer = *view.layer();
    const CGRect b = view.presentedBounds();
    const bool shows = withinClip(c->cairo(), view.markedBounds());
    if (!shows && layer.masksToBounds) return;
    CGContextSaveGState(c);
    if (layer.masksToBounds) clipToBounds(c, b, layer.cornerRadius);
    bool over = false;
    for (const auto& sub : view.subviews()) {
        if (over) {
            renderSubview(*sub, c, nullptr);
        } else if (sub.get() == below) {
            if (NXContentIsLayer(*sub) && visible(*sub)) {
                CGContextSaveGState(c);
                enterSubview(c, *sub);
                clipToBounds(c, sub->presentedBounds(), 0);
                renderSubviews(*sub, c, nullptr, Subviews::overContent);
                CGContextRestoreGState(c);
            }
            over = true;
        } else if (below->isDescendantOfView(sub.get())) {
            CGContextSaveGState(c);
            enterSubview(c, *sub);
            renderOver(*sub, c, below);
            CGContextRestoreGState(c);
            over = true;
        }
    }
    if (shows) drawTop(view, c);
    CGContextRestoreGState(c);
}

// The view's drawing within a part of it (points from its bounds' top left),
// up to `stop`.
void drawPart(UIView* view, CGContextRef c, CGRect part, const UIView* stop)
{
    const CGRect b = view->bounds();
    CGContextSaveGState(c);
    CGContextClipToRect(c, part);
    CGContextTranslateCTM(c, -b.origin.x, -b.origin.y);
    // Behind a window is the dark screen: what no view covers shows black.
    if (dynamic_cast<UIWindow*>(view)) {
        CGContextSetRGBFillColor(c, 0, 0, 0, 1);
        CGContextFillRect(c, b);
    }
    if (visible(*view)) {
        UIGraphicsPushContext(c);
        renderTree(*view, c, stop);
        UIGraphicsPopContext();
    }
    CGContextRestoreGState(c);
}

}  // namespace

CGFloat NXBackgroundRadius(const UIView& view)
{
    const auto* field = dynamic_cast<const UITextField*>(&view);
    return std::max<CGFloat>(view.layer()->cornerRadius, field ? field->faceRadius() : 0);
}

bool NXContentIsLayer(const UIView& view)
{
    const CALayer& layer = *view.layer();
    const auto& bg = view.backgroundColor();
    return typeid(view) == typeid(UIScrollView) && layer.masksToBounds && layer.cornerRadius <= 0 && layer.borderWidth <= 0 &&
           (!bg || (bg->alpha <= 0 && !bg->patternImage())) && !layer.contents && layer.sublayers().empty();
}

void CALayer::renderInContext(CGContextRef context) const
{
    if (!owner || !context) return;
    UIGraphicsPushContext(context);
    renderTree(*owner, context, nullptr);
    UIGraphicsPopContext();
}

bool NXDrawnOverContentLayer(const UIView& view)
{
    return dynamic_cast<const NXScrollIndicator*>(&view) && view.superview() && NXContentIsLayer(*view.superview());
}

void NXSnapshotDraw(UIView* view, CGContextRef c, CGRect part) { drawPart(view, c, part, nullptr); }

void NXDrawUnder(UIView* view, const UIView* above, CGContextRef c, CGRect part) { drawPart(view, c, part, above); }

void NXDrawOver(UIView* view, const UIView* below, CGContextRef c, CGRect part)
{
    const CGRect b = view->bounds();
    CGContextSaveGState(c);
    CGContextClipToRect(c, part);
    CGContextTranslateCTM(c, -b.origin.x, -b.origin.y);
    if (visible(*view)) {
        UIGraphicsPushContext(c);
        renderOver(*view, c, below);
        UIGraphicsPopContext();
    }
    CGContextRestoreGState(c);
}

void NXDrawContentLayer(UIView* view, CGContextRef c, CGRect part)
{
    CGContextSaveGState(c);
    CGContextClipToRect(c, part);
    UIGraphicsPushContext(c);
    renderSubviews(*view, c, nullptr, Subviews::content);
    UIGraphicsPopContext();
    CGContextRestoreGState(c);
}

std::shared_ptr<UIImage> NXSnapshotImage(UIView* view, CGFloat scale)
{
    if (!view || view->bounds().size.width <= 0 || view->bounds().size.height <= 0) return nullptr;
    const CGRect b = view->bounds();
    UIGraphicsBeginImageContextWithOptions(b.size, false, scale > 0 ? scale : UIScreen::mainScreen().nativeScale());
    NXSnapshotDraw(view, UIGraphicsGetCurrentContext(), CGRectMake(0, 0, b.size.width, b.size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

bool NXSnapshotToPNG(UIView* view, const NSString& path, CGFloat scale)
{
    const auto png = UIImagePNGRepresentation(NXSnapshotImage(view, scale));
    if (!png || path.isNil()) return false;
    std::ofstream out(path.str(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return static_cast<bool>(out.flush());
}

// ---- The standard views' drawing ------------------------------------------------------

namespace nxtext {

namespace {

// Lines the label may show at this font: numberOfLines (0: any), and no
// more than its height holds.
size_t linesAllowed(const UILabel& label, const StyledText& text)
{
    const size_t fitting = linesFitting(text, label.bounds().size.height);
    return label.numberOfLines > 0 ? std::min(fitting, static_cast<size_t>(label.numberOfLines)) : fitting;
}

// The lines the whole text takes at the label's width, word or character
// wrapped as the mode breaks lines, with nothing left out.
std::vector<Line> wholeText(const UILabel& label, const StyledText& text)
{
    const bool byCharacter = label.lineBreakMode == UILineBreakModeCharacterWrap;
    return layout(text, label.bounds().size.width, byCharacter ? UILineBreakModeCharacterWrap : UILineBreakModeWordWrap, 0);
}

bool fits(const UILabel& label, const StyledText& text, const std::vector<Line>& lines)
{
    if (lines.size() > linesAllowed(label, text)) return false;
    const double width = label.bounds().size.width;
    return std::all_of(lines.begin(), lines.end(), [&](const Line& l) { return l.width <= width + 1e-6; });
}

}  // namespace

LabelText labelText(const UILabel& label)
{
    constexpr CGFloat kShrinkStep = 0.5, kSmallest = 1;
    LabelText shown{label.font ? label.font : UIFont::systemFontOfSize(17), CGRectZero, false, {}, {}};
    auto text = plain(label.text(), shown.font);
    auto whole = wholeText(label, text);
    bool fit = fits(label, text, whole);
    if (!fit && label.adjustsFontSizeToFitWidth && label.numberOfLines == 1) {
        const CGFloat floor = std::max(label.minimumFontSize.get(), kSmallest);
        for (CGFloat size = shown.font->pointSize() - kShrinkStep; !fit && size >= floor; size -= kShrinkStep) {
            shown.font = shown.font->fontWithSize(size);
            text = plain(label.text(), shown.font);
            whole = wholeText(label, text);
            fit = fits(label, text, whole);
        }
    }
    shown.cut = !fit;
    const CGRect b = label.bounds();
    const CGFloat lh = shown.font->lineHeight();
    const CGFloat height = label.numberOfLines > 0 ? std::min(b.size.height, lh * static_cast<CGFloat>(label.numberOfLines)) : b.size.height;
    const size_t allowed = linesFitting(text, height);
    // A text that fits shows as it was laid out whole: its mode would
    // break it the same way and cut nothing.
    shown.lines = fit && whole.size() <= allowed ? std::move(whole) : layout(text, b.size.width, label.lineBreakMode, allowed);
    const CGSize size = measure(shown.lines, text);
    shown.rect = CGRectMake(b.origin.x, b.origin.y + std::floor((b.size.height - size.height) / 2), b.size.width, height);
    shown.text = std::move(text);
    return shown;
}

}  // namespace nxtext

void UILabel::drawRect(CGRect rect)
{
    const NSString t = text();
    if (t.isNil() || t.str().empty()) return;
    const auto shown = nxtext::labelText(*this);
    const auto& color = highlighted && highlightedTextColor ? highlightedTextColor.get() : textColor.get();
    const auto drawLines = [&](CGPoint origin) {
        nxtext::draw(UIGraphicsGetCurrentContext(), shown.text, shown.lines, origin, shown.rect.size.width, textAlignment, false);
    };
    if (shadowColor) {
        shadowColor->setFill();
        drawLines(CGPointMake(shown.rect.origin.x + shadowOffset.get().width, shown.rect.origin.y + shadowOffset.get().height));
    }
    if (color) color->setFill();
    drawLines(shown.rect.origin);
}

void UIImageView::drawRect(CGRect rect)
{
    const auto& shown = highlighted && highlightedImage ? highlightedImage : image;
    if (!shown) return;
    const CGRect b = bounds();
    const CGSize s = shown->size();
    if (s.width <= 0 || s.height <= 0) return;
    CGRect target = b;
    if (contentMode() == UIViewContentModeScaleAspectFit || contentMode() == UIViewContentModeScaleAspectFill) {
        const CGFloat fx = b.size.width / s.width, fy = b.size.height / s.height;
        const CGFloat f = contentMode() == UIViewContentModeScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        target.size = CGSizeMake(s.width * f, s.height * f);
    } else if (contentMode() == UIViewContentModeCenter) {
        target.size = s;
    }
    target.origin = CGPointMake(CGRectGetMidX(b) - target.size.width / 2, CGRectGetMidY(b) - target.size.height / 2);
    shown->drawInRect(target);
}

void UIButton::layoutSubviews()
{
    const CGRect b = bounds();
    const CGRect content = CGRectMake(b.origin.x + contentEdgeInsets.left, b.origin.y + contentEdgeInsets.top,
                                      b.size.width - contentEdgeInsets.left - contentEdgeInsets.right,
                                      b.size.height - contentEdgeInsets.top - contentEdgeInsets.bottom);
    const auto image = currentImage();
    CGSize is = image ? image->size() : CGSizeZero;
    // An image larger than the content shrinks to fit it, keeping its shape.
    if (is.width > content.size.width || is.height > content.size.height) {
        const CGFloat scale = std::min(content.size.width / is.width, content.size.height / is.height);
        is = CGSizeMake(is.width * scale, is.height * scale);
    }
    const NSString title = currentTitle();
    const bool hasTitle = titleLabel_ && !title.isNil() && !title.str().empty();
    const CGFloat tw = hasTitle ? std::min(sizeWithFont(title, titleLabel_->font).width, std::max<CGFloat>(content.size.width - is.width, 0)) : 0;
    CGFloat x = content.origin.x;
    if (contentHorizontalAlignment == UIControlContentHorizontalAlignmentCenter) x += (content.size.width - is.width - tw) / 2;
    else if (contentHorizontalAlignment == UIControlContentHorizontalAlignmentRight) x += content.size.width - is.width - tw;
    if (imageView_) {
        imageView_->setFrame(CGRectMake(x + imageEdgeInsets.left - imageEdgeInsets.right,
                                        CGRectGetMidY(content) - is.height / 2 + imageEdgeInsets.top - imageEdgeInsets.bottom, is.width, is.height));
    }
    if (titleLabel_) {
        titleLabel_->setFrame(CGRectMake(x + is.width + titleEdgeInsets.left, content.origin.y + titleEdgeInsets.top,
                                         tw - titleEdgeInsets.left - titleEdgeInsets.right,
                                         content.size.height - titleEdgeInsets.top - titleEdgeInsets.bottom));
        titleLabel_->textAlignment = UITextAlignmentCenter;
    }
}

void UIButton::drawRect(CGRect rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    if (type_ == UIButtonTypeRoundedRect) {
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        setOutlineStroke(c);
        CGContextSetLineWidth(c, 1);
        CGContextBeginPath(c);
        addRoundedRect(c, CGRectInset(b, 0.5, 0.5), 8);
        CGContextDrawPath(c, kCGPathFillStroke);
    }
    if (auto bg = currentBackgroundImage()) bg->drawInRect(b);
}

void NXContextDrawSpinner(CGContextRef c, CGRect b, CGFloat shade, std::optional<int> step)
{
    const CGFloat r = std::min(b.size.width, b.size.height) / 2;
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, r * 0.2);
    CGContextSetLineCap(c, kCGLineCapRound);
    for (int i = 0; i < 12; ++i) {
        const CGFloat angle = -M_PI / 2 + i * M_PI / 6;
        const int behind = step ? (*step - i + 12) % 12 : i;
        CGContextSetRGBStrokeColor(c, shade, shade, shade, 1 - 0.75 * behind / 12.0);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, CGRectGetMidX(b) + std::cos(angle) * r * 0.5, CGRectGetMidY(b) + std::sin(angle) * r * 0.5);
        CGContextAddLineToPoint(c, CGRectGetMidX(b) + std::cos(angle) * r * 0.85, CGRectGetMidY(b) + std::sin(angle) * r * 0.85);
        CGContextStrokePath(c);
    }
    CGContextRestoreGState(c);
}

void UIActivityIndicatorView::drawRect(CGRect rect)
{
    NXContextDrawSpinner(UIGraphicsGetCurrentContext(), bounds(), activityIndicatorViewStyle == UIActivityIndicatorViewStyleGray ? 0.5 : 1,
                         step_);
}

void UIProgressView::drawRect(CGRect rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    const CGFloat radius = b.size.height / 2;
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    setOutlineStroke(c);
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextDrawPath(c, kCGPathFillStroke);
    setBlueFill(c);
    CGContextBeginPath(c);
    addRoundedRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width * progress_, b.size.height), radius);
    CGContextFillPath(c);
}

void UISwitch::drawRect(CGRect rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    const CGFloat radius = b.size.height / 2;
    if (on_) setBlueFill(c);
    else CGContextSetRGBFillColor(c, 0.93, 0.93, 0.93, 1);
    setOutlineStroke(c);
    CGContextSetLineWidth(c, 1);
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextDrawPath(c, kCGPathFillStroke);
    const CGFloat knob = b.size.height - 2;
    const CGFloat x = on_ ? CGRectGetMaxX(b) - 1 - knob : b.origin.x + 1;
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextBeginPath(c);
    CGContextAddEllipseInRect(c, CGRectMake(x, b.origin.y + 1, knob, knob));
    CGContextDrawPath(c, kCGPathFillStroke);
}

namespace {

// The bar style: every segment is the tint (the bars' grey-blue without
// one) with a lighter top half, titles white and bold; the pressed or
// selected segment darker. A tinted bar button is such a control.
void drawBarSegments(const UISegmentedControl& control, const std::vector<NSString>& titles, NSInteger selected)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = CGRectInset(control.bounds(), 0.5, 0.5);
    const CGFloat radius = std::min<CGFloat>(5, b.size.height / 2);
    const auto tint = control.tintColor ? control.tintColor : UIColor::colorWithRed(0.43, 0.52, 0.63, 1);
    const CGFloat w = b.size.width / static_cast<CGFloat>(titles.size());
    CGContextSaveGState(c);
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextClip(c);
    tint->setFill();
    CGContextFillRect(c, b);
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.22);
    CGContextFillRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height / 2));
    if (selected >= 0 && static_cast<size_t>(selected) < titles.size()) {
        CGContextSetRGBFillColor(c, 0, 0, 0, 0.25);
        CGContextFillRect(c, CGRectMake(b.origin.x + w * static_cast<CGFloat>(selected), b.origin.y, w, b.size.height));
    }
    CGContextRestoreGState(c);
    CGContextSetLineWidth(c, 1);
    CGContextSetRGBStrokeColor(c, tint->red * 0.6, tint->green * 0.6, tint->blue * 0.6, 1);
    for (size_t i = 1; i < titles.size(); ++i) {
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, b.origin.x + w * static_cast<CGFloat>(i), b.origin.y);
        CGContextAddLineToPoint(c, b.origin.x + w * static_cast<CGFloat>(i), CGRectGetMaxY(b));
        CGContextStrokePath(c);
    }
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextStrokePath(c);
    const auto font = UIFont::boldSystemFontOfSize(12);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    for (size_t i = 0; i < titles.size(); ++i) {
        const CGFloat h = sizeWithFont(titles[i], font).height;
        drawInRect(titles[i], CGRectMake(b.origin.x + w * static_cast<CGFloat>(i) + 2, CGRectGetMidY(b) - h / 2, w - 4, h), font,
                   UILineBreakModeTailTruncation, UITextAlignmentCenter);
    }
}

}  // namespace

void UISegmentedControl::drawRect(CGRect rect)
{
    if (titles_.empty()) return;
    if (segmentedControlStyle == UISegmentedControlStyleBar) {
        drawBarSegments(*this, titles_, selected_);
        return;
    }
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    const CGFloat radius = std::min<CGFloat>(6, b.size.height / 2);
    const CGFloat w = b.size.width / static_cast<CGFloat>(titles_.size());
    CGContextSetLineWidth(c, 1);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextFillPath(c);
    const auto font = UIFont::boldSystemFontOfSize(13);
    for (size_t i = 0; i < titles_.size(); ++i) {
        const CGRect segment = CGRectMake(b.origin.x + w * static_cast<CGFloat>(i), b.origin.y, w, b.size.height);
        const bool selected = static_cast<NSInteger>(i) == selected_;
        if (selected) {
            CGContextSaveGState(c);
            CGContextBeginPath(c);
            addRoundedRect(c, b, radius);
            CGContextClip(c);
            if (tintColor) tintColor->setFill();
            else setBlueFill(c);
            CGContextFillRect(c, segment);
            CGContextRestoreGState(c);
        }
        if (i > 0) {
            setOutlineStroke(c);
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, segment.origin.x, b.origin.y);
            CGContextAddLineToPoint(c, segment.origin.x, CGRectGetMaxY(b));
            CGContextStrokePath(c);
        }
        if (selected) CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        else CGContextSetRGBFillColor(c, 0.3, 0.3, 0.3, 1);
        const CGFloat h = sizeWithFont(titles_[i], font).height;
        drawInRect(titles_[i], CGRectMake(segment.origin.x + 2, CGRectGetMidY(segment) - h / 2, w - 4, h), font,
                   UILineBreakModeTailTruncation, UITextAlignmentCenter);
    }
    setOutlineStroke(c);
    CGContextBeginPath(c);
    addRoundedRect(c, b, radius);
    CGContextStrokePath(c);
}

void UIPageControl::drawRect(CGRect rect)
{
    if (pages_ <= 0 || (hidesForSinglePage && pages_ == 1)) return;
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    constexpr CGFloat kDot = 7;
    for (NSInteger i = 0; i < pages_; ++i) {
        CGContextSetRGBFillColor(c, 1, 1, 1, i == current_ ? 1 : 0.5);
        CGContextFillEllipseInRect(c, CGRectMake(dotCentreX(i) - kDot / 2, CGRectGetMidY(b) - kDot / 2, kDot, kDot));
    }
}

NXPixel NXImagePixelAt(const std::shared_ptr<UIImage>& image, CGPoint point)
{
    if (!image || !image->CGImage()) return {};
    cairo_surface_t* s = image->CGImage()->surface();
    cairo_surface_flush(s);
    const auto x = static_cast<long>(std::floor(point.x * image->scale())), y = static_cast<long>(std::floor(point.y * image->scale()));
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) return {};
    const unsigned char* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
    const int a = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 ? p[3] : 255;
    auto straight = [a](int v) { return a ? std::min(255, (v * 255 + a / 2) / a) : 0; };
    return NXPixel{straight(p[2]), straight(p[1]), straight(p[0]), a};
}
