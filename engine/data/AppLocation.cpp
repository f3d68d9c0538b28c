/*
 * Merges GPS fixes, cell ids and network replies into one position record and posts a message when
 * the position moves or a query fails. OnLocTimer drives it: a valid GPS fix wins, otherwise the
 * cell cache may answer at once while a query goes out. The reply comes back through OnNetEvent to
 * OnLocationReply, which stores the record and feeds the cell cache. The same timer runs a
 * collector that queues cell records and uploads them in batches. m_lock is held wherever the
 * position records and the sent cell are read or written, and Start has to run before queries
 * because it sets up their client.
 */
#include "engine/data/AppLocation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/EngineHost.h"
#include "engine/base/VCMMap.h"
#include "engine/base/VFile.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VJson.h"
#include "engine/base/VMem.h"
#include "engine/base/VMsgMan.h"
#include "engine/data/DatumOffset.h"
#include "engine/data/VJsonResultParser.h"
#include "engine/render/UrlTranslater.h"

namespace mapengine {

namespace {

constexpr int kPriorityRing = 2;
constexpr int kNormalRing = 1;
// With 2, two timer ticks pass without a cell and Wi-Fi look-up and the third does one again.
constexpr int kSkipTicks = 2;
// Smallest difference that counts as a move; it is compared with map units for GPS and with
// degrees for cell cache hits.
constexpr double kMoved = 1e-7;

// Milliseconds of the clock the engine's timers follow.
long long NowMs() { return EngineClockTicks() / (kEngineTicksPerSecond / 1000); }

// Null without a global manager, so callers test the result.
CVMsgMan* MsgMan() {
  CVMainGlobalMan* global = GetGlobalMan();
  return global ? static_cast<CVMsgMan*>(global->GetSlot(kSlotMsgMan)) : nullptr;
}

// "%d|%d|%d|%d" (mcc, mnc, lac, cid); empty without a cell.
CVString CellText(const tagCellInfo& cell) {
  if (cell.cid == 0) {
    return CVString();
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d|%d|%d|%d", cell.mcc, cell.mnc, cell.lac, cell.cid);
  return CVString(text);
}

// The map position of a GCJ-02 position.
_VDPoint GcjToMapUnits(double longitude, double latitude) {
  _VDPoint datum;
  Gcj02ToMapDatum(longitude, latitude, &datum);
  _VDPoint map;
  LonLatToMapUnits(&map, datum);
  return map;
}

}  // namespace

// Form 0 gives the raw longitude and latitude, form 1 the GCJ-02 position, and other forms the map
// datum. toMapUnits matters just for that last case, where it turns the datum position into map
// units.
void GpsToMapCoord(_VDPoint* out, const CGpsDetailInfo& fix, int form, int toMapUnits) {
  double longitude = fix.longitude;
  double latitude = fix.latitude;
  if (form == 0) {
    out->x = longitude;
    out->y = latitude;
    return;
  }
  double gcjLongitude = 0, gcjLatitude = 0;
  OffsetToGcj02(longitude, latitude, static_cast<int>(fix.height), &gcjLongitude, &gcjLatitude);
  if (form == 1) {
    out->x = gcjLongitude;
    out->y = gcjLatitude;
    return;
  }
  Gcj02ToMapDatum(gcjLongitude, gcjLatitude, out);
  if (toMapUnits) {
    _VDPoint datum = *out;
    LonLatToMapUnits(out, datum);
  }
}

// ---- Requests ---------------------------------------------------------------------

CLocRequest::CLocRequest() : buffer(VNew<unsigned char>(kBufferSize)) {}

// The client was given the addresses of buffer and received in Setup, so it is detached before the
// buffer is freed.
CLocRequest::~CLocRequest() {
  client.Detach();
  results.RemoveAll();
  VDelete(buffer);
}

void CLocRequest::Setup(int clientType) {
  client.Attach();
  client.SetClientType(clientType);
  // If the constructor could not allocate the buffer, the client is told its capacity is 0.
  client.SetRecvBuffer(buffer, &received, buffer ? kBufferSize : 0);
  client.SetAcceptGzip(1);
  results.SetLimit(kCacheLimit);
}

// names and values run in parallel, so values needs at least as many items as names. The fields of
// the previous post are cleared first, and pendingId is set before the request starts so that the
// reply handler finds it.
int CLocRequest::Post(const CVString& url, const CVStringArray& names, const CVStringArray& values, int requestId) {
  client.ClearPostFields();
  for (int i = 0; i < names.GetSize(); ++i) {
    client.AddPostField(names[i], values[i]);
  }
  pendingId = requestId;
  return client.RequestPost(url, requestId);
}

// ---- Cell cache -------------------------------------------------------------------

CLocCellCache::CLocCellCache(int kind, const CVString& folder) : m_folder(folder) {
  m_path = folder;
  // The name is appended as it is, so folder has to end with a separator. Kinds other than 0 and 1
  // share loc.dat.
  m_path += kind == 0 ? "loc_w.dat" : kind == 1 ? "loc_g.dat" : "loc.dat";
}

void CLocCellCache::Load() {
  if (m_loaded) {
    return;
  }
  // Set before the file is opened, so a missing or rejected file is not tried again at each
  // look-up.
  m_loaded = true;
  m_count = 0;
  RemoveLeftoverTemporaries(m_folder);
  CVFile file;
  if (!file.Open(m_path, 1)) {
    return;
  }
  int head[4] = {};
  // The file is a 16-byte head (count, tag, mcc, mnc) followed by 28 bytes per entry, so 2 entries
  // make exactly 72 bytes. The count is checked against kLimit before it is multiplied or used to
  // index m_entries, and a length that differs from the count rejects the whole file.
  if (file.Read(head, sizeof head) != sizeof head || head[1] != kTag || head[0] <= 0 || head[0] > kLimit ||
      file.GetLength() != static_cast<int>(sizeof head) + head[0] * 28) {
    return;
  }
  for (int i = 0; i < head[0]; ++i) {
    unsigned char raw[28];
    if (file.Read(raw, sizeof raw) != sizeof raw) {
      return;
    }
    Entry& e = m_entries[i];
    // Fields are copied one by one because the file packs them without gaps, while the struct may
    // carry padding.
    std::memcpy(&e.x, raw, 8);
    std::memcpy(&e.y, raw + 8, 8);
    std::memcpy(&e.cid, raw + 16, 4);
    std::memcpy(&e.lac, raw + 20, 4);
    std::memcpy(&e.radius, raw + 24, 4);
  }
  // Set after the last entry was read, so a short read leaves the cache empty and not half filled.
  m_count = head[0];
  m_mcc = head[2];
  m_mnc = head[3];
}

// Replaced whole (WriteFileAtomic), so a reader never sees half a file and
// two clients saving at once leave one's cache, not a mix.
void CLocCellCache::Save() const {
  // Sized for a full cache; it holds the data because Load and Add keep m_count at kLimit or less.
  // Just the part in use is written.
  unsigned char bytes[16 + kLimit * 28];
  int head[4] = {m_count, kTag, m_mcc, m_mnc};
  std::memcpy(bytes, head, sizeof head);
  unsigned char* raw = bytes + sizeof head;
  for (int i = 0; i < m_count; ++i, raw += 28) {
    const Entry& e = m_entries[i];
    std::memcpy(raw, &e.x, 8);
    std::memcpy(raw + 8, &e.y, 8);
    std::memcpy(raw + 16, &e.cid, 4);
    std::memcpy(raw + 20, &e.lac, 4);
    std::memcpy(raw + 24, &e.radius, 4);
  }
  WriteFileAtomic(m_path, bytes, static_cast<unsigned>(raw - bytes));
}

// The cache serves one network at a time: mcc and mnc are kept once for all entries, so a cell of
// another network misses at once. The result points into m_entries, and a later Add may move or
// overwrite what it points at.
const CLocCellCache::Entry* CLocCellCache::Find(const tagCellInfo& cell) {
  Load();
  if (cell.cid == 0 || cell.mcc != m_mcc || cell.mnc != m_mnc) {
    return nullptr;
  }
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].cid == cell.cid && m_entries[i].lac == cell.lac) {
      return &m_entries[i];
    }
  }
  return nullptr;
}

