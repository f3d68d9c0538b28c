/*
 * Finds the map tiles the view needs and brings them to pixels from the cache, the offline source
 * or the downloader. A pass lists the tiles in view, carries over those already decoded, looks the
 * rest up, decodes what was found and requests the remainder. Slot i of m_pTiles draws from
 * m_buffers[i], so the two must be reordered together. With a decoder set, pixels arrive later
 * through TakeDecoded. GridReqEx fills gaps with enlarged pieces of parent tiles; CTrafficReq
 * limits requests by level and can add a day and time.
 */
#include "engine/render/GridReq.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/base/VMsgMan.h"
#include "engine/render/MapView.h"
#include "engine/render/TileDecoder.h"

namespace mapengine {

namespace {

constexpr unsigned char kTaon[4] = {0x74, 0x61, 0x6F, 0x6E};
constexpr int kMarkerBytes = 20;
constexpr int kMaxLevelsUp = 4;
// Kept apart from -1 (bytes that do not decode), so that DecodeFound does not drop a cache entry
// merely because its tile has no buffer.
constexpr int kNoBuffer = -2;

// Five bytes at least, because DecodeInto reads the kind at data[4] after a match.
bool IsMarker(const unsigned char* data, int size) { return size >= 5 && std::memcmp(data, kTaon, 4) == 0; }

void PostInterfaceMessage(int message, int wParam, int lParam) {
  CVMainGlobalMan* global = GetGlobalMan();
  auto* msgs = global ? static_cast<CVMsgMan*>(global->GetSlot(kSlotMsgMan)) : nullptr;
  if (msgs) {
    msgs->PostMessage(2, message, wParam, lParam);
  }
}

// Writes only the pixel plane; any extra room behind it keeps its old bytes.
void FillColor(unsigned char* buffer, uint32_t color) {
  auto* pixels = reinterpret_cast<uint32_t*>(buffer);
  for (int i = 0; i < GridReq::kTilePixels * GridReq::kTilePixels; ++i) {
    pixels[i] = color;
  }
}

}  // namespace

GridReq::GridReq() = default;

GridReq::~GridReq() {
  // The caches are closed (and saved) with the request, not emptied.
  for (int i = 0; i < m_buffers.GetSize(); ++i) {
    CVMem::Deallocate(m_buffers[i]);
  }
}

void GridReq::Init(CGirdDataArray* tiles, CShowDataArray* shows) {
  m_pTiles = tiles;
  m_pShows = shows;
  m_prevTiles.RemoveAll();
  m_prevShows.RemoveAll();
}

// The longest key is two numbers of 11 characters and the underscore, 23 in all, so the text is
// never cut.
CVString GridReq::TileKey(int x, int y) {
  char text[32];
  std::snprintf(text, sizeof text, "%d_%d", x, y);
  return CVString(text);
}

bool GridReq::ParseKey(const CVString& key, int& x, int& y) {
  char text[32];
  int n = key.GetLength();
  if (n <= 0 || n >= static_cast<int>(sizeof text)) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    text[i] = static_cast<char>(key[i]);
  }
  text[n] = 0;
  char tail = 0;
  // The %c catches trailing text: 12_7 converts two values and passes, 12_7a converts three and is
  // refused.
  return std::sscanf(text, "%d_%d%c", &x, &y, &tail) == 2;
}

// Compares x and y but not the level; a caller that may hold a tile of another level checks nLevel
// itself, as TakeDecoded does.
int GridReq::SlotOf(int x, int y) const {
  for (int i = 0; m_pTiles && i < m_pTiles->GetSize(); ++i) {
    if ((*m_pTiles)[i].nX == x && (*m_pTiles)[i].nY == y) {
      return i;
    }
  }
  return -1;
}

