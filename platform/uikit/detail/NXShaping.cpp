#include "platform/uikit/detail/NXShaping.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>

#include "platform/uikit/UIFont.h"

namespace nxtext {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextPresentation = 0xFE0E, kEmojiPresentation = 0xFE0F;

// An emoji shown as a picture: asked for with its selector, or one whose
// default presentation is a picture (a face, a flag's letters), or a base
// given a skin tone.
bool shownAsEmoji(const std::u32string& chars, size_t i)
{
    const char32_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
    if (next == kEmojiPresentation) return true;
    if (next == kTextPresentation) return false;
    const auto c = static_cast<UChar32>(chars[i]);
    if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION)) return true;
    return u_hasBinaryProperty(static_cast<UChar32>(next), UCHAR_EMOJI_MODIFIER) && u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER_BASE);
}

std::vector<const Face*> facesOf(const std::u32string& chars, const std::vector<size_t>& style, const std::vector<Style>& styles)
{
    std::vector<const Face*> faces(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const bool bold = styles[style[i]].font->isBold();
        const auto c = static_cast<UChar32>(chars[i]);
        if (i > 0 && faces[i - 1] && continuesCluster(chars, i)) {
            // A mark or joiner stays in its letter's face, so they are shaped together.
            hb_codepoint_t glyph = 0;
            if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                hb_font_get_nominal_glyph(faces[i - 1]->hb, chars[i], &glyph)) {
                faces[i] = faces[i - 1];
                continue;
            }
        }
        faces[i] = faceFor(chars[i], bold, shownAsEmoji(chars, i));
    }
    return faces;
}

// Embedding levels per character (odd: right to left).
std::vector<UBiDiLevel> levelsOf(const std::u32string& chars, bool rtl)
{
    std::vector<UBiDiLevel> levels(chars.size(), rtl ? 1 : 0);
    std::u16string units;
    std::vector<size_t> charAt;  // the character of each UTF-16 unit
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            charAt.insert(charAt.end(), {i, i});
        } else {
            units.push_back(static_cast<char16_t>(c));
            charAt.push_back(i);
        }
    }
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(static_cast<int32_t>(units.size()), 0, &error), ubidi_close);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), rtl ? 1 : 0, nullptr, &error);
    const UBiDiLevel* unitLevels = U_SUCCESS(error) ? ubidi_getLevels(bidi.get(), &error) : nullptr;
    if (!unitLevels || U_FAILURE(error)) return levels;
    for (size_t u = units.size(); u-- > 0;) levels[charAt[u]] = unitLevels[u];
    return levels;
}

// Scripts per character; common characters (spaces, digits, punctuation)
// and marks take the script around them, so they shape with their words.
std::vector<hb_script_t> scriptsOf(const std::u32string& chars)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(chars.size(), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < chars.size(); ++i) {
        const hb_script_t s = hb_unicode_script(unicode, chars[i]);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) last = s;
        scripts[i] = last;
    }
    // Those before the first real script take it.
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = chars.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_INVALID) scripts[i] = next;
        else next = scripts[i];
    }
    return scripts;
}

struct Span {
    size_t begin, end;
};

GlyphRun shape(const std::u32string& chars, Span span, const Face* face, size_t style, const Style& look, hb_script_t script,
               bool rtl)
{
    GlyphRun run{face, style, {}, 0};
    if (!face || !face->hb) return run;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(chars.data()), static_cast<int>(chars.size()),
                        static_cast<unsigned>(span.begin), static_cast<int>(span.end - span.begin));
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    // Set without kerning, as the device's string drawing sets text: Latin
    // keeps the advances text is laid out with there.
    static const hb_feature_t kNoKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(face->hb, buffer, &kNoKerning, 1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const double scale = face->unitsPerEm > 0 ? look.font->pointSize() / face->unitsPerEm : 0;
    run.glyphs.reserve(count);
    for (unsigned g = 0; g < count; ++g) {
        const double advance = positions[g].x_advance * scale;
        run.glyphs.push_back(ShapedGlyph{infos[g].codepoint, infos[g].cluster, positions[g].x_offset * scale,
                                         positions[g].y_offset * scale, advance});
        run.width += advance;
    }
    hb_buffer_destroy(buffer);
    return run;
}

}  // namespace

bool continuesCluster(const std::u32string& chars, size_t i)
{
    if (i == 0 || i >= chars.size()) return false;
    const auto c = static_cast<UChar32>(chars[i]);
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_ZWJ:
    case U_GCB_SPACING_MARK:
        return true;
    default:
        return chars[i - 1] == kZeroWidthJoiner && u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC);
    }
}

bool readsRightToLeft(const std::u32string& chars, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        switch (u_charDirection(static_cast<UChar32>(chars[i]))) {
        case U_LEFT_TO_RIGHT:
            return false;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return true;
        default:
            break;
        }
    }
    return false;
}

namespace {
size_t gShapingsMade = 0;  // under the text lock
}  // namespace

size_t shapingsMade()
{
    std::lock_guard lock(textLock());
    return gShapingsMade;
}

std::vector<GlyphRun> shapeRuns(const std::u32string& chars, const std::vector<size_t>& style,
                                const std::vector<Style>& styles, bool rtl)
{
    if (chars.empty()) return {};
    ++gShapingsMade;
    const auto faces = facesOf(chars, style, styles);
    const auto levels = levelsOf(chars, rtl);
    const auto scripts = scriptsOf(chars);

    std::vector<Span> spans;
    std::vector<UBiDiLevel> spanLevels;
    for (size_t i = 0; i < chars.size();) {
        size_t j = i + 1;
        while (j < chars.size() && faces[j] == faces[i] && style[j] == style[i] && levels[j] == levels[i] && scripts[j] == scripts[i])
            ++j;
        spans.push_back(Span{i, j});
        spanLevels.push_back(levels[i]);
        i = j;
    }
    // Runs from left to right: the bidirectional algorithm's reordering of
    // runs by their levels.
    std::vector<int32_t> visual(spans.size());
    ubidi_reorderVisual(spanLevels.data(), static_cast<int32_t>(spans.size()), visual.data());

    std::vector<GlyphRun> runs;
    runs.reserve(spans.size());
    for (const int32_t k : visual) {
        const Span span = spans[static_cast<size_t>(k)];
        runs.push_back(shape(chars, span, faces[span.begin], style[span.begin], styles[style[span.begin]], scripts[span.begin],
                             (spanLevels[static_cast<size_t>(k)] & 1) != 0));
    }
    return runs;
}

}  // namespace nxtext
