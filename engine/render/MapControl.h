// The map-view controller: owns the layer stack, the two tile downloaders,
// the back-buffer image and the offline grid data; paints the layers, feeds
// tile replies into the tile requests, and moves and zooms the view. The
// steps of animated moves are engine messages it posts to itself. Main
// thread only.
//
// The stack holds, bottom to top: map tiles, satellite, traffic, the POI
// background, the vector overlays of the second (display kind 5), first
// (kind 1) and third (kind 7) vector layers, and the location layer. The
// overlays read the search manager given with SetDataSource, the location
// layer the positioning object given with SetLocSource.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/VList.h"
#include "engine/model/ComplexPt.h"
#include "engine/render/GridDataFile.h"
#include "engine/render/GridDraw.h"
#include "engine/render/GridReq.h"
#include "engine/render/LocLayer.h"
#include "engine/render/MapLayer.h"
#include "engine/render/OverlayLayers.h"
#include "engine/render/TileDecoder.h"
#include "engine/render/TileDownloader.h"
#include "engine/render/VDraw.h"

namespace mapengine {

class CMapControl {
public:
  static constexpr uint32_t kBackgroundColor = 0xFFD2D2D2;
  static constexpr uint32_t kGridColor = 0xFF808080;
  static constexpr uint32_t kZoomFillColor = 0xFFC0C0C0;
  static constexpr int kFileEntries = 500;
  static constexpr int kSnapPixels = 5;
  static constexpr int kFlingStill = 29;
  static constexpr int kFlingTopSpeed = 17;
  // A zoom frame slower than this turns the zoom animation off for good.
  static constexpr unsigned kSlowFrameMs = 80;
  // The current city is asked again once the centre moved further than
  // this on an axis (or the level changed), for the square of this side
  // around the centre (map units).
  static constexpr int kCityMoveUnits = 15000;
  static constexpr int kCitySquareUnits = 1000;
  // Tiles whose asks ran out (a service away or failing, a tile that never
  // decodes) are asked again after a pause that doubles each time they stay
  // missing, from the first to the last value (ms), on this engine timer.
  static constexpr int kTileRetryTimer = 1006;
  static constexpr unsigned kTileRetryFirstMs = 2000;
  static constexpr unsigned kTileRetryLastMs = 64000;

  CMapControl();
  ~CMapControl();
  CMapControl(const CMapControl&) = delete;
  CMapControl& operator=(const CMapControl&) = delete;

  // Centre in map units, window rectangle, level: builds the layer stack
  // with its caches; the offline grid files go under the data folder. 1.
  int Init(int centerX, int centerY, int left, int top, int right, int bottom, int level,
           const CVString& offlineFolder = CVString());
  int SetWindowRect(int left, int top, int right, int bottom);
  void UpdateAllLayers();
  // Redraws the back buffer when the layers are dirty; copies it to the
  // target (when given) at the window's origin. 1.
  int Paint(CVDC* target);
  void DrawBackgroundGrid(CVDC& dc);
  // Kinds 1 map tiles, 2 satellite, 3 traffic, 4 and 5 the first vector
  // layer, 6 the second, 7 the location, 8 the POI background, 9 the third;
  // any kind marks the layers dirty.
  int ShowLayer(int kind, int flag);
  void InvalidateImage();
  void InvalidateAll();
  // Tile download progress (1002) and completion (1003) of the first
  // downloader, then offered to the satellite one.
  int OnTileReply(int clientType, int requestId, int event);
  int OnSatelliteTileReply(int requestId, int event);
  // A failed, bad or refused tile download (1004 to 1007): the client is
  // closed, the busy flag cleared and, without a pending press, the layers
  // asked again. A report for another request than the downloader's last
  // (requestId; -1: that one) while that one runs came after it went out
  // and is dropped.
  void OnTileFailure(int clientType, int pressPending, int requestId = -1);
  // The relay redirected a tile download (1120): the downloader of the
  // client type asks for the same pack where the redirect points; its end
  // (1003, or a failure) clears the busy flag as any download's does.
  void OnTileRedirect(int clientType, int requestId);
  // The pause for missing tiles ended (timer kTileRetryTimer): they are
  // asked for again, and the next pause is twice as long.
  void OnTileRetryTimer();
  // Data of any kind arrived: after tile downloads failed, the service is
  // reachable again, so tiles waiting for their pause are asked for at once,
  // and pauses start over.
  void OnServiceReached();
  // The decoder finished tiles (kMsgTilesDecoded): those still in view are
  // shown and the map repainted.
  void OnTilesDecoded();
  // Whether tiles are being decoded or wait to be shown.
  bool IsDecodingTiles() const { return m_decoder.IsBusy(); }
  // Whether the map's tiles are still on their way: a download of the map
  // downloader runs or tiles are being decoded.
  bool IsFetchingTiles() const;
  int RemoveAllLayers();
  // The search manager the overlay layers read (kept by the facade).
  void SetDataSource(CMapDataSource* source);
  // The first vector layer, the second, the POI background and the third,
  // each when shown; the last one hit fills out. Nonzero when any was hit.
  int HitTest(int x, int y, Attribute& out);
  // The positioning object the location layer reads (kept by the facade).
  void SetLocSource(CLocSource* source);
  // A POI background reply arrived (8010): the layer looks again.
  void UpdatePoiBkgLayer();
  // The POI background request failed (8010 with an error): its tiles are
  // asked again on the next pass.
  void OnPoiBkgFailed();

