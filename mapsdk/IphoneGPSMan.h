// The positioning bridge between the platform's location manager and the
// map engine. It owns the location manager on the main thread, keeps the best
// fix so far, announces changes with "NotificationLocationUpdate" and
// "NotificationLocationFail", relays compass headings to its observers and
// hands the engine the current fix through the SDK's engine host. The engine
// reads the fix on its timer thread while the main thread replaces it: the
// fix and its flag are read and written together under one lock.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/EngineHost.h"
#include "platform/corelocation/CoreLocation.h"

// Told of every compass heading while registered.
class LocationHeadingObserver {
public:
    virtual ~LocationHeadingObserver() = default;
    virtual void onHeadingValueUpdate(float magneticHeading) = 0;
};

inline const NSString kNotificationLocationUpdate = "NotificationLocationUpdate";
inline const NSString kNotificationLocationFail = "NotificationLocationFail";

class IphoneGPSMan : public NSObject, public CLLocationManagerDelegate {
public:
    // A fix above this accuracy (metres) never replaces one already kept.
    static constexpr double kWorstAccuracy = 2000;
    // A fix older than this (seconds) is stale.
    static constexpr double kStaleAge = 1.0;

    static std::shared_ptr<IphoneGPSMan> getInstance();
    static void destroyInstance();

    // Starts positioning; nothing when it runs already. YES.
    bool initialize();
    // Stops positioning and releases the manager, the fix and the observers. YES.
    bool unInitialize();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool compassAvailable() const;
    void startUpdatingHeading();
    void stopUpdatingHeading();
    // Adds an object conforming to LocationHeadingObserver; always NO.
    bool registerHeadingObserver(const id& observer);
    // YES when the object was registered (and now is not).
    bool removeHeadingObserver(const id& observer);
    // The current fix, as the engine reads it; any thread.
    mapengine::tagHostFix currentFix() const;
    // Start and stop on the main thread, without waiting (the engine asks from
    // its timer thread).
    static void initializeOnMainThread();
    static void unInitializeOnMainThread();
    // Replaces the fix with a synthetic one near the last and announces it.
    void onLocationTimer();

    std::shared_ptr<CLLocationManager> locationManager() const { return m_locationManager; }
    std::shared_ptr<CLLocation> bestEffortAtLocation() const;
    void setBestEffortAtLocation(const std::shared_ptr<CLLocation>& location);

    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager,
                                                                                                                const std::shared_ptr<CLLocation>& newLocation,
                                                                                                                const std::shared_ptr<CLLocation>& oldLocation) override;
    void locationManager_didUpdateHeading(CLLocationManager* manager, const std::shared_ptr<CLHeading>& heading) override;
    void locationManager_didFailWithError(CLLocationManager* manager, const std::shared_ptr<NSError>& error) override;

private:
    void setFix(const std::shared_ptr<CLLocation>& location, bool got);
    std::shared_ptr<CLLocationManagerDelegate> self();

    std::shared_ptr<CLLocationManager> m_locationManager;
    std::shared_ptr<CLLocation> m_bestEffortAtLocation;
    bool m_bGotLocation = false;
    std::vector<id> m_arrayHeadingObserver;
    mutable std::mutex m_fixLock;  // the fix and its flag
};
