// A frame of the client's window (320 x 480 points at scale 2) in which one
// button changed: the part the button marked drawn again (the other views
// skipped) and handed to SDL (SDL_UpdateTexture of that rectangle), against
// the floor of a frame: a memcpy of the whole window's pixels. Goal: at most
// 2x the memcpy, so that only what changed is drawn. Reported beside them:
// the same frame also presented (SDL's copy of the whole texture to the
// screen, done here by its software renderer on the CPU, where a desktop's
// renderer hands it to the graphics card), and a full frame (every view drawn
// and presented).

#define SDL_MAIN_HANDLED  // main is the benchmark's own
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/WindowMemcpy.h"
#include "platform/display/NXDisplay.h"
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
                                                 SDL_PIXELFORMAT_ARGB8888)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          texture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h)),
          frame(kScreen, kScale), window(makeWindow(buttons))
    {
        NXPresentFrame(frame, window.get(), renderer, texture);
    }
    ~Screen()
    {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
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
        benchmark::DoNotOptimize(NXUpdateFrameTexture(screen.frame, screen.window.get(), screen.texture));
    }
}
BENCHMARK(BM_FrameWithOneButtonChanged)->Unit(benchmark::kMillisecond);

void BM_FrameWithOneButtonChangedPresented(benchmark::State& state)
{
    Screen screen;
    bool highlighted = false;
    for (auto _ : state) {
        highlighted = !highlighted;
        screen.buttons[4]->setHighlighted(highlighted);
        benchmark::DoNotOptimize(NXPresentFrame(screen.frame, screen.window.get(), screen.renderer, screen.texture));
    }
}
BENCHMARK(BM_FrameWithOneButtonChangedPresented)->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state)
{
    Screen screen;
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        screen.window->setBackgroundColor(UIColor::colorWithRed(dark ? 0.05 : 0.1, 0.3, 0.5, 1));
        benchmark::DoNotOptimize(NXPresentFrame(screen.frame, screen.window.get(), screen.renderer, screen.texture));
    }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

BENCHMARK(bench::BM_MemcpyOfTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