void GridReq::ListTiles() {
  tagMapViewState& view = GetMapViewState();
  // Map units along one tile side, in 64 bits so that a large scale cannot overflow. With
  // 256-pixel tiles and nScale 4 it is 1024: a screen 800 wide centred on x 5000 spans 3400 to
  // 6600, columns 3 to 6.
  long long unit = static_cast<long long>(m_nTileSize ? m_nTileSize : kTilePixels) * view.nScale;
  if (unit <= 0) {
    return;
  }
  int minX = DownBiasedDiv(view.ptCenter.x - static_cast<long long>(view.nScale) * (view.szScreen.cx / 2), unit);
  int maxX = DownBiasedDiv(view.ptCenter.x + static_cast<long long>(view.nScale) * (view.szScreen.cx / 2), unit);
  int minY = DownBiasedDiv(view.ptCenter.y - static_cast<long long>(view.nScale) * (view.szScreen.cy / 2), unit);
  int maxY = DownBiasedDiv(view.ptCenter.y + static_cast<long long>(view.nScale) * (view.szScreen.cy / 2), unit);
  view.nReqMinX = minX;
  view.nReqMaxX = maxX;
  view.nReqMinY = minY;
  view.nReqMaxY = maxY;
  // A new set of tiles in view: every tile may be asked for again.
  int range[5] = {view.nLevel, minX, maxX, minY, maxY};
  if (std::memcmp(range, m_askRange, sizeof range) != 0) {
    std::memcpy(m_askRange, range, sizeof range);
    m_asks.RemoveAll();
  }
  // 1: every key of the grid in state 0 (other states kept), others dropped.
  CVMapStringToPtr keys;
  for (int x = minX; x <= maxX; ++x) {
    for (int y = minY; y <= maxY; ++y) {
      CVString key = TileKey(x, y);
      void* state = nullptr;
      // State 2 means listed by an earlier pass; set back to null, the key can be listed again in
      // step 4.
      keys[key] = m_keys.Lookup(key, state) && reinterpret_cast<intptr_t>(state) != 2 ? state : nullptr;
    }
  }
  m_keys.RemoveAll();
  // 2: the lists of the last pass are kept for carrying tiles over.
  m_prevTiles.Copy(*m_pTiles);
  m_prevShows.Copy(*m_pShows);
  m_pTiles->RemoveAll();
  // 3: a grid larger than any screen's is not listed.
  int limit = 2 * m_nAcross * m_nDown > 100 ? 2 * m_nAcross * m_nDown : 100;
  if (keys.GetCount() > limit) {
    return;
  }
  for (int x = minX; x <= maxX; ++x) {
    for (int y = minY; y <= maxY; ++y) {
      CVString key = TileKey(x, y);
      void* state = nullptr;
      keys.Lookup(key, state);
      m_keys[key] = state;
    }
  }
  // 4: ring by ring from the outer edge inward, then reversed.
  auto visit = [&](int x, int y) {
    CVString key = TileKey(x, y);
    void* state = nullptr;
    // State 2 stops a second listing: with 5 columns and 2 rows, ring 1 walks again over tiles
    // that ring 0 has listed.
    if (m_keys.Lookup(key, state) && state == nullptr) {
      tagGirdData tile{view.nLevel, x, y, nullptr, 0};
      m_pTiles->Add(tile);
      m_keys[key] = reinterpret_cast<void*>(intptr_t{2});
    }
  };
  for (int g = 0;; ++g) {
    if (maxY - g < minY + g && maxX - g < minX + g) {
      break;
    }
    for (int x = maxX - g; x >= minX + g; --x) {
      visit(x, minY + g);
    }
    if (maxY - g < minY + g + 1) {
      break;
    }
    for (int y = minY + g + 1; y <= maxY - g; ++y) {
      visit(minX + g, y);
    }
    if (maxX - g < minX + g + 1) {
      break;
    }
    for (int x = minX + g + 1; x <= maxX - g; ++x) {
      visit(x, maxY - g);
    }
    for (int y = maxY - g - 1; y >= minY + g + 1; --y) {
      visit(maxX - g, y);
    }
  }
  int n = m_pTiles->GetSize();
  // A 3 x 3 grid was listed as its 8 border tiles, then the centre. Reversed, the centre leads,
  // and since lookups and request keys keep this order, the middle of the view is asked for first.
  for (int i = 0; i < n / 2; ++i) {
    std::swap((*m_pTiles)[i], (*m_pTiles)[n - 1 - i]);
  }
}

