#include "phone/MapController.h"

#include <functional>

#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "mapsdk/VIZGeometry.h"
#include "mapsdk/VIZPinAnnotationView.h"
#include "mapsdk/VIZUserLocation.h"
#include "phone/PhoneParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"

namespace {

// The press gate opens again this long after an operation ends.
constexpr NSTimeInterval kGateClosed = 2.0;
// A message shown on its own stays this long.
constexpr NSTimeInterval kMessageShown = 2.0;
// The pushed screen shows a mode command's outcome this long after the reply,
// and hides it this long after the reply.
constexpr NSTimeInterval kOutcomeShownAfter = 2.0, kOutcomeHiddenAfter = 4.0;
constexpr double kSpan = 0.01;  // degrees of the regions the screen centres
// Room around a day's places: a pin stands this high over its place, the
// time list takes the left side and the option bar the bottom (the places
// stay centred, so the sides match).
constexpr UIEdgeInsets kPlacesPadding{48, 74, 48, 74};

// The device said it is offline; no reply counts as online.
bool isOffline(const Replied<HomeInfoReturnMessage>& reply) { return reply && reply->isOnline() == NSString("0"); }

std::shared_ptr<UIButton> mapButton(CGRect frame, const id& target, SEL action)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->titleLabel()->font = UIFont::boldSystemFontOfSize(13);
    if (auto art = UIImage::imageNamed("mapctrl_button"))
        button->setBackgroundImage(art->stretchableImageWithLeftCapWidth(8, 0), UIControlStateNormal);
    button->addTarget(target, std::move(action), UIControlEventTouchUpInside);
    return button;
}

}  // namespace

// The interface files of both variants, for a view of the given height: the
// map under everything; the location panel dropping from the top right (own
// position, device position, positioning mode, the day picker); the option
// panel rising from the bottom edge (map type, time list, places) beside its
// button, so that shut it lies wholly below the view; the time list panel on
// the left with its close button, ending above the option button.
template <>
struct UINibFile<MapController> {
    static std::vector<id> build(NSObject* owner, CGFloat height);
    static const bool registered;
};

std::vector<id> UINibFile<MapController>::build(NSObject* owner, CGFloat height)
{
    auto* screen = dynamic_cast<MapController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, height));
    view->setBackgroundColor(UIColor::blackColor());
    screen->_mapView = VIZMapView::initWithFrame(CGRectMake(0, 0, 320, height));
    view->addSubview(screen->_mapView);

    screen->_verPanelLoc = VerticalPopupPanel::initWithCoder(CGRectMake(196, 0, 120, 148));
    screen->btnMyLoc = mapButton(CGRectMake(4, 4, 112, 32), self, NX_SEL(MapController, iLocationClicked));
    screen->btnDesLoc = mapButton(CGRectMake(4, 40, 112, 32), self, NX_SEL(MapController, desLocationClicked));
    screen->btnDeviceMode = mapButton(CGRectMake(4, 76, 112, 32), self, NX_SEL(MapController, closeClicked));
    screen->btnDeviceMode->setTag(MapController::kModeButtonTag);
    screen->btnDeshistory = mapButton(CGRectMake(4, 112, 112, 32), self, NX_SEL(MapController, historyClicked));
    for (const auto& b : {screen->btnMyLoc, screen->btnDesLoc, screen->btnDeviceMode, screen->btnDeshistory})
        screen->_verPanelLoc->addSubview(b);

    constexpr CGFloat kBar = 40, kOptions = 36;
    screen->_verPanelOpt = VerticalPopupPanel::initWithCoder(CGRectMake(48, height - kBar, 268, kBar));
    screen->btnMapMode = mapButton(CGRectMake(4, 5, 84, 30), self, NX_SEL(MapController, SatelliteTypeClicked));
    screen->_mapType = screen->btnMapMode;
    screen->btnTimeSearch = mapButton(CGRectMake(92, 5, 84, 30), self, NX_SEL(MapController, timeClicked));
    screen->btnLocSearch = mapButton(CGRectMake(180, 5, 84, 30), self, NX_SEL(MapController, posClicked));
    for (const auto& b : {screen->btnMapMode, screen->btnTimeSearch, screen->btnLocSearch}) screen->_verPanelOpt->addSubview(b);
    auto options = UIButton::buttonWithType(UIButtonTypeCustom);
    options->setFrame(CGRectMake(6, height - kBar, kOptions, kOptions));
    options->setImage(UIImage::imageNamed("mapctrl_options.png"), UIControlStateNormal);
    options->addTarget(self, NX_SEL(MapController, optionClicked), UIControlEventTouchUpInside);
    screen->btnOptions = options;

    const CGFloat list = height - kBar - 40;
    screen->_verPanelList = VerticalPopupPanel::initWithCoder(CGRectMake(4, 8, 58, list));
    screen->_scroll = UIView::initWithFrame<UIScrollView>(CGRectMake(0, 0, 58, list - 34));
    screen->_scroll->setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 0.85));
    screen->btnCloseScroll = mapButton(CGRectMake(0, list - 30, 58, 28), self, NX_SEL(MapController, timeListClose));
    screen->_verPanelList->addSubview(screen->_scroll);
    screen->_verPanelList->addSubview(screen->btnCloseScroll);

    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->_verPanelLoc, screen->_verPanelOpt, options,
                                                              screen->_verPanelList})
        view->addSubview(v);
    return {view};
}

