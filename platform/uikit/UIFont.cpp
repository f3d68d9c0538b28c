/*
 * Turns strings into shaped lines of glyphs, measures them and draws them with cairo. A string is
 * decoded into characters that each carry a style index; layout shapes whole paragraphs for their
 * advances, breaks lines from those, then finishes each line as shown and cuts the last one where
 * the mode asks. The string functions at the end chain these steps for text of one style. Layout,
 * drawing and the font metrics hold the text lock, while the helpers in the unnamed namespaces
 * rely on their caller holding it.
 */
#include "platform/uikit/UIFont.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/detail/NXFonts.h"
#include "platform/uikit/detail/NXShaping.h"
#include "platform/uikit/detail/NXText.h"

using nxtext::textLock;

namespace {

// Face metrics come in font units: 1024 units of a 2048-unit em at 16 points make 8 points.
double unitsToPoints(FT_Face face, double units, double size) { return units * size / face->units_per_EM; }

FT_Face systemFT(bool bold)
{
    const nxtext::Face* face = nxtext::systemFace(bold);
    return face ? face->ft : nullptr;
}

}  // namespace

void NXOpenFacesAhead() { nxtext::openFacesAhead(); }

// Only these two spellings count, so a name with BOLD in capitals is taken as regular.
bool UIFont::isBold() const { return fontName_.str().find("Bold") != std::string::npos || fontName_.str().find("bold") != std::string::npos; }

CGFloat UIFont::ascender() const
{
    std::lock_guard lock(textLock());
    FT_Face f = systemFT(isBold());
    return f ? unitsToPoints(f, f->ascender, pointSize_) : pointSize_;
}

CGFloat UIFont::descender() const
{
    std::lock_guard lock(textLock());
    FT_Face f = systemFT(isBold());
    return f ? unitsToPoints(f, f->descender, pointSize_) : 0;
}

CGFloat UIFont::lineHeight() const
{
    std::lock_guard lock(textLock());
    FT_Face f = systemFT(isBold());
    // Without a face the point size stands in, so linesFitting still has a height to divide by.
    return f ? unitsToPoints(f, f->height, pointSize_) : pointSize_;
}

// ---- The text engine ----------------------------------------------------------