void CLocCellCache::Add(const tagCellInfo& cell, double x, double y, int radius) {
  if (cell.cid == 0) {
    return;
  }
  Load();
  // Entries carry no network of their own, so those of the old network have to go before the new
  // codes are stored.
  if (cell.mcc != m_mcc || cell.mnc != m_mnc) {
    m_count = 0;
    m_mcc = cell.mcc;
    m_mnc = cell.mnc;
  }
  Entry* entry = nullptr;
  for (int i = 0; i < m_count && !entry; ++i) {
    if (m_entries[i].cid == cell.cid && m_entries[i].lac == cell.lac) {
      entry = &m_entries[i];
    }
  }
  if (!entry) {
    if (m_count == kLimit) {
      // A full cache drops index 0, the entry added longest ago, and shifts the others down, which
      // needs memmove as the ranges overlap. Updating a known cell keeps its place and does not
      // make it newer.
      std::memmove(m_entries, m_entries + 1, sizeof(Entry) * (kLimit - 1));
      --m_count;
    }
    entry = &m_entries[m_count++];
  }
  *entry = Entry{x, y, cell.cid, cell.lac, radius};
  Save();
}

// ---- Collector --------------------------------------------------------------------

CLocDataCollector::CLocDataCollector() = default;

// Returns the milliseconds until the next call. A valid fix within 0.0001 degrees of the stored
// one on both axes returns early: no record is queued, no upload is tried and m_elapsed stays as
// it is.
int CLocDataCollector::Tick(const tagCellInfo& cell, const CGpsDetailInfo& fix, const CVString& wifi) {
  bool valid = fix.state == 3;
  if (valid && std::fabs(fix.longitude - m_lastLongitude) < 0.0001f &&
      std::fabs(fix.latitude - m_lastLatitude) < 0.0001f) {
    return 30000;
  }
  CVString cellText = CellText(cell);
  // One record is made per change of cell, not per call, so staying in a cell adds nothing to the
  // queue.
  if (!cellText.IsEmpty() && cellText.Compare(m_lastCell.GetBuffer()) != 0) {
    m_lastCell = cellText;
    CVString record = "&cl=";
    record += cellText;
    // A longitude of 0 counts as no position. Both branches end in "&wf=" so that the Wi-Fi text
    // can follow directly.
    if (fix.longitude != 0) {
      char text[160];
      std::snprintf(text, sizeof text, "&ll=%f|%f&s=%f&d=%f&wf=", fix.longitude, fix.latitude, fix.speed,
                    fix.course);
      record += text;
    } else {
      record += "&wf=";
    }
    record += wifi;
    // A full queue gives up its oldest record for the new one.
    if (m_pending.GetSize() >= kMaxPending) {
      m_pending.RemoveAt(0);
    }
    m_pending.Add(record);
  }
  m_lastLongitude = valid ? fix.longitude : 0;
  m_lastLatitude = valid ? fix.latitude : 0;
  // The ninth waiting record starts an upload whatever the elapsed time. m_busy holds back a
  // second batch, because m_inFlight has room for the records of one post.
  if ((m_pending.GetSize() > 8 || (m_elapsed >= 120000 && m_pending.GetSize() > 0)) && !m_busy &&
      !m_request.client.IsBusy()) {
    Upload();
  }
  // Slower movement means rarer calls: speed 0 gives 120000 ms, 10 gives 60000 and 25 gives 30000.
  int interval = fix.speed - 0.00001f < 0.0001f ? 120000 : fix.speed < 20 ? 60000 : 30000;
  m_elapsed += interval;
  return interval;
}