// The pushed screen has the height under the navigation bar; the PC tab's
// root also leaves the tab bar its place at the bottom.
const bool UINibFile<MapController>::registered =
    (UINib::registerNib(NSStringFromClass(typeid(MapController)), [](NSObject* owner) { return build(owner, 416); }),
     UINib::registerNib(NSStringFromClass(typeid(PCMapController)), [](NSObject* owner) { return build(owner, 367); }), true);

MapController::MapController() : MapController(Variant::Pushed) {}

MapController::MapController(Variant variant) : variant_(variant), _search(VIZSearch::init()) {}

void MapController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    pressGate().cancel();
    _verPanelOpt->setBackgroundColor(UIColor::blackColor());
    _verPanelLoc->setBackgroundColor(UIColor::clearColor());
    _verPanelList->setBackgroundColor(UIColor::clearColor());
    _verPanelLoc->direction(true);

    _search->setDelegate(std::static_pointer_cast<VIZSearchDelegate>(strong()));
    _mapView->setDelegate(std::static_pointer_cast<VIZMapViewDelegate>(strong()));
    if (variant_ == Variant::PCTab && !viewBuilt_) _mapView->setShowsUserLocation(true);

    if (variant_ == Variant::Pushed)
        setTitle(L("mapctrl_relativeloc"));
    else
        navigationItem()->title = L("mapctrl_relativeloc");
    btnCloseScroll->setTitle(L("mapctrl_close"), UIControlStateNormal);
    btnMyLoc->setTitle(L("mapctrl_myloc"), UIControlStateNormal);
    btnDesLoc->setTitle(L("mapctrl_desloc"), UIControlStateNormal);
    btnMapMode->setTitle(L("mapctrl_statmap"), UIControlStateNormal);
    btnDeshistory->setTitle(L("mapctrl_deshis"), UIControlStateNormal);
    btnTimeSearch->setTitle(L("mapctrl_time"), UIControlStateNormal);
    btnLocSearch->setTitle(L("mapctrl_loc"), UIControlStateNormal);

    auto self = std::static_pointer_cast<NSObject>(strong());
    navigationItem()->setRightBarButtonItem(veskBarItem(L("mapctrl_onekey"), self, NX_SEL0(MapController, location)));
    if (variant_ == Variant::Pushed)
        navigationItem()->setLeftBarButtonItem(veskBarItem(L("mapctrl_back"), self, NX_SEL0(MapController, goBack)));

    _disableViewOverlay = UIView::initWithFrame(CGRectMake(0, 0, 320, 480));
    _disableViewOverlay->setBackgroundColor(UIColor::blackColor());
    _disableViewOverlay->setAlpha(0);
    if (std::exchange(viewBuilt_, true))
        showAgain();
    else
        reload();
}

