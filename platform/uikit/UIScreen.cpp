#include "platform/uikit/UIScreen.h"

#include "platform/foundation/NSUserDefaults.h"

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

UIScreenMode UIScreen::currentMode() const
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    auto side = [&](const char* key, NSInteger fallback) {
        NSInteger v = defaults->integerForKey(key);
        return static_cast<CGFloat>(v > 0 && v <= 0xFFFF ? v : fallback);
    };
    return {CGSizeMake(side("EngineScreenWidth", 640), side("EngineScreenHeight", 960))};
}