// Records leave m_pending after the post was accepted; each earlier return keeps them queued for a
// later Tick.
void CLocDataCollector::Upload() {
  CUrlTranslater* urls = GetUrlTranslater();
  if (!urls) {
    return;
  }
  // Only what one post carries moves to the flight; the rest waits.
  CVStringArray batch;
  for (int i = 0; i < m_pending.GetSize() && i < kRecordsPerUpload; ++i) {
    batch.Add(m_pending[i]);
  }
  CVString url;
  CVStringArray names, values;
  if (!urls->GetCellDataUploadUrl(url, batch, names, values)) {
    return;
  }
  // The client is set up at the first upload; its type shows whether that has been done.
  if (m_request.client.GetClientType() != kCollectorClient) {
    m_request.Setup(kCollectorClient);
  }
  if (m_request.Post(url, names, values, kCellDataUpload)) {
    m_busy = true;
    m_inFlight = batch;
    m_pending.RemoveAt(0, batch.GetSize());
  }
}

void CLocDataCollector::OnNetEvent(int message) {
  switch (message) {
    case kMsgHttpComplete:
      m_inFlight.RemoveAll();
      m_busy = false;
      break;
    case kMsgHttpConnectFailed:
    case kMsgHttpSendFailed:
    case kMsgHttpReceiveFailed:
    case kMsgHttpAskAgain:
      // Going backwards while inserting at the front restores the order: A, B in flight and C
      // waiting become A, B, C. If that exceeds kMaxPending, the loop below drops records from the
      // back, the newest first.
      for (int i = m_inFlight.GetUpperBound(); i >= 0; --i) {
        m_pending.InsertAt(0, m_inFlight[i]);
      }
      while (m_pending.GetSize() > kMaxPending) {
        m_pending.RemoveAt(m_pending.GetUpperBound());
      }
      m_inFlight.RemoveAll();
      m_busy = false;
      break;
    case kMsgHttpCancelled:
      m_busy = false;
      break;
    default:
      break;
  }
}