namespace {

void showOpen(VerticalPopupPanel& panel)
{
    panel.setFrame(panel.popupRect());
    panel.setIsPopup(true);
}

}  // namespace

void MapController::showAgain()
{
    showMode(_isOpening);
    showMapType();
    // The pins' views may be made as the pins are added.
    calloutToOpen_ = callout_;
    _mapView->addAnnotations(pins_);
    regionToShow_ = leftAt_;
    if (_desLocationList && !_desLocationList->empty()) addQuickBtns(*_desLocationList);
    if (optionsOpen_) showOpen(*_verPanelOpt);
    if (locationOpen_) showOpen(*_verPanelLoc);
    if (timeListOpen_) showOpen(*_verPanelList);
    if (_pickerView) {
        _disableViewOverlay->setAlpha(0.6);
        view()->addSubview(_disableViewOverlay);
        view()->addSubview(_pickerView);
    }
}

// ---- Positioning mode

void MapController::reload()
{
    const NSString body = Map::locationModeBody();
    Exchange(strong()).send([body] { return Map::init()->RQCmdLocation(body); },
                            std::mem_fn(&MapController::modeQueried));
}

void MapController::modeQueried(const Replied<MapCmdMessage>& reply)
{
    if (!reply) return;
    showMode(reply->type().intValue() == 4);
    if (variant_ == Variant::Pushed) desLocationClicked(nullptr);
}

void MapController::showMode(bool on)
{
    _isOpening = on;
    auto* button = dynamic_cast<UIButton*>(view()->viewWithTag(kModeButtonTag));
    if (!button) return;
    button->setTitle(L(on ? "mapctrl_closemode" : "mapctrl_openmode"), UIControlStateNormal);
    button->setTitleColor(on ? UIColor::greenColor() : UIColor::whiteColor(), UIControlStateNormal);
}

void MapController::closeClicked(const id&) { sendCmd(_isOpening ? "5" : "4"); }

void MapController::sendCmd(const NSString& type)
{
    const bool switchOn = type == NSString("4");
    // The mode shown flips only when the reply comes: until then a tap would
    // send the same command again, so one command is on its way at a time.
    Exchange(strong())
        .holding<&MapController::commanding_>({})
        .saying([](MapController& screen, const Replied<MessageInfo>& reply) {
            return screen.variant_ == Variant::PCTab ? resultText(reply, commandSucceeded(reply)) : NSString();
        })
        .send([type] { return Map::init()->AdCmd(type); },
              [switchOn](MapController& screen, const Replied<MessageInfo>& reply) { screen.modeCommanded(reply, switchOn); });
}

void MapController::modeCommanded(const Replied<MessageInfo>& reply, bool switchedOn)
{
    const bool ok = commandSucceeded(reply);
    if (ok) showMode(switchedOn);
    if (variant_ == Variant::PCTab) return;
    // The pushed screen tells the outcome once the message that the mode is
    // being switched on has been read.
    Exchange(strong()).after(kOutcomeShownAfter, [outcome = resultText(reply, ok)](MapController& screen) {
        flash(screen.view().get(), outcome, kOutcomeHiddenAfter - kOutcomeShownAfter);
    });
}

// ---- Device position

void MapController::desLocationClicked(const id&)
{
    const NSString kind = NSUserDefaults::standardUserDefaults()->stringForKey("DeviceType");
    if (kind == NSString("PC")) {
        flash(view().get(), L("mapctrl_pccannotgetpos"), kMessageShown);
        return;
    }
    if (!_isOpening) {
        flash(view().get(), L("mapctrl_willopenmode"), kMessageShown);
        sendCmd("4");
        return;
    }
    toWhereDesIs();
}

void MapController::toWhereDesIs()
{
    Exchange(strong())
        .saying([](MapController&, const Replied<HomeInfoReturnMessage>& reply) {
            return isOffline(reply) ? L("mapController_offline") : NSString();
        }, ShownOver::Screen, kMessageShown)
        .send([] { return HomeInfo::init()->homeInfo(); }, std::mem_fn(&MapController::onlineChecked));
}