  // A finger down at the point of the window's client area: 0 when an item
  // of the overlays lies there (nothing changes), else 1 with the press
  // recorded and the centre saved.
  int TouchDown(int x, int y);
  // The finger up: the map moves by the way from the press to here, and
  // flings on from there when that way is long. 0 without a press.
  int TouchUp(int x, int y);
  int IsPressPending() const { return m_bPressPending; }
  // Tiles wait for the pause before they are asked for again.
  int IsTileRetryPending() const { return m_bTileRetryPending; }

  // With animate and notify, a move of more than 5 pixels glides in steps
  // (8015) and ends with 8018; a shorter one is done at once and sends
  // 8018 too, so every animated move that notifies ends the same way.
  // There is one glide at a time, ending once: an animated move while one
  // glides turns it towards the new place, and any other move makes it end
  // where that move put the map (its 8018 then comes at its next step).
  int MoveTo(int x, int y, int animate, int update, int notify);
  int MoveToScreenPoint(int x, int y, int animate);
  void MoveSmoothStep();
  // A glide's step is on its way (its 8018 is still to come).
  int IsGliding() const { return m_bGliding; }
  // The glide under way ends at its next step, where the map is now, or
  // (atTarget) at once at the place it was going to.
  void StopGlide(int atTarget);
  int SetLevel(int level, int update, int animate, int notify);
  int ZoomToRect(int left, int top, int right, int bottom);
  // The pan velocity the view sets while a pan button is held (0, 0 when
  // released); each step posts the next one.
  void SetPanVelocity(int vx, int vy);
  void OnPanStep();
  void StartFling(const _VPoint& from, const _VPoint& to);
  void OnFlingStep();
  void SaveOrRestoreCenter(int flag);
  // Asks the search manager for the city of the view when the centre moved
  // far enough or the level changed since the last request; the first call
  // only notes the centre.
  void RequestCurrentCity();
  // The route to follow, in hundredths of map units (a copy is kept); an
  // empty geometry clears it.
  void SetRoute(const CComplexPt& route);
  const CComplexPt* GetRoute() const { return m_pRoute.get(); }
  // One step along the route: position = part << 16 | point index; posts
  // the next step (8016) until the route's end, then drops the route.
  void FollowRouteStep(int position, int forward);

