// Where finished games and the game in progress live: the newest MAX_RECORDS finished
// games as numbered record files (the oldest go first), and at most one one-device game in
// progress, rewritten after every side so a crash or a kill loses nothing. Everything goes
// through the engine's file store, so each write is atomic. A record that cannot be read
// back is reported, never half used.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/GameRecord.h"

namespace engine {
class FileStore;
}

namespace quenlit {

class RecordText;

class GameStore {
public:
    static constexpr std::size_t MAX_RECORDS = 100;
    static constexpr const char* IN_PROGRESS = "game-in-progress.txt";

    explicit GameStore(engine::FileStore& files) : mFiles(files) {}

    // Keeps a finished game as the newest record (its file name in `name`); nullopt when
    // kept, else why not.
    std::optional<std::string> Keep(const GameRecord& record, std::string* name = nullptr);
    // The records' file names, oldest first.
    std::vector<std::string> RecordNames() const;
    std::optional<GameRecord> LoadRecord(const std::string& name, std::string& error) const;

    std::optional<std::string> SaveInProgress(const GameRecord& record);
    // The same for the record `head` with `moves` (its own moves unused), the text made by
    // `text`, which reuses what it can of the last save's.
    std::optional<std::string> SaveInProgress(const GameRecord& head, std::span<const GameRecord::Move> moves, RecordText& text);
    // The saved game, or nullopt: none saved (error empty) or not readable (error says why).
    std::optional<GameRecord> InProgress(std::string& error) const;
    void ClearInProgress();

private:
    engine::FileStore& mFiles;
};

}  // namespace quenlit
