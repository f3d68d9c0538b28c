// The least an SDL program does to show a picture: a window of the client's
// size (320 x 480 points at NX_WINDOW_SCALE, 2 by default), a renderer, one
// frame cleared to white and presented, then nothing but its events until it
// is closed or ended; a click's release answered with a whole frame of the
// other shade (white, grey) presented at once. The start benchmark's
// reference for the client's start and for its answer to a tap.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int, char**)
{
    const char* asked = std::getenv("NX_WINDOW_SCALE");
    const int scale = asked && std::strcmp(asked, "1") == 0 ? 1 : 2;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 480 * scale, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer) return 1;
    Uint8 shade = 255;
    auto present = [renderer, &shade] {
        SDL_SetRenderDrawColor(renderer, shade, shade, shade, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    };
    present();
    SDL_Event event;
    while (SDL_WaitEvent(&event) == 1 && event.type != SDL_QUIT) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            present();
        } else if (event.type == SDL_MOUSEBUTTONUP) {
            shade = shade == 255 ? 128 : 255;
            present();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