  CVDC& GetImageDC() { return m_imageDC; }
  CVBitmap& GetImage() { return m_image; }
  CGridLayer* GetMapLayer() const { return m_pMapLayer; }
  CGridLayer* GetSatelliteLayer() const { return m_pSatelliteLayer; }
  CGridLayer* GetTrafficLayer() const { return m_pTrafficLayer; }
  GridReqEx* GetMapReq() const { return m_pMapReq; }
  GridReqEx* GetSatelliteReq() const { return m_pSatelliteReq; }
  CTrafficReq* GetTrafficReq() const { return m_pTrafficReq; }
  // 0 the first vector layer (kind 1), 1 the second (kind 5), 2 the third
  // (kind 7).
  CVectorLayer* GetVectorLayer(int which) const { return m_pVectorLayers[which]; }
  CBKGLayer* GetPoiBkgLayer() const { return m_pPoiBkgLayer; }
  CLocLayer* GetLocLayer() const { return m_pLocLayer; }
  CDataDisp& GetDataDisp() { return m_dataDisp; }
  CTileDownloader& GetDownloader() { return m_downloader; }
  CTileDownloader& GetSatelliteDownloader() { return m_satelliteDownloader; }
  COfflineDataCache& GetOfflineCache() { return m_offline; }
  int GetColumns() const { return m_nCols; }
  int GetRows() const { return m_nRows; }
  int IsLayersDirty() const { return m_bLayersDirty; }
  int IsAnimationEnabled() const { return m_bAnimation; }
  _VPoint GetFlingVector() const { return m_fling; }
  _VPoint GetPanStep() const { return m_lastPanStep; }

private:
  void OpenLayerCaches();
  void CreateImage();
  // The base layer shown: map tiles, else satellite.
  CGridLayer* BaseLayer() const;
  GridReq* BaseReq() const;
  void LoadTiles(int force);
  void UpdateTrafficWhenDone();
  // The three vector layers; with the POI background layer (the overlays).
  void UpdateVectorLayers();
  void UpdateOverlays();
  // Hands the newly complete tiles of the downloader's pack to the request;
  // at completion asks again for what did not come. 1 when tiles were
  // handed over.
  int Deliver(CTileDownloader& downloader, GridReq& request, int emptyKind, int event, int trafficLParam);
  // The end of the downloader's request: the layers of the downloader that
  // miss tiles look again; after a whole one, the traffic.
  void EndTileRequest(CTileDownloader& downloader, GridReq& request, bool whole);
  // The grid requests whose tiles the downloader fetches.
  std::vector<const GridReq*> RequestsOf(const CTileDownloader& downloader) const;
  // The request's place in m_nSpoiltTiles (map, satellite, traffic).
  int SpoiltSlot(const GridReq* request) const;
  void ShowBaseLayers(int mapFlag);
  // Starts the pause when a pass left tiles unasked and none runs yet.
  void ScheduleTileRetry();
  void AskAgainForMissingTiles();
  void AddOverlayLayers();
  void SetOverlaysRebuild();
  void SendRepaint();
  void Post(int message, int wParam, int lParam);
  // Moves the centre so that the screen point lands under the screen centre
  // plus the offset.
  void CenterOnScreenPoint(int x, int y);
  void StepTowards(int dx, int dy);

  CVList<CMapLayer*, CMapLayer*> m_layers;
  CTileDownloader m_downloader;
  CTileDownloader m_satelliteDownloader;
  // Decodes the grid requests' image tiles off the main thread.
  CTileDecoder m_decoder;
  CGridLayer* m_pMapLayer = nullptr;
  CGridLayer* m_pSatelliteLayer = nullptr;
  CGridLayer* m_pTrafficLayer = nullptr;
  GridReqEx* m_pMapReq = nullptr;
  GridReqEx* m_pSatelliteReq = nullptr;
  CTrafficReq* m_pTrafficReq = nullptr;
  int m_nCols = 0;
  int m_nRows = 0;
  CVDC m_imageDC;
  CVBitmap m_image;
  CVDC m_panDC;
  CVBitmap m_panImage;
  CVPen m_gridPen;
  int m_bLayersDirty = 1;
  int m_bImageChanged = 0;
  int m_bAnimation = 1;
  _VPoint m_panVelocity;
  int m_nPanCounter = 0;
  _VPoint m_panOffset;
  _VPoint m_lastPanStep;
  _VPoint m_fling;
  _VPoint m_savedCenter;
  _VPoint m_target;
  int m_bGliding = 0;
  _VPoint m_cityCenter;
  int m_nCityLevel = 0;
  COfflineDataCache m_offline;
  CDataDisp m_dataDisp;
  CMapDataSource* m_pDataSource = nullptr;
  CBKGLayer* m_pPoiBkgLayer = nullptr;
  CVectorLayer* m_pVectorLayers[3] = {};
  CLocSource* m_pLocSource = nullptr;
  CLocLayer* m_pLocLayer = nullptr;
  int m_bPressPending = 0;
  _VPoint m_pressPoint;
  // The start of the last drag motion: the press point until a drag moves it.
  _VPoint m_dragPoint;
  std::unique_ptr<CComplexPt> m_pRoute;
  unsigned m_nTileRetryMs = kTileRetryFirstMs;
  int m_bTileRetryPending = 0;
  // The last tile download failed (no answer, or no usable one).
  int m_bTileDownloadFailed = 0;
  // Tiles of each grid request (map, satellite, traffic) that arrived but
  // gave no image while a request of their downloader ran; the end of that
  // request has them asked for again.
  int m_nSpoiltTiles[3] = {0, 0, 0};
};

}  // namespace mapengine