void MapController::onlineChecked(const Replied<HomeInfoReturnMessage>& reply)
{
    if (isOffline(reply)) return;
    if (!passPressGate()) return;
    // The latest position is the service's "now", not the phone's clock.
    const NSString body = Map::positionsBody(Constant::serverNow());
    Exchange(strong())
        .saying([](MapController&, const Replied<MapReturnMessage>& reply) {
            return reply && placeablePositions(reply->list()).empty() ? L("mapctrl_nowgetpos") : NSString();
        })
        .send([body] { return Map::init()->RQLocation(body); }, std::mem_fn(&MapController::latestPositionCame));
}

void MapController::latestPositionCame(const Replied<MapReturnMessage>& reply)
{
    const MapPlaceList placeable = reply ? placeablePositions(reply->list()) : MapPlaceList();
    if (!placeable.empty()) {
        const auto& latest = placeable.front();
        auto annotation = pin(latest->latitude(), latest->longitude(), latest->address(), L("mapctrl_desloc"), kLatestPinTag);
        addPin(annotation);
        showRegionAround(annotation->coordinate());
    }
    checkPressState();
}

// ---- Own position

void MapController::iLocationClicked(const id&) { toWhereIam(); }

void MapController::toWhereIam()
{
    if (!passPressGate()) return;
    _mapView->setShowsUserLocation(true);
    checkPressState();
}

void MapController::mapView_didUpdateUserLocation(VIZMapView* mapView, VIZUserLocation* userLocation)
{
    NX_LOG("更新坐标");
    if (!userLocation || !userLocation->location()) return;
    const CLLocationCoordinate2D at = userLocation->location()->coordinate();
    showRegionAround(at);
    _search->reverseGeocode(at);
    // One fix per press.
    mapView->setShowsUserLocation(false);
}

void MapController::mapView_didFailToLocateUserWithError(VIZMapView* mapView, const id& error)
{
    NX_LOG("定位错误%@", error ? error->description() : NSString("(null)"));
    mapView->setShowsUserLocation(false);
}

void MapController::onGetAddrResult_errorCode(const std::shared_ptr<VIZAddrInfo>& result, int error)
{
    NX_LOG("添加地名名称标注");
    if (error != 0 || !result) return;
    auto annotation = std::make_shared<MapPointAnnotion>();
    annotation->setCoordinate(result->geoPt);
    annotation->setTitle(result->strAddr);
    annotation->setSubtitle(L("mapctrl_myloc"));
    addPin(annotation);
}

// ---- Press gate

bool MapController::passPressGate()
{
    flash(view().get(), L("mapctrl_location"));
    if (!pressGate().reserve()) return false;
    cleanScroll();
    return true;
}

void MapController::checkPressState()
{
    Exchange(strong()).after(kGateClosed, [](MapController& screen) { screen.pressGate().cancel(); });
}

Exchange<MapController> MapController::pressGate() { return Exchange(strong()).holding<&MapController::pressing_>({}); }

// ---- A chosen day

void MapController::removeAllAnnotations()
{
    _mapView->removeAnnotations(_mapView->annotations());
    pins_.clear();
    callout_.reset();
}

void MapController::addPin(const std::shared_ptr<VIZAnnotation>& annotation)
{
    pins_.push_back(annotation);
    _mapView->addAnnotation(annotation);
}

void MapController::historyClicked(const id&)
{
    removeAllAnnotations();
    const auto overlays = _mapView->overlays();
    _mapView->removeOverlays(overlays);
    if (_pickerView) return;
    view()->addSubview(_disableViewOverlay);
    _pickerView = MapDatePickerView::initWithFrame(CGRectMake(15, 40, 290, 260));
    _pickerView->setTag(kPickerTag);
    _pickerView->delegate = std::static_pointer_cast<MapDatePickerViewDelegate>(strong());
    view()->addSubview(_pickerView);
    UIView::beginAnimations("FadeIn", nullptr);
    UIView::setAnimationDuration(0.5);
    _disableViewOverlay->setAlpha(0.6);
    UIView::commitAnimations();
}

