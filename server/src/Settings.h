// Everything quenlit-server can be told: where to listen and keep its data, the limits it
// enforces, and the achievements and leaderboards it offers. Each number is declared once
// with its name, default, range and meaning; a config file and `--set NAME=VALUE` both go
// through Set(), which refuses an unknown name or a value out of range with what is allowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenlit::server {

struct AchievementDef {
    std::string id;
    std::string name;
    std::string description;
    bool incremental = false;
    int totalSteps = 1;  // 1 for a standard achievement
};

struct LeaderboardDef {
    std::string id;
    std::string name;
    bool largerIsBetter = true;
};

// A house advert: its kind ("banner" or "interstitial"), the text shown with it, the address
// a tap opens ("/..." is on this server) and a PNG; without an image file one is drawn.
struct CreativeDef {
    std::string kind;
    std::string id;
    std::string headline;
    std::string target;
    std::string png;  // the file's bytes, read when the config is loaded; empty: drawn
};

struct Settings {
    std::string listen = "127.0.0.1:8080";
    std::string data;               // empty: the user's XDG data folder, quenlit-server/
    std::string store;              // empty or "sqlite": the file in data; or postgresql://...
    std::string bus;                // empty: one node; redis://HOST:PORT: a node of a cluster
    std::int64_t presenceTtlS = 10; // a node's players count as gone this long after it stops
    std::string pwhash = "interactive";
    std::string log = "on";         // "off" keeps stderr quiet (load runs)
    std::int64_t threads = 0;       // 0: one per core
    std::int64_t hashThreads = 2;
    std::int64_t envelopeBytes = 65536;
    std::int64_t dataBytes = 16384;
    std::int64_t nameChars = 32;
    std::int64_t passwordMin = 6;
    std::int64_t passwordBytes = 256;
    std::int64_t ratePerS = 100;
    std::int64_t rateBurst = 400;
    std::int64_t roomSize = 4;
    std::int64_t rows = 25;
    std::int64_t maxFriends = 500;
    std::int64_t invitationTtlS = 600;
    std::int64_t tokenTtlS = 2592000;
    std::int64_t signinFreeFailures = 3;
    std::int64_t signinBackoffMs = 1000;
    std::int64_t signinBackoffMaxMs = 60000;
    std::int64_t sendQueueBytes = 1048576;
    std::int64_t formBytes = 65536;
    std::int64_t formFieldBytes = 8192;
    std::int64_t idleTimeoutS = 60;
    double adsFill = 1.0;            // share of advert requests that get a creative
    std::int64_t adsLatencyMs = 0;   // added before each advert answer
    std::int64_t analyticsBatchEvents = 500;

    std::vector<AchievementDef> achievements;
    std::vector<LeaderboardDef> leaderboards;
    std::vector<CreativeDef> creatives;

    // Sets one named value ("ads-fill" and "ads_fill" are the same name); returns an empty
    // string or why it was refused.
    std::string Set(const std::string& name, const std::string& value);
    // Reads a config file of `name = value`, `achievement ...`, `leaderboard ...` and
    // `creative ...` lines.
    std::string LoadFile(const std::string& path);
    // The same from text; `origin` names it in messages.
    std::string LoadText(const std::string& text, const std::string& origin);
    // One line per setting: name, default and meaning (for --help).
    static std::string Describe();

    const AchievementDef* Achievement(const std::string& id) const;
    const LeaderboardDef* Leaderboard(const std::string& id) const;
    // The data folder to use when none was given.
    static std::string DefaultDataDir();
};

}  // namespace quenlit::server