// ---- The location object ------------------------------------------------------------

CAppLocation::CAppLocation(const CVString& folder) : m_cellCache(2, folder) {}

CAppLocation::~CAppLocation() {
  m_gps.Stop();
  m_cell.Stop();
  m_wifi.Stop();
}

// Clearing the sent cell's id makes the current cell count as new, so a later tick queries it
// again, and a zero m_lastNotify lifts the wait between messages.
void CAppLocation::ResetState() {
  std::lock_guard guard(m_lock);
  m_netRecord.status = 1;
  m_netRecord.x = m_netRecord.y = 0;
  m_netRecord.longitude = m_netRecord.latitude = 0;
  m_lastNotify = 0;
  m_sentCell.cid = 0;
}

// Starts just the cell source; GPS and Wi-Fi are started by SetLocMode. On failure the request
// client is left without its setup.
int CAppLocation::Start() {
  if (!m_cell.Start()) {
    return 0;
  }
  m_request.Setup(kLocationClient);
  return 1;
}

int CAppLocation::Stop() {
  m_gps.Stop();
  m_cell.Stop();
  m_wifi.Stop();
  m_mode = 1;
  return 1;
}

// Mode 1 stops GPS and Wi-Fi, 2 runs both, 3 runs Wi-Fi without GPS, 4 stops both but keeps cell
// positioning, and 5 starts GPS. The second source is touched just when the first call succeeded;
// mode 5 has no second step, so second keeps its initial 1. Setting m_skip to 0 lets the next tick
// do a look-up without waiting.
int CAppLocation::SetLocMode(int mode) {
  if (mode == m_mode) {
    return 1;
  }
  int first = 0, second = 1;
  switch (mode) {
    case 1:
      first = m_gps.Stop();
      second = first ? m_wifi.Stop() : 0;
      break;
    case 2:
      first = m_gps.Start();
      second = first ? m_wifi.Start() : 0;
      m_skip = 0;
      break;
    case 3:
      first = m_wifi.Start();
      second = first ? m_gps.Stop() : 0;
      m_skip = 0;
      break;
    case 4:
      first = m_gps.Stop();
      second = first ? m_wifi.Stop() : 0;
      m_skip = 0;
      break;
    case 5:
      first = m_gps.Start();
      break;
    default:
      return 0;
  }
  // Mode 4 differs from 3 in the sources it stops; from here on both take the network path.
  m_mode = mode == 4 ? 3 : mode;
  return first && second ? 1 : 0;
}

// Callers hold m_lock here and in Notify, which writes m_lastNotify.
bool CAppLocation::NotifyAllowed() const { return NowMs() - m_lastNotify >= kNotifyIntervalMs; }

// Posted on the priority ring: the SDK's handler runs on the main thread, never
// on the timer thread that found the position.
void CAppLocation::Notify(int lParam) {
  m_lastNotify = NowMs();
  if (CVMsgMan* msgs = MsgMan()) {
    msgs->PostMessage(kPriorityRing, kMsgLocation, 0, lParam);
  }
}

// Reads x and y in the form m_coordForm names: 2 is map units, 1 is GCJ-02 and 0 is raw degrees
// that are first offset to GCJ-02. Whatever the form, record->x and record->y end up in map units,
// so other code can compare and cache them.
void CAppLocation::SetPositions(tagLocInfo* record, double x, double y) const {
  if (m_coordForm == 2) {
    record->x = x;
    record->y = y;
    _VDPoint map{x, y}, geo;
    MapUnitsToLonLat(&geo, map);
    record->longitude = geo.x;
    record->latitude = geo.y;
    return;
  }
  record->longitude = x;
  record->latitude = y;
  double gcjLongitude = x, gcjLatitude = y;
  if (m_coordForm == 0) {
    OffsetToGcj02(x, y, 0, &gcjLongitude, &gcjLatitude);
  }
  _VDPoint map = GcjToMapUnits(gcjLongitude, gcjLatitude);
  record->x = map.x;
  record->y = map.y;
}

