/*
 * Builds an offline city package in memory and writes it as a zip file. For each grid,
 * packageEntries has gridFile lay out the tiles, takes digests of the result, and adds the file to
 * the entries and to a JSON check list; the city record and that list come last. A Variant changes
 * one chosen detail of an otherwise regular package. writeZip is a separate step that takes any
 * list of entries.
 */
#include "tools/offlinepack/OfflinePack.h"

#include <iconv.h>
#include <minizip/zip.h>
#include <openssl/evp.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <sstream>

namespace offlinepack {

namespace {

// The level at which a grid is a single tile. Each level above it doubles the tiles per side, so
// lower levels must not be passed: the shifts in gridFile would get a negative count.
constexpr int kBaseLevel = 11;
constexpr int kDigestBytes = 1024;

// Writes the lowest byte first, whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// It overwrites in place, so the four bytes must already exist.
void putInt(std::string &out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void appendInt(std::string &out, uint32_t value) {
    out.append(4, '\0');
    putInt(out, out.size() - 4, value);
}

std::string md5Hex(const std::string &bytes, size_t at, size_t count) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data() + at, count, digest, &length, EVP_md5(), nullptr);
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        // Each call writes two digits and a terminating zero, which the next call overwrites; the
        // last one fills byte 33.
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return hex;
}

bool parseGrid(const std::string &grid, int &x, int &y) { return std::sscanf(grid.c_str(), "%d_%d", &x, &y) == 2; }

// Writes members without the enclosing braces, so that two groups with different prefixes can
// share one object. Values are not escaped, so names must be free of quotes and backslashes. "t"
// comes last because it is the only member without a trailing comma.
std::string element(const City &city, char prefix, bool withCityVersion) {
    std::ostringstream e;
    auto key = [&](const char *name) -> std::ostringstream & {
        e << '"' << prefix << name << "\":";
        return e;
    };
    key("i") << '"' << city.id << "\",";
    key("n") << '"' << city.name << "\",";
    key("r") << 100 << ',';
    key("u") << city.size << ',';
    key("l") << 4 << ',';
    key("x") << city.x << ',';
    key("y") << city.y << ',';
    key("dv") << '"' << city.dataVersion << "\",";
    key("mv") << '"' << city.mapVersion << "\",";
    key("b") << '"' << kBaseLevel << "\",";
    key("s") << '"' << city.startLevel << "\",";
    key("e") << '"' << city.endLevel << "\",";
    if (withCityVersion) {
        key("cv") << '"' << city.cityVersion << "\",";
    }
    key("t") << '[';
    for (size_t i = 0; i < city.grids.size(); ++i) {
        e << (i ? "," : "") << "{\"d\":\"" << city.grids[i] << "\"}";
    }
    e << ']';
    return e.str();
}

} // namespace

