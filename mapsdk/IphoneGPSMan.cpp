/*
 * Turns location manager callbacks into one stored position and announces its changes. initialize
 * makes the manager with this object as its delegate; the delegate methods then filter what
 * arrives, store it through setFix and post a notification, and currentFix copies the stored
 * position into the engine's own structure. The manager and the heading observers have no lock, so
 * calls touching them belong on the main thread, where the two static start and stop methods queue
 * their work.
 */
#include "mapsdk/IphoneGPSMan.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Guards the pointer and not the object: a caller that took the instance before destroyInstance
// keeps it alive until it lets go.
std::mutex instanceLock;
std::shared_ptr<IphoneGPSMan> instance;

// Observers run inside this call, on the same thread. m_fixLock must be free by then, because an
// observer that reads the fix would lock the same non-recursive mutex again.
void post(const NSString& name, std::map<NSString, id> userInfo = {}) {
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, std::move(userInfo));
}

}  // namespace

std::shared_ptr<IphoneGPSMan> IphoneGPSMan::getInstance()
{
    std::lock_guard guard(instanceLock);
    if (!instance) instance = std::make_shared<IphoneGPSMan>();
    return instance;
}

void IphoneGPSMan::destroyInstance()
{
    std::lock_guard guard(instanceLock);
    // If this was the last reference, the destructor runs under instanceLock and so must not call
    // getInstance.
    instance.reset();
}

std::shared_ptr<CLLocationManagerDelegate> IphoneGPSMan::self()
{
    // shared_from_this() needs an object held by a shared_ptr. The cast goes down to the full
    // class first, because the delegate interface is a separate base.
    return std::static_pointer_cast<IphoneGPSMan>(shared_from_this());
}

bool IphoneGPSMan::initialize()
{
    // A second start would make a second manager and drop the observers.
    if (m_locationManager) return true;
    // Cleared before the manager starts, so a position kept from earlier cannot pass for a new
    // one.
    setFix(nullptr, false);
    m_locationManager = CLLocationManager::init();
    m_locationManager->setDelegate(self());
    m_locationManager->setDesiredAccuracy(kCLLocationAccuracyBest);
    startUpdatingLocation();
    // Observers registered before the start are lost here; register them after initialize.
    m_arrayHeadingObserver.clear();
    return true;
}

bool IphoneGPSMan::unInitialize()
{
    // Both stops work through the manager, so it is released after them.
    stopUpdatingLocation();
    stopUpdatingHeading();
    m_locationManager.reset();
    setFix(nullptr, false);
    m_arrayHeadingObserver.clear();
    return true;
}

void IphoneGPSMan::startUpdatingLocation()
{
    if (!m_locationManager) return;
    m_locationManager->startUpdatingLocation();
    // stopUpdatingLocation removes the delegate; without setting it again a restart would bring no
    // callbacks.
    m_locationManager->setDelegate(self());
}

void IphoneGPSMan::stopUpdatingLocation()
{
    if (m_locationManager)
{
        m_locationManager->stopUpdatingLocation();
        // This silences headings as well, until either start method sets the delegate again.
        m_locationManager->setDelegate(nullptr);
    }
    // Done even without a manager, so observers are told in any case that the fix is gone.
    setFix(nullptr, false);
    post(kNotificationLocationUpdate);
}

bool IphoneGPSMan::compassAvailable() const { return m_locationManager && m_locationManager->headingAvailable(); }

void IphoneGPSMan::startUpdatingHeading()
{
    if (!m_locationManager) return;
    m_locationManager->startUpdatingHeading();
    m_locationManager->setDelegate(self());
}

void IphoneGPSMan::stopUpdatingHeading()
{
    if (m_locationManager) m_locationManager->stopUpdatingHeading();
}

bool IphoneGPSMan::registerHeadingObserver(const id& observer)
{
    // An object of another type is ignored, and the result does not tell. One added twice is
    // called twice per heading, and each removal takes out one entry.
    if (std::dynamic_pointer_cast<LocationHeadingObserver>(observer)) m_arrayHeadingObserver.push_back(observer);
    return false;
}

bool IphoneGPSMan::removeHeadingObserver(const id& observer)
{
    auto found = std::find(m_arrayHeadingObserver.begin(), m_arrayHeadingObserver.end(), observer);
    if (found == m_arrayHeadingObserver.end()) return false;
    m_arrayHeadingObserver.erase(found);
    return true;
}

std::shared_ptr<CLLocation> IphoneGPSMan::bestEffortAtLocation() const
{
    std::lock_guard guard(m_fixLock);
    return m_bestEffortAtLocation;
}