// Gives listed tiles the pixels they had in the last pass, without decoding again. It has to
// follow ListTiles directly, while m_prevTiles[i] still belongs to m_buffers[i] and no new entry
// has pixels.
void GridReq::CarryOver() {
  int n = m_pTiles->GetSize();
  for (int k = 0; k < n; ++k) {
    tagGirdData& tile = (*m_pTiles)[k];
    for (int i = 0; i < m_prevTiles.GetSize(); ++i) {
      const tagGirdData& prev = m_prevTiles[i];
      if (prev.nLevel != tile.nLevel || prev.nX != tile.nX || prev.nY != tile.nY) {
        continue;
      }
      if (i < m_buffers.GetSize() && k < m_buffers.GetSize()) {
        // Swapped rather than copied: each buffer still belongs to one slot, and the pData taken
        // over from prev stays right because the pointer itself moves.
        std::swap(m_buffers[i], m_buffers[k]);
      }
      tile = prev;
      if (m_prevShows.GetSize() == n && i < n) {
        std::swap(m_prevShows[i], m_prevShows[k]);
      }
      if (k < m_prevTiles.GetSize()) {
        // The old list follows the buffers. If old slot 5 moved to slot 2, the tile that was at 2
        // is now found at 5, beside its buffer, when a later k looks for it.
        std::swap(m_prevTiles[i], m_prevTiles[k]);
      } else {
        // The list has grown and there is no old entry k to swap with; the used entry lets go of
        // the pixels that now belong to slot k.
        m_prevTiles[i].nX = m_prevTiles[i].nY = 0;
        m_prevTiles[i].pData = nullptr;
      }
      break;
    }
  }
}

// Writes the buffer but not the tile entry; the caller sets pData after a positive result. Returns
// the bytes written, 0 for a marker that shows nothing, -1 for bytes that do not decode or do not
// fit, and kNoBuffer without a buffer or data. The level only picks the flat colour.
int GridReq::DecodeInto(int slot, const unsigned char* data, int size, int level) {
  if (slot < 0 || slot >= m_buffers.GetSize() || !m_buffers[slot] || !data) {
    return kNoBuffer;
  }
  unsigned char* buffer = m_buffers[slot];
  if (IsMarker(data, size)) {
    if (data[4] != 0) {
      return 0;
    }
    FillColor(buffer, FlatColor(level));
    return kTileBytes;
  }
  size_t decoded = 0;
  uint8_t* pixels = DecodeWholeTile(data, size, &decoded);
  int result = -1;
  if (pixels && decoded <= static_cast<size_t>(m_nBufferSize)) {
    std::memcpy(buffer, pixels, decoded);
    result = static_cast<int>(decoded);
  }
  CVMem::Deallocate(pixels);
  return result;
}

// A marker of either kind passes. Other bytes get a full decode whose pixels are thrown away, so a
// call costs about as much as decoding the tile for display.
bool GridReq::IsDrawableTile(const unsigned char* data, int size) {
  if (!data || IsMarker(data, size)) {
    return data != nullptr;
  }
  size_t decoded = 0;
  uint8_t* pixels = DecodeWholeTile(data, size, &decoded);
  CVMem::Deallocate(pixels);
  return pixels != nullptr;
}