void CAppLocation::FillGpsRecord(const CGpsDetailInfo& fix, tagLocInfo* record) const {
  *record = tagLocInfo{};
  record->source = 5;
  record->status = 3;
  _VDPoint map, geo;
  GpsToMapCoord(&map, fix, 2, 1);
  GpsToMapCoord(&geo, fix, m_coordForm, 0);
  record->x = map.x;
  record->y = map.y;
  // For form 2, longitude and latitude are derived from map and not from a second conversion of
  // the fix, because each conversion steps the offset's jitter and the two could disagree. The
  // call inside the comma expression also sets geo.y, so the latitude has to be read after this
  // line.
  record->longitude = m_coordForm == 2 ? (MapUnitsToLonLat(&geo, map), geo.x) : geo.x;
  record->latitude = geo.y;
  record->course = fix.course;
  record->speed = fix.speed;
  record->height = fix.height;
  // An accuracy that is not a number, or negative, counts as the worst.
  double accuracy = fix.horizontalAccuracy;
  // Both comparisons are false for NaN, which selects kMaxRadius. Testing the range before the
  // cast also keeps huge values away from a conversion to int that would be undefined; 12.7
  // becomes 12.
  record->radius = accuracy >= 0 && accuracy < kMaxRadius ? static_cast<int>(accuracy) : kMaxRadius;
  record->count = fix.count;
}

// Mode 1 reports status 2 without a position. Modes 2 and 5 prefer a valid GPS fix; without one,
// mode 2 falls back to the network record while mode 5 reports the GPS record with status 2. Mode
// 3 reports the network record.
void CAppLocation::GetLocation(tagLocInfo* out) {
  // Three conversions of a fixed fix, results unused: they seed the datum
  // offset on first use and step its jitter as every reading does.
  CGpsDetailInfo fixed;
  fixed.longitude = 116.19851684570312f;
  fixed.latitude = 39.908206939697266f;
  _VDPoint unused;
  GpsToMapCoord(&unused, fixed, 2, 0);
  GpsToMapCoord(&unused, fixed, 1, 0);
  GpsToMapCoord(&unused, fixed, 2, 1);

  std::lock_guard guard(m_lock);
  tagLocInfo record;
  if (m_mode == 1) {
    record.source = 1;
    record.status = 2;
  } else if (m_mode == 2 || m_mode == 5) {
    CGpsDetailInfo fix = m_gps.GetLastFix();
    if (fix.state == 3) {
      // This also sets the position from which OnLocTimer measures GPS movement: the timer fills a
      // local record and leaves m_gpsRecord alone, so a move counts from the last position fetched
      // here.
      FillGpsRecord(fix, &m_gpsRecord);
      record = m_gpsRecord;
    } else {
      m_gpsRecord.status = 2;
      record = m_mode == 2 ? m_netRecord : m_gpsRecord;
    }
  } else {
    record = m_netRecord;
  }
  if (record.radius > kMaxRadius) {
    record.radius = kMaxRadius;
  }
  *out = record;
}

