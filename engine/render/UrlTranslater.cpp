/*
 * Assembles request URLs as text and sends nothing itself. A typical builder starts from a service
 * base, appends its own query parameters, then the common device parameters, and assigns the
 * finished text to the caller's string last, so a refused input leaves that string alone. The
 * positioning requests differ: their data goes into signed form fields and the URL is the bare
 * service address. The parameter tails are built on demand and kept under m_cacheLock, because
 * several threads ask for them. Tile URLs also need SetMapDomain to have supplied a host first.
 */
#include "engine/render/UrlTranslater.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/EngineEnv.h"
#include "engine/base/EngineHost.h"
#include "engine/base/MD5.h"
#include "engine/base/VCMMap.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/render/MapFacade.h"
#include "engine/model/Projection.h"

namespace mapengine {

namespace {

// The service hosts; only the scheme and the paths are part of the protocol.
constexpr const char* kMapServiceBase = "http://client.map.vuriv.com/";
constexpr const char* kApiServiceBase = "http://api.map.vuriv.com/";
constexpr const char* kSuggestionUrl = "http://su.map.vuriv.com/su?wd=";
constexpr const char* kOfflineMapUrl = "http://offline.map.vuriv.com/offlinemap/?qt=taskcity";
constexpr const char* kUpdateUrl = "http://update.map.vuriv.com/update/";
constexpr const char* kLocationUrl = "http://loc.map.vuriv.com/loc";

constexpr int kMaxCellRecords = 20;

// Appends a formatted piece. Only numbers are formatted; every text is
// appended as it is, so a URL is never cut at a formatting limit.
__attribute__((format(printf, 2, 3))) void AppendFormat(CVString& out, const char* format, ...) {
  // A longer piece would be cut silently. The longest here, in GetPoiMultiSearchUrl, has 61 fixed
  // characters and eleven ints of at most 11 characters each, 182 in all; check this sum when a
  // format grows.
  char piece[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  out += piece;
}

// A null slot passes through the cast as null, so callers need to test only the result.
CEngineEnv* Environment() {
  CVMainGlobalMan* global = GetGlobalMan();
  return global ? static_cast<CEngineEnv*>(global->GetSlot(kSlotEngineEnv)) : nullptr;
}

// A screen density above 180 on either axis is a high-density screen.
bool IsHighDensity(const CEngineEnv* env) {
  // The limit itself is still low density: 180 by 180 gives "ldpi", 181 on one axis gives "hdpi".
  // Without an environment the answer is low density too.
  return env && (env->m_version.density.cx > 180 || env->m_version.density.cy > 180);
}

const char* DensityWord() { return IsHighDensity(Environment()) ? "hdpi" : "ldpi"; }

// A coordinate truncated toward zero, held inside the int range.
int TruncateCoordinate(double v) {
  // NaN compares false with both limits below, so it would reach the cast, where converting it to
  // int is undefined.
  if (std::isnan(v)) {
    return 0;
  }
  // Converting a double outside the int range is undefined as well, so both limits are tested
  // before the cast.
  if (v >= 2147483647.0) {
    return 2147483647;
  }
  if (v <= -2147483648.0) {
    // Written as a difference because 2147483648 does not fit an int, so the negated literal would
    // have a wider type.
    return -2147483647 - 1;
  }
  return static_cast<int>(v);
}

void AppendJoined(CVString& out, const CVStringArray& keys) {
  // The keys are joined as they stand, without percent-encoding. An empty list appends nothing,
  // which is why the callers refuse one beforehand.
  for (int i = 0; i < keys.GetSize(); ++i) {
    if (i > 0) {
      out += ",";
    }
    out += keys[i];
  }
}

// A city as a query value: the encoded name when one is given, else the id.
CVString CityValue(int id, const CVString* name) {
  // Only null selects the id. An empty name is still taken as a name and gives an empty value.
  if (name) {
    return UrlEncode(*name);
  }
  CVString out;
  AppendFormat(out, "%d", id);
  return out;
}

}  // namespace

CUrlTranslater* GetUrlTranslater() {
  CVMainGlobalMan* global = GetGlobalMan();
  return global ? static_cast<CUrlTranslater*>(global->GetSlot(kSlotUrlTranslater)) : nullptr;
}

// Map tiles have a kind from the start, while the satellite kind gets its value only from
// SetMapDomain.
CUrlTranslater::CUrlTranslater() : m_mapServiceUrl(kMapServiceBase), m_locationUrl(kLocationUrl), m_mapImageKind("m256") {}

CUrlTranslater::~CUrlTranslater() = default;

void CUrlTranslater::SetMapDomain(const CVStringArray& hosts, int mapPixelType, int satellitePixelType) {
  // Indexed by EN_MAP_IMAGE_PIXEL_TYPE, so the order must follow that enumeration; entry 0 only
  // fills the place below its first value, 1.
  static constexpr const char* kKinds[] = {"", "m128", "m256", "m256H", "sate", "sateH", "rawsate", "rawsateH"};
  // The hosts are replaced even when both types are out of range and the kinds stay as they were.
  m_tileHosts.Copy(hosts);
  if (mapPixelType >= MAP_IMAGE_M128 && mapPixelType <= MAP_IMAGE_M256H) {
    m_mapImageKind = kKinds[mapPixelType];
  }
  if (satellitePixelType >= MAP_IMAGE_SATE && satellitePixelType <= MAP_IMAGE_RAWSATEH) {
    m_satelliteImageKind = kKinds[satellitePixelType];
  }
}

const CVString& CUrlTranslater::AppIdPart() {
  // While no identifier is found, each call asks the host again; once found it is kept. Both tails
  // append this part outside their cached text, so an identifier set late still reaches URLs whose
  // tail was cached earlier.
  if (m_appIdPart.IsEmpty()) {
    EngineHost* host = GetEngineHost();
    const std::string id = host ? host->StringSetting(kAppIdKey) : std::string();
    if (!id.empty()) {
      m_appIdPart = "&appid=";
      m_appIdPart += CVString(id.c_str());
    }
  }
  return m_appIdPart;
}

int CUrlTranslater::AppendCommonParams(CVString& out, int encoded) {
  CEngineEnv* env = Environment();
  if (!env) {
    return 0;
  }
  // Held across AppIdPart, which touches the same cached members. The mutex is not recursive, so
  // AppIdPart must not lock it itself.
  std::lock_guard<std::mutex> lock(m_cacheLock);
  // A reference, so the store further down fills the cache of the form asked for; the encoded and
  // plain texts must not share one.
  CVString& cached = encoded ? m_encodedCommon : m_plainCommon;
  if (!cached.IsEmpty()) {
    // The caller's string is replaced, not extended. Callers therefore pass a fresh string and
    // join it to the URL themselves.
    out = cached + AppIdPart();
    return 1;
  }
  const tagVersionInfo& v = env->m_version;
  // The plain form serves the positioning texts, which SignParam turns into Base64 as a whole.
  auto value = [encoded](const CVString& text) { return encoded ? UrlEncode(text) : text; };
  CVString params = "&mb=";
  params += value(v.model);
  params += "&os=";
  params += value(CVString("iphone"));
  params += "&sv=";
  params += value(v.systemVersion);
  params += "&im=";
  params += value(env->m_deviceId);
  params += "&resid=";
  params += value(env->m_resourceId);
  params += "&ver=1";
  // A 320 by 480 screen at 163 dpi gives "&screen=(320,480)&dpi=(163,163)".
  AppendFormat(params, "&screen=(%d,%d)&dpi=(%d,%d)", v.screenSize.cx, v.screenSize.cy, v.density.cx,
               v.density.cy);
  // Before the environment is filled the values are not kept, so a call made
  // too early does not freeze empty values.
  if (v.screenSize.cx > 0) {
    // Nothing clears this cache, so device values that change after this point do not show in
    // later URLs.
    cached = params;
  }
  out = params + AppIdPart();
  return 1;
}

int CUrlTranslater::AppendShortParams(CVString& out) {
  std::lock_guard<std::mutex> lock(m_cacheLock);
  // Needs no environment, so unlike the common parameters this tail can be made at any time.
  if (m_shortParams.IsEmpty()) {
    m_shortParams = "&os=iphone";
  }
  out = m_shortParams + AppIdPart();
  return 1;
}

int CUrlTranslater::SignParam(const CVString& text, CVString& out) {
  // The first call has no output buffer and only measures the GBK length; the second, below, fills
  // the buffer of that size.
  const int length = WideToMultiByte(kCodePageGbk, text.GetBuffer(), text.GetLength(), nullptr, 0);
  char* bytes = VNew<char>(static_cast<size_t>(length) + 1);
  // Base64 turns each started group of 3 bytes into 4 characters, plus the terminator: 10 bytes
  // need 4 groups, so 17 characters.
  const size_t codeCapacity = (static_cast<size_t>(length) + 2) / 3 * 4 + 1;
  char* code = VNew<char>(codeCapacity);
  int result = 0;
  if (bytes && code) {
    WideToMultiByte(kCodePageGbk, text.GetBuffer(), text.GetLength(), bytes, length);
    char digest[33] = {};
    MD5::DigestString(digest, reinterpret_cast<const unsigned char*>(bytes), static_cast<size_t>(length));
    if (std::strlen(digest) == 32 && Base64Encode(code, codeCapacity, bytes) >= 0) {
      out = code;
      // Ending the text at index 15 and starting at index 5 leaves the ten characters 5 to 14 of
      // the digest, which follow the Base64 text directly.
      digest[15] = 0;
      out += digest + 5;
      result = 1;
    }
  }
  // Reached on success and failure alike, so neither buffer outlives the call.
  VDelete(bytes);
  VDelete(code);
  return result;
}

// Fields are separated by "$$": type, second text, position, name, then empty fields. Type 1 at
// (100.7, 200.2) named A with no second text gives "1$$$$100,200$$A$$$$$$". Only the name is
// percent-encoded.
int CUrlTranslater::EncodeRoutePoint(CVString& out, const tag_RPNode& node) {
  if (node.type < 0 || node.type > 2) {
    return 0;
  }
  CVString text;
  AppendFormat(text, "%d$$", node.type);
  text += CVString(node.secondText);
  // Type 1 sends its position whatever it is. Type 0 sends it only when both coordinates exceed
  // 1.0, so a node left at its default 0, 0 counts as having none.
  const bool withPosition = node.type == 1 || (node.type == 0 && node.x > 1.0 && node.y > 1.0);
  if (withPosition) {
    AppendFormat(text, "$$%d,%d$$", TruncateCoordinate(node.x), TruncateCoordinate(node.y));
  } else {
    // The position field stays present but empty, which keeps the name in the same place for the
    // receiver.
    text += "$$$$";
  }
  text += UrlEncode(CVString(node.name));
  text += "$$$$$$";
  out = text;
  return 1;
}

int CUrlTranslater::GetUpdateCheckUrl(CVString& out, const CVString& file) {
  out = CVString(kUpdateUrl) + file;
  return 1;
}

int CUrlTranslater::GetOfflineTaskListUrl(CVString& out) {
  out = kOfflineMapUrl;
  // The base address already carries its "?qt=" parameter, so additions begin with "&".
  out += "&dpi=";
  out += DensityWord();
  return 1;
}

int CUrlTranslater::GetOfflineCityTaskUrl(CVString& out, const CVArray<int, int>& cityIds) {
  if (cityIds.GetSize() == 0) {
    return 0;
  }
  CVString url = kOfflineMapUrl;
  url += "&c=";
  for (int i = 0; i < cityIds.GetSize(); ++i) {
    // The comma goes before each id but the first: 131 and 289 become "&c=131,289".
    AppendFormat(url, i ? ",%d" : "%d", cityIds[i]);
  }
  url += "&dpi=";
  url += DensityWord();
  out = url;
  return 1;
}

int CUrlTranslater::GetReverseGeocodeUrl(CVString& out, int x, int y) {
  CVString url = kApiServiceBase;
  AppendFormat(url, "api?x=%d&y=%d&qt=rgc", x, y);
  CVString common;
  // The result is not tested: without an environment the common text stays empty and the URL goes
  // out without that tail. The other builders that add these parameters do the same.
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetGeocodeUrl(CVString& out, const CVString& address, int cityId, const CVString* cityName) {
  CVString url = m_mapServiceUrl;
  // A name travels as "cn" and an id as "c", so the receiver can tell them apart.
  if (cityName) {
    url += "?qt=gc&cn=";
    url += UrlEncode(*cityName);
    url += "&ie=utf-8&oue=0&wd=";
  } else {
    AppendFormat(url, "?qt=gc&c=%d&ie=utf-8&oue=0&wd=", cityId);
  }
  url += UrlEncode(address);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetSuggestionUrl(CVString& out, const CVString& keyword, int type, int cityId) {
  if (keyword.IsEmpty()) {
    return 0;
  }
  CVString url = kSuggestionUrl;
  // The base address ends in "wd=", so the keyword has to be the first thing appended.
  url += UrlEncode(keyword);
  AppendFormat(url, "&cid=%d&type=%d", cityId, type);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetPoiBkgDataUrl(CVString& out, int cityId, const CVString& keyword, int level,
                                     const CVStringArray& keys, int resultCount, int x1, int y1, int x2, int y2) {
  if (keys.GetSize() == 0) {
    return 0;
  }
  CVString url = m_mapServiceUrl;
  url += "?qt=bkg_data_ex&wd=";
  url += UrlEncode(keyword);
  AppendFormat(url, "&c=%d&rn=%d&l=%d&xy=", cityId, resultCount, level);
  AppendJoined(url, keys);
  // The rectangle is sent in hundredths of the given values. Integer division drops the remainder
  // toward zero: 12345 becomes 123 and -150 becomes -1.
  AppendFormat(url, "&b=(%d,%d;%d,%d)", x1 / 100, y1 / 100, x2 / 100, y2 / 100);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetCurrentCityUrl(CVString& out, const _VPoint& first, const _VPoint& second, int level) {
  CVString url = m_mapServiceUrl;
  AppendFormat(url, "?qt=cen&b=%d,%d;%d,%d&l=%d&ie=utf-8&tn=wl01&oue=0", first.x, first.y, second.x, second.y,
               level);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

// Ready-made city parameters, of which BuildRouteUrl uses exactly one per URL. Each piece brings
// its own leading "&c=".
struct CUrlTranslater::RouteCities {
  CVString startCity;  // the city part of the name-search form when the start is named
  CVString endCity;    // ... when the end is named
  CVString routeCities;
};

int CUrlTranslater::BuildRouteUrl(CVString& out, const char* nameHead, const char* routeHead, int sy,
                                  const tag_RPNode& start, const tag_RPNode& end, const RouteCities& cities,
                                  const char* tail) {
  CVString encodedStart;
  CVString encodedEnd;
  // Both ends are encoded before anything is chosen, so an unknown type at either end refuses the
  // whole request.
  if (!EncodeRoutePoint(encodedStart, start) || !EncodeRoutePoint(encodedEnd, end)) {
    return 0;
  }
  CVString url = m_mapServiceUrl;
  const bool startByName = start.type == 2;
  const bool endByName = end.type == 2;
  // With exactly one end given by name only, the request searches for that name and passes the
  // other end along. A start named A and a positioned end give the name head, startCity,
  // "&wd=A&en=" and the encoded end. Two named ends, or none, ask for the route itself with both
  // "sn" and "en".
  if (startByName != endByName) {
    // The heads are format strings. Those for walking contain no %d, and the formatter ignores the
    // surplus argument.
    AppendFormat(url, nameHead, sy);
    url += startByName ? cities.startCity : cities.endCity;
    url += "&wd=";
    url += UrlEncode(CVString(startByName ? start.name : end.name));
    url += startByName ? "&en=" : "&sn=";
    url += startByName ? encodedEnd : encodedStart;
  } else {
    AppendFormat(url, routeHead, sy);
    url += cities.routeCities;
    url += "&sn=";
    url += encodedStart;
    url += "&en=";
    url += encodedEnd;
  }
  url += tail;
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

namespace {

// "&c=" city "&sc=" start city "&ec=" end city, and the single-city parts.
void RoadCities(int cityId, int startCityId, int endCityId, const CVString* cityName, const CVString* startCityName,
                const CVString* endCityName, CVString& startPart, CVString& endPart, CVString& routePart) {
  // With ids 131, 131 and 289 and no names, the start part is "&c=131", the end part "&c=289" and
  // the route part "&c=131&sc=131&ec=289".
  CVString start = CityValue(startCityId, startCityName);
  CVString end = CityValue(endCityId, endCityName);
  startPart = CVString("&c=") + start;
  endPart = CVString("&c=") + end;
  routePart = CVString("&c=") + CityValue(cityId, cityName) + CVString("&sc=") + start + CVString("&ec=") + end;
}

}  // namespace

int CUrlTranslater::GetWalkingRouteUrl(CVString& out, int cityId, int startCityId, int endCityId,
                                       const tag_RPNode& start, const tag_RPNode& end, const CVString* cityName,
                                       const CVString* startCityName, const CVString* endCityName) {
  RouteCities cities;
  RoadCities(cityId, startCityId, endCityId, cityName, startCityName, endCityName, cities.startCity, cities.endCity,
             cities.routeCities);
  return BuildRouteUrl(out, "?qt=wse&ie=utf-8&oue=0&lrn=20", "?qt=walk&ie=utf-8&oue=0&lrn=20", 0, start, end, cities,
                       "");
}

int CUrlTranslater::GetDrivingRouteUrl(CVString& out, int cityId, int startCityId, int endCityId,
                                       const tag_RPNode& start, const tag_RPNode& end, int policy,
                                       const CVString* cityName, const CVString* startCityName,
                                       const CVString* endCityName) {
  RouteCities cities;
  RoadCities(cityId, startCityId, endCityId, cityName, startCityName, endCityName, cities.startCity, cities.endCity,
             cities.routeCities);
  // Policies 1 and 2 pass through unchanged; other values are sent as 0.
  const int sy = policy == 1 ? 1 : policy == 2 ? 2 : 0;
  return BuildRouteUrl(out, "?qt=nse&sy=%d&ie=utf-8&oue=0&lrn=20", "?qt=nav&sy=%d&ie=utf-8&oue=0&lrn=20", sy, start,
                       end, cities, "");
}

int CUrlTranslater::GetTransitRouteUrl(CVString& out, const tag_RPNode& start, const tag_RPNode& end, int policy,
                                       int cityId, const CVString* cityName) {
  RouteCities cities;
  // One city covers the whole trip, so the same piece serves a named start, a named end and the
  // full route.
  cities.startCity = CVString("&c=") + CityValue(cityId, cityName);
  cities.endCity = cities.startCity;
  cities.routeCities = cities.startCity;
  // Policies 4, 5 and 6 become 2, 3 and 4, and the rest become 0. Only policy 6 therefore adds the
  // "f" list below.
  const int sy = policy == 6 ? 4 : policy == 5 ? 3 : policy == 4 ? 2 : 0;
  return BuildRouteUrl(out, "?qt=bse&sy=%d&ie=utf-8&oue=0&lrn=20", "?qt=bt&sy=%d&ie=utf-8&ex=1&oue=0&lrn=20", sy,
                       start, end, cities, sy == 4 ? "&f=[0,2,4,7,5,8,9,10,11]" : "");
}

int CUrlTranslater::GetPoiMultiSearchUrl(CVString& out, const CVString& keywords, int keywordCount,
                                         const _VPoint& first, const _VPoint& second, int page, int pageSize) {
  // Only a negative size is refused; 0 is sent as given.
  if (pageSize < 0) {
    return 0;
  }
  CVString url = m_mapServiceUrl;
  // The same rectangle is sent twice, as "ar" and as "b", with the level fixed at 12. The keywords
  // are encoded as one text, and their count goes separately in "wdn" without being checked
  // against it.
  AppendFormat(url, "?qt=bda&ie=utf-8&pn=%d&rn=%d&oue=0&ar=(%d,%d;%d,%d)&b=(%d,%d;%d,%d)&l=12&wdn=%d&wd=", page,
               pageSize, first.x, first.y, second.x, second.y, first.x, first.y, second.x, second.y, keywordCount);
  url += UrlEncode(keywords);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetPoiSearchUrl(CVString& out, const CVString& keyword, const _VPoint& first,
                                    const _VPoint& second, int page, int pageSize) {
  if (pageSize < 0) {
    return 0;
  }
  CVString url = m_mapServiceUrl;
  AppendFormat(url, "?qt=bd2&ie=utf-8&pn=%d&rn=%d&oue=0&ar=(%d,%d;%d,%d)&b=(%d,%d;%d,%d)&l=12&wd=", page, pageSize,
               first.x, first.y, second.x, second.y, first.x, first.y, second.x, second.y);
  url += UrlEncode(keyword);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetPoiInCityUrl(CVString& out, const CVString& keyword, int cityId, int page, int pageSize,
                                    const CVString* cityName) {
  if (pageSize < 0) {
    return 0;
  }
  int level = 0;
  int bounds[4] = {};
  // The control supplies the level, but the rectangle call does not take it; here its presence
  // only decides whether that call is made.
  if (m_mapControl) {
    level = MapGetZoomLevel(m_mapControl);
    MapGetRequestBounds(bounds);
  }
  CVString url = m_mapServiceUrl;
  if (cityName) {
    // Unlike GetGeocodeUrl, a name here takes the place of the id in the same "c" parameter.
    url += "?qt=con&c=";
    url += UrlEncode(*cityName);
  } else {
    AppendFormat(url, "?qt=con&c=%d", cityId);
  }
  AppendFormat(url, "&l=%d&b=(%d,%d;%d,%d)&ie=utf-8&pn=%d&rn=%d&lc=0&oue=0&wd=", level, bounds[0] / 100,
               bounds[1] / 100, bounds[2] / 100, bounds[3] / 100, page, pageSize);
  url += UrlEncode(keyword);
  CVString common;
  AppendCommonParams(common, 1);
  out = url + common;
  return 1;
}

int CUrlTranslater::GetTileUrl(CVString& out, const tagTileRequest& request, int urlFlag) {
  if (request.keys.GetSize() == 0 || m_tileHosts.GetSize() == 0) {
    return 0;
  }
  // Only the first host of the list is used.
  CVString url = m_tileHosts[0];
  // Each branch ends in "c=" so that the joined keys follow directly. Kind 0 at level 12 with keys
  // a and b gives "?type=m256&l=12&c=a,b" while the map kind is m256.
  switch (request.kind) {
    case 0:
    case 3:
      url += "?type=";
      url += m_mapImageKind;
      AppendFormat(url, "&l=%d&c=", request.level);
      break;
    case 1:
      AppendFormat(url, "?type=tra&l=%d&c=", request.level);
      break;
    case 2:
      AppendFormat(url, "?type=trahis&day=%d&time=%d&l=%d&c=", request.day, request.time, request.level);
      break;
    case 4:
      url += "?type=";
      url += m_satelliteImageKind;
      AppendFormat(url, "&l=%d&c=", request.level);
      break;
    default:
      break;
  }
  AppendJoined(url, request.keys);
  CVString shortParams;
  AppendShortParams(shortParams);
  url += shortParams;
  // With the tick count added, the same tiles asked for at another tick have a different URL.
  if (urlFlag == 0) {
    AppendFormat(url, "&tick=%d", static_cast<int>(GetTickCount()));
  }
  out = url;
  return 1;
}

int CUrlTranslater::GetLocationUrl(CVString& out, const CVString& cell, const CVString& wifi, int coordinateFlag,
                                   CVStringArray& names, CVStringArray& values) {
  CVString text = "&cl=";
  text += cell;
  text += "&wf=";
  text += wifi;
  CVString common;
  // The plain form is used because the text is signed as a whole and never placed in the URL.
  AppendCommonParams(common, 0);
  text += common;
  text += "&prod=vurivmap";
  // Any other flag sends no "coor" parameter.
  if (coordinateFlag == 0) {
    text += "&coor=wgs84";
  } else if (coordinateFlag == 1) {
    text += "&coor=gcj02";
  }
  CVString signature;
  // Signing comes before the outputs are touched, so a failure leaves the address and both arrays
  // as they were.
  if (!SignParam(text, signature)) {
    return 0;
  }
  CVString name = "bloc";
  names.Add(name);
  values.Add(signature);
  out = m_locationUrl;
  return 1;
}

int CUrlTranslater::GetCellDataUploadUrl(CVString& out, const CVStringArray& records, CVStringArray& names,
                                         CVStringArray& values) {
  CVString common;
  AppendCommonParams(common, 0);
  for (int i = 0; i < records.GetSize() && i < kMaxCellRecords; ++i) {
    CVString signature;
    // A record that cannot be signed is skipped without renumbering the rest: if the second of
    // three fails, the fields are cldc[0] and cldc[2]. Name and value are added together, so the
    // arrays stay in step.
    if (SignParam(records[i] + common, signature)) {
      CVString name;
      AppendFormat(name, "cldc[%d]", i);
      names.Add(name);
      values.Add(signature);
    }
  }
  // The address is given even when no field was added, so a result of 1 does not mean there is
  // something to upload.
  out = m_locationUrl;
  return 1;
}

}  // namespace mapengine