// Sorts looked-up tiles into those left to the decoder, those shown at once, empty ones and those
// still to be fetched. The last go into keys and m_passList in the same order; with null keys
// nothing is collected.
void GridReq::DecodeFound(CGirdDataArray& working, CVStringArray* keys) {
  m_passList.RemoveAll();
  for (int i = 0; i < working.GetSize(); ++i) {
    tagGirdData& found = working[i];
    int slot = SlotOf(found.nX, found.nY);
    if (HasBuffer(slot) && HandOver(found)) {
      continue;
    }
    int decoded = found.pData ? DecodeInto(slot, found.pData, found.nSize, found.nLevel) : -1;
    if (decoded == kNoBuffer) {
      continue;
    }
    if (decoded > 0) {
      (*m_pTiles)[slot].pData = m_buffers[slot];
      (*m_pTiles)[slot].nSize = decoded;
      continue;
    }
    if (decoded == 0 && found.pData && IsMarker(found.pData, found.nSize)) {
      continue;  // an empty traffic tile: neither shown nor asked for again
    }
    if (found.pData) {
      // Bytes that do not decode leave the cache, or the next pass would find them again.
      m_cache.RemoveTile(found, 1);
    }
    if (keys) {
      CVString key = TileKey(found.nX, found.nY);
      keys->Add(key);
      tagGirdData pass{found.nLevel, found.nX, found.nY, nullptr, 0};
      m_passList.Add(pass);
    }
  }
}

void GridReq::FindInCache(CGirdDataArray& tiles) { m_cache.GetTiles(tiles); }

int GridReq::RequestData() {
  if (!m_pTiles || !m_pShows) {
    return 0;
  }
  ListTiles();
  CarryOver();
  CGirdDataArray working;
  for (int i = 0; i < m_pTiles->GetSize(); ++i) {
    if (!(*m_pTiles)[i].pData) {
      tagGirdData tile = (*m_pTiles)[i];
      // A failed decode in OnReceive leaves nSize at -1 and CarryOver copies it along, so the
      // lookup copy starts from 0.
      tile.nSize = 0;
      working.Add(tile);
    }
  }
  FindInCache(working);
  if (m_pOffline) {
    m_pOffline->LoadGridData(working);
  }
  CVStringArray keys;
  DecodeFound(working, &keys);
  SendRequest(keys);
  return 1;
}

// The same pass as RequestData but without the offline source and the downloader: tiles that are
// not cached stay missing.
void GridReq::LoadVisibleTiles(int force) {
  if (!m_pTiles || !m_pShows) {
    return;
  }
  ListTiles();
  CarryOver();
  CGirdDataArray working;
  for (int i = 0; i < m_pTiles->GetSize(); ++i) {
    if (!(*m_pTiles)[i].pData) {
      working.Add((*m_pTiles)[i]);
    }
  }
  FindInCache(working);
  DecodeFound(working, nullptr);
  if (force) {
    Fallback();
  }
}

// -1 for a key that does not parse or is not listed, 1 for a tile with pixels or with the decoder,
// 0 for one still wanted.
int GridReq::GetTileState(const CVString& key) const {
  int x = 0;
  int y = 0;
  int slot = ParseKey(key, x, y) ? SlotOf(x, y) : -1;
  return slot < 0 ? -1 : (*m_pTiles)[slot].pData || IsDecoding((*m_pTiles)[slot]) ? 1 : 0;
}

bool GridReq::HasBuffer(int slot) const { return slot >= 0 && slot < m_buffers.GetSize() && m_buffers[slot]; }

bool GridReq::IsDecoding(const tagGirdData& tile) const {
  return m_decoding.count(CTileDecoder::TileId{tile.nLevel, tile.nX, tile.nY}) != 0;
}

// True means the decoder has the tile and its pixels will come through TakeDecoded; false tells
// the caller to decode it here. Markers are always left to DecodeInto, and a tile already out is
// not queued twice.
bool GridReq::HandOver(const tagGirdData& found) {
  if (!m_pDecoder || !found.pData || IsMarker(found.pData, found.nSize)) {
    return false;
  }
  CTileDecoder::TileId tile{found.nLevel, found.nX, found.nY};
  if (m_decoding.count(tile)) {
    return true;
  }
  if (!m_pDecoder->Queue(this, tile, found.pData, found.nSize)) {
    return false;
  }
  m_decoding.insert(tile);
  return true;
}