// Runs once per timer interval in three steps: look for a new position, repeat the message if none
// was posted for kRepeatIntervalMs, and count down to the collector's next call. Mode 5 without a
// valid fix skips the network step.
void CAppLocation::OnLocTimer() {
  CGpsDetailInfo fix;
  bool gps = m_mode == 2 || m_mode == 5;
  if (gps) {
    fix = m_gps.GetLastFix();
  }
  if (gps && fix.state == 3) {
    tagLocInfo now;
    FillGpsRecord(fix, &now);
    std::lock_guard guard(m_lock);
    if ((std::fabs(now.x - m_gpsRecord.x) > kMoved || std::fabs(now.y - m_gpsRecord.y) > kMoved) &&
        NotifyAllowed()) {
      Notify(0);
    }
  } else if (m_mode >= 2 && m_mode <= 4) {
    if (m_skip > 0) {
      --m_skip;
    } else {
      tagCellInfo cell = m_cell.GetCellInfo();
      CVString wifiList, wifiKey;
      m_wifi.GetQueryText(wifiList);
      CVString cellText = CellText(cell);
      bool sameAsSent;
      {
        std::lock_guard guard(m_lock);
        sameAsSent = cell.cid == m_sentCell.cid && cell.lac == m_sentCell.lac &&
                     wifiKey.Compare(m_sentWifiKey.GetBuffer()) == 0;
      }
      if (sameAsSent || (cell.cid == 0 && wifiKey.IsEmpty())) {
        m_skip = kSkipTicks;
      } else {
        // A known cell gives a position at once, and the query below still goes out, so a reply
        // can replace the cached position.
        if (const CLocCellCache::Entry* known = m_cellCache.Find(cell)) {
          std::lock_guard guard(m_lock);
          double oldLongitude = m_netRecord.longitude, oldLatitude = m_netRecord.latitude;
          m_netRecord = tagLocInfo{};
          m_netRecord.source = 3;
          m_netRecord.status = 3;
          m_netRecord.mcc = cell.mcc;
          m_netRecord.mnc = cell.mnc;
          m_netRecord.lac = cell.lac;
          m_netRecord.cid = cell.cid;
          // Cached positions are map units, as StoreNetworkResult puts them in, so they are taken
          // over without a look at m_coordForm.
          m_netRecord.x = known->x;
          m_netRecord.y = known->y;
          _VDPoint map{known->x, known->y}, geo;
          MapUnitsToLonLat(&geo, map);
          m_netRecord.longitude = geo.x;
          m_netRecord.latitude = geo.y;
          m_netRecord.radius = known->radius;
          if ((std::fabs(geo.x - oldLongitude) > kMoved || std::fabs(geo.y - oldLatitude) > kMoved) &&
              NotifyAllowed()) {
            Notify(0);
          }
        }
        // The cell is remembered as sent after SendQuery succeeded; while the client is busy or
        // the query fails, the next tick tries again.
        if (fix.state != 3 && !m_request.client.IsBusy() && SendQuery(cellText, wifiList, wifiKey)) {
          std::lock_guard guard(m_lock);
          m_sentCell = cell;
          m_sentWifiKey = wifiKey;
        }
      }
    }
  }
  if (NowMs() - m_lastNotify >= kRepeatIntervalMs) {
    tagLocInfo current;
    // GetLocation takes m_lock itself, so it is called before the lock is taken for Notify.
    GetLocation(&current);
    if (current.status == 3) {
      std::lock_guard guard(m_lock);
      Notify(0);
    }
  }
  if (m_collectorCountdown < 1) {
    CVString wifi;
    m_wifi.GetQueryText(wifi);
    // Tick's result is a time in milliseconds, which later ticks reduce by kTimerIntervalMs until
    // it falls below 1. Without GPS an empty fix is passed.
    m_collectorCountdown = m_collector.Tick(m_cell.GetCellInfo(), gps ? fix : CGpsDetailInfo{}, wifi);
  } else {
    m_collectorCountdown -= kTimerIntervalMs;
  }
}

int CAppLocation::SendQuery(const CVString& cellText, const CVString& wifiText, const CVString& wifiKey) {
  CUrlTranslater* urls = GetUrlTranslater();
  CVString url;
  CVStringArray names, values;
  if (!urls || !urls->GetLocationUrl(url, cellText, wifiText, m_coordForm, names, values)) {
    return 0;
  }
  // Set here as well as in Post, because a cached answer bypasses Post and OnLocationReply checks
  // this id.
  m_request.pendingId = kLocationQuery;
  m_request.key = cellText + wifiKey;
  void* data = nullptr;
  int type = 0;
  if (m_request.results.Find(m_request.key, &data, &type) && type == kLocationQuery) {
    // Copied by value: the message is handled later, and by then the cache may have released the
    // block.
    m_request.cached = *static_cast<const tagLocReply*>(data);
    m_request.hasCached = true;
    CVMsgMan* msgs = MsgMan();
    // A cached answer takes the route of a network reply: the completion message leads to
    // OnLocationReply, which sees hasCached and skips the parsing.
    return msgs ? msgs->PostMessage(kNormalRing, kMsgHttpComplete, kLocationClient, kLocationQuery) : 0;
  }
  return m_request.Post(url, names, values, kLocationQuery);
}