namespace nxtext {

namespace {

constexpr char32_t kEllipsis = 0x2026;

// Decodes UTF-8 and rejects nothing: a byte that cannot lead a sequence stands for itself, and a
// sequence cut off by the end of the string gives the bits it had. The bytes E2 80 A6 have n = 3:
// the lead leaves 2, the next byte makes it 0x80, the last 0x2026.
std::u32string decode(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// A line may break on either side of these characters, since such text has no spaces between
// words.
bool isCJK(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }

// What breaking and cutting lines need of each character, from the shaping
// of its whole paragraph: a cluster's advance sits on its first character.
struct Advances {
    // Holds one entry more than there are characters, so a range costs one subtraction: advances
    // 5, 6, 7 give 0, 5, 11, 18, and of(1, 3) is 13.
    std::vector<double> before;  // advances of the characters before each one
    double of(size_t begin, size_t end) const { return before[end] - before[begin]; }
    double at(size_t i) const { return of(i, i + 1); }
    // Each paragraph as shaped whole: a line that shows one as it is (most
    // lines of a label) takes its runs instead of being shaped again.
    struct Paragraph {
        size_t begin = 0, end = 0;
        std::vector<GlyphRun> runs;
    };
    std::vector<Paragraph> paragraphs;
    const Paragraph* shownWhole(const Line& line, const StyledText& text) const
    {
        // A blank at the end rules the paragraph out, because lineChars drops it while the
        // paragraph's runs still contain it.
        const bool asItIs = !line.ellipsisAtStart && !line.ellipsisAtEnd && line.middleResume <= line.middleCut &&
                            line.end > line.begin && !isBlank(text.chars[line.end - 1]);
        if (!asItIs) return nullptr;
        for (const auto& p : paragraphs)
            if (p.begin == line.begin && p.end == line.end) return &p;
        return nullptr;
    }
};

// Shapes one paragraph at a time. Newlines are never shaped and keep an advance of 0, and an empty
// paragraph gets no entry.
Advances advancesOf(const StyledText& text)
{
    const size_t n = text.chars.size();
    std::vector<double> advance(n, 0);
    Advances a;
    for (size_t p = 0; p < n;) {
        size_t q = p;
        while (q < n && text.chars[q] != '\n') ++q;
        if (q > p) {
            const std::u32string chars = text.chars.substr(p, q - p);
            const std::vector<size_t> style(text.style.begin() + static_cast<std::ptrdiff_t>(p), text.style.begin() + static_cast<std::ptrdiff_t>(q));
            auto& paragraph = a.paragraphs.emplace_back(Advances::Paragraph{p, q, shapeRuns(chars, style, text.styles, readsRightToLeft(chars, 0, chars.size()))});
            // Clusters count from the paragraph's start, hence the added p. Glyphs that share a
            // cluster add up on one character.
            for (const auto& run : paragraph.runs)
                for (const auto& g : run.glyphs) advance[p + g.cluster] += g.advance;
        }
        p = q + 1;
    }
    a.before.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) a.before[i + 1] = a.before[i] + advance[i];
    return a;
}

// The characters a line shows, in logical order, ellipsis included; trailing
// blanks take no room and are left out.
struct LineChars {
    std::u32string chars;
    std::vector<size_t> style;
    void add(char32_t c, size_t s)
    {
        chars.push_back(c);
        style.push_back(s);
    }
};

LineChars lineChars(const Line& line, const StyledText& text)
{
    LineChars out;
    const size_t n = text.chars.size();
    // The style for an ellipsis with no character beside it. An empty line after a final newline
    // begins at n, so it borrows the last character's style.
    const size_t styleAt = line.begin < n ? text.style[line.begin] : (n == 0 ? 0 : text.style.back());
    if (line.ellipsisAtStart) out.add(kEllipsis, styleAt);
    for (size_t i = line.begin; i < line.end; ++i) {
        // The hidden middle becomes one ellipsis. With a cut at 4 and a resume at 7, characters 0
        // to 3 are followed by the ellipsis, and i is set to 6 so that the loop's step lands on 7.
        if (line.middleResume > line.middleCut && i == line.middleCut) {
            out.add(kEllipsis, text.style[i]);
            i = line.middleResume - 1;
            continue;
        }
        out.add(text.chars[i], text.style[i]);
    }
    if (line.ellipsisAtEnd) out.add(kEllipsis, line.end > line.begin ? text.style[line.end - 1] : styleAt);
    // Blanks before a closing ellipsis stay, since the ellipsis is then the last character.
    while (!out.chars.empty() && isBlank(out.chars.back())) {
        out.chars.pop_back();
        out.style.pop_back();
    }
    return out;
}

// Shapes the line as it is drawn and measures it.
void finishLine(Line& line, const StyledText& text, const Advances& advances)
{
    const auto shown = lineChars(line, text);
    const auto* whole = advances.shownWhole(line, text);
    line.runs = whole ? whole->runs : shapeRuns(shown.chars, shown.style, text.styles, line.rtl);
    line.width = 0;
    for (const auto& run : line.runs) line.width += run.width;
    line.ascent = 0;
    line.height = 0;
    std::vector<size_t> styles = shown.style;
    // An empty line still needs a height, so it takes the style of the character at its beginning,
    // its newline for instance, or else the first style.
    if (styles.empty()) styles.push_back(line.begin < text.style.size() ? text.style[line.begin] : 0);
    // The tallest style sets the line. Only the system faces are asked, so characters shaped with
    // another face do not change the spacing.
    for (size_t s : styles) {
        const auto& f = text.styles[s].font;
        FT_Face face = systemFT(f->isBold());
        if (!face) continue;
        line.ascent = std::max(line.ascent, unitsToPoints(face, face->ascender, f->pointSize()));
        line.height = std::max(line.height, unitsToPoints(face, face->height, f->pointSize()));
    }
}

// Leaves out one cluster at a time until the line fits or nothing is left to drop: from the end,
// from the start, or from a gap widening in the middle. The line may end as a lone ellipsis wider
// than the width.
void truncate(Line& line, double width, UILineBreakMode mode, const StyledText& text, const Advances& advances)
{
    // A line far too wide is cut on the paragraph's advances alone, and
    // shaped only once it is within about an em of fitting, so a long
    // paragraph is not shaped again for every character left out.
    double em = 0;
    for (const auto& s : text.styles) em = std::max(em, s.font->pointSize());
    auto fits = [&] {
        double rough = advances.of(line.begin, line.end);
        if (line.middleResume > line.middleCut) rough -= advances.of(line.middleCut, line.middleResume);
        // With a width of 100 and 17-point text, 400 points of characters are refused unshaped,
        // while anything up to 117 is shaped and truly measured.
        if (rough > width + em) return false;
        finishLine(line, text, advances);
        return line.width <= width;
    };
    // Cuts fall between clusters: never half an emoji or a letter without its mark.
    auto continues = [&](size_t i) { return continuesCluster(text.chars, i); };
    // Steps at least once, so every pass of the loops below makes progress.
    auto back = [&](size_t& i, size_t floor) {
        do --i;
        while (i > floor && continues(i));
    };
    auto forward = [&](size_t& i, size_t ceiling) {
        do ++i;
        while (i < ceiling && continues(i));
    };
    if (mode == UILineBreakModeTailTruncation) {
        line.ellipsisAtEnd = true;
        while (!fits() && line.end > line.begin) back(line.end, line.begin);
    } else if (mode == UILineBreakModeHeadTruncation) {
        line.ellipsisAtStart = true;
        while (!fits() && line.begin < line.end) forward(line.begin, line.end);
    } else {
        // The gap opens at the middle and then grows left and right in turn: ten single characters
        // start with a cut at 5 and a resume at 6, then the cut goes to 4, then the resume to 7.
        line.middleCut = line.begin + (line.end - line.begin) / 2;
        while (line.middleCut > line.begin && continues(line.middleCut)) --line.middleCut;
        line.middleResume = line.middleCut;
        forward(line.middleResume, line.end);
        bool fromLeft = true;
        while (!fits() && (line.middleCut > line.begin || line.middleResume < line.end)) {
            // Once one side is used up, the other gives way on every turn.
            if ((fromLeft && line.middleCut > line.begin) || line.middleResume >= line.end) back(line.middleCut, line.begin);
            else forward(line.middleResume, line.end);
            fromLeft = !fromLeft;
        }
    }
    // The rough test can refuse a line without shaping it, so the runs and width are brought up to
    // date here however the loop ended.
    finishLine(line, text, advances);
}

}  // namespace

// A nil string becomes empty text, and a missing font the 17-point system font. There is always
// one style, which the callers that read styles.front() depend on.
StyledText plain(const NSString& s, const UIFontRef& font)
{
    StyledText t;
    t.chars = decode(s.isNil() ? std::string() : s.str());
    t.style.assign(t.chars.size(), 0);
    t.styles.push_back(Style{font ? font : UIFont::systemFontOfSize(17), nullptr});
    return t;
}

namespace {
size_t gLayoutsMade = 0;  // under the text lock
}  // namespace

size_t layoutsMade()
{
    std::lock_guard lock(textLock());
    return gLayoutsMade;
}

std::vector<Line> layout(const StyledText& text, double width, UILineBreakMode mode, size_t maxLines)
{
    std::lock_guard lock(textLock());
    ++gLayoutsMade;
    const auto advances = advancesOf(text);
    const auto& chars = text.chars;
    const size_t n = chars.size();
    // Clipping and the truncating modes break at words too; only character wrap fills each line to
    // the last character that fits.
    const bool wordWrap = mode != UILineBreakModeCharacterWrap;
    auto breakAfter = [&](size_t j) {
        if (continuesCluster(chars, j + 1)) return false;
        return isBlank(chars[j]) || isCJK(chars[j]) || (j + 1 < n && isCJK(chars[j + 1]));
    };

    std::vector<Line> lines;
    std::vector<size_t> paragraphEnds;
    for (size_t p = 0;;) {
        size_t q = p;
        while (q < n && chars[q] != '\n') ++q;
        const bool rtl = readsRightToLeft(chars, p, q);
        size_t i = p;
        // Runs at least once, so an empty paragraph makes an empty line: empty text has one line,
        // and text ending in a newline has an empty last one.
        do {
            const size_t start = i;
            double w = 0;
            size_t lastBreak = 0, j = i;
            for (; j < q; ++j) {
                const double advance = advances.at(j);
                // Blanks may run past the width, as they take no room at a line's end. A line
                // always takes its first character, or a width too small for it would never let
                // the loop advance.
                if (w + advance > width && j > start && !isBlank(chars[j]) && !continuesCluster(chars, j)) break;
                w += advance;
                if (breakAfter(j)) lastBreak = j + 1;
            }
            size_t end = j;
            // Goes back to the last allowed break. With a width of 50 and advances of 10, "aaa
            // bbbb" overflows at index 5 and returns to 4, so "bbbb" starts the next line. A word
            // with no break in it is split where it overflows.
            if (j < q && wordWrap && lastBreak > start) end = lastBreak;
            Line line;
            line.begin = start;
            line.end = end;
            line.rtl = rtl;
            lines.push_back(line);
            paragraphEnds.push_back(q);
            i = end;
            if (wordWrap)
                while (i < q && isBlank(chars[i])) ++i;
        } while (i < q);
        if (q >= n) break;
        p = q + 1;
    }

    // A maxLines of 0 means no limit.
    const bool cut = maxLines > 0 && lines.size() > maxLines;
    if (cut) lines.resize(maxLines);
    for (auto& line : lines) finishLine(line, text, advances);
    const bool truncating = mode == UILineBreakModeHeadTruncation || mode == UILineBreakModeTailTruncation ||
                            mode == UILineBreakModeMiddleTruncation;
    if (truncating && !lines.empty()) {
        Line& last = lines.back();
        // The last line kept takes in the rest of its own paragraph, so head and middle truncation
        // can show the paragraph's real end. Dropped later paragraphs do not count: if only they
        // are missing and the line fits, no ellipsis appears.
        const size_t paragraphEnd = paragraphEnds[lines.size() - 1];
        const bool more = cut && paragraphEnd > last.end;
        if (more) last.end = paragraphEnd;
        finishLine(last, text, advances);
        if (more || last.width > width) truncate(last, width, mode, text, advances);
    }
    return lines;
}

// Uses the first style's line height: 40 points over 18 give 2 lines, and 10 points still give 1.
// The small addition keeps a height that is an exact multiple from losing a line to rounding.
size_t linesFitting(const StyledText& text, double height)
{
    const double lh = text.styles.front().font->lineHeight();
    if (lh <= 0) return 0;
    const double lines = std::floor(height / lh + 1e-9);
    // Written as a negation so that a height that is not a number also ends here, with the 0 that
    // layout reads as no limit.
    if (!(lines < 1e9)) return 0;  // no useful bound (also "largest float")
    return std::max<size_t>(1, static_cast<size_t>(std::max(lines, 1.0)));
}

CGSize measure(const std::vector<Line>& lines, const StyledText& text)
{
    double w = 0, h = 0;
    for (const auto& l : lines) {
        w = std::max(w, l.width);
        h += l.height;
    }
    // Rounds up to whole points, but lets 20.0000000001 stay 20 rather than become 21.
    return CGSizeMake(std::ceil(w - 1e-9), std::ceil(h - 1e-9));
}

namespace {

void drawRun(CGContextRef c, const GlyphRun& run, const Style& style, double x, double baseline, bool yUp)
{
    if (!run.face || !run.face->cairo || run.glyphs.empty()) return;
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(run.glyphs.size());
    for (const auto& g : run.glyphs) {
        // Glyph offsets point up from the baseline, so they are subtracted where y grows downward.
        // Here x is this function's own copy; draw moves on by the run's width.
        glyphs.push_back(cairo_glyph_t{g.index, x + g.x, yUp ? baseline + g.y : baseline - g.y});
        x += g.advance;
    }
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    CGContext::Paint paint = c->state().fill;
    // A style's own colour wins over the context's fill.
    if (style.color) paint = CGContext::Paint{style.color->red, style.color->green, style.color->blue, style.color->alpha, style.color->patternImage()};
    c->useSource(paint);
    cairo_set_font_face(cr, run.face->cairo);
    const double size = style.font->pointSize();
    cairo_matrix_t m;
    // The negative scale keeps the glyphs upright when the context's y axis points up.
    cairo_matrix_init_scale(&m, size, yUp ? -size : size);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting, outlines and metrics are not rounded to the pixel grid, so they scale
    // evenly with the point size.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, c->state().antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
}

}  // namespace

void draw(CGContextRef c, const StyledText& text, const std::vector<Line>& lines, CGPoint origin, double width,
          UITextAlignment alignment, bool yUp)
{
    if (!c) return;
    std::lock_guard lock(textLock());
    double top = 0;
    for (const auto& line : lines) {
        double x = origin.x;
        // Alignment needs a bounded width: a 60-point line in 100 points moves by 20 when centred
        // and 40 when set right. A centred line that is too wide sticks out equally on both sides.
        if (width < kUnbounded) {
            if (alignment == UITextAlignmentCenter) x += (width - line.width) / 2;
            else if (alignment == UITextAlignmentRight) x += width - line.width;
        }
        // The origin is the top of the first line in both directions; with y up, later lines go to
        // smaller y.
        const double baseline = yUp ? origin.y - top - line.ascent : origin.y + top + line.ascent;
        for (const auto& run : line.runs) {
            drawRun(c, run, text.styles[run.style], x, baseline, yUp);
            x += run.width;
        }
        top += line.height;
    }
}

}  // namespace nxtext