int GridReq::TakeDecoded(const CTileDecoder::Result& result) {
  // Erased before the checks, so the tile can be queued again whatever becomes of this result. A
  // result this request was not waiting for gives 0.
  if (!m_decoding.erase(result.tile)) {
    return 0;
  }
  const auto [level, x, y] = result.tile;
  if (result.pixels.empty() || result.pixels.size() > static_cast<size_t>(m_nBufferSize)) {
    // Bytes that are no usable image are dropped: the tile is asked for again.
    m_cache.RemoveTile(tagGirdData{level, x, y, nullptr, 0}, 1);
    return -1;
  }
  int slot = SlotOf(x, y);
  if (!HasBuffer(slot) || (*m_pTiles)[slot].nLevel != level || (*m_pTiles)[slot].pData) {
    return 0;  // the view moved on meanwhile
  }
  std::memcpy(m_buffers[slot], result.pixels.data(), result.pixels.size());
  (*m_pTiles)[slot].pData = m_buffers[slot];
  (*m_pTiles)[slot].nSize = static_cast<int>(result.pixels.size());
  return 1;
}

int GridReq::SendKeys(CVStringArray& keys, int kind, int day, int time) {
  // Keys asked for too often while the view stayed are left out, until the
  // controller lets them be asked again.
  CVStringArray send;
  for (int i = 0; i < keys.GetSize(); ++i) {
    void*& asks = m_asks[keys[i]];
    if (reinterpret_cast<intptr_t>(asks) < kMaxAsks) {
      send.Add(keys[i]);
    }
  }
  // Set before the early returns, so a pass that sends nothing still tells how many keys wait.
  m_nHeldBack = keys.GetSize() - send.GetSize();
  if (!m_pDownloader || !m_pTiles || m_pTiles->GetSize() == 0 || send.GetSize() == 0) {
    return 0;
  }
  int id = NextId();
  if (!m_pDownloader->SendRequest(kind, (*m_pTiles)[0].nLevel, day, time, send, id, 1)) {
    return 0;
  }
  // Counted only once the downloader has taken the request, so a refused one costs no ask. After
  // kMaxAsks a key stays out until m_asks is cleared, as ListTiles does for a new range.
  for (int i = 0; i < send.GetSize(); ++i) {
    void*& asks = m_asks[send[i]];
    asks = reinterpret_cast<void*>(reinterpret_cast<intptr_t>(asks) + 1);
  }
  m_nLastRequestId = id;
  m_nRequestLevel = (*m_pTiles)[0].nLevel;
  return 1;
}

int GridReq::SendRequest(CVStringArray& keys) {
  if (!SendKeys(keys, m_nKind, 0, 0)) {
    return 0;
  }
  PostInterfaceMessage(kMsgTileRequest, 1, 0);
  return 1;
}

void GridReq::PutRaw(int level, int x, int y, const unsigned char* bytes, int size) {
  CGirdDataArray one;
  tagGirdData tile{level, x, y, const_cast<unsigned char*>(bytes), size};
  one.Add(tile);
  m_cache.PutTiles(one, 1);
}

// The kind in byte 4 decides what DecodeInto makes of the marker: 0 gives a tile of flat colour,
// another value a blank one that DecodeFound does not request again.
void GridReq::PutEmptyMarker(int level, int x, int y, int emptyKind) {
  unsigned char marker[kMarkerBytes] = {};
  std::memcpy(marker, kTaon, 4);
  marker[4] = static_cast<unsigned char>(emptyKind);
  PutRaw(level, x, y, marker, kMarkerBytes);
}

