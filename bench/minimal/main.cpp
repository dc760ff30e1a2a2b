// The yardstick of scripts/bench-window.sh: the least a windowed SDL2 game does. It opens a
// window and renderer the way the game does (same size and flags), then for each frame
// polls events and either clears and presents (a painted frame) or presents nothing (an
// idle frame), paced at 60 Hz as the game paces itself, and closes everything at the end.
// Usage: quenlit-minimal-window [--screen WxH] [--frames N] [--idle]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int width = 1080, height = 1920, frames = 1;
    bool idle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--idle") {
            idle = true;
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (a == "--screen" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else {
            std::fprintf(stderr, "usage: quenlit-minimal-window [--screen WxH] [--frames N] [--idle]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quenlit-minimal-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // as the game asks
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("Quenlit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "quenlit-minimal-window: %s\n", SDL_GetError());
        return 1;
    }
    const double frameSeconds = 1.0 / 60, freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (int frame = 1; frame <= frames; ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        // The first frame is always shown, as the game's is.
        if (!idle || frame == 1) {
            SDL_SetRenderDrawColor(renderer, 26, 26, 26, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
        if (frame == frames) break;
        const double used = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
        if (used < frameSeconds - 0.001) SDL_Delay(static_cast<Uint32>((frameSeconds - used) * 1000.0));
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