void MapController::btnCancelClicked()
{
    if (UIView* picker = view()->viewWithTag(kPickerTag)) picker->removeFromSuperview();
    _pickerView = nullptr;
    _disableViewOverlay->removeFromSuperview();
    cleanScroll();
}

void MapController::btnOkClicked(const NSString& day)
{
    btnCancelClicked();
    requestDesHistory(day);
}

void MapController::requestDesHistory(const NSString& day)
{
    const NSString body = Map::positionsBody(day);
    Exchange(strong())
        .through(&MapController::days_)
        // A day that did not come is not a day without places: the parent is
        // told, and chooses it again.
        .saying([](MapController&, const Replied<MapReturnMessage>& reply) {
            if (!reply) return failureText(reply, "serviceBackMessage_failed");
            return placeablePositions(reply->list()).empty() ? L("mapctrl_nohis") : NSString();
        })
        .send([body] { return Map::init()->RQLocation(body); }, std::mem_fn(&MapController::dayCame));
}

void MapController::dayCame(const Replied<MapReturnMessage>& reply)
{
    if (!reply) return;
    _desLocationList = placeablePositions(reply->list());
    if (_desLocationList->empty()) return;
    addAnnotation(*_desLocationList);
    addQuickBtns(*_desLocationList);
}

void MapController::addAnnotation(const MapPlaceList& positions)
{
    _timePosDic = groupPositionsByPlace(positions);
    _timeAnnotionDic.emplace();
    chosenPlaces_.clear();
    int n = 0;
    for (const auto& [key, place] : *_timePosDic) {
        const NSString times = placeTimes(place);
        const auto named = namedPosition(place);
        auto annotation = pin(named->latitude(), named->longitude(), times, named->address(), kPlacePinTag + ++n);
        addPin(annotation);
        (*_timeAnnotionDic)[times] = annotation;
    }
    showPlaces();
}

void MapController::showPlaces()
{
    const auto& pins = _mapView->annotations();
    if (pins.empty()) return;
    VIZMapPoint first = CoordinateToMapPoint(pins.front()->coordinate());
    VIZMapRect around = VIZMapRectMake(first.x, first.y, 0, 0);
    for (const auto& p : pins) around = MapRectIncludingPoint(around, CoordinateToMapPoint(p->coordinate()));
    if (around.size.width <= 0 && around.size.height <= 0) {
        showRegionAround(pins.front()->coordinate());
        return;
    }
    _mapView->setVisibleMapRect(around, kPlacesPadding, false);
}

void MapController::addQuickBtns(const MapPlaceList& positions)
{
    auto self = std::static_pointer_cast<NSObject>(strong());
    CGFloat y = 0;
    for (const auto& p : positions) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(2, y, 54, 27));
        button->setTitle(hourMinuteOf(p->updateTime()), UIControlStateNormal);
        button->titleLabel()->font = UIFont::systemFontOfSize(14);
        button->setBackgroundColor(UIColor::clearColor());
        button->setTitleColor(UIColor::redColor(), UIControlStateNormal);
        button->addTarget(self, NX_SEL(MapController, selectTimeShow), UIControlEventTouchUpInside);
        _scroll->addSubview(button);
        auto line = UILabel::initWithFrame(CGRectMake(2, y + kTimeRowHeight, 54, 1));
        line->setBackgroundColor(UIColor::grayColor());
        _scroll->addSubview(line);
        y += kTimeRowHeight;
    }
    _scroll->setContentSize(CGSizeMake(54, kTimeRowHeight * static_cast<CGFloat>(positions.size())));
}

void MapController::selectTimeShow(const id& sender)
{
    auto* button = dynamic_cast<UIButton*>(sender.get());
    if (!button) return;
    const NSString time = button->titleForState(UIControlStateNormal);
    colourPlaces([&](const NSString& key) { return key.rangeOfString(time).location != NSNotFound; });
}

void MapController::showSelectPos(const NSString& times)
{
    colourPlaces([&](const NSString& key) { return key == times; });
}

