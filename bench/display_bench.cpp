// A frame of the client's window (320 x 480 points at scale 2) in which one
// button changed: the part the button marked drawn again (the other views
// skipped) and copied into the window's pixels as the window presents it
// (into a surface of the X server's 32-bit format, whose image the server
// then copies to the screen), against the floor of a frame: a memcpy of the
// whole window's pixels. Goal: at most 2x the memcpy, so that only what
// changed is drawn and handed on. Reported beside them: a full frame (every
// view drawn and copied).

#define SDL_MAIN_HANDLED  // main is the benchmark's own
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/WindowMemcpy.h"
#include "platform/display/NXFramePresent.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"

namespace {

const CGSize kScreen{320, 480};
constexpr CGFloat kScale = 2;

// A screen of a title, a form of labelled rows and buttons.
std::shared_ptr<UIWindow> makeWindow(std::vector<std::shared_ptr<UIButton>>& buttons)
{
    auto window = UIWindow::initWithFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
    window->setBackgroundColor(UIColor::colorWithRed(0.1, 0.3, 0.5, 1));
    for (int row = 0; row < 9; ++row) {
        auto label = UIView::initWithFrame<UILabel>(CGRectMake(20, 30 + row * 48, 120, 36));
        label->setText("Row " + std::to_string(row + 1));
        label->setBackgroundColor(UIColor::clearColor());
        window->addSubview(label);
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(150, 30 + row * 48, 150, 36));
        button->setTitle("Button " + std::to_string(row + 1), UIControlStateNormal);
        window->addSubview(button);
        buttons.push_back(button);
    }
    return window;
}

struct Screen {
    Screen()
        : surface(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kScreen.width * kScale), static_cast<int>(kScreen.height * kScale), 32,
                                                 SDL_PIXELFORMAT_RGB888)),
          frame(kScreen, kScale), window(makeWindow(buttons))
    {
        NXDrawFrameInto(frame, window.get(), surface);
    }
    ~Screen() { SDL_FreeSurface(surface); }
    SDL_Surface* surface;
    NXFrame frame;
    std::vector<std::shared_ptr<UIButton>> buttons;
    std::shared_ptr<UIWindow> window;
};

void BM_FrameWithOneButtonChanged(benchmark::State& state)
{
    Screen screen;
    bool highlighted = false;
    for (auto _ : state) {
        highlighted = !highlighted;
        screen.buttons[4]->setHighlighted(highlighted);
        benchmark::DoNotOptimize(NXDrawFrameInto(screen.frame, screen.window.get(), screen.surface));
    }
}
BENCHMARK(BM_FrameWithOneButtonChanged)->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state)
{
    Screen screen;
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        screen.window->setBackgroundColor(UIColor::colorWithRed(dark ? 0.05 : 0.1, 0.3, 0.5, 1));
        benchmark::DoNotOptimize(NXDrawFrameInto(screen.frame, screen.window.get(), screen.surface));
    }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

BENCHMARK(bench::BM_MemcpyOfTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