std::string toGbk(const std::string &utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // A GBK character takes at most two bytes and a UTF-8 character at least one, so twice the
    // input is always enough. The unused rest is cut off below.
    std::string out(utf8.size() * 2 + 1, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *to = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string tileBytes(int level, int column, int row) {
    std::ostringstream tile;
    tile << "tile " << level << '/' << column << '/' << row << ' ';
    std::string bytes = tile.str();
    // A little body of its own per tile, so digests of neighbours differ.
    for (int i = 0; i < 48; ++i) {
        bytes.push_back(static_cast<char>((level * 31 + column * 7 + row * 13 + i) & 0xFF));
    }
    return bytes;
}

// Layout: a 36-byte header, the index, then the tile bytes. For levels 11 to 12 the level table
// starts at 44 and the index blocks at 60 and 72, and the first tile lies at 108. A single level
// has no table, just a count at 36 and its entries from 40. Offsets count from the start of the
// file.
std::string gridFile(int gridX, int gridY, int firstLevel, int lastLevel) {
    std::string file(36, '\0');
    putInt(file, 0, 0xFFFFFFFFu);
    const int levels = lastLevel - firstLevel + 1;
    const bool multi = levels > 1;
    std::vector<std::pair<int, int>> tiles;  // (column, row) per level block in order
    std::vector<int> blockCounts;
    for (int level = firstLevel; level <= lastLevel; ++level) {
        // Four times as many tiles per level: 1 at level 11, 4 at 12, 4096 at 17.
        blockCounts.push_back(1 << (2 * (level - kBaseLevel)));
    }
    std::vector<size_t> entryAt;  // file offset of each tile's entry, in global order
    if (multi) {
        appendInt(file, static_cast<uint32_t>(firstLevel));
        appendInt(file, static_cast<uint32_t>(levels));
        size_t table = file.size();
        file.append(static_cast<size_t>(8 * levels), '\0');
        for (int i = 0; i < levels; ++i) {
            size_t block = file.size();
            putInt(file, table + 8 * i, static_cast<uint32_t>(block));
            putInt(file, table + 8 * i + 4, static_cast<uint32_t>(4 + 8 * blockCounts[i]));
            appendInt(file, static_cast<uint32_t>(blockCounts[i]));
            for (int t = 0; t < blockCounts[i]; ++t) {
                entryAt.push_back(file.size());
                // Reserves the entry, an offset and a size of four bytes each; both are filled in
                // once the tile's position is known.
                file.append(8, '\xFF');
            }
        }
    } else {
        appendInt(file, static_cast<uint32_t>(blockCounts[0]));
        for (int t = 0; t < blockCounts[0]; ++t) {
            entryAt.push_back(file.size());
            file.append(8, '\xFF');
        }
    }
    // Runs on across the levels, in the same order in which entryAt was filled, and ends as the
    // total tile count for the header.
    size_t n = 0;
    for (int i = 0; i < levels; ++i) {
        const int level = firstLevel + i;
        const int s = 1 << (level - kBaseLevel);
        for (int index = 0; index < blockCounts[i]; ++index, ++n) {
            // The index of a tile is (x mod s) * s + (y mod s).
            std::string bytes = tileBytes(level, gridX * s + index / s, gridY * s + index % s);
            // The offset has to be taken before the tile is appended, while the file's size is
            // still the tile's start.
            putInt(file, entryAt[n], static_cast<uint32_t>(file.size()));
            putInt(file, entryAt[n] + 4, static_cast<uint32_t>(bytes.size()));
            file += bytes;
        }
    }
    putInt(file, 4, multi ? 1 : 0);
    putInt(file, 8, 10000001);
    putInt(file, 20, static_cast<uint32_t>(n));
    return file;
}

std::string recordFileName(const City &city) { return std::to_string(city.id) + ".cfg"; }

std::vector<Entry> packageEntries(const City &city, Variant variant) {
    const std::string folder = "VurivMap/Mapdata/";
    std::vector<Entry> entries;
    std::ostringstream check;
    check << '[';
    City described = city;
    if (variant == Variant::OversizedCity) {
        described.size = 0x7FFFFFFF;
    }
    for (size_t g = 0; g < city.grids.size(); ++g) {
        int x = 0;
        int y = 0;
        parseGrid(city.grids[g], x, y);
        std::vector<std::pair<std::string, std::string>> files;
        // Levels up to 17 share one file, and level 18 gets its own. The start level therefore has
        // to lie between 11 and 17, or this file would have no levels.
        files.emplace_back(city.grids[g] + ".map", gridFile(x, y, city.startLevel, std::min(city.endLevel, 17)));
        if (city.endLevel == 18) {
            files.emplace_back(city.grids[g] + "_18.map", gridFile(x, y, 18, 18));
        }
        for (auto &[name, bytes] : files) {
            // Cuts the file to 1023 bytes before the digests and size are taken, so the check list
            // still agrees with the shortened file.
            if (g == 0 && variant == Variant::ShortFile && name == files.front().first) {
                bytes.resize(kDigestBytes - 1);
            }
            // The digests cover the first and the last 1024 bytes, which overlap in files under
            // 2048. A shorter file is digested whole and has the same value twice.
            std::string start = bytes.size() >= kDigestBytes ? md5Hex(bytes, 0, kDigestBytes) : md5Hex(bytes, 0, bytes.size());
            std::string end = bytes.size() >= kDigestBytes ? md5Hex(bytes, bytes.size() - kDigestBytes, kDigestBytes)
                                                           : start;
            if (g == 0 && variant == Variant::WrongDigest && name == files.front().first) {
                // Swaps the first hex digit for one that is sure to differ; the file's bytes stay
                // as they are.
                start[0] = start[0] == '0' ? '1' : '0';
            }
            // Only the name in the check list changes; the zip entry keeps its usual path.
            std::string listed = variant == Variant::TraversalName ? "../../" + name : name;
            char sub[32];
            // Grids are grouped by tens: 395_147 goes into 39_14/.
            std::snprintf(sub, sizeof sub, "%d_%d/", x / 10, y / 10);
            // The stream holds just the bracket before the first file, so its position is 1 and no
            // comma is written.
            check << (check.tellp() > 1 ? "," : "") << "{\"name\":\"" << listed << "\",\"size\":" << bytes.size()
                  << ",\"smd5\":\"" << start << "\",\"emd5\":\"" << end << "\"}";
            // Comes last in the loop because the move empties bytes, whose size and digests are
            // needed above.
            entries.push_back({folder + sub + name, std::move(bytes)});
        }
    }
    check << ']';
    bool cityVersion = variant != Variant::MissingKey;
    std::string record = "{" + element(described, 'l', cityVersion) + "," + element(described, 's', cityVersion) + "}";
    std::string records = "[" + record + (variant == Variant::TwoObjects ? "," + record : "") + "]";
    // Only the record is converted to GBK; the check list is stored as built.
    entries.push_back({folder + recordFileName(city), toGbk(records)});
    entries.push_back({folder + std::to_string(city.id) + ".chk", check.str()});
    return entries;
}

bool writeZip(const std::string &path, const std::vector<Entry> &entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    bool ok = true;
    for (const Entry &entry : entries) {
        zip_fileinfo info{};
        // The upper 16 bits of the external attributes hold the Unix file mode.
        info.external_fa = static_cast<uLong>(entry.mode) << 16;
        // After the first failure ok stays false and the remaining entries are skipped.
        ok = ok && zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs even when an entry failed; otherwise the handle would
    // stay open.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace offlinepack