void GridReq::OnReceive(const unsigned char* bytes, int size, const CVString& key, int level, int emptyKind) {
  int x = 0;
  int y = 0;
  if (!ParseKey(key, x, y)) {
    return;
  }
  if (size == 0) {
    PutEmptyMarker(level, x, y, emptyKind);
    // Kind 0 is painted at once instead of waiting for the next pass to find the marker.
    for (int i = 0; emptyKind == 0 && m_pTiles && i < m_pTiles->GetSize(); ++i) {
      tagGirdData& tile = (*m_pTiles)[i];
      if (tile.nX == x && tile.nY == y && i < m_buffers.GetSize() && m_buffers[i]) {
        FillColor(m_buffers[i], FlatColor(tile.nLevel));
        tile.pData = m_buffers[i];
        tile.nSize = kTileBytes;
      }
    }
    return;
  }
  int slot = SlotOf(x, y);
  // Bytes for a tile no longer listed end here and are not put into the cache.
  if (slot < 0) {
    return;
  }
  tagGirdData& tile = (*m_pTiles)[slot];
  if (HasBuffer(slot) && HandOver(tagGirdData{level, x, y, const_cast<unsigned char*>(bytes), size})) {
    // Stored before it is known whether the bytes decode; TakeDecoded removes them if they do not.
    PutRaw(level, x, y, bytes, size);
    return;
  }
  int decoded = DecodeInto(slot, bytes, size, level);
  if (decoded == m_nBufferSize) {
    tile.pData = m_buffers[slot];
    tile.nSize = decoded;
    PutRaw(level, x, y, bytes, size);
  } else {
    tile.pData = nullptr;
    tile.nSize = -1;
  }
}

int GridReq::OpenCaches(int across, int down, int maxEntries, const char* indexName, const char* dataName,
                        int extraRoom, int allocate) {
  m_nAcross = across;
  m_nDown = down;
  // Only the product counts: going from 4 x 3 to 3 x 4 keeps the open cache and the buffers.
  if (m_buffers.GetSize() != across * down || m_cache.GetCapacity() != across * down) {
    unsigned short folder[kPathUnits];
    CVString base;
    if (GetDocumentPath(folder, kPathUnits) > 0) {
      base = folder;
    }
    base.ReplaceChar('\\', '/');
    int cut = base.ReverseFind('/');
    // Keeps the path up to its last slash: a/b/c becomes a/b/, and the file names are appended to
    // that.
    base = base.Left(cut + 1);
    m_cache.Open(base + indexName, base + dataName, across * down, maxEntries, kFileCacheBytes);
    for (int i = 0; i < m_buffers.GetSize(); ++i) {
      CVMem::Deallocate(m_buffers[i]);
    }
    m_buffers.RemoveAll();
    // Needed before AllocTileBuffers, which sizes the buffers by it.
    m_nExtraRoom = extraRoom;
    if (allocate) {
      AllocTileBuffers();
    }
    // The entries point into the buffers just freed. ListTiles also copies these lists for the
    // next carry-over, so emptying them keeps the dead pointers out of there too.
    if (m_pShows) {
      m_pShows->RemoveAll();
    }
    if (m_pTiles) {
      m_pTiles->RemoveAll();
    }
  }
  m_nExtraRoom = extraRoom;
  return 1;
}

int GridReq::AllocTileBuffers() {
  if (m_buffers.GetSize() == m_nAcross * m_nDown && m_nAcross * m_nDown > 0) {
    return 1;
  }
  m_nBufferSize = kTileBytes + (m_nExtraRoom ? kExtraRoom : 0);
  for (int i = 0; i < m_nAcross * m_nDown; ++i) {
    auto* buffer = static_cast<unsigned char*>(CVMem::Allocate(static_cast<size_t>(m_nBufferSize)));
    if (!buffer) {
      // Buffers made so far stay in m_buffers and are freed with it; HasBuffer refuses the slots
      // beyond them.
      return 0;
    }
    std::memset(buffer, 0, static_cast<size_t>(m_nBufferSize));
    m_buffers.Add(buffer);
  }
  return 1;
}

// The current and previous lists go together with the buffers, because their pData points into
// them.
void GridReq::FreeTileBuffers() {
  for (int i = 0; i < m_buffers.GetSize(); ++i) {
    CVMem::Deallocate(m_buffers[i]);
  }
  m_buffers.RemoveAll();
  if (m_pTiles) {
    m_pTiles->RemoveAll();
  }
  if (m_pShows) {
    m_pShows->RemoveAll();
  }
  m_prevTiles.RemoveAll();
  m_prevShows.RemoveAll();
  m_cache.Clear();
}

