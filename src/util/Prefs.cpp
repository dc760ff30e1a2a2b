/*
 * Forwards typed saves and loads to the preference store of the World current at each call,
 * keeping no copy. A load falls back to the caller's default when the store returns no value.
 */
#include "util/Prefs.h"

#include "engine/World.h"

namespace quenlit {

namespace {

engine::PreferenceStore& Store() { return engine::World::Current().prefs(); }

}  // namespace

void Prefs::Save(const std::string& key, int value) { Store().SetInt(key, value); }

void Prefs::Save(const std::string& key, float value) { Store().SetFloat(key, value); }

void Prefs::Save(const std::string& key, const std::string& value) { Store().SetString(key, value); }

// A null pointer is saved as an empty string.
void Prefs::Save(const std::string& key, const char* value) { Store().SetString(key, value ? value : ""); }

void Prefs::Save(const std::string& key, bool value) { Store().SetInt(key, value ? 1 : 0); }

int Prefs::Load(const std::string& key, int defaultValue) { return Store().GetInt(key).value_or(defaultValue); }

float Prefs::Load(const std::string& key, float defaultValue) {
    return Store().GetFloat(key).value_or(defaultValue);
}

std::string Prefs::Load(const std::string& key, const std::string& defaultValue) {
    return Store().GetString(key).value_or(defaultValue);
}

std::string Prefs::Load(const std::string& key, const char* defaultValue) {
    // The explicit std::string selects the overload above; passing the pointer on would call this
    // one again without end.
    return Load(key, std::string(defaultValue ? defaultValue : ""));
}

bool Prefs::Load(const std::string& key, bool defaultValue) {
    // The default takes the same 1 or 0 form, so one comparison serves both stored and missing
    // values.
    return Store().GetInt(key).value_or(defaultValue ? 1 : 0) == 1;
}

bool Prefs::SaveToDisk() { return Store().Flush(); }

}  // namespace quenlit
