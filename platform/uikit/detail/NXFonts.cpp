#include "platform/uikit/detail/NXFonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/NSThread.h"

namespace nxtext {

std::mutex& textLock()
{
    static std::mutex m;
    return m;
}

namespace {

// The project's fonts, as scripts/setup installs them.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
};
// Fontconfig reads what it found in the files from its caches, where the
// machine's fontconfig keeps them, or where this user's does: a file's scan
// for the characters it has takes milliseconds (WenQuanYi's several), which
// every start would pay. A cache missing or out of date is made by the next
// start, where this user may write one. Only the project's files are taken
// from their folders: the machine's other fonts there stay out.
std::string configuration()
{
    std::string xml = "<fontconfig><cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>";
    std::vector<std::string_view> folders;
    for (const std::string_view file : kFontFiles) {
        const std::string_view folder = file.substr(0, file.rfind('/'));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string_view folder : folders) xml.append("<dir>").append(folder).append("</dir>");
    xml += "<selectfont><acceptfont>";
    for (const std::string_view file : kFontFiles) xml.append("<glob>").append(file).append("</glob>");
    return xml + "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont></fontconfig>";
}

constexpr const char* kTextFamilies[] = {"Liberation Sans", "WenQuanYi Micro Hei", "DejaVu Sans", "Noto Color Emoji"};
constexpr const char* kEmojiFamilies[] = {"Noto Color Emoji", "Liberation Sans", "WenQuanYi Micro Hei", "DejaVu Sans"};

bool hasGlyph(const Face* face, char32_t ch)
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(face->hb, ch, &glyph);
}

class FontLibrary {
public:
    // Never destroyed: the faces are used until the process ends.
    static FontLibrary& shared()
    {
        static auto* library = new FontLibrary;
        return *library;
    }

    const Face* systemFace(bool bold) const
    {
        const auto& chain = chains_[chainIndex(bold, false)];
        return chain.empty() ? nullptr : chain.front();
    }

    const Face* faceFor(char32_t ch, bool bold, bool emoji)
    {
        const uint64_t key = (static_cast<uint64_t>(ch) << 2) | chainIndex(bold, emoji);
        if (auto it = chosen_.find(key); it != chosen_.end()) return it->second;
        const auto& chain = chains_[chainIndex(bold, emoji)];
        const Face* face = systemFace(bold);
        for (const Face* candidate : chain) {
            if (hasGlyph(candidate, ch)) {
                face = candidate;
                break;
            }
        }
        chosen_.emplace(key, face);
        return face;
    }

private:
    static size_t chainIndex(bool bold, bool emoji) { return (bold ? 1 : 0) | (emoji ? 2 : 0); }

    FontLibrary()
    {
        if (FT_Init_FreeType(&ft_) != 0) return;
        // A configuration of our own: none of the machine's settings or fonts.
        FcConfig* config = FcConfigCreate();
        const std::string xml = configuration();
        if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse))
            FcConfigBuildFonts(config);
        for (const bool emoji : {false, true})
            for (const bool bold : {false, true}) chains_[chainIndex(bold, emoji)] = sortedFaces(config, bold, emoji);
        FcConfigDestroy(config);
    }

    // The faces in the order fontconfig ranks them for the weight.
    std::vector<const Face*> sortedFaces(FcConfig* config, bool bold, bool emoji)
    {
        FcPattern* pattern = FcPatternCreate();
        for (const char* family : emoji ? kEmojiFamilies : kTextFamilies)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcResult result = FcResultMatch;
        FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        std::vector<const Face*> chain;
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            if (const Face* face = open(reinterpret_cast<const char*>(file), index)) chain.push_back(face);
        }
        if (sorted) FcFontSetDestroy(sorted);
        return chain;
    }

    const Face* open(const std::string& path, int index)
    {
        auto& slot = faces_[{path, index}];
        if (slot) return slot->ft ? slot.get() : nullptr;
        slot = std::make_unique<Face>();
        if (FT_New_Face(ft_, path.c_str(), index, &slot->ft) != 0) {
            slot->ft = nullptr;
            return nullptr;
        }
        slot->cairo = cairo_ft_font_face_create_for_ft_face(slot->ft, FT_LOAD_NO_HINTING);
        hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
        slot->hb = hb_font_create(face);  // scaled in font units
        slot->unitsPerEm = hb_face_get_upem(face);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        return slot.get();
    }

    FT_Library ft_ = nullptr;
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces_;
    std::vector<const Face*> chains_[4];
    std::unordered_map<uint64_t, const Face*> chosen_;
};

}  // namespace

const Face* systemFace(bool bold) { return FontLibrary::shared().systemFace(bold); }

const Face* faceFor(char32_t ch, bool bold, bool emoji) { return FontLibrary::shared().faceFor(ch, bold, emoji); }

void openFacesAhead()
{
    NSThread::detachNewThreadWithBlock([] {
        NSThread::currentThread()->setName("NXFaces");
        const std::lock_guard lock(textLock());
        FontLibrary::shared();
    });
}

}  // namespace nxtext