// Buffers, ask counts and the tiles still being decoded are kept; a result that arrives while the
// list is empty finds no slot and is ignored.
void GridReq::ResetLists() {
  if (m_pTiles) {
    m_pTiles->RemoveAll();
  }
  if (m_pShows) {
    m_pShows->RemoveAll();
  }
  m_prevTiles.RemoveAll();
  m_prevShows.RemoveAll();
  m_keys.RemoveAll();
}

void GridReq::ClearAll() {
  ResetLists();
  m_cache.Clear();
}

GridReqEx::GridReqEx() {
  m_scratchSource.CreateWithSize({kTilePixels, kTilePixels});
  m_scratchTarget.CreateWithSize({kTilePixels, kTilePixels});
  m_scratchDC.CreateDC();
  // The DC keeps drawing into m_scratchTarget; m_scratchSource is passed to each stretch as its
  // source.
  m_scratchDC.SelectBitmap(&m_scratchTarget);
}

GridReqEx::~GridReqEx() = default;

int GridReqEx::RequestData() {
  int result = GridReq::RequestData();
  Fallback();
  return result;
}

// Stores the bytes without decoding them or changing a list; the tile appears once a later pass
// finds it in the cache.
void GridReqEx::OnReceive(const unsigned char* bytes, int size, const CVString& key, int level, int emptyKind) {
  int x = 0;
  int y = 0;
  if (!ParseKey(key, x, y)) {
    return;
  }
  if (size == 0) {
    PutEmptyMarker(level, x, y, emptyKind);
  } else {
    PutRaw(level, x, y, bytes, size);
  }
}

void GridReqEx::Fallback() {
  if (!m_pTiles || !m_pShows) {
    return;
  }
  m_pShows->RemoveAll();
  int level = GetMapViewState().nLevel;
  for (int k = 0; k < m_pTiles->GetSize(); ++k) {
    const tagGirdData& tile = (*m_pTiles)[k];
    tagGirdDataForShow show{level, tile.nX, tile.nY, 0, 0, 0, nullptr, 0};
    for (int i = 0; i < m_prevShows.GetSize(); ++i) {
      const tagGirdDataForShow& prev = m_prevShows[i];
      if (prev.pData && prev.nLevel == tile.nLevel && prev.nX == tile.nX && prev.nY == tile.nY) {
        show = prev;
        break;
      }
    }
    m_pShows->Add(show);
  }
  for (int k = 0; k < m_pTiles->GetSize(); ++k) {
    if (!NeedsStandIn(k)) {
      continue;
    }
    const tagGirdData& tile = (*m_pTiles)[k];
    // The nearest parent comes first, as it has the most detail. A tile of level 5 tries levels 4
    // and 3, one of level 3 none.
    for (int up = 1; up <= kMaxLevelsUp && tile.nLevel - up >= 3; ++up) {
      CGirdDataArray one;
      tagGirdData parent{tile.nLevel - up, tile.nX >> up, tile.nY >> up, nullptr, 0};
      one.Add(parent);
      FindInCache(one);
      if (!one[0].pData) {
        continue;
      }
      if (!HandOverParent(one[0])) {
        int decoded = DecodeInto(k, one[0].pData, one[0].nSize, parent.nLevel);
        // NeedsStandIn has already checked the buffer, so a negative result here means the bytes
        // are no image.
        if (decoded < 0) {
          m_cache.RemoveTile(one[0], 1);
        }
        if (decoded > 0) {
          CutStandIn(k, CTileDecoder::TileId{parent.nLevel, parent.nX, parent.nY});
        }
      }
      // The first parent with bytes ends the search even if it gave no picture; once it is
      // removed, the next pass can look further up.
      break;
    }
  }
}

