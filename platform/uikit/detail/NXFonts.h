#pragma once
// The faces text is drawn with and the choice of a face for each character.
// Fontconfig sees only the project's own font files (the Debian packages
// scripts/setup installs), never the machine's other fonts, so text looks the
// same on every machine: Liberation Sans is the system font (its advances are
// the device's Helvetica's), and characters it lacks come, in this order,
// from WenQuanYi Micro Hei (Chinese), DejaVu Sans (Arabic, Hebrew and most
// other scripts) and Noto Color Emoji. A character shown as an emoji takes
// the emoji face first. Call everything here under textLock().

#include <mutex>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace nxtext {

std::mutex& textLock();

// One face, opened once for the life of the process: FreeType's for the
// metrics, cairo's to draw its glyphs (colour ones in colour), HarfBuzz's to
// shape, in font units.
struct Face {
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
    hb_font_t* hb = nullptr;
    double unitsPerEm = 0;
};

// The system font's face (null when its file is missing).
const Face* systemFace(bool bold);
// The face that draws ch: the first of the project's faces that has it, in
// the order above (emoji first when the character is shown as an emoji); the
// system face, whose missing-glyph box then shows, when none has it.
const Face* faceFor(char32_t ch, bool bold, bool emoji);
// Opens the faces on a thread of its own (NXOpenFacesAhead); takes textLock() there.
void openFacesAhead();

}  // namespace nxtext
