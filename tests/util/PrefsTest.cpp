/*
 * Checks the typed Save and Load overloads of Prefs against the store of the current World. The
 * fixture makes a fresh World current for each test; values go in through Prefs and are read back
 * through it or straight from the store. Together the tests fix the rules for bools, missing keys,
 * mismatched types, separate Worlds and writing to disk.
 */
#include "util/Prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <type_traits>

#include "engine/World.h"

namespace quenlit {
namespace {

// String literals and bools must land on the overloads they look like.
static_assert(std::is_same_v<decltype(Prefs::Load("k", true)), bool>);
static_assert(std::is_same_v<decltype(Prefs::Load("k", 1)), int>);
static_assert(std::is_same_v<decltype(Prefs::Load("k", 1.0f)), float>);
// A literal decays to a pointer, and overload resolution ranks the built-in pointer-to-bool
// conversion above the user-defined one to std::string, so bool would win if no closer overload
// took it.
static_assert(std::is_same_v<decltype(Prefs::Load("k", "text")), std::string>);
static_assert(std::is_same_v<decltype(Prefs::Load("k", std::string())), std::string>);

class PrefsTest : public ::testing::Test {
protected:
    engine::PreferenceStore& store() { return mWorld.prefs(); }

    engine::World mWorld{"prefs"};
    // Declared after mWorld, so it is built once the World exists and destroyed before it.
    engine::World::Scope mScope{mWorld};
};

TEST_F(PrefsTest, EachSaveStoresItsOwnType) {
    Prefs::Save("literal", "text");
    Prefs::Save("string", std::string("more text"));
    Prefs::Save("int", 42);
    Prefs::Save("float", 0.25f);
    Prefs::Save("true", true);
    Prefs::Save("false", false);

    EXPECT_EQ(store().GetString("literal"), "text");
    EXPECT_EQ(store().GetString("string"), "more text");
    EXPECT_EQ(store().GetInt("int"), 42);
    EXPECT_EQ(store().GetFloat("float"), 0.25f);
    EXPECT_EQ(store().GetInt("true"), 1);
    EXPECT_EQ(store().GetInt("false"), 0);

    // Unflushed values are what later loads see.
    EXPECT_EQ(Prefs::Load("literal", "default"), "text");
    EXPECT_EQ(Prefs::Load("int", 0), 42);
    EXPECT_EQ(Prefs::Load("float", 1.0f), 0.25f);
    EXPECT_TRUE(Prefs::Load("true", false));
}

TEST_F(PrefsTest, ABoolIsTrueOnlyWhenTheStoredIntIsExactlyOne) {
    const struct {
        int stored;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Prefs::Save("flag", c.stored);
        // Both defaults are tried to show that the stored int decides: 2 gives false even when the
        // default is true, so it does not count as missing.
        EXPECT_EQ(Prefs::Load("flag", true), c.expected);
        EXPECT_EQ(Prefs::Load("flag", false), c.expected);
    }
}

TEST_F(PrefsTest, SoundIsOnUntilSwitchedOff) {
    EXPECT_TRUE(Prefs::Load("pref_sound", true));
    Prefs::Save("pref_sound", false);
    EXPECT_FALSE(Prefs::Load("pref_sound", true));
}

TEST_F(PrefsTest, LoadingAMissingKeyGivesTheDefaultAndWritesNothing) {
    EXPECT_EQ(Prefs::Load("a", 7), 7);
    EXPECT_EQ(Prefs::Load("b", 0.5f), 0.5f);
    EXPECT_EQ(Prefs::Load("c", "fallback"), "fallback");
    EXPECT_EQ(Prefs::Load("d", std::string("fallback")), "fallback");
    EXPECT_TRUE(Prefs::Load("e", true));
    EXPECT_FALSE(Prefs::Load("f", false));
    EXPECT_TRUE(store().values().empty());
}

TEST_F(PrefsTest, AValueOfAnotherTypeReadsAsTheDefault) {
    Prefs::Save("name", "Ann");
    EXPECT_EQ(Prefs::Load("name", 3), 3);
    // A stored string gives the bool default, whereas a stored int other than 1 gives false.
    EXPECT_TRUE(Prefs::Load("name", true));
    Prefs::Save("size", 0.75f);
    EXPECT_EQ(Prefs::Load("size", 5), 5);
    EXPECT_EQ(Prefs::Load("size", "none"), "none");
}

TEST_F(PrefsTest, EachWorldHasItsOwnStore) {
    Prefs::Save("rbs", 9);
    engine::World other("other");
    // Makes other current in place of the fixture's World, so the 9 saved there is out of reach
    // and Load falls back to 5.
    engine::World::Scope scope(other);
    EXPECT_EQ(Prefs::Load("rbs", 5), 5);
}

TEST_F(PrefsTest, SaveToDiskWritesTheCurrentWorldsStore) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "quenlit-prefs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and tmpl then holds the
    // real directory name.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    std::string file = tmpl + "/prefs.txt";
    store().Open(file);
    Prefs::Save("multiplayer_my_participant_name", "Ann");
    ASSERT_TRUE(Prefs::SaveToDisk());

    // A second store can know the name only from the file, so finding it there proves that it
    // reached the disk.
    engine::PreferenceStore reread;
    reread.Open(file);
    EXPECT_EQ(reread.GetString("multiplayer_my_participant_name"), "Ann");
    fs::remove_all(tmpl);
}

}  // namespace
}  // namespace quenlit
