// The SDK's side of the engine's host: what the engine queues and redraws
// reaches the SDK as notifications, one for each, on the posting thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/VMsgMan.h"
#include "engine/render/VWnd.h"
#include "mapsdk/VIZEngineHost.h"
#include "platform/foundation/NSNotificationCenter.h"

using namespace mapengine;

TEST(VIZEngineHostTest, EachQueuedMessageAndRedrawIsOneNotification)
{
    VIZEngineHost::install();
    std::vector<std::string> posted;
    std::vector<id> tokens;
    for (const char* name : {kNotificationEngineMessage, kMainMapPaintNotification}) {
        tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
            name, nullptr, [&](const std::shared_ptr<NSNotification>& n) { posted.push_back(n->name().UTF8String()); }));
    }
    CVMsgMan runtime;
    EXPECT_EQ(runtime.PostMessage(1, 1003, 1, 0), 1);
    EXPECT_EQ(runtime.PostMessage(0, 9, 0, 0), 0);  // refused: nothing to announce
    CVWnd wnd;
    int view = 0;
    ASSERT_EQ(wnd.Attach(&view), 1);
    EXPECT_EQ(wnd.Invalidate(), 1);
    for (const id& token : tokens) NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    EXPECT_EQ(posted, (std::vector<std::string>{"NotificationEngineMessage", "NotificationMainMapPaint"}));
}