void CAppLocation::OnNetEvent(int message, int clientType) {
  if (clientType == kCollectorClient) {
    m_collector.OnNetEvent(message);
    return;
  }
  if (clientType != kLocationClient) {
    return;
  }
  switch (message) {
    case kMsgHttpComplete:
      OnLocationReply();
      break;
    case kMsgHttpConnectFailed:
    case kMsgHttpSendFailed:
    case kMsgHttpReceiveFailed:
    case kMsgHttpBadReply: {
      std::lock_guard guard(m_lock);
      // Clearing the sent cell allows a new query for it. When the network record already
      // describes that cell, for instance from the cell cache, the mark stays and the same cell is
      // not asked again.
      if (m_netRecord.cid != m_sentCell.cid) {
        m_sentCell.cid = 0;
      }
      break;
    }
    case kMsgHttpCancelled:
    case kMsgHttpAskAgain: {
      std::lock_guard guard(m_lock);
      m_sentCell.cid = 0;
      break;
    }
    default:
      break;
  }
}

// Parses without the lock and takes it to store the outcome. A reply counts as a position when it
// was parsed, belongs to a location query, reports success and has neither coordinate at 0.
void CAppLocation::OnLocationReply() {
  tagLocReply reply;
  bool parsed = false;
  if (m_request.hasCached) {
    reply = m_request.cached;
    m_request.hasCached = false;
    parsed = true;
  } else if (m_request.received > 0) {
    int length = 0;
    char* text = Utf8ToLocal(reinterpret_cast<const char*>(m_request.buffer), m_request.received, &length);
    VJson* root = text ? VJson_Parse(text) : nullptr;
    VJsonResultParser parser;
    parsed = root && parser.ParseLocation(root, &reply);
    VJson_Delete(root);
    VDelete(text);
    if (parsed && m_request.pendingId == kLocationQuery && reply.type == kLocationSuccess) {
      // The result cache gets its own copy, which it then owns. If memory runs out, the reply is
      // still used and just not cached.
      if (tagLocReply* kept = VNew<tagLocReply>(1)) {
        *kept = reply;
        m_request.results.Add(m_request.key, kept, kLocationQuery, ReleaseSearchResult);
      }
    }
  }
  std::lock_guard guard(m_lock);
  m_skip = kSkipTicks;
  if (parsed && m_request.pendingId == kLocationQuery && reply.type == kLocationSuccess && reply.x != 0 &&
      reply.y != 0) {
    StoreNetworkResult(reply);
    return;
  }
  // A record that already belongs to the sent cell survives a failed query. Otherwise it is
  // replaced by an empty one with status 2 that carries the sent cell, and the failure is posted
  // without the NotifyAllowed interval.
  if (!(m_netRecord.cid != 0 && m_netRecord.cid == m_sentCell.cid)) {
    m_netRecord = tagLocInfo{};
    m_netRecord.status = 2;
    m_netRecord.mcc = m_sentCell.mcc;
    m_netRecord.mnc = m_sentCell.mnc;
    m_netRecord.lac = m_sentCell.lac;
    m_netRecord.cid = m_sentCell.cid;
    Notify(kLocationFailed);
  }
}

// Runs with m_lock held by OnLocationReply. The old position is saved first because the record is
// reset before the new one is filled in.
void CAppLocation::StoreNetworkResult(const tagLocReply& reply) {
  double oldX = m_netRecord.x, oldY = m_netRecord.y;
  m_netRecord = tagLocInfo{};
  m_netRecord.source = 3;
  m_netRecord.status = 3;
  SetPositions(&m_netRecord, reply.x, reply.y);
  m_netRecord.radius = reply.radius;
  m_netRecord.mcc = m_sentCell.mcc;
  m_netRecord.mnc = m_sentCell.mnc;
  m_netRecord.lac = m_sentCell.lac;
  m_netRecord.cid = m_sentCell.cid;
  if (m_sentCell.cid != 0 && m_sentCell.lac != 0) {
    // Caches the record's x and y, not the reply's: SetPositions has turned them into map units,
    // the form OnLocTimer expects from the cell cache.
    m_cellCache.Add(m_sentCell, m_netRecord.x, m_netRecord.y, reply.radius);
  }
  double moved = reply.radius / 3;
  if ((std::fabs(reply.x - oldX) > moved || std::fabs(reply.y - oldY) > moved) && NotifyAllowed()) {
    Notify(0);
  }
}

}  // namespace mapengine
