/*
 * Runs the map view: it builds the layers, moves and zooms the shared view state, and feeds tile
 * replies to the layers. Longer movements go in steps: a handler shifts the centre a little, posts
 * the message for the next step and returns. Tile replies pass through Deliver to the request they
 * belong to; missing, spoilt or failed tiles lead to a new pass or to the retry timer.
 * m_bLayersDirty tells Paint whether to redraw the layers or to copy the image as it stands. Init
 * creates the layers and RemoveAllLayers clears their pointers, so much of the code tests these
 * for null first.
 */
#include "engine/render/MapControl.h"

#include <cstdlib>

#include "engine/base/VGlobalMan.h"
#include "engine/base/VMsgMan.h"
#include "engine/render/MapView.h"
#include "engine/render/RasterObjects.h"

namespace mapengine {

namespace {

constexpr uint32_t kSourceCopy = 0xCC0020;
constexpr int kTile = 256;

// Null while there is no global manager or its slot is empty; callers then go without timers and
// messages.
CVMsgMan* Messages() {
  CVMainGlobalMan* global = GetGlobalMan();
  return global ? static_cast<CVMsgMan*>(global->GetSlot(kSlotMsgMan)) : nullptr;
}

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// One pan step: the velocity plus the counter, never more than half the
// screen (a held pan would otherwise grow without bound).
int PanStep(int velocity, int counter, int half) {
  if (velocity == 0) {
    return 0;
  }
  // Velocity 8 with counter 5 gives 13, and -8 gives -13. The sum is taken in 64 bits so that it
  // cannot overflow before the limit cuts it.
  long long step = velocity + static_cast<long long>(Sign(velocity)) * counter;
  long long limit = half > 1 ? half : 1;
  return static_cast<int>(step > limit ? limit : step < -limit ? -limit : step);
}

// A faster throw is cut to kFlingTopSpeed at once, then loses one pixel a step. At kSnapPixels the
// value stays as it is, which is where OnFlingStep ends the fling.
int FlingDecay(int v) {
  int magnitude = std::abs(v);
  if (magnitude <= CMapControl::kSnapPixels) {
    return v;
  }
  return Sign(v) * (magnitude <= CMapControl::kFlingTopSpeed ? magnitude - 1 : CMapControl::kFlingTopSpeed);
}

}  // namespace

CMapControl::CMapControl() = default;

CMapControl::~CMapControl() {
  // A retry timer still set would outlive the control that answers it.
  if (CVMsgMan* msgs = Messages(); msgs && m_bTileRetryPending) {
    msgs->KillTimer(kTileRetryTimer);
  }
  RemoveAllLayers();
}

// Keeps at most one timer running. The flag goes up only if SetTimer succeeded, so a failed
// attempt can be repeated by a later call.
void CMapControl::ScheduleTileRetry() {
  if (m_bTileRetryPending || !m_pMapLayer) {
    return;
  }
  // Tiles held back by the traffic request count only while its layer is shown; otherwise the
  // timer would run for tiles nobody sees.
  const bool waiting = BaseReq()->GetHeldBackCount() > 0 ||
                       (m_pTrafficLayer->IsShown() && m_pTrafficReq->GetHeldBackCount() > 0);
  CVMsgMan* msgs = Messages();
  if (waiting && msgs && msgs->SetTimer(kTileRetryTimer, m_nTileRetryMs)) {
    m_bTileRetryPending = 1;
  }
}

void CMapControl::AskAgainForMissingTiles() {
  // The timer is killed and the flag lowered first, since ScheduleTileRetry at the end returns at
  // once while the flag is up.
  if (CVMsgMan* msgs = Messages()) {
    msgs->KillTimer(kTileRetryTimer);
  }
  m_bTileRetryPending = 0;
  if (!m_pMapLayer) {
    return;
  }
  // The asks are forgotten before the pass, so that tiles held back for having been asked too
  // often can be sent again.
  m_pMapReq->ForgetAsks();
  m_pSatelliteReq->ForgetAsks();
  m_pTrafficReq->ForgetAsks();
  UpdateAllLayers();
  // Asked while a download runs, a pass may send nothing and hold nothing
  // back; held-back tiles wait for the next pause.
  ScheduleTileRetry();
}

void CMapControl::OnTileRetryTimer() {
  if (!m_bTileRetryPending) {
    return;
  }
  // The pause doubles with each firing up to kTileRetryLastMs. A request that ends whole, or
  // OnServiceReached, sets it back to kTileRetryFirstMs.
  m_nTileRetryMs = m_nTileRetryMs * 2 > kTileRetryLastMs ? kTileRetryLastMs : m_nTileRetryMs * 2;
  AskAgainForMissingTiles();
}

// Cuts the pause short only when a download failed. If the service did reply but left tiles out,
// m_bTileDownloadFailed is 0 and the pause runs its course.
void CMapControl::OnServiceReached() {
  if (!m_bTileRetryPending || !m_bTileDownloadFailed) {
    return;
  }
  m_nTileRetryMs = kTileRetryFirstMs;
  AskAgainForMissingTiles();
}

void CMapControl::Post(int message, int wParam, int lParam) {
  if (CVMsgMan* msgs = Messages()) {
    // The pan step goes on the engine's own ring, whose handler always
    // routes it back here; the others on the interface ring.
    msgs->PostMessage(message == kMsgPanStep ? 1 : 2, message, wParam, lParam);
  }
}

void CMapControl::SendRepaint() {
  if (CVMsgMan* msgs = Messages()) {
    msgs->SendMessage(2, kMsgRepaint, 0, 0);
  }
}

void CMapControl::CreateImage() {
  const _VSize& size = GetMapViewState().szScreen;
  if (!m_imageDC.IsValid()) {
    m_imageDC.CreateDC();
    m_panDC.CreateDC();
  }
  // A 1 x 1 bitmap stands in while the old image is let go.
  CVBitmap stand;
  stand.CreateWithSize({1, 1});
  m_imageDC.SelectBitmap(&stand);
  m_panDC.SelectBitmap(&stand);
  m_image.DeleteObject();
  m_panImage.DeleteObject();
  m_image.CreateWithSize(size);
  m_panImage.CreateWithSize(size);
  // The new bitmaps must be selected before the function returns, because stand is destroyed
  // there.
  m_imageDC.SelectBitmap(&m_image);
  m_panDC.SelectBitmap(&m_panImage);
}

// The caches are sized by the tile grid, so this runs again whenever SetWindowRect has changed
// m_nCols and m_nRows.
void CMapControl::OpenLayerCaches() {
  m_pMapReq->OpenCaches(m_nCols, m_nRows, kFileEntries, "Data.Index", "Grid.ca", 0, 1);
  m_pSatelliteReq->OpenCaches(m_nCols, m_nRows, kFileEntries, "SatData.Index", "Satllite.ca", 0, 1);
  m_pTrafficReq->OpenCaches(m_nCols, m_nRows, 0, "Data.Index", "Traf.ca", 1, m_pTrafficLayer->IsShown());
}

int CMapControl::Init(int centerX, int centerY, int left, int top, int right, int bottom, int level,
                      const CVString& offlineFolder) {
  // The screen size has to be in the view state before CreateImage and the tile grid, which both
  // read it.
  tagMapViewState& view = GetMapViewState();
  view.ptCenter.SetPoint(centerX, centerY);
  view.rcWindow.SetRect(left, top, right, bottom);
  view.szScreen.SetSize(right - left, bottom - top);
  m_gridPen.CreatePen(2, 1, kGridColor);
  if (!m_imageDC.IsValid()) {
    CreateImage();
  }
  m_downloader.Init();
  // Two tiles more than fit whole, so the grid covers the screen at any offset within a tile. 800
  // x 480 gives 3 + 2 = 5 columns and 1 + 2 = 3 rows.
  m_nCols = view.szScreen.cx / kTile + 2;
  m_nRows = view.szScreen.cy / kTile + 2;

  m_pMapLayer = new CGridLayer;
  m_pMapReq = new GridReqEx;
  m_pMapReq->SetTileSize(kTile);
  m_pMapReq->SetDownloader(&m_downloader);
  m_pMapReq->SetOfflineCache(&m_offline);
  m_pMapReq->SetDecoder(&m_decoder);
  m_pMapLayer->SetDraw(new GridDrawEx);
  m_pMapLayer->SetReq(m_pMapReq);
  m_pMapLayer->SetNoAutoRequest(1);
  // Paint draws in list order, so the order of the AddTail calls is the stacking order: map,
  // satellite, traffic, then the overlays.
  m_layers.AddTail(m_pMapLayer);

  // Satellite tiles have a downloader of their own, and its client type is what OnTileReply and
  // OnTileFailure use to tell the two apart.
  m_satelliteDownloader.Init();
  m_satelliteDownloader.SetClientType(kSatelliteClient);
  m_pSatelliteLayer = new CGridLayer;
  m_pSatelliteReq = new GridReqEx;
  m_pSatelliteReq->SetTileSize(kTile);
  m_pSatelliteReq->SetDownloader(&m_satelliteDownloader);
  m_pSatelliteReq->SetKind(4);
  m_pSatelliteReq->SetDecoder(&m_decoder);
  m_pSatelliteLayer->SetDraw(new GridDrawEx);
  m_pSatelliteLayer->SetReq(m_pSatelliteReq);
  m_pSatelliteLayer->SetNoAutoRequest(1);
  m_pSatelliteLayer->Show(0);
  m_layers.AddTail(m_pSatelliteLayer);

  m_pTrafficLayer = new CGridLayer;
  m_pTrafficReq = new CTrafficReq;
  m_pTrafficReq->SetTileSize(kTile);
  m_pTrafficReq->SetDownloader(&m_downloader);
  m_pTrafficReq->SetKind(1);
  m_pTrafficReq->SetDecoder(&m_decoder);
  m_pTrafficLayer->SetDraw(new GridDraw);
  m_pTrafficLayer->SetReq(m_pTrafficReq);
  m_pTrafficLayer->SetNoAutoRequest(0);
  m_pTrafficLayer->Show(0);
  m_layers.AddTail(m_pTrafficLayer);
  AddOverlayLayers();
  OpenLayerCaches();

  SetViewLevel(view, level);
  UpdateViewTransform(view, m_nCols, m_nRows);
  UpdateViewPixelOrigin(view);
  m_offline.SetMemCache(&m_pMapReq->GetCache());
  m_offline.Init(offlineFolder, CVString("10000001"), 0);
  return 1;
}

int CMapControl::SetWindowRect(int left, int top, int right, int bottom) {
  tagMapViewState& view = GetMapViewState();
  view.rcWindow.SetRect(left, top, right, bottom);
  view.szScreen.SetSize(right - left, bottom - top);
  m_nCols = view.szScreen.cx / kTile + 2;
  m_nRows = view.szScreen.cy / kTile + 2;
  // Before Init there are no requests yet; Init opens the caches itself.
  if (m_pMapReq) {
    OpenLayerCaches();
  }
  CreateImage();
  UpdateAllLayers();
  // Without this flag the Paint below would leave the newly made image undrawn.
  m_bLayersDirty = 1;
  m_bImageChanged = 1;
  // No target: this fills the off-screen image alone, so that it is ready when the repaint message
  // goes out.
  Paint(nullptr);
  SendRepaint();
  if (CVMsgMan* msgs = Messages()) {
    msgs->SendMessage(2, kMsgMoveEnd, 0, 0);
  }
  return 1;
}

// The satellite layer is the answer whenever the map layer is not shown, whatever its own state.
// Null before Init.
CGridLayer* CMapControl::BaseLayer() const {
  return m_pMapLayer && m_pMapLayer->IsShown() ? m_pMapLayer : m_pSatelliteLayer;
}

// Before Init both layer pointers are null and this yields the null m_pMapReq, which LoadTiles
// tests for.
GridReq* CMapControl::BaseReq() const { return BaseLayer() == m_pMapLayer ? m_pMapReq : m_pSatelliteReq; }

void CMapControl::LoadTiles(int force) {
  if (GridReq* request = BaseReq()) {
    request->LoadVisibleTiles(force);
  }
}

// Map and traffic tiles go through one downloader, so traffic holds off until the map's pass is
// done; EndTileRequest calls this again when a request ends.
void CMapControl::UpdateTrafficWhenDone() {
  if (m_pTrafficLayer && m_pMapReq->IsPassDone()) {
    m_pTrafficLayer->UpdateData();
  }
}

void CMapControl::UpdateAllLayers() {
  tagMapViewState& view = GetMapViewState();
  // The view state is refreshed even before the layers exist, and ahead of them, since the passes
  // below work from it.
  UpdateViewTransform(view, m_nCols, m_nRows);
  UpdateViewPixelOrigin(view);
  if (!m_pMapLayer) {
    return;
  }
  BaseLayer()->UpdateData();
  UpdateTrafficWhenDone();
  for (int which : {2, 0, 1}) {
    m_pVectorLayers[which]->UpdateData();
  }
  m_pPoiBkgLayer->UpdateData();
  m_pLocLayer->UpdateData();
}

void CMapControl::UpdateVectorLayers() {
  if (!m_pMapLayer) {
    return;
  }
  for (int which : {0, 1, 2}) {
    m_pVectorLayers[which]->UpdateData();
  }
}

// Used where a move or zoom ends. The steps on the way call UpdateVectorLayers and leave the
// background layer alone.
void CMapControl::UpdateOverlays() {
  if (!m_pMapLayer) {
    return;
  }
  UpdateVectorLayers();
  m_pPoiBkgLayer->UpdateData();
}

void CMapControl::RequestCurrentCity() {
  const tagMapViewState& view = GetMapViewState();
  const _VPoint& centre = view.ptCenter;
  // A remembered place of (0, 0) means none yet: the first call notes the centre and level and
  // asks for nothing.
  if (m_cityCenter.x == 0 && m_cityCenter.y == 0) {
    m_cityCenter = centre;
    m_nCityLevel = view.nLevel;
    return;
  }
  if (!m_pDataSource) {
    return;
  }
  // Widened before subtracting, as the difference of two int coordinates may not fit an int.
  const long long dx = std::llabs(static_cast<long long>(centre.x) - m_cityCenter.x);
  const long long dy = std::llabs(static_cast<long long>(centre.y) - m_cityCenter.y);
  if (dx <= kCityMoveUnits && dy <= kCityMoveUnits && view.nLevel == m_nCityLevel) {
    return;
  }
  const int half = kCitySquareUnits / 2;
  // The remembered place moves on only when the source took the request, so a refused one is tried
  // again at the next call.
  if (m_pDataSource->RequestCurrentCity(_VPoint{centre.x - half, centre.y - half},
                                        _VPoint{centre.x + half, centre.y + half}, view.nLevel)) {
    m_cityCenter = centre;
    m_nCityLevel = view.nLevel;
  }
}

int CMapControl::Paint(CVDC* target) {
  const tagMapViewState& view = GetMapViewState();
  // The flag is read here and not cleared: until InvalidateImage, SetLevel or OnPanStep lowers it,
  // further calls redraw the layers too.
  if (m_bLayersDirty && m_imageDC.IsValid()) {
    m_imageDC.FillSolidRect(_VRect{0, 0, view.szScreen.cx, view.szScreen.cy}, kBackgroundColor);
    DrawBackgroundGrid(m_imageDC);
    for (VPOSITION pos = m_layers.GetHeadPosition(); pos;) {
      m_layers.GetNext(pos)->Draw(m_imageDC);
    }
  }
  if (target) {
    target->BitBltFromDC(view.rcWindow.left, view.rcWindow.top, view.szScreen.cx, view.szScreen.cy, m_imageDC, 0, 0,
                         kSourceCopy);
  }
  return 1;
}

void CMapControl::DrawBackgroundGrid(CVDC& dc) {
  const tagMapViewState& view = GetMapViewState();
  int width = view.szScreen.cx;
  int height = view.szScreen.cy;
  // A tenth of the shorter side, 48 for 800 x 480. It is kept at 1 or more, because the remainders
  // below divide by it and the loops advance by it.
  int step = (width < height ? width : height) / 10;
  step = step > 0 ? step : 1;
  // Ties the lines to the map, so the grid moves with it. The second remainder keeps the phase
  // within 0 to step - 1 for negative offsets too: with step 48, offset 100 gives 44 and offset
  // -100 gives 4.
  int phaseX = (step - view.ptPixelOffset.x % step) % step;
  int phaseY = (step - view.ptPixelOffset.y % step) % step;
  tagPenObj* previous = dc.SelectPen(&m_gridPen);
  for (int x = phaseX; x < width; x += step) {
    dc.MoveTo(x, 0);
    dc.LineTo(x, height);
  }
  for (int y = phaseY; y < height; y += step) {
    dc.MoveTo(0, y);
    dc.LineTo(width, y);
  }
  // The control's pen must not stay selected in a DC that belongs to the caller.
  if (previous) {
    dc_select_pen(dc.GetHandle(), previous);
  }
}

// Shows exactly one of the two base layers. Both requests drop their lists before the switch, and
// BaseLayer then names the layer just shown, so the new pass goes to it.
void CMapControl::ShowBaseLayers(int mapFlag) {
  m_pSatelliteReq->ResetLists();
  m_pSatelliteLayer->Show(!mapFlag);
  m_pMapReq->ResetLists();
  m_pMapLayer->Show(mapFlag);
  BaseLayer()->UpdateData();
}

int CMapControl::ShowLayer(int kind, int flag) {
  m_bLayersDirty = 1;
  if (!m_pMapLayer) {
    return 0;
  }
  flag = flag ? 1 : 0;
  switch (kind) {
    case 1:
      // Compared first, so that repeating the present setting does not throw the tile lists away.
      // Kind 2 is the mirror image: showing the satellite hides the map.
      if (m_pMapLayer->IsShown() != flag) {
        ShowBaseLayers(flag);
      }
      break;
    case 2:
      if (m_pSatelliteLayer->IsShown() != flag) {
        ShowBaseLayers(!flag);
      }
      break;
    case 3:
      // Traffic is emptied on showing as well as on hiding, so it comes back with fresh tiles and
      // not with those of an earlier view.
      m_pTrafficReq->SetHistory(0, 0);
      m_pTrafficReq->ClearAll();
      m_pTrafficLayer->Show(flag);
      UpdateTrafficWhenDone();
      break;
    case 4:
    case 5:
    case 6:
    case 9: {
      // Kinds 4 and 5 share vector layer 0; 6 is layer 1 and 9 is layer 2.
      CVectorLayer* layer = m_pVectorLayers[kind == 6 ? 1 : kind == 9 ? 2 : 0];
      layer->Show(flag);
      layer->UpdateData();
      break;
    }
    case 7:
      m_pLocLayer->Show(flag);
      m_pLocLayer->UpdateData();
      break;
    case 8:
      m_pPoiBkgLayer->Show(flag);
      m_pPoiBkgLayer->UpdateData();
      break;
    default:
      break;
  }
  return 1;
}

// For an image that is already right as it stands: with m_bLayersDirty down, Paint copies it and
// leaves the layers alone. InvalidateAll has them redrawn.
void CMapControl::InvalidateImage() {
  m_bImageChanged = 1;
  m_bLayersDirty = 0;
}

void CMapControl::InvalidateAll() {
  m_bImageChanged = 1;
  m_bLayersDirty = 1;
}

// Called for each part of a reply as it comes in. Tiles from nPrevDone up to nDone are new in this
// part and go to the request; at the completion event the request either goes on with its next
// pack or ends.
int CMapControl::Deliver(CTileDownloader& downloader, GridReq& request, int emptyKind, int event,
                         int trafficLParam) {
  tagTileSplitTable table;
  CVStringArray keys;
  downloader.SplitReply(table, keys, event == kMsgHttpComplete);
  if (table.nBad) {
    // A pack that contradicts itself ends the request as a bad reply does.
    OnTileFailure(downloader.GetHttpClient().GetClientType(), 0);
    return 0;
  }
  int handed = 0;
  int missing = 0;
  for (int i = table.nPrevDone; i < table.nDone && i < keys.GetSize(); ++i) {
    // A missing tile stays without data and is asked for again (a few
    // times at most while the view stays, then after a pause); an empty
    // one is stored as such.
    if (!table.pData[i]) {
      ++missing;
      continue;
    }
    request.OnReceive(table.pData[i], table.nSize[i], keys[i], request.GetRequestLevel(), emptyKind);
    handed = 1;
  }
  m_bTileDownloadFailed = 0;
  // A running count for the request's slot. OnTilesDecoded adds to it as well, and it lasts over
  // several parts until the request ends or fails.
  int& spoilt = m_nSpoiltTiles[SpoiltSlot(&request)];
  if (handed) {
    m_bLayersDirty = 1;
    // The pass comes before the states are read below, so that tiles just handed over are no
    // longer in state 0 merely for not having been looked at.
    LoadTiles(1);
    // A tile that came but does not decode is missing as much as one that
    // did not come: it is asked for again like it.
    for (int i = table.nPrevDone; i < table.nDone && i < keys.GetSize(); ++i) {
      spoilt += table.pData[i] && table.nSize[i] > 0 && request.GetTileState(keys[i]) == 0 ? 1 : 0;
    }
  }
  // The first loop saw the new tiles only; gaps from earlier parts are added so that completion
  // judges the whole pack. If tile 2 was missing earlier and tile 6 is missing now, missing
  // becomes 2.
  for (int i = 0; i < table.nPrevDone && i < tagTileSplitTable::kMaxTiles; ++i) {
    missing += table.pData[i] ? 0 : 1;
  }
  if (event == kMsgHttpComplete) {
    // SendNextPack does the sending as part of the test. If it fails, the branch below ends the
    // request, and the tiles still pending make it count as not whole.
    if (table.nPending > 0 && table.nDone == table.nCount && downloader.SendNextPack()) {
      // The next pack of the same request is on its way.
    } else {
      EndTileRequest(downloader, request,
                     table.nDone == table.nCount && missing == 0 && spoilt == 0 && table.nPending == 0);
      // Comes after EndTileRequest, whose pass settles which tiles are held back.
      ScheduleTileRetry();
      Post(kMsgTileRequest, 0, trafficLParam);
      if (m_pTrafficLayer->IsShown()) {
        Post(kMsgTileRequest, 1, 1);
      }
    }
  }
  if (handed) {
    SendRepaint();
  }
  return handed;
}

int CMapControl::OnTileReply(int clientType, int requestId, int event) {
  if (!m_pMapLayer) {
    return 0;
  }
  // The two downloaders count their ids apart: a reply belongs to the one
  // its client type names.
  bool delivered = false;
  // Map and traffic share this downloader and its ids, so the id is matched against the last
  // request of each in turn.
  if (clientType != kSatelliteClient && IsTileRequestBusy(&m_downloader)) {
    if (requestId == m_pMapReq->GetLastRequestId() && m_pMapLayer->IsShown()) {
      Deliver(m_downloader, *m_pMapReq, 0, event, 0);
      delivered = true;
    } else if (requestId == m_pTrafficReq->GetLastRequestId()) {
      Deliver(m_downloader, *m_pTrafficReq, 1, event, 1);
      delivered = true;
    }
  }
  if (clientType == kSatelliteClient) {
    // Settled before the reply is handled: handling it may send a new request and change the last
    // id.
    delivered = m_pSatelliteLayer && m_pSatelliteLayer->IsShown() && requestId == m_pSatelliteReq->GetLastRequestId();
    OnSatelliteTileReply(requestId, event);
  }
  // A reply no layer takes any more still ends its request: the same tiles
  // asked again later must be sent, not taken for a repeat of it.
  if (!delivered && event == kMsgHttpComplete && (clientType == kMapClient || clientType == kSatelliteClient)) {
    (clientType == kSatelliteClient ? m_satelliteDownloader : m_downloader).DropReply(requestId);
  }
  return 1;
}

int CMapControl::OnSatelliteTileReply(int requestId, int event) {
  if (!m_pSatelliteLayer || !m_pSatelliteLayer->IsShown() || requestId != m_pSatelliteReq->GetLastRequestId()) {
    return 0;
  }
  return Deliver(m_satelliteDownloader, *m_pSatelliteReq, 0, event, 0);
}

void CMapControl::OnTileFailure(int clientType, int pressPending, int requestId) {
  CTileDownloader& downloader = clientType == kSatelliteClient ? m_satelliteDownloader : m_downloader;
  // The failure of a request the downloader has gone on from is old news:
  // the request running since must not be closed by it, or it would end
  // without a word and its tiles would lose an ask.
  if (requestId >= 0 && requestId != downloader.GetRequestId() && downloader.IsInFlight()) {
    return;
  }
  downloader.Close();
  // Cleared before the pass below, which would otherwise find the downloader busy with the request
  // just closed.
  SetTileRequestBusy(&downloader, 0);
  for (const GridReq* one : RequestsOf(downloader)) {
    m_nSpoiltTiles[SpoiltSlot(one)] = 0;
  }
  m_bTileDownloadFailed = 1;
  // With a press pending no pass starts here; the move that follows the release ends in one.
  if (!pressPending) {
    UpdateAllLayers();
    ScheduleTileRetry();
  }
}

void CMapControl::EndTileRequest(CTileDownloader& downloader, GridReq& request, bool whole) {
  // Freed first, because the passes further down may send the next request through the same
  // downloader.
  SetTileRequestBusy(&downloader, 0);
  // Map and traffic tiles share a downloader: a tile of either that came
  // spoilt while this request ran was counted to its end, so every layer of
  // the downloader missing tiles looks again, not only the request's own.
  bool looks[3] = {};
  for (const GridReq* one : RequestsOf(downloader)) {
    const int slot = SpoiltSlot(one);
    // If a traffic request ends whole while the map's slot counts 1, looks[0] is set and the base
    // layer asks again. The counts then restart at zero for the next request.
    looks[slot] = m_nSpoiltTiles[slot] > 0 || (one == &request && !whole);
    m_nSpoiltTiles[slot] = 0;
  }
  if (whole) {
    m_nTileRetryMs = kTileRetryFirstMs;
  } else {
    // Closed before the passes below, so that asking for the same tiles again is not taken for a
    // repeat of this request.
    downloader.Close();
  }
  if (looks[0] || looks[1]) {
    BaseLayer()->UpdateData();
  }
  // The traffic over the map is asked for once the map's pass is done.
  if (whole || looks[2]) {
    UpdateTrafficWhenDone();
  }
}

// Before Init the pointers in the list are null. The callers use them as keys for SpoiltSlot and
// do not dereference them.
std::vector<const GridReq*> CMapControl::RequestsOf(const CTileDownloader& downloader) const {
  if (&downloader == &m_satelliteDownloader) {
    return {m_pSatelliteReq};
  }
  return {m_pMapReq, m_pTrafficReq};
}

// Index into m_nSpoiltTiles and looks: 0 map, 1 satellite, 2 traffic.
int CMapControl::SpoiltSlot(const GridReq* request) const {
  return request == m_pSatelliteReq ? 1 : request == m_pTrafficReq ? 2 : 0;
}

void CMapControl::OnTileRedirect(int clientType, int requestId) {
  CTileDownloader& downloader = clientType == kSatelliteClient ? m_satelliteDownloader : m_downloader;
  downloader.FollowRedirect(requestId);
}

bool CMapControl::IsFetchingTiles() const { return IsTileRequestBusy(&m_downloader) || m_decoder.IsBusy(); }

void CMapControl::OnTilesDecoded() {
  int shown = 0;
  int spoilt = 0;
  for (const CTileDecoder::Result& result : m_decoder.TakeResults()) {
    GridReq* request = nullptr;
    for (GridReq* one : {static_cast<GridReq*>(m_pMapReq), static_cast<GridReq*>(m_pSatelliteReq),
                         static_cast<GridReq*>(m_pTrafficReq)}) {
      // The owner is compared with the living requests and not used directly, so a result whose
      // request is gone matches none and is dropped.
      request = one && result.owner == one ? one : request;
    }
    // Above zero the tile can be shown, below zero its bytes were no image, and zero needs nothing
    // further.
    const int taken = request ? request->TakeDecoded(result) : 0;
    shown += taken > 0 ? 1 : 0;
    if (taken < 0) {
      // A tile whose bytes were no image is missing: while its download's
      // end is still to be handed over, that end looks again, as for a tile
      // that did not come (a pass now would find the same request running
      // and ask nothing); else a pass asks for it now.
      if ((request == m_pSatelliteReq ? m_satelliteDownloader : m_downloader).IsInFlight()) {
        ++m_nSpoiltTiles[SpoiltSlot(request)];
      } else {
        ++spoilt;
      }
    }
  }
  // One pass and one repaint serve the whole batch of results, not one for each tile.
  if (spoilt) {
    UpdateAllLayers();
    ScheduleTileRetry();
  }
  if (shown) {
    m_bLayersDirty = 1;
    SendRepaint();
  }
}

int CMapControl::RemoveAllLayers() {
  // What the decoder holds belongs to the requests going now.
  m_decoder.Cancel();
  while (!m_layers.IsEmpty()) {
    delete m_layers.RemoveHead();
  }
  // These pointers are borrowed from the objects just deleted. They must go null, as the tests
  // throughout the class take null to mean that there are no layers.
  m_pMapLayer = m_pSatelliteLayer = m_pTrafficLayer = nullptr;
  m_pMapReq = m_pSatelliteReq = nullptr;
  m_pTrafficReq = nullptr;
  m_pPoiBkgLayer = nullptr;
  m_pVectorLayers[0] = m_pVectorLayers[1] = m_pVectorLayers[2] = nullptr;
  m_pLocLayer = nullptr;
  return 1;
}

void CMapControl::AddOverlayLayers() {
  m_dataDisp.GetParam().LoadDefaults();
  m_pPoiBkgLayer = new CBKGLayer;
  // The sources may still be null here; SetDataSource and SetLocSource hand them on once they are
  // known. Set before Init, they are merely stored and picked up here.
  m_pPoiBkgLayer->SetReq(new CBKGReq, m_pDataSource);
  auto* backgroundDraw = new CBKGDraw;
  backgroundDraw->SetDataDisp(&m_dataDisp);
  m_pPoiBkgLayer->SetDraw(backgroundDraw);
  m_pPoiBkgLayer->Show(0);
  m_layers.AddTail(m_pPoiBkgLayer);
  // Listed second, first, third: the drawing order.
  const struct {
    int which;
    int kind;
  } overlays[] = {{1, kVectorTransit}, {0, kVectorPois}, {2, kVectorPlace}};
  for (const auto& overlay : overlays) {
    auto* layer = new CVectorLayer;
    layer->SetReq(new CVectorReq, m_pDataSource);
    auto* draw = new CVectorDraw;
    draw->SetDataDisp(&m_dataDisp);
    layer->SetDraw(draw);
    layer->SetKind(overlay.kind);
    layer->Show(0);
    m_pVectorLayers[overlay.which] = layer;
    m_layers.AddTail(layer);
  }
  m_pLocLayer = new CLocLayer;
  m_pLocLayer->SetReq(new CLocReq, m_pLocSource);
  m_pLocLayer->SetDraw(new CLocDraw);
  m_layers.AddTail(m_pLocLayer);
}

void CMapControl::SetDataSource(CMapDataSource* source) {
  m_pDataSource = source;
  if (!m_pPoiBkgLayer) {
    return;
  }
  // The layer gets its own request back; the call serves to pass on the new source.
  m_pPoiBkgLayer->SetReq(m_pPoiBkgLayer->GetReq(), source);
  // No null test needed: the vector layers are created and cleared together with the background
  // layer tested above.
  for (CVectorLayer* layer : m_pVectorLayers) {
    layer->SetReq(layer->GetReq(), source);
    layer->SetRebuild();
  }
}

void CMapControl::SetLocSource(CLocSource* source) {
  m_pLocSource = source;
  if (m_pLocLayer) {
    m_pLocLayer->SetReq(m_pLocLayer->GetReq(), source);
  }
}

void CMapControl::SetOverlaysRebuild() {
  for (CVectorLayer* layer : m_pVectorLayers) {
    // SetLevel calls this without testing for layers, so the pointers can be null before Init.
    if (layer) {
      layer->SetRebuild();
    }
  }
}

int CMapControl::HitTest(int x, int y, Attribute& out) {
  int hit = 0;
  // Asking goes on after a hit: each shown layer gets the same out in turn, and the result is 1 if
  // one or more of them hit.
  auto ask = [&](const auto* layer) {
    if (layer && layer->IsShown()) {
      hit |= layer->HitTest(x, y, out);
    }
  };
  ask(m_pVectorLayers[0]);
  ask(m_pVectorLayers[1]);
  ask(m_pPoiBkgLayer);
  ask(m_pVectorLayers[2]);
  return hit;
}

void CMapControl::UpdatePoiBkgLayer() {
  if (m_pPoiBkgLayer) {
    m_pPoiBkgLayer->UpdateData();
    m_bLayersDirty = 1;
    SendRepaint();
  }
}

void CMapControl::OnPoiBkgFailed() {
  if (m_pPoiBkgLayer) {
    m_pPoiBkgLayer->GetReq()->OnRequestFailed();
  }
}

int CMapControl::TouchDown(int x, int y) {
  Attribute hit;
  // A touch on an overlay item starts no press, so m_bPressPending is not raised for it and the
  // map is not dragged.
  if (HitTest(x, y, hit)) {
    return 0;
  }
  m_bPressPending = 1;
  m_pressPoint.SetPoint(x, y);
  m_dragPoint = m_pressPoint;
  // Besides saving the centre this zeroes m_fling, so a fling step already posted finds no speed
  // left and ends the fling.
  SaveOrRestoreCenter(0);
  m_bImageChanged = 1;
  return 1;
}

int CMapControl::TouchUp(int x, int y) {
  if (!m_bPressPending) {
    return 0;
  }
  m_bPressPending = 0;
  tagMapViewState& view = GetMapViewState();
  UpdateViewTransform(view, m_nCols, m_nRows);
  UpdateViewPixelOrigin(view);
  // The centre moves against the finger so that the map follows it. Pressed at x 300 and released
  // at 340 on a 480 wide window at left 0, the new centre is what lay at 300 - 340 + 240 = 200.
  view.ptCenter = ScreenToMap(view, m_pressPoint.x - x + view.szScreen.cx / 2 + view.rcWindow.left,
                              m_pressPoint.y - y + view.szScreen.cy / 2 + view.rcWindow.top);
  // (0, 0) means that no drag start is noted; the move then ends at once without a fling.
  if (m_dragPoint.x != 0 || m_dragPoint.y != 0) {
    StartFling(m_dragPoint, _VPoint{x, y});
    m_dragPoint.SetPoint(0, 0);
  } else {
    MoveTo(view.ptCenter.x, view.ptCenter.y, 0, 1, 1);
  }
  return 1;
}

// Takes distances in pixels and goes a fifth of the way: dx 50 at scale 4 moves 10 pixels, or 40
// map units. The division yields 0 below 5 pixels, so kSnapPixels must be at least 4 or a glide
// would stall short of its target.
void CMapControl::StepTowards(int dx, int dy) {
  tagMapViewState& view = GetMapViewState();
  view.ptCenter.x = std::abs(dx) <= kSnapPixels ? m_target.x : view.ptCenter.x + dx / 5 * view.nScale;
  view.ptCenter.y = std::abs(dy) <= kSnapPixels ? m_target.y : view.ptCenter.y + dy / 5 * view.nScale;
  UpdateViewPixelOrigin(view);
}

int CMapControl::MoveTo(int x, int y, int animate, int update, int notify) {
  tagMapViewState& view = GetMapViewState();
  int scale = view.nScale > 0 ? view.nScale : 1;
  int dx = static_cast<int>((static_cast<long long>(x) - view.ptCenter.x) / scale);
  int dy = static_cast<int>((static_cast<long long>(y) - view.ptCenter.y) / scale);
  // A glide under way goes on to, or ends at, the place of the newest move,
  // never back to where it was going before.
  m_target.SetPoint(x, y);
  // A glide needs both flags. Without one of them, or with both distances within kSnapPixels, the
  // centre jumps straight to the target further down.
  if (animate && notify) {
    if (std::abs(dx) > kSnapPixels || std::abs(dy) > kSnapPixels) {
      StepTowards(dx, dy);
      // Tiles are looked up again only once the view has left the range loaded for it; smaller
      // steps just shift the origin.
      if (IsViewOutsideTileRange(view)) {
        UpdateViewTransform(view, m_nCols, m_nRows);
        UpdateViewPixelOrigin(view);
        LoadTiles(update);
        UpdateVectorLayers();
      }
      m_bLayersDirty = 1;
      // One chain of steps: a glide under way is only turned.
      if (!m_bGliding) {
        m_bGliding = 1;
        Post(kMsgSmoothMoveStep, 0, 0);
      }
      SendRepaint();
      return 1;
    }
  }
  m_bLayersDirty = 1;
  view.ptCenter.SetPoint(x, y);
  UpdateViewTransform(view, m_nCols, m_nRows);
  UpdateViewPixelOrigin(view);
  // With update 0 the base layer is not asked for tiles, which keeps the quick moves of
  // FollowRouteStep cheap.
  if (update && m_pMapLayer) {
    BaseLayer()->UpdateData();
    RequestCurrentCity();
  }
  UpdateOverlays();
  if (m_pMapLayer) {
    UpdateTrafficWhenDone();
  }
  if (notify) {
    SendRepaint();
    // An animated move short enough to be done at once ends as a smooth
    // move ends, so whoever waits for that end is not left waiting; while
    // a glide is under way, that glide's end (at its next step, here) is
    // this move's end too.
    if (animate && !m_bGliding) {
      if (CVMsgMan* msgs = Messages()) {
        msgs->SendMessage(2, kMsgSmoothMoveEnd, 0, 0);
      }
    }
  }
  return 1;
}

// Leaves m_bGliding up on purpose: the step already posted then finds the centre on the target and
// ends the glide in the normal way, with its end message. atTarget chooses between jumping to the
// target and making the present centre the target.
void CMapControl::StopGlide(int atTarget) {
  if (!m_bGliding) {
    return;
  }
  if (atTarget) {
    MoveTo(m_target.x, m_target.y, 0, 1, 1);
  } else {
    m_target = GetMapViewState().ptCenter;
  }
}

int CMapControl::MoveToScreenPoint(int x, int y, int animate) {
  _VPoint point = ScreenToMap(GetMapViewState(), x, y);
  return MoveTo(point.x, point.y, animate, 1, 1);
}

void CMapControl::MoveSmoothStep() {
  if (!m_bGliding) {
    return;
  }
  // The flag stands for a step on its way. It is down by the time the end message is sent, so a
  // handler that calls MoveTo can start a new glide, and it goes up again only with the next post.
  m_bGliding = 0;
  tagMapViewState& view = GetMapViewState();
  int scale = view.nScale > 0 ? view.nScale : 1;
  int dx = static_cast<int>((static_cast<long long>(m_target.x) - view.ptCenter.x) / scale);
  int dy = static_cast<int>((static_cast<long long>(m_target.y) - view.ptCenter.y) / scale);
  if (std::abs(dx) <= kSnapPixels && std::abs(dy) <= kSnapPixels) {
    m_bLayersDirty = 1;
    view.ptCenter = m_target;
    UpdateAllLayers();
    SendRepaint();
    if (CVMsgMan* msgs = Messages()) {
      msgs->SendMessage(2, kMsgSmoothMoveEnd, 0, 0);
    }
    return;
  }
  StepTowards(dx, dy);
  if (IsViewOutsideTileRange(view)) {
    UpdateViewTransform(view, m_nCols, m_nRows);
    UpdateViewPixelOrigin(view);
    LoadTiles(0);
    UpdateVectorLayers();
  }
  m_bLayersDirty = 1;
  m_bGliding = 1;
  Post(kMsgSmoothMoveStep, 0, 0);
  SendRepaint();
}

int CMapControl::SetLevel(int level, int update, int animate, int notify) {
  tagMapViewState& view = GetMapViewState();
  // Keeps Paint from drawing the layers over the stretched frames.
  m_bLayersDirty = 0;
  // The overlays are simplified anew for the level.
  SetOverlaysRebuild();
  int target = level < 3 ? 3 : level > 18 ? 18 : level;
  int width = view.szScreen.cx;
  int height = view.szScreen.cy;
  // The image as it stands is the source of every frame; frames are drawn
  // from the second DC, never from the bitmap they write.
  m_panDC.BitBltFromDC(0, 0, width, height, m_imageDC, 0, 0, kSourceCopy);
  if (target != view.nLevel && animate && notify && m_bAnimation) {
    bool zoomIn = target > view.nLevel;
    while (view.nLevel != target) {
      // Ten frames make one level. At width 480 the tenth has x = 120: zooming in, the middle 240
      // pixels fill the screen; zooming out, the whole image shrinks to 240 pixels.
      for (int i = 1; i <= 10 && m_bAnimation; ++i) {
        unsigned start = GetTickCount();
        int x = static_cast<int>(i * width / 40.0);
        int y = static_cast<int>(i * height / 40.0);
        if (zoomIn) {
          m_imageDC.StretchBltFromDC(0, 0, width, height, m_panDC, x, y, width - static_cast<int>(i * width / 20.0),
                                     height - static_cast<int>(i * height / 20.0), kSourceCopy);
        } else {
          m_imageDC.FillSolidRect(_VRect{0, 0, width, height}, kZoomFillColor);
          m_imageDC.StretchBltFromDC(x, y, width - 2 * x, height - 2 * y, m_panDC, 0, 0, width, height, kSourceCopy);
        }
        SendRepaint();
        // One slow frame ends the animation, and m_bAnimation is not raised again here: the
        // remaining levels pass without frames and later zooms use the single stretch below.
        if (GetTickCount() - start > kSlowFrameMs) {
          m_bAnimation = 0;
        }
      }
      m_bLayersDirty = 1;
      SetViewLevel(view, view.nLevel + (zoomIn ? 1 : -1));
      UpdateViewTransform(view, m_nCols, m_nRows);
      UpdateViewPixelOrigin(view);
      LoadTiles(1);
      UpdateVectorLayers();
      // The image as it is now becomes the source for the next level's frames.
      m_panDC.BitBltFromDC(0, 0, width, height, m_imageDC, 0, 0, kSourceCopy);
    }
  } else if (target != view.nLevel) {
    // Each level doubles the scale, so two levels give factor 4: at width 480 the middle 120
    // pixels are stretched over the screen, or the image shrinks to 120 pixels starting at x 180.
    int factor = 1 << std::abs(target - view.nLevel);
    int w = width / factor;
    int h = height / factor;
    if (target > view.nLevel) {
      m_imageDC.StretchBltFromDC(0, 0, width, height, m_panDC, (width - w) / 2, (height - h) / 2, w, h, kSourceCopy);
    } else {
      m_imageDC.FillSolidRect(_VRect{0, 0, width, height}, kZoomFillColor);
      m_imageDC.StretchBltFromDC((width - w) / 2, (height - h) / 2, w, h, m_panDC, 0, 0, width, height, kSourceCopy);
    }
  }
  m_bLayersDirty = 1;
  SetViewLevel(view, target);
  if (update && m_pMapLayer) {
    UpdateViewTransform(view, m_nCols, m_nRows);
    UpdateViewPixelOrigin(view);
    m_pMapLayer->UpdateData();
    m_pSatelliteLayer->UpdateData();
    UpdateTrafficWhenDone();
    UpdateOverlays();
    RequestCurrentCity();
  }
  if (notify) {
    Post(kMsgRepaint, 0, 0);
  }
  return 1;
}

// Picks the level at which the rectangle fits the screen; the centre stays where it is.
int CMapControl::ZoomToRect(int left, int top, int right, int bottom) {
  if (left == 0 && top == 0 && (right == left || bottom == top)) {
    return 0;
  }
  const tagMapViewState& view = GetMapViewState();
  long long w = std::llabs(static_cast<long long>(right) - left);
  long long h = std::llabs(static_cast<long long>(bottom) - top);
  int halvingsW = 0;
  int halvingsH = 0;
  // Counts from level 18 at one unit a pixel. For 7000 x 1000 units on 800 x 480, the width takes
  // 4 halvings and the height 2; the larger count decides, giving level 14. SetLevel keeps the
  // result within its range.
  while (w > view.szScreen.cx && w > 0) {
    w >>= 1;
    ++halvingsW;
  }
  while (h > view.szScreen.cy && h > 0) {
    h >>= 1;
    ++halvingsH;
  }
  return SetLevel(18 - (halvingsW > halvingsH ? halvingsW : halvingsH), 1, 0, 1);
}

// Posts nothing by itself; OnPanStep reads the velocity at its next turn, and (0, 0) makes that
// turn the last.
void CMapControl::SetPanVelocity(int vx, int vy) { m_panVelocity.SetPoint(vx, vy); }

void CMapControl::CenterOnScreenPoint(int x, int y) {
  tagMapViewState& view = GetMapViewState();
  view.ptCenter = ScreenToMap(view, x, y);
  UpdateViewPixelOrigin(view);
}

void CMapControl::OnPanStep() {
  tagMapViewState& view = GetMapViewState();
  int width = view.szScreen.cx;
  int height = view.szScreen.cy;
  // The end of a pan: the counters go back to zero, the layers get the full update that the steps
  // went without, and no further step is posted.
  if (m_panVelocity.x == 0 && m_panVelocity.y == 0) {
    m_bLayersDirty = 1;
    m_nPanCounter = 0;
    m_panOffset.SetPoint(0, 0);
    UpdateAllLayers();
    RequestCurrentCity();
    SendRepaint();
    return;
  }
  m_bLayersDirty = 0;
  // The second vector layer sits out the step.
  CVectorLayer* second = m_pVectorLayers[1];
  const int secondShown = second ? second->IsShown() : 0;
  if (second) {
    second->Show(0);
  }
  _VPoint step{PanStep(m_panVelocity.x, m_nPanCounter, width / 2), PanStep(m_panVelocity.y, m_nPanCounter, height / 2)};
  // Bounds the counter during a long hold; PanStep caps the step at half the screen in any case.
  if (m_nPanCounter < width + height) {
    ++m_nPanCounter;
  }
  m_lastPanStep = step;
  m_panOffset.x += step.x;
  m_panOffset.y += step.y;
  // The centre goes against the step so that the picture goes with it: at width 480 a step of 12
  // centres on x 228, matching the 12 pixel shift of the image below.
  CenterOnScreenPoint(width / 2 - step.x + view.rcWindow.left, height / 2 - step.y + view.rcWindow.top);
  // Until the shifts add up to half a screen the old image is moved along and the uncovered strip
  // is plain fill. At 240 pixels on a 480 wide screen the layers are redrawn and the sum starts
  // again.
  if (std::abs(m_panOffset.x) < width / 2 && std::abs(m_panOffset.y) < height / 2) {
    // The old image moves without a repaint of the layers.
    m_panDC.FillSolidRect(_VRect{0, 0, width, height}, kZoomFillColor);
    // Goes by way of the second DC, so that the bitmap is not copied onto itself.
    m_panDC.BitBltFromDC(step.x, step.y, width, height, m_imageDC, 0, 0, kSourceCopy);
    m_imageDC.BitBltFromDC(0, 0, width, height, m_panDC, 0, 0, kSourceCopy);
  } else {
    m_bLayersDirty = 1;
    m_panOffset.SetPoint(0, 0);
    UpdateViewTransform(view, m_nCols, m_nRows);
    UpdateViewPixelOrigin(view);
    LoadTiles(1);
    UpdateVectorLayers();
  }
  SendRepaint();
  // Restored after the repaint call, so that the layer is still hidden for what is drawn during
  // it.
  if (second) {
    second->Show(secondShown);
  }
  Post(kMsgPanStep, 0, 0);
}

void CMapControl::StartFling(const _VPoint& from, const _VPoint& to) {
  tagMapViewState& view = GetMapViewState();
  m_fling.SetPoint(to.x - from.x, to.y - from.y);
  UpdateViewTransform(view, m_nCols, m_nRows);
  UpdateViewPixelOrigin(view);
  // A drag this short on both axes counts as holding still: the move ends here, with the centre
  // TouchUp has already set.
  if (std::abs(m_fling.x) <= kFlingStill && std::abs(m_fling.y) <= kFlingStill) {
    UpdateAllLayers();
    SendRepaint();
    Post(kMsgMoveEnd, 0, 0);
  } else {
    Post(kMsgFlingStep, 0, 0);
  }
}

void CMapControl::OnFlingStep() {
  tagMapViewState& view = GetMapViewState();
  m_fling.SetPoint(FlingDecay(m_fling.x), FlingDecay(m_fling.y));
  CenterOnScreenPoint(view.szScreen.cx / 2 - m_fling.x + view.rcWindow.left,
                      view.szScreen.cy / 2 - m_fling.y + view.rcWindow.top);
  // Only the vector layers are refreshed on the way; base tiles are asked for by UpdateAllLayers
  // when the fling ends.
  if (IsViewOutsideTileRange(view)) {
    UpdateViewTransform(view, m_nCols, m_nRows);
    UpdateViewPixelOrigin(view);
    UpdateVectorLayers();
  }
  // Both axes must have slowed down. One that is there first keeps its small speed until the other
  // follows.
  if (std::abs(m_fling.x) > kSnapPixels || std::abs(m_fling.y) > kSnapPixels) {
    Post(kMsgFlingStep, 0, 0);
  } else {
    m_bLayersDirty = 1;
    UpdateAllLayers();
    RequestCurrentCity();
  }
  SendRepaint();
}

void CMapControl::SaveOrRestoreCenter(int flag) {
  m_fling.SetPoint(0, 0);
  if (flag == 0) {
    m_savedCenter = GetMapViewState().ptCenter;
  } else {
    MoveTo(m_savedCenter.x, m_savedCenter.y, 0, 1, 1);
  }
}

void CMapControl::SetRoute(const CComplexPt& route) {
  // Keeps a copy of its own. An empty route becomes null, which also stops a walk whose next step
  // is still posted.
  m_pRoute = route.GetPartSize() > 0 ? std::make_unique<CComplexPt>(route) : nullptr;
}

void CMapControl::FollowRouteStep(int position, int forward) {
  // A step that arrives after the route was cleared does nothing.
  if (!m_pRoute) {
    return;
  }
  // position carries the part in its upper 16 bits and the point index in the lower 16: part 2,
  // index 300 is 131372.
  constexpr int kIndexMask = 0xFFFF;
  const int parts = m_pRoute->GetPartSize();
  int index = position & kIndexMask;
  for (int part = position >> 16; part >= 0 && part < parts; ++part, index = 0) {
    // Backward walks the mirrored part by its own point count.
    int source = forward ? part : parts - part - 1;
    int count = m_pRoute->GetPartPointCount(source);
    int last = count - 1;
    // The index has 16 bits: a longer part ends at the last index it can
    // name, so the walk never stalls there.
    int end = last < kIndexMask ? last : kIndexMask;
    if (count >= 4 && index < end) {
      _VPoint target = m_pRoute->GetPoint(source, forward ? index : last - index);
      // Route points are in hundredths of a map unit.
      MoveTo(target.x / 100, target.y / 100, 0, 0, 1);
      // About ten steps to a part. With 200 points the index goes 0, 21, 42 and so on, and is cut
      // to 199 so that the end is met exactly; backward, index 21 reads point 178.
      int next = index + count / 10 + 1;
      // One step is posted and the call returns, so there is a single chain of steps. Short parts
      // and ends instead carry on with the next part in the same call.
      Post(kMsgRouteStep, part << 16 | (next < end ? next : end), forward);
      return;
    }
    // A short part, or the end of one: jump to its end (backward: to the
    // first point of the first part).
    _VPoint jump = forward ? m_pRoute->GetPoint(part, m_pRoute->GetPartPointCount(part) - 1) : m_pRoute->GetPoint(0, 0);
    MoveTo(jump.x / 100, jump.y / 100, 1, 1, 1);
  }
  // Reached after the last part, or when position names no part; steps arriving later find no
  // route.
  m_pRoute.reset();
}

}  // namespace mapengine
