#include "platform/uikit/NXPageCurl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/uikit/UIImage.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The roll's radius, a share of the view's shorter side.
constexpr double kRadiusShare = 0.12;
// How far the fold leans: its right end lies this share of the view's
// height higher, so that the bottom right corner lifts first.
constexpr double kSlant = 0.3;
// A quarter turn of the roll is drawn as this many strips, each a picture
// squeezed as that part of the roll shows from above.
constexpr int kStripsPerQuarter = 8;
// Each strip reaches this far (points) back under the one before, so that
// no seam of the view beneath shows between them.
constexpr double kOverlap = 0.75;
// The shadow the roll casts on what it uncovers: its width (points) at a
// whole roll and its darkest alpha.
constexpr double kShadowWidth = 14, kShadowAlpha = 0.35;
// The paper's back: white laid over its mirrored content.
constexpr double kBackWash = 0.8;
// The darkest shade of the roll where it turns away from the light.
constexpr double kFrontShade = 0.5, kBackShade = 0.45;
// The shadow the part laid back flat casts on the page under it: how far
// it falls (points, away from the fold) and its alpha.
constexpr double kFlapShadowOffset = 3, kFlapShadowAlpha = 0.2;

// The fold line (points q with q·n = at) and the roll over it; n points
// from the flat page towards the lifted part. `far` reaches past the view
// either way along and across it (kept small: cairo's fixed point loses the
// slant of a line between far points).
struct Fold {
    double nx = 0, ny = 1, at = 0, radius = 0, far = 0;
};

Fold foldAt(CGRect bounds, double lift)
{
    const double w = bounds.size.width, h = bounds.size.height;
    const double length = std::hypot(kSlant * h / w, 1.0);
    Fold f;
    f.nx = kSlant * h / w / length;
    f.ny = 1 / length;
    f.radius = std::min(w, h) * kRadiusShare;
    f.far = 2 * (w + h);
    // Flat, the fold touches the lower right corner; gone, every point of
    // the page lies past half a turn of the roll, laid back beyond the upper
    // left corner.
    const double flat = CGRectGetMaxX(bounds) * f.nx + CGRectGetMaxY(bounds) * f.ny;
    const double gone = bounds.origin.x * f.nx + bounds.origin.y * f.ny - kPi * f.radius;
    f.at = flat + (gone - flat) * lift;
    return f;
}

// The picture filling the bounds of the current user space.
void paintPicture(cairo_t* cr, const UIImage& picture, CGRect bounds)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture.CGImage()->surface());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, static_cast<double>(CGImageGetWidth(picture.CGImage())) / bounds.size.width,
                            static_cast<double>(CGImageGetHeight(picture.CGImage())) / bounds.size.height);
    cairo_matrix_translate(&m, -bounds.origin.x, -bounds.origin.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
}

// The points from `from` to `to` beyond the fold.
void clipToBand(cairo_t* cr, const Fold& f, double from, double to)
{
    const double ax = f.nx * (f.at + from), ay = f.ny * (f.at + from);
    const double bx = f.nx * (f.at + to), by = f.ny * (f.at + to);
    const double mx = -f.ny * f.far, my = f.nx * f.far;
    cairo_move_to(cr, ax - mx, ay - my);
    cairo_line_to(cr, ax + mx, ay + my);
    cairo_line_to(cr, bx + mx, by + my);
    cairo_line_to(cr, bx - mx, by - my);
    cairo_close_path(cr);
    cairo_clip(cr);
}

// A band of the page, [d0, d1] beyond the fold, as it shows from above: laid
// onto [x0, x1] beyond the fold (x1 < x0 mirrors it), along the fold as it
// was; under its colour, `wash` of white (the paper's back) and `shade` of
// black.
struct Band {
    double d0, d1, x0, x1;
    double wash, shade;
};

// Into the band's place: the band of the page it shows, whatever is drawn.
void enterBand(cairo_t* cr, CGRect bounds, const Fold& f, const Band& b, double reach)
{
    const double c = (b.x1 - b.x0) / (b.d1 - b.d0) - 1;
    const double t = b.x0 - b.d0 - c * (f.at + b.d0);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1 + c * f.nx * f.nx, c * f.nx * f.ny, c * f.nx * f.ny, 1 + c * f.ny * f.ny, f.nx * t, f.ny * t);
    cairo_transform(cr, &m);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
    clipToBand(cr, f, b.d0 - kOverlap, reach);
}