int GridReqEx::TakeDecoded(const CTileDecoder::Result& result) {
  // A tile can be out both for itself and as a parent, so both sets are cleared before either use
  // is decided.
  const bool parent = m_parentsDecoding.erase(result.tile) != 0;
  const int own = GridReq::TakeDecoded(result);
  if (!parent || !m_pTiles || !m_pShows) {
    return own;
  }
  const auto [level, x, y] = result.tile;
  if (result.pixels.size() != static_cast<size_t>(kTileBytes)) {
    // No usable image: the next pass looks further up.
    m_cache.RemoveTile(tagGirdData{level, x, y, nullptr, 0}, 1);
    return own;
  }
  int shown = 0;
  for (int k = 0; k < m_pTiles->GetSize(); ++k) {
    const tagGirdData& tile = (*m_pTiles)[k];
    const int up = tile.nLevel - level;
    // One parent can serve several slots: a result of level 12 fits tiles of levels 13 to 16 whose
    // shifted x and y equal its own.
    if (up < 1 || up > kMaxLevelsUp || tile.nX >> up != x || tile.nY >> up != y || !NeedsStandIn(k)) {
      continue;
    }
    std::memcpy(m_buffers[k], result.pixels.data(), kTileBytes);
    CutStandIn(k, result.tile);
    ++shown;
  }
  return own != 0 ? own : (shown > 0 ? 1 : 0);
}

bool GridReqEx::NeedsStandIn(int slot) const {
  return HasBuffer(slot) && slot < m_pShows->GetSize() && !(*m_pTiles)[slot].pData && !(*m_pShows)[slot].pData &&
         !IsDecoding((*m_pTiles)[slot]);
}

// Parents are tracked apart from m_decoding, as they are not listed tiles; slots under the same
// parent share one decode.
bool GridReqEx::HandOverParent(const tagGirdData& parent) {
  if (!m_pDecoder || IsMarker(parent.pData, parent.nSize)) {
    return false;
  }
  CTileDecoder::TileId id{parent.nLevel, parent.nX, parent.nY};
  if (m_parentsDecoding.count(id)) {
    return true;
  }
  if (!m_pDecoder->Queue(this, id, parent.pData, parent.nSize)) {
    return false;
  }
  m_parentsDecoding.insert(id);
  return true;
}

// The slot's buffer holds the whole parent on entry and the enlarged piece on return. Two levels
// up with 256-pixel tiles, n is 4 and side 64. For tile x 13, y 6, left is 1 * 64 = 64 and top is
// (3 - 2) * 64 = 64, counted from the top because tile y grows upward.
void GridReqEx::CutStandIn(int slot, const CTileDecoder::TileId& parent) {
  const tagGirdData& tile = (*m_pTiles)[slot];
  const auto [level, x, y] = parent;
  int n = 1 << (tile.nLevel - level);
  int side = kTilePixels / n;
  int left = (tile.nX & (n - 1)) * side;
  int top = (n - 1 - (tile.nY & (n - 1))) * side;
  // Through the second bitmap: the stretch never reads what it writes.
  std::memcpy(m_scratchSource.GetBits(), m_buffers[slot], kTileBytes);
  m_scratchDC.StretchBltFromBitmap(0, 0, kTilePixels, kTilePixels, m_scratchSource.GetHandle(), left, top, side, side,
                                   0xCC0020);
  std::memcpy(m_buffers[slot], m_scratchTarget.GetBits(), kTileBytes);
  (*m_pShows)[slot] = {tile.nLevel, tile.nX, tile.nY, level, x, y, m_buffers[slot], kTileBytes};
}

CTrafficReq::CTrafficReq() { m_nLastRequestId = kFirstId - 1; }

int CTrafficReq::RequestData() {
  // Below level 10 the tile list is not renewed and nothing is looked up or sent.
  if (GetMapViewState().nLevel >= 10) {
    return GridReq::RequestData();
  }
  m_nHeldBack = 0;  // no traffic at this level: nothing waits
  return 0;
}

// Kind 2 carries the day and time when either is set, kind 1 sends zeros. The message is posted
// whenever tiles were missing, even if SendKeys held them all back.
int CTrafficReq::SendRequest(CVStringArray& keys) {
  bool history = m_nDay != 0 || m_nTime != 0;
  SendKeys(keys, history ? 2 : 1, history ? m_nDay : 0, history ? m_nTime : 0);
  if (keys.GetSize() > 0) {
    PostInterfaceMessage(kMsgTileRequest, 1, 1);
  }
  return 1;
}

}  // namespace mapengine
