/*
 * Builds the paths of resource files in the SDK's bundle. The path functions look the bundle up
 * again on each call and do not check that the file exists. The image path depends on the Retina
 * answer, so asking for it may install the engine host.
 */
#include "mapsdk/VIZBundle.h"

#include "engine/base/DeviceInfo.h"
#include "mapsdk/VIZEngineHost.h"
#include "platform/foundation/NSBundle.h"

namespace {

std::shared_ptr<NSBundle> SdkBundle()
{
    return NSBundle::bundleWithPath(
        NSBundle::mainBundle()->resourcePath().stringByAppendingPathComponent("vizmap.bundle"));
}

}  // namespace

NSString VIZGetBundleFilePath(const NSString& name)
{
    auto bundle = SdkBundle();
    if (!bundle || name.isNil()) return {};
    return bundle->resourcePath().stringByAppendingPathComponent(name);
}

NSString VIZGetBundleImagePath(const NSString& name)
{
    auto bundle = SdkBundle();
    if (!bundle || name.isNil()) return {};
    // In the Retina format "%@" takes the name and the "@2x" after it is plain text.
    const char* format = VIZIsRetinaScreen() ? "images/%@@2x.png" : "images/%@.png";
    return bundle->resourcePath().stringByAppendingPathComponent(NSString::stringWithFormat(format, name));
}

bool VIZIsRetinaScreen()
{
    // A host already in place (the SDK's, or one a program put there) stays.
    if (!mapengine::GetEngineHost()) VIZEngineHost::install();
    return DeviceInfo::isRetinaScreen();
}
