// A character is drawn with the first of the project's faces that has it, in
// their order (the emoji face first for a character shown as an emoji), or
// with the system face's missing-glyph box; the machine's other fonts, even
// those in the same folders, never draw one.

#include "platform/uikit/detail/NXFonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>

namespace {

struct Drawn {
    char32_t ch;
    bool bold;
    bool emoji;
    const char* family;
    const char* style;
};

TEST(Faces, ACharacterComesFromTheFirstOfTheProjectsFacesThatHasIt)
{
    const Drawn cases[] = {
        {U'A', false, false, "Liberation Sans", "Regular"},
        {U'A', true, false, "Liberation Sans", "Bold"},
        {U'\u4E2D', false, false, "WenQuanYi Micro Hei", "Regular"},  // 中
        {U'\u0627', false, false, "DejaVu Sans", "Book"},             // Arabic alef
        {U'\u0627', true, false, "DejaVu Sans", "Bold"},
        {U'\U0001F600', false, false, "DejaVu Sans", "Book"},  // as text: DejaVu's comes before the emoji face
        {U'\U0001F600', false, true, "Noto Color Emoji", "Regular"},
        // Only DejaVu's mathematical font beside the project's has it.
        {U'\U0001D49C', false, false, "Liberation Sans", "Regular"},
        // Only DejaVu Serif Bold and that font have it.
        {U'\U0001D400', true, false, "Liberation Sans", "Bold"},
    };
    const std::lock_guard lock(nxtext::textLock());
    for (const Drawn& c : cases) {
        const nxtext::Face* face = nxtext::faceFor(c.ch, c.bold, c.emoji);
        ASSERT_NE(face, nullptr) << std::hex << static_cast<uint32_t>(c.ch);
        EXPECT_STREQ(face->ft->family_name, c.family) << std::hex << static_cast<uint32_t>(c.ch);
        EXPECT_STREQ(face->ft->style_name, c.style) << std::hex << static_cast<uint32_t>(c.ch);
    }
}

}  // namespace