// ---- String drawing -----------------------------------------------------------------

using namespace nxtext;

CGSize sizeWithFont(const NSString& s, const UIFontRef& font)
{
    const auto text = plain(s, font);
    // Empty text has no width but keeps the height of one line.
    if (text.chars.empty()) return CGSizeMake(0, std::ceil(text.styles.front().font->lineHeight() - 1e-9));
    return measure(layout(text, kUnbounded, UILineBreakModeClip, 1), text);
}

CGSize sizeWithFont(const NSString& s, const UIFontRef& font, CGFloat width, UILineBreakMode mode)
{
    const auto text = plain(s, font);
    return measure(layout(text, width, mode, 1), text);
}

CGSize sizeWithFont(const NSString& s, const UIFontRef& font, CGSize size)
{
    return sizeWithFont(s, font, size, UILineBreakModeWordWrap);
}

CGSize sizeWithFont(const NSString& s, const UIFontRef& font, CGSize size, UILineBreakMode mode)
{
    const auto text = plain(s, font);
    return measure(layout(text, size.width, mode, linesFitting(text, size.height)), text);
}

CGSize drawAtPoint(const NSString& s, CGPoint point, const UIFontRef& font)
{
    return drawAtPoint(s, point, kUnbounded, font, UILineBreakModeClip);
}

