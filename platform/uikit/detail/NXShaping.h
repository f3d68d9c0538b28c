#pragma once
// Shaping: styled characters in logical order become runs of positioned
// glyphs in visual order. Each character takes its face (NXFonts.h), the
// characters are put in reading order by the Unicode bidirectional algorithm
// (ICU), and each run of one face, style, script and direction is shaped by
// HarfBuzz, so Arabic joins, marks sit on their letters, right-to-left text
// reads right to left and emoji sequences become one picture. Measuring and
// drawing both go through here, so text is measured as it is drawn. Call
// under textLock().

#include <string>
#include <vector>

#include "platform/uikit/detail/NXFonts.h"
#include "platform/uikit/detail/NXText.h"

namespace nxtext {

// style[i] indexes styles for chars[i]; rtl is the paragraph's direction.
std::vector<GlyphRun> shapeRuns(const std::u32string& chars, const std::vector<size_t>& style,
                                const std::vector<Style>& styles, bool rtl);

// A paragraph reads right to left when its first strongly directed
// character does (an Arabic or Hebrew letter before any Latin one).
bool readsRightToLeft(const std::u32string& chars, size_t begin, size_t end);

// Whether chars[i] belongs to the character before it (a mark, a joiner, a
// variation selector, an emoji modifier or the next emoji of a joined
// sequence): lines are never broken or cut before it.
bool continuesCluster(const std::u32string& chars, size_t i);

}  // namespace nxtext
