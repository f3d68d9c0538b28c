/*
 * Turns flat calls into calls on the map control, testing each control passed in for null first,
 * so callers may use these functions before a control exists. Level, centre and bounds come from
 * the one global view state, not from the control, whose pointer serves there only as a sign that
 * a map exists. Touch points are shifted to client coordinates on the way in, and engine messages
 * are sorted to the control's handlers. The destroy hook is the only state kept here.
 */
#include "engine/render/MapFacade.h"

#include <atomic>
#include <climits>
#include <new>

#include "engine/base/VGlobalMan.h"
#include "engine/base/VMsgMan.h"
#include "engine/render/MapControl.h"
#include "engine/render/MapView.h"
#include "engine/render/VWnd.h"

namespace mapengine {

namespace {

std::atomic<MapControlDestroyHook> g_destroyHook{nullptr};

// Multiplies in 64 bits because map coordinates can pass the int range once scaled: 25,000,000
// units would give 2,500,000,000 and is held at INT_MAX.
int Hundredths(int units) {
  long long value = static_cast<long long>(units) * 100;
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

int MapGetZoomLevel(const CMapControl* control) { return control ? GetMapViewState().nLevel : 0; }

// The rectangle's top is its larger y, as y grows upwards, so the order written is smallest x,
// smallest y, largest x, largest y.
int* MapGetRequestBounds(int bounds[4]) {
  const _VRect& rect = GetMapViewState().rcVisible;
  bounds[0] = Hundredths(rect.left);
  bounds[1] = Hundredths(rect.bottom);
  bounds[2] = Hundredths(rect.right);
  bounds[3] = Hundredths(rect.top);
  return bounds;
}

// Placement new: the memory stays the caller's, which is why MapDestroyControl runs the destructor
// but frees nothing.
CMapControl* MapCreateControl(void* place) { return place ? new (place) CMapControl : nullptr; }

void SetMapControlDestroyHook(MapControlDestroyHook hook) { g_destroyHook.store(hook); }

void MapDestroyControl(CMapControl* control) {
  if (control) {
    // The hook is loaded once, so the pointer tested is the pointer called even if another is
    // stored meanwhile. It runs while the control is still whole.
    if (MapControlDestroyHook hook = g_destroyHook.load()) {
      hook(control);
    }
    control->~CMapControl();
  }
}

int MapPaint(CMapControl* control, CVDC* target) { return control ? control->Paint(target) : 0; }

_VPoint MapGetCenter(const CMapControl* control) { return control ? GetMapViewState().ptCenter : _VPoint{}; }

int MapSetZoomLevel(CMapControl* control, int level, int animate, int notify) {
  return control ? control->SetLevel(level, 1, animate, notify) : 0;
}

int MapSetCenter(CMapControl* control, int x, int y, int animate, int update, int notify) {
  return control ? control->MoveTo(x, y, animate, update, notify) : 0;
}

int MapZoomToRect(CMapControl* control, int left, int top, int right, int bottom) {
  return control ? control->ZoomToRect(left, top, right, bottom) : 0;
}

int MapShowLayer(CMapControl* control, int kind, int flag) { return control ? control->ShowLayer(kind, flag) : 0; }

int MapRemoveAllLayers(CMapControl* control) { return control ? control->RemoveAllLayers() : 0; }

namespace {

// The window's client origin: taps come in window coordinates.
_VPoint ClientOrigin() {
  CVGlobalMan* man = GetGlobalMan();
  auto* wnd = man ? static_cast<CVWnd*>(man->GetSlot(kSlotWnd)) : nullptr;
  _VRect client;
  if (wnd) {
    wnd->GetClientRect(&client);
  }
  return _VPoint{client.left, client.top};
}

}  // namespace

int MapTouchDown(CMapControl* control, int x, int y) {
  // With the client area starting at x 10, a tap at window x 110 reaches the control as 100.
  const _VPoint origin = ClientOrigin();
  return control ? control->TouchDown(x - origin.x, y - origin.y) : 0;
}

int MapTouchUp(CMapControl* control, int x, int y) {
  const _VPoint origin = ClientOrigin();
  return control ? control->TouchUp(x - origin.x, y - origin.y) : 0;
}

int MapOnMessage(CMapControl* control, int message, int wParam, int lParam) {
  if (!control) {
    return -1;
  }
  // For the download messages wParam is the client type and lParam the request id. The result is
  // -1 whether or not a case matched, so it can't tell a caller that the message was used.
  switch (message) {
    case kMsgHttpPartial:
    case kMsgHttpComplete:
      control->OnTileReply(wParam, lParam, message);
      break;
    case kMsgHttpConnectFailed:
    case kMsgHttpSendFailed:
    case kMsgHttpReceiveFailed:
    case kMsgHttpBadReply:
      // A bad reply ends the request like a failed one: otherwise the busy
      // flag would stay set and no tile would be asked for again.
      control->OnTileFailure(wParam, control->IsPressPending(), lParam);
      break;
    case kMsgHttpAskAgain:
      control->OnTileRedirect(wParam, lParam);
      break;
    case kMsgFlingStep:
      control->OnFlingStep();
      break;
    case kMsgPanStep:
      control->OnPanStep();
      break;
    case kMsgTilesDecoded:
      control->OnTilesDecoded();
      break;
    case kMsgPoiBackgroundData:
      // Here lParam is an error code, not a request id; zero means the data arrived.
      if (lParam != 0) {
        control->OnPoiBkgFailed();
      } else {
        control->UpdatePoiBkgLayer();
      }
      break;
    default:
      break;
  }
  return -1;
}

}  // namespace mapengine