CGSize drawAtPoint(const NSString& s, CGPoint point, CGFloat width, const UIFontRef& font, UILineBreakMode mode)
{
    const auto text = plain(s, font);
    const auto lines = layout(text, width, mode, 1);
    // The width has done its work in layout; drawing unbounded keeps the line's left edge at the
    // point.
    draw(UIGraphicsGetCurrentContext(), text, lines, point, kUnbounded, UITextAlignmentLeft, false);
    return measure(lines, text);
}

CGSize drawInRect(const NSString& s, CGRect rect, const UIFontRef& font)
{
    return drawInRect(s, rect, font, UILineBreakModeWordWrap, UITextAlignmentLeft);
}

CGSize drawInRect(const NSString& s, CGRect rect, const UIFontRef& font, UILineBreakMode mode)
{
    return drawInRect(s, rect, font, mode, UITextAlignmentLeft);
}

CGSize drawInRect(const NSString& s, CGRect rect, const UIFontRef& font, UILineBreakMode mode, UITextAlignment alignment)
{
    const auto text = plain(s, font);
    const auto lines = layout(text, rect.size.width, mode, linesFitting(text, rect.size.height));
    draw(UIGraphicsGetCurrentContext(), text, lines, rect.origin, rect.size.width, alignment, false);
    return measure(lines, text);
}
