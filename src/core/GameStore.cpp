/*
 * Stores game records as text through the engine's file store and parses them back. A finished
 * game gets a new numbered file, while the game in progress overwrites one fixed name. Both
 * loaders go through ReadRecord, which returns nullopt with an empty error for a missing file and
 * with a filled one for an unreadable file; callers rely on that difference.
 */
#include "core/GameStore.h"

#include <cstdio>

#include "core/RecordText.h"
#include "engine/FileStore.h"
#include "engine/ParseInt.h"

namespace quenlit {

namespace {

constexpr std::string_view kPrefix = "record-";
constexpr std::string_view kSuffix = ".txt";

// The number of a record's file name, or nullopt for any other file.
std::optional<long> RecordNumber(const std::string& name) {
    // At least one character must stand between prefix and suffix, which also keeps the unsigned
    // length below from wrapping.
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::nullopt;
    // "record-00000042.txt" gives 42.
    return engine::ParseInt<long>(std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()), 0L, 99999999L);
}

std::optional<GameRecord> ReadRecord(const engine::FileStore& files, const std::string& name, std::string& error) {
    // Cleared first, so an old message is not taken for a failed read.
    error.clear();
    engine::FileStore::ReadResult file = files.Read(name);
    if (file.missing) return std::nullopt;
    if (file.error) {
        error = *file.error;
        return std::nullopt;
    }
    return GameRecord::Parse(file.text, error);
}

}  // namespace

std::vector<std::string> GameStore::RecordNames() const {
    std::vector<std::string> out;
    // Names are zero-padded, so their sorted order is their numbers' order.
    for (std::string& name : mFiles.Names())
        if (RecordNumber(name)) out.push_back(std::move(name));
    return out;
}

std::optional<std::string> GameStore::Keep(const GameRecord& record, std::string* name) {
    std::vector<std::string> names = RecordNames();
    // One past the highest number kept, so the new name sorts last; RecordNames lets through only
    // names that have a number.
    const long next = names.empty() ? 1 : *RecordNumber(names.back()) + 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "record-%08ld.txt", next);
    // Written before the oldest are removed: a failed write returns here and costs no earlier
    // record.
    if (std::optional<std::string> why = mFiles.Write(buf, record.Serialize())) return why;
    if (name) *name = buf;
    names.emplace_back(buf);
    // With 101 names only index 0 goes. Adding to i, rather than subtracting from the size, avoids
    // unsigned wrap-around while there are fewer than MAX_RECORDS.
    for (std::size_t i = 0; i + MAX_RECORDS < names.size(); ++i) mFiles.Remove(names[i]);
    return std::nullopt;
}

std::optional<GameRecord> GameStore::LoadRecord(const std::string& name, std::string& error) const {
    std::optional<GameRecord> r = ReadRecord(mFiles, name, error);
    if (!r && error.empty()) error = "there is no record " + name;
    return r;
}

std::optional<std::string> GameStore::SaveInProgress(const GameRecord& record) { return mFiles.Write(IN_PROGRESS, record.Serialize()); }
std::optional<std::string> GameStore::SaveInProgress(const GameRecord& head, std::span<const GameRecord::Move> moves, RecordText& text) {
    return mFiles.Write(IN_PROGRESS, text.Of(head, moves));
}

std::optional<GameRecord> GameStore::InProgress(std::string& error) const {
    std::optional<GameRecord> r = ReadRecord(mFiles, IN_PROGRESS, error);
    // A finished board has nothing to continue.
    if (r && (r->networked || r->Replayed().finished)) {
        error = "the saved game is not one to continue";
        return std::nullopt;
    }
    return r;
}

void GameStore::ClearInProgress() { mFiles.Remove(IN_PROGRESS); }

}  // namespace quenlit
