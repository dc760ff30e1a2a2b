// The command line of `quenlit`, parsed and checked. Bad input gives a clear message and
// exit code 2, never a guess.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlit {

struct AppOptions {
    bool headless = false;
    bool realtime = false;
    std::string script;   // file or "-"
    std::string log;      // file or "-"; empty: no log
    std::uint64_t seed = 0;
    std::string prefs;    // preferences file; empty: the user's data folder
    int screenWidth = 0, screenHeight = 0;  // 0: backend default
    float screenDpi = 0;
    // A one-device game to start at once, skipping the menus.
    int size = 5;
    bool ai = true;
    bool aiStarts = false;
    // Windowed runs: save a screenshot after some frames, and/or stop after some frames.
    std::string screenshot;
    int screenshotFrame = 30;
    int exitAfterFrames = 0;
    std::string record;        // windowed runs: journal the session as a harness script
    bool alwaysPaint = false;  // paint every frame even when nothing changed (to measure)
    bool help = false;
    // Settings given on the command line, applied over the config file.
    std::string configFile;
    std::vector<std::pair<std::string, std::string>> settings;
    // True when --size, --ai or --ai-starts was given: start that game at once.
    bool quickGame = false;
};

// On failure returns nullopt and writes why into `error`.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error);
// Parses "WxH@DPI" or "WxH".
bool ParseScreen(const std::string& text, int& w, int& h, float& dpi);
std::string AppUsage();

}  // namespace quenlit