void drawBand(cairo_t* cr, const UIImage& page, CGRect bounds, const Fold& f, const Band& b, double reach)
{
    cairo_save(cr);
    enterBand(cr, bounds, f, b, reach);
    paintPicture(cr, page, bounds);
    if (b.wash > 0) {
        cairo_set_source_rgba(cr, 1, 1, 1, b.wash);
        cairo_paint(cr);
    }
    if (b.shade > 0) {
        cairo_set_source_rgba(cr, 0, 0, 0, b.shade);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

// Where the roll ends from above, beyond the fold: a whole quarter turn
// once the page lifted past the fold reaches round it, less while only a
// corner is lifted.
double rollReach(CGRect bounds, const Fold& f)
{
    const double lifted = CGRectGetMaxX(bounds) * f.nx + CGRectGetMaxY(bounds) * f.ny - f.at;
    return f.radius * std::sin(std::clamp(lifted / f.radius, 0.0, kPi / 2));
}

void castShadow(cairo_t* cr, CGRect bounds, const Fold& f)
{
    const double from = rollReach(bounds, f);
    if (from <= 0) return;
    const double to = from + kShadowWidth * from / f.radius;
    cairo_pattern_t* shadow = cairo_pattern_create_linear(f.nx * (f.at + from), f.ny * (f.at + from), f.nx * (f.at + to), f.ny * (f.at + to));
    cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, kShadowAlpha);
    cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
    cairo_pattern_set_extend(shadow, CAIRO_EXTEND_NONE);
    cairo_set_source(cr, shadow);
    cairo_paint(cr);
    cairo_pattern_destroy(shadow);
}

// The page lifted over the fold: flat short of it, then round the roll (its
// front turned up, then its back over it), then laid back flat on top,
// showing its back.
void drawPage(cairo_t* cr, const UIImage& page, CGRect bounds, const Fold& f)
{
    const double r = f.radius;
    cairo_save(cr);
    clipToBand(cr, f, -f.far, 0);
    paintPicture(cr, page, bounds);
    cairo_restore(cr);
    const Band flap{kPi * r, kPi * r + 1, 0, -1, kBackWash, 0};
    cairo_save(cr);
    cairo_translate(cr, -f.nx * kFlapShadowOffset, -f.ny * kFlapShadowOffset);
    enterBand(cr, bounds, f, flap, f.far);
    cairo_set_source_rgba(cr, 0, 0, 0, kFlapShadowAlpha);
    cairo_paint(cr);
    cairo_restore(cr);
    const double step = kPi / 2 / kStripsPerQuarter;
    for (int i = 0; i < 2 * kStripsPerQuarter; ++i) {
        const double a0 = step * i, a1 = step * (i + 1), middle = (a0 + a1) / 2;
        const bool back = a0 >= kPi / 2 - 1e-9;
        const Band band{r * a0, r * a1, r * std::sin(a0), r * std::sin(a1), back ? kBackWash : 0,
                        back ? kBackShade * (1 + std::cos(middle)) : kFrontShade * (1 - std::cos(middle))};
        drawBand(cr, page, bounds, f, band, band.d1);
    }
    drawBand(cr, page, bounds, f, flap, f.far);
}

}  // namespace

NXPageCurl::NXPageCurl(Way way, std::shared_ptr<UIImage> before, std::shared_ptr<UIImage> after)
    : way_(way), before_(std::move(before)), after_(std::move(after))
{
}

void NXPageCurl::draw(CGContextRef context, CGRect bounds) const
{
    if (bounds.size.width <= 0 || bounds.size.height <= 0) return;
    // Curling down is curling up played back, the picture after as the page.
    const UIImage* page = way_ == Way::Up ? before_.get() : after_.get();
    const UIImage* beneath = way_ == Way::Up ? after_.get() : before_.get();
    const double lift = way_ == Way::Up ? share_ : 1 - share_;
    cairo_t* cr = context->cairo();
    cairo_save(cr);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
    if (beneath && lift > 0) paintPicture(cr, *beneath, bounds);
    if (page && lift < 1) {
        const Fold f = foldAt(bounds, lift);
        castShadow(cr, bounds, f);
        drawPage(cr, *page, bounds, f);
    }
    cairo_restore(cr);
}