void MapController::colourPlaces(const std::function<bool(const NSString& key)>& chosen)
{
    if (!_timeAnnotionDic) return;
    chosenPlaces_.clear();
    for (const auto& [key, annotation] : *_timeAnnotionDic) {
        const bool match = chosen(key);
        if (match) chosenPlaces_.insert(key);
        auto* pinView = dynamic_cast<VIZPinAnnotationView*>(_mapView->viewForAnnotation(annotation).get());
        if (!pinView) continue;
        pinView->setPinColor(match ? VIZPinAnnotationColorRed : VIZPinAnnotationColorGreen);
        if (match) showRegionAround(annotation->coordinate());
    }
    _mapView->setNeedsDisplay();
}

void MapController::timeClicked(const id&)
{
    if (!_timePosDic || _timePosDic->empty()) {
        flash(view().get(), L("mapctrl_searchhisfirst"));
        return;
    }
    timeListShow();
}

void MapController::posClicked(const id&)
{
    if (!_timePosDic || _timePosDic->empty()) {
        flash(view().get(), L("mapctrl_searchhisfirst"));
        return;
    }
    std::vector<std::shared_ptr<MapPointAnnotion>> pins;
    for (const auto& [key, annotation] : *_timeAnnotionDic) {
        annotation->setDescription(key);
        pins.push_back(annotation);
    }
    auto list = PosSelectViewController::initWithArray(std::move(pins));
    list->delegate = std::static_pointer_cast<PosSelectViewControllerDelegate>(strong());
    if (auto* nav = navigationController()) nav->presentModalViewController(list, true);
}

void MapController::cleanScroll()
{
    if (_verPanelList->isPopup()) _verPanelList->hide();
    timeListOpen_ = false;
    removeAllAnnotations();
    _desLocationList.reset();
    _timePosDic.reset();
    _timeAnnotionDic.reset();
    chosenPlaces_.clear();
    const auto rows = _scroll->subviews();
    for (const auto& v : rows) v->removeFromSuperview();
}

// ---- Map type and panels

void MapController::SatelliteTypeClicked(const id&)
{
    satellite_ = !satellite_;
    showMapType();
}

// The button names the other type, the one a tap turns to.
void MapController::showMapType()
{
    _mapView->setMapType(satellite_ ? 4 : 1);
    _mapType->setTitle(L(satellite_ ? "mapctrl_planemap" : "mapctrl_statmap"), UIControlStateNormal);
}

namespace {

// Whether the panel is open after the tap.
bool toggle(VerticalPopupPanel& panel)
{
    if (panel.isPopup())
        panel.hide();
    else
        panel.popup();
    return panel.isPopup();
}

}  // namespace

void MapController::optionClicked(const id&) { optionsOpen_ = toggle(*_verPanelOpt); }

void MapController::location() { locationOpen_ = toggle(*_verPanelLoc); }

void MapController::timeListShow() { timeListOpen_ = toggle(*_verPanelList); }

void MapController::timeListClose(const id&)
{
    _verPanelList->hide();
    timeListOpen_ = false;
}

void MapController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (regionToShow_) _mapView->setVisibleMapRect(*std::exchange(regionToShow_, std::nullopt));
}

// Pushed, the map was opened with the custom tab bar hidden; the PC tab set's
// map is a tab of its own and leaves the bar alone.
void MapController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    leftAt_ = _mapView->visibleMapRect();
    if (variant_ == Variant::Pushed) bringTabBarBackWhenLeft(this);
}

void MapController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- Pins

std::shared_ptr<MapPointAnnotion> MapController::pin(const NSString& latitude, const NSString& longitude,
                                                     const NSString& title, const NSString& subtitle, int tag) const
{
    auto annotation = std::make_shared<MapPointAnnotion>();
    annotation->setCoordinate(CLLocationCoordinate2DMake(latitude.doubleValue(), longitude.doubleValue()));
    annotation->setTitle(title);
    annotation->setSubtitle(subtitle);
    annotation->setTag(tag);
    return annotation;
}