void IphoneGPSMan::setBestEffortAtLocation(const std::shared_ptr<CLLocation>& location)
{
    std::lock_guard guard(m_fixLock);
    // The flag is left alone: while it is false, currentFix goes on reporting no fix whatever is
    // stored here.
    m_bestEffortAtLocation = location;
}

void IphoneGPSMan::setFix(const std::shared_ptr<CLLocation>& location, bool got)
{
    std::lock_guard guard(m_fixLock);
    m_bestEffortAtLocation = location;
    m_bGotLocation = got;
}

void IphoneGPSMan::locationManager_didUpdateToLocation_fromLocation(CLLocationManager*,
                                                                                                                                        const std::shared_ptr<CLLocation>& newLocation,
                                                                                                                                        const std::shared_ptr<CLLocation>&)
{
    // The interval is negative for the past: a fix 3 seconds old gives -3, below -1, and is
    // dropped, while one half a second old gives -0.5 and passes.
    if (!newLocation || newLocation->timestamp().timeIntervalSinceNow() < -kStaleAge) return;
    double accuracy = newLocation->horizontalAccuracy();
    // The platform marks an invalid position with a negative accuracy.
    if (accuracy < 0) return;
    // A first fix is taken however rough: 2500 metres is stored when nothing is kept and refused
    // otherwise. Below the limit the newer fix wins, so 1500 metres replaces 10. NaN fails every
    // comparison and would slip through, hence its own test.
    if (bestEffortAtLocation() && (accuracy > kWorstAccuracy || std::isnan(accuracy))) return;
    setFix(newLocation, true);
    post(kNotificationLocationUpdate);
}

void IphoneGPSMan::locationManager_didUpdateHeading(CLLocationManager*, const std::shared_ptr<CLHeading>& heading)
{
    std::vector<id> observers = m_arrayHeadingObserver;  // an observer may remove itself
    for (const id& observer : observers)
{
        if (auto o = std::dynamic_pointer_cast<LocationHeadingObserver>(observer))
            o->onHeadingValueUpdate(static_cast<float>(heading->magneticHeading()));
    }
}

void IphoneGPSMan::locationManager_didFailWithError(CLLocationManager*, const std::shared_ptr<NSError>& error)
{
    if (error->domain() == kCLErrorDomain && error->code() == kCLErrorDenied)
{
        {
            std::lock_guard guard(m_fixLock);
            // The position itself stays: bestEffortAtLocation still returns it while currentFix
            // reports none. Other errors leave both untouched.
            m_bGotLocation = false;
        }
        post(kNotificationLocationUpdate);
    }
    post(kNotificationLocationFail, {{"error", error}});
}

mapengine::tagHostFix IphoneGPSMan::currentFix() const
{
    std::shared_ptr<CLLocation> fix;
    {
        std::lock_guard guard(m_fixLock);
        // Only the pointer is copied under the lock; the copy keeps the location alive while it is
        // read below, even if the main thread replaces it meanwhile.
        if (m_bGotLocation) fix = m_bestEffortAtLocation;
    }
    if (!fix) return {};
    // Longitude comes before latitude here, the reverse of CLLocationCoordinate2D.
    return {true, fix->coordinate().longitude, fix->coordinate().latitude, fix->course(), fix->speed(),
                    fix->horizontalAccuracy()};
}

void IphoneGPSMan::initializeOnMainThread()
{
    // The start is queued, so currentFix may still report nothing when this returns.
    getInstance()->performSelectorOnMainThread(
            SEL{"initialize", [](NSObject* r, const id&) { static_cast<IphoneGPSMan*>(r)->initialize(); }}, nullptr, false);
}

void IphoneGPSMan::unInitializeOnMainThread()
{
    getInstance()->performSelectorOnMainThread(
            SEL{"unInitialize", [](NSObject* r, const id&) { static_cast<IphoneGPSMan*>(r)->unInitialize(); }}, nullptr,
            false);
}

void IphoneGPSMan::onLocationTimer()
{
    CLLocationCoordinate2D at{39.91, 116.41};
    // Each call moves the kept position 0.01 degrees south: with none kept it stores latitude
    // 39.91, the next calls about 39.90 and 39.89. setFix is called directly, so the age and
    // accuracy filters do not apply.
    if (auto best = bestEffortAtLocation()) at = {best->coordinate().latitude - 0.01, best->coordinate().longitude};
    setFix(CLLocation::initWithCoordinate(at, 2, 150, 0, NSDate::date()), true);
    post(kNotificationLocationUpdate);
}