std::shared_ptr<VIZAnnotationView> MapController::mapView_viewForAnnotation(VIZMapView* mapView,
                                                                           const std::shared_ptr<VIZAnnotation>& annotation)
{
    NX_LOG("生成标注");
    if (auto shown = mapView->viewForAnnotation(annotation)) return shown;
    auto point = std::dynamic_pointer_cast<MapPointAnnotion>(annotation);
    if (!point) return nullptr;
    if (reuseIdentifier_.isNil()) reuseIdentifier_ = NSString::stringWithFormat("iAnnotation-%i", point->tag());
    auto pinView = VIZPinAnnotationView::initWithAnnotation(annotation, reuseIdentifier_);
    const NSString subtitle = point->subtitle();
    pinView->setPinColor(subtitle == L("mapctrl_myloc")    ? VIZPinAnnotationColorRed
                         : subtitle == L("mapctrl_desloc") ? VIZPinAnnotationColorPurple
                         : chosenPlaces_.count(point->title()) ? VIZPinAnnotationColorRed
                                                               : VIZPinAnnotationColorGreen);
    pinView->setAnimatesDrop(true);
    pinView->setCenterOffset(CGPointMake(0, -(pinView->frame().size.height * 0.5)));
    pinView->setAnnotation(annotation);
    pinView->setCanShowCallout(true);
    pinView->setTag(point->tag());
    return pinView;
}

void MapController::showRegionAround(const CLLocationCoordinate2D& centre)
{
    VIZCoordinateRegion region;
    region.center = centre;
    region.span = {kSpan, kSpan};
    _mapView->setRegion(region);
}

void MapController::mapViewWillStartLocatingUser(VIZMapView*) { NX_LOG("开始定位"); }
void MapController::mapViewDidStopLocatingUser(VIZMapView*) { NX_LOG("定位停止"); }
void MapController::mapView_regionWillChangeAnimated(VIZMapView*, bool) { NX_LOG("地图区域即将改变"); }
void MapController::mapView_regionDidChangeAnimated(VIZMapView*, bool) { NX_LOG("地图区域改变完成"); }
void MapController::mapView_didAddAnnotationViews(VIZMapView* mapView,
                                                  const std::vector<std::shared_ptr<VIZAnnotationView>>& views)
{
    NX_LOG("添加多个标注");
    if (!calloutToOpen_) return;
    for (const auto& v : views)
        if (v->annotation() == calloutToOpen_) {
            mapView->selectAnnotation(std::exchange(calloutToOpen_, nullptr), false);
            return;
        }
}
void MapController::mapView_didSelectAnnotationView(VIZMapView*, VIZAnnotationView* view)
{
    NX_LOG("选中标注");
    callout_ = view->annotation();
}
void MapController::mapView_didDeselectAnnotationView(VIZMapView*, VIZAnnotationView* view)
{
    NX_LOG("取消选中标注");
    if (view->annotation() == callout_) callout_.reset();
}

NX_SCREEN_FACTS(PCMapController, {
    .stops = {"pc-map"},
    .keeps = "the place shown",
    .leftBy = "another tab",
    .signalStops = {SignalStop::PCMap},
    .tab = Tab{.sets = {TabSet::PC}, .place = 3, .image = "axkh_g_vesk", .itemTitle = "tabbar_location",
               .navigationTitle = "tabbar_location", .navigationTitleLast = true}
});

NX_SCREEN_FACTS(MapController, {
    .stops = {"map-latest", "map-callout", "map-callout-pressed", "map-day-places", "map-time", "map-places", "map-own",
              "map-satellite", "map-region"},
    .sends = {sentBy<MapController>({"RQCmdLocation", "ADCmd", "RQHomePage", "RQLocation"})},
    .sendingControls = {sendingControl<MapController>("positioning mode", "ADCmd", "commanding_"),
                        sendingControl<MapController>("device position", "RQLocation", "pressing_")},
    .keeps = "the day chosen, its places and the map's region",
    .leftBy = "Back",
    .signalStops = {SignalStop::LocationMap},
    .menuEntry = MenuEntry::CareRelativesPosition
});
