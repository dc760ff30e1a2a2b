/*
 * Checks PreferenceStore in three settings: as text, as a file and as a default path. The text
 * tests pass values through Serialize and Deserialize; the file tests run Open, setters and Flush
 * in a fresh temporary folder, then look at the bytes, the folder's entries and stderr. FillTricky
 * and DamagedCases feed both groups, so a value or a damage is tested in memory and on disk alike.
 * FailedFlush extends the file fixture with a saved old value and an unsaved new one. Tests that
 * change a limit, a signal handler or the environment put it back.
 */
#include "engine/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line breaks and NUL bytes compare exactly. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces former content. The stream closes on return, so the bytes are in the file before the
// caller opens it.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sorted because directory_iterator gives no fixed order. Folders are listed too, by name without
// their path.
std::vector<std::string> FolderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keys and values that break naive formats: separators, line breaks, escapes, bytes
// that are not UTF-8, the empty text, and text that looks like the format's own lines.
void FillTricky(PreferenceStore& s) {
    s.SetString("", "");
    s.SetString(" padded key ", "  padded value  ");
    s.SetString("a=b;c,d", "x=y;z,w");
    s.SetString("multi\nline\r\nkey", "first\nsecond\n");
    s.SetString("100%", "%41 is not A");
    s.SetString("naïve 名前 ☃", "Jürgen 🎲");
    // The lengths are passed because a constructor taking just the pointer would stop at the first
    // NUL: 3 + 1 + 4 bytes for the key, 5 for the value.
    s.SetString(std::string("nul\0byte", 8), std::string("\0\x01\x7f\xff\xfe", 5));
    s.SetString("end 3", "quenlit-prefs 1");
    s.SetString("tab\tkey", "\t");
    s.SetInt("int_min", INT_MIN);
    s.SetInt("int_max", INT_MAX);
    s.SetInt("zero", 0);
    s.SetFloat("tenth", 0.1f);
    s.SetFloat("green", 0.7921569f);
    s.SetFloat("third", 1.0f / 3.0f);
    s.SetFloat("negative_zero", -0.0f);
    // The smallest denormal and the largest float sit at the ends of the range, where number
    // parsing may report underflow or overflow.
    s.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    s.SetFloat("huge", std::numeric_limits<float>::max());
    s.SetFloat("infinite", -std::numeric_limits<float>::infinity());
}

PreferenceStore TrickyStore() {
    PreferenceStore s;
    FillTricky(s);
    return s;
}

// Same keys, same types, and the same bits for floats (so -0 and 0 differ).
void ExpectSameValues(const PreferenceStore& expected, const PreferenceStore& actual) {
    // Equal sizes, with each expected key found below, rule out extra keys in actual. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(expected.values().size(), actual.values().size());
    for (const auto& [key, value] : expected.values()) {
        SCOPED_TRACE("key \"" + key + "\"");
        auto it = actual.values().find(key);
        ASSERT_NE(it, actual.values().end());
        // The type must match before the value is read: std::get<float> throws when the variant
        // holds something else.
        ASSERT_EQ(value.index(), it->second.index());
        if (const float* f = std::get_if<float>(&value))
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*f), std::bit_cast<std::uint32_t>(std::get<float>(it->second)));
        else
            EXPECT_EQ(value, it->second);
    }
}

class PreferenceStoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "quenlit-prefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        mDir = tmpl;
        // Just a path: no file is created here, so a test starts without preferences unless it
        // writes them.
        mFile = mDir / "prefs.txt";
    }
    // Owner rights are added back first, since a folder left read-only would refuse to give up its
    // entries. Errors go into ec, so the clean-up does not throw.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(mDir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(mDir, ec);
    }

    fs::path mDir;
    fs::path mFile;
};

TEST(PreferenceStoreText, TrickyKeysAndValuesComeBackExactly) {
    PreferenceStore original = TrickyStore();
    PreferenceStore copy;
    // Deserialize answers nullopt on success and otherwise the reason it refused the text.
    ASSERT_EQ(copy.Deserialize(original.Serialize()), std::nullopt);
    ExpectSameValues(original, copy);

    // NaN is checked with isnan and not bit for bit, so its sign and payload are free to change on
    // the way through text.
    PreferenceStore nan;
    nan.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    PreferenceStore nanCopy;
    ASSERT_EQ(nanCopy.Deserialize(nan.Serialize()), std::nullopt);
    EXPECT_TRUE(std::isnan(*nanCopy.GetFloat("nan")));
}

TEST(PreferenceStoreText, OneLinePerEntryBetweenAVersionHeaderAndACountedEnd) {
    PreferenceStore s = TrickyStore();
    std::string text = s.Serialize();
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The two extra lines are the header and the end line. A raw line break in a key or value
    // would split its entry and raise the count.
    ASSERT_EQ(lines.size(), s.values().size() + 2);
    EXPECT_EQ(lines.front(), "quenlit-prefs 1");
    EXPECT_EQ(lines.back(), "end " + std::to_string(s.values().size()));
    // Readable where it can be: plain keys and values are written as they are.
    PreferenceStore plain;
    plain.SetString("multiplayer_my_participant_name", "Ann Lee");
    plain.SetInt("rbs", 7);
    plain.SetFloat("g", 0.7921569f);
    // Entries come out ordered by key and not as they were set: g,
    // multiplayer_my_participant_name, rbs. The letter in front gives the type, and the end line
    // counts 3 entries.
    EXPECT_EQ(plain.Serialize(),
              "quenlit-prefs 1\nf g=0.7921569\ns multiplayer_my_participant_name=Ann Lee\ni rbs=7\nend 3\n");
}

TEST(PreferenceStoreText, AValueOfAnotherTypeReadsAsMissing) {
    PreferenceStore s;
    s.SetFloat("k", 1.0f);
    // There is no conversion between types: 1.0f would fit an int exactly, yet GetInt answers
    // nothing.
    EXPECT_EQ(s.GetInt("k"), std::nullopt);
    EXPECT_EQ(s.GetString("k"), std::nullopt);
    EXPECT_EQ(s.GetFloat("k"), 1.0f);
}

TEST_F(PreferenceStoreFile, FlushThenOpenRestoresEverythingAndLeavesNoTemporaryFile) {
    fs::path nested = mDir / "not" / "yet" / "there" / "prefs.txt";
    PreferenceStore original;
    // Open comes before the values are filled in because it drops what the store held. The three
    // folders do not exist yet; Flush has to create them.
    original.Open(nested.string());
    FillTricky(original);
    ASSERT_TRUE(original.Flush());
    EXPECT_EQ(FolderEntries(nested.parent_path()), std::vector<std::string>{"prefs.txt"});

    PreferenceStore reopened;
    reopened.Open(nested.string());
    ExpectSameValues(original, reopened);

    // A second flush replaces the file rather than appending to it.
    reopened.DeleteKey("zero");
    ASSERT_TRUE(reopened.Flush());
    PreferenceStore again;
    again.Open(nested.string());
    ExpectSameValues(reopened, again);
    EXPECT_EQ(FolderEntries(nested.parent_path()), std::vector<std::string>{"prefs.txt"});
}

TEST_F(PreferenceStoreFile, AMissingFileIsAQuietFirstRun) {
    PreferenceStore s;
    // Set before Open to show that opening empties the store even when there is no file to load.
    s.SetInt("left over", 1);
    testing::internal::CaptureStderr();
    s.Open(mFile.string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(s.values().empty());
    // Opening creates nothing; the file first appears with a Flush.
    EXPECT_TRUE(FolderEntries(mDir).empty());
}

TEST_F(PreferenceStoreFile, AnInMemoryStoreFlushesNowhere) {
    PreferenceStore s;
    s.Open("");
    s.SetInt("k", 1);
    // With no file behind the store, Flush counts as a success and the value stays readable.
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(s.GetInt("k"), 1);
}

// A failed save must leave the previous file exactly as it was, and no temporary file.
class FailedFlush : public PreferenceStoreFile {
protected:
    // Saves "old" through a separate store, keeps the file's bytes, then opens mStore on that file
    // and changes the name in memory alone. Each test makes mStore's Flush fail and compares the
    // file with mOldBytes.
    void SetUp() override {
        PreferenceStoreFile::SetUp();
        PreferenceStore old;
        old.Open(mFile.string());
        old.SetString("name", "old");
        ASSERT_TRUE(old.Flush());
        mOldBytes = ReadBytes(mFile);
        mStore.Open(mFile.string());
        mStore.SetString("name", "new");
        mStore.SetProblemSink([this](const std::string& method, const std::string& code) { mProblems.push_back(method + " " + code); });
    }
    // Call it after the obstacle is lifted, since it reads the file and lists the folder. The
    // caller passes in the stderr it captured around Flush.
    void ExpectFailedAndUntouched(bool flushed, const std::string& err) {
        EXPECT_FALSE(flushed);
        // Reported as an error too, not only on stderr.
        ASSERT_EQ(mProblems.size(), 1u);
        // rfind with position 0 can match just at the start, so a result of 0 means "begins with".
        EXPECT_EQ(mProblems[0].rfind("Flush save-failed: ", 0), 0u) << mProblems[0];
        EXPECT_NE(err.find("quenlit: cannot save preferences to " + mFile.string()), std::string::npos) << err;
        // A single line break means the failure was told in one line and once.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(ReadBytes(mFile), mOldBytes);
        EXPECT_EQ(FolderEntries(mDir), std::vector<std::string>{"prefs.txt"});
    }

    std::string mOldBytes;
    PreferenceStore mStore;
    std::vector<std::string> mProblems;
};

TEST_F(FailedFlush, AWriteCutShortByAFullDiskKeepsTheOldFile) {
    // The file-size limit stands in for a full disk: write() fails part way with EFBIG.
    mStore.SetString("big", std::string(64 * 1024, 'x'));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {}, previous {};
    // Crossing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, write() returns an error that Flush can handle.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = saved;
    // 4096 bytes lie far below the 64 KiB value set above, so the write cannot finish. The hard
    // limit is left as it is, which allows the soft one to be raised again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    testing::internal::CaptureStderr();
    bool flushed = mStore.Flush();
    std::string err = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    // Limit and signal handler are restored by now, so a failing check cannot leave them changed
    // for later tests.
    ExpectFailedAndUntouched(flushed, err);
}

TEST_F(FailedFlush, AReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    // Read and execute rights still allow listing the folder and opening its file, but no new
    // entry can be created beside it.
    fs::permissions(mDir, fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    bool flushed = mStore.Flush();
    std::string err = testing::internal::GetCapturedStderr();
    fs::permissions(mDir, fs::perms::owner_all);
    ExpectFailedAndUntouched(flushed, err);
}

TEST_F(PreferenceStoreFile, AFlushThatCannotReplaceTheTargetRemovesItsTemporaryFile) {
    // A folder appears in the file's place: the rename fails after the temporary file is complete.
    PreferenceStore s;
    s.Open(mFile.string());
    s.SetInt("k", 1);
    // Made after Open, which would have set the folder aside. rename() cannot put a plain file
    // over a folder, so Flush fails at its last step.
    fs::create_directories(mFile / "inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Flush());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot replace the old file"), std::string::npos) << err;
    for (const auto& name : FolderEntries(mDir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    // A folder path running through a plain file cannot be created.
    PreferenceStore blocked;
    WriteBytes(mDir / "plain", "x");
    blocked.Open((mDir / "plain" / "prefs.txt").string());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(blocked.Flush());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create its folder"), std::string::npos);
}

// One broken text: `what` labels failures, and reasonPart must occur in the reason given. The
// bytes are a std::string because one case contains NULs.
struct DamagedCase {
    const char* what;
    std::string bytes;
    const char* reasonPart;
};

// The cases cover the header, the entry lines, the escapes, the numbers and the end line. The
// reason must name the fault, so a text refused on other grounds fails the test.
std::vector<DamagedCase> DamagedCases() {
    // This text has 36 bytes. Without the last 5 it stops after the "e" of the end line, in the
    // middle of a line; cut before "end" its lines are whole, and the missing end line alone gives
    // the damage away.
    std::string good = "quenlit-prefs 1\ni a=1\ns b=two\nend 2\n";
    // The version with a control byte is expected back as %1B, escaped before it is quoted.
    // 99999999999 is all digits but above the largest int, 2147483647.
    return {
        {"empty file", "", "empty"},
        {"not ours", "<xml>hello</xml>\n", "not a preferences file"},
        {"a newer format", "quenlit-prefs 2\nend 0\n", "format version 2"},
        {"a version with control bytes", "quenlit-prefs \x1b[2J\nend 0\n", "format version %1B[2J"},
        {"cut in the middle of a line", good.substr(0, good.size() - 5), "truncated"},
        {"cut at a line break", good.substr(0, good.find("end")), "end line is missing"},
        {"a number that is not one", "quenlit-prefs 1\ni a=12x\nend 1\n", "line 2"},
        {"an int out of range", "quenlit-prefs 1\ni a=99999999999\nend 1\n", "whole number"},
        {"a float that is not one", "quenlit-prefs 1\nf a=1.2.3\nend 1\n", "not a number"},
        {"an empty number", "quenlit-prefs 1\ni a=\nend 1\n", "whole number"},
        {"a bad escape", "quenlit-prefs 1\ns a=%G1\nend 1\n", "escape"},
        {"an escape cut short", "quenlit-prefs 1\ns a=%4\nend 1\n", "escape"},
        {"Windows line breaks", "quenlit-prefs 1\r\ns a=b\r\nend 1\r\n", "CR LF"},
        {"a raw carriage return in a value", "quenlit-prefs 1\ns a=b\r\nend 1\n", "line 2"},
        {"an unknown entry type", "quenlit-prefs 1\nx a=1\nend 1\n", "not an entry"},
        {"no separator", "quenlit-prefs 1\ni a1\nend 1\n", "no '='"},
        {"a repeated key", "quenlit-prefs 1\ni a=1\ns a=x\nend 2\n", "already appeared"},
        {"a wrong entry count", "quenlit-prefs 1\ni a=1\nend 2\n", "counts 2"},
        {"text after the end", good + "i c=3\n", "after the end"},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a preferences file"},
    };
}

TEST(PreferenceStoreText, DamagedTextLeavesTheStoreEmptyAndSaysWhy) {
    for (const auto& c : DamagedCases()) {
        SCOPED_TRACE(c.what);
        PreferenceStore s;
        // This value must go, and so must entries read before the fault: with the wrong entry
        // count, "i a=1" is fine by itself but must not remain in the store.
        s.SetInt("before", 1);
        std::optional<std::string> reason = s.Deserialize(c.bytes);
        ASSERT_TRUE(reason.has_value());
        EXPECT_NE(reason->find(c.reasonPart), std::string::npos) << *reason;
        EXPECT_TRUE(s.values().empty());
    }
}

TEST_F(PreferenceStoreFile, ADamagedFileStartsFromDefaultsIsKeptAsideAndIsNotOverwritten) {
    for (const auto& c : DamagedCases()) {
        SCOPED_TRACE(c.what);
        fs::path aside = mDir / "prefs.txt.damaged";
        // Frees the name for this round; otherwise the damaged file would be kept under a numbered
        // name and the checks on `aside` would look at the previous case.
        fs::remove(aside);
        WriteBytes(mFile, c.bytes);

        PreferenceStore s;
        testing::internal::CaptureStderr();
        s.Open(mFile.string());
        std::string err = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(s.values().empty());
        EXPECT_EQ(err.rfind("quenlit: preferences file " + mFile.string() + " is damaged (", 0), 0u) << err;
        EXPECT_NE(err.find("); starting from defaults"), std::string::npos) << err;
        EXPECT_NE(err.find("kept as " + aside.string()), std::string::npos) << err;
        // One clean line: nothing from the file may reach the terminal raw.
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), '\n');
        // Exactly one byte below 0x20 is allowed, the closing line break. Taking the character as
        // unsigned keeps bytes from 0x80 up from turning negative and being counted.
        EXPECT_EQ(std::count_if(err.begin(), err.end(), [](unsigned char ch) { return ch < 0x20; }), 1) << err;
        EXPECT_EQ(ReadBytes(aside), c.bytes);
        // The damaged file is moved and not copied, which leaves the path free for the next save.
        EXPECT_FALSE(fs::exists(mFile));

        // The game goes on: the next save writes a fresh, readable file beside the old one.
        s.SetInt("rbs", 9);
        ASSERT_TRUE(s.Flush());
        PreferenceStore fresh;
        testing::internal::CaptureStderr();
        fresh.Open(mFile.string());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(fresh.GetInt("rbs"), 9);
        // The new save must not have touched the copy kept aside.
        EXPECT_EQ(ReadBytes(aside), c.bytes);
        fs::remove(mFile);
    }
}

TEST_F(PreferenceStoreFile, ASecondDamagedFileDoesNotReplaceTheFirst) {
    WriteBytes(mFile, "first damage");
    PreferenceStore s;
    testing::internal::CaptureStderr();
    s.Open(mFile.string());
    // The first file already holds the name ending in .damaged, so the second one must get
    // .damaged.2 and leave it alone.
    WriteBytes(mFile, "second damage");
    s.Open(mFile.string());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadBytes(mDir / "prefs.txt.damaged"), "first damage");
    EXPECT_EQ(ReadBytes(mDir / "prefs.txt.damaged.2"), "second damage");
    EXPECT_NE(err.find("kept as " + (mDir / "prefs.txt.damaged.2").string()), std::string::npos) << err;
}

TEST_F(PreferenceStoreFile, SomethingThatIsNotAFileInItsPlaceIsSetAside) {
    fs::create_directories(mFile);
    PreferenceStore s;
    testing::internal::CaptureStderr();
    s.Open(mFile.string());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is damaged (it is not a regular file); starting from defaults"), std::string::npos)
        << err;
    EXPECT_TRUE(s.values().empty());
    s.SetInt("k", 2);
    // This save can succeed because the folder was moved away: a file cannot be renamed over a
    // folder.
    EXPECT_TRUE(s.Flush());
}

// A file nobody could read may hold all of the user's settings: it is never moved or
// saved over, the game runs on defaults, and it is said on stderr and as an error.
TEST_F(PreferenceStoreFile, AFileThatCannotBeReadIsLeftAloneAndNeverSavedOver) {
    // One kind of unreadable file. `says` is the start of the reason, looked for on stderr and in
    // the reported problem.
    struct Case {
        const char* what;
        std::function<void()> make;  // puts an unreadable file at mFile
        const char* says;
        bool pipe = false;  // what is left must still be the pipe (reading it would wait)
    };
    std::vector<Case> cases = {
        // Reading this process's memory at address 0 fails: a read error even for root.
        {"a read error", [&] { fs::create_symlink("/proc/self/mem", mFile); }, "cannot read it: "},
        // As /dev/null given for the file: renamed aside or replaced, root would break the device.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(mFile.c_str(), 0600), 0); }, "it is a device, pipe or socket, not a file", true},
    };
    // Root may read a file whatever its permission bits say, so this case would not fail for root.
    if (::geteuid() != 0)
        cases.push_back({"permission denied", [&] {
                             WriteBytes(mFile, "quenlit-prefs 1\ni k=1\nend 1\n");
                             fs::permissions(mFile, fs::perms::none);
                         },
                         "cannot open it: Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Clears the previous round's entry. For a symlink this removes the link and not its
        // target; for a file without rights the folder's write permission is enough.
        fs::remove(mFile, ec);
        c.make();
        // Remembers where the link points, so that a link replaced by a file or by another link is
        // noticed below.
        std::string before = fs::is_symlink(mFile) ? fs::read_symlink(mFile).string() : "";

        PreferenceStore s;
        testing::internal::CaptureStderr();
        s.Open(mFile.string());
        s.SetInt("k", 2);
        // Flush must refuse although the folder is writable and a rename over the file would work.
        EXPECT_FALSE(s.Flush());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.leavingFileAlone());
        EXPECT_EQ(s.GetInt("k"), 2);  // the run goes on, in memory
        EXPECT_NE(err.find("cannot be read (" + std::string(c.says)), std::string::npos) << err;
        EXPECT_NE(err.find("it is left as it is and the game runs on defaults without saving"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // said once, not at every save

        // Opening happens before the game can take reports: the problem waits for its sink.
        std::vector<std::string> problems;
        s.SetProblemSink([&](const std::string& method, const std::string& code) { problems.push_back(method + " " + code); });
        // One problem, although Flush failed as well: the refused save is not reported a second
        // time.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind("Open file-unreadable: " + std::string(c.says), 0), 0u) << problems[0];

        // Gives read access back so that the bytes can be compared. An error is ignored, as the
        // path may be a link into /proc.
        fs::permissions(mFile, fs::perms::owner_all, ec);
        // No .damaged file and no temporary file: the entry was neither moved aside nor written
        // beside.
        EXPECT_EQ(FolderEntries(mDir), std::vector<std::string>{"prefs.txt"});
        if (!before.empty()) EXPECT_EQ(fs::read_symlink(mFile).string(), before);
        else if (c.pipe) EXPECT_TRUE(fs::is_fifo(mFile));
        else EXPECT_EQ(ReadBytes(mFile), "quenlit-prefs 1\ni k=1\nend 1\n");
    }
}

// A run killed mid-save leaves its temporary file; the next Open removes those of this
// store that are old enough not to be another run's save in progress.
TEST_F(PreferenceStoreFile, StaleTemporaryFilesOfThisStoreAreRemovedAtOpen) {
    // Five seconds past the limit, so these files count as stale without depending on the exact
    // moment of the check.
    auto old = fs::file_time_type::clock::now() - std::chrono::seconds(PreferenceStore::STALE_TEMPORARY_SECONDS + 5);
    struct Entry {
        const char* name;
        bool old;
        bool stays;
    };
    // To be removed, a file needs both this store's prefix with six characters after "tmp-" and
    // enough age; "toolong1" has eight characters.
    const std::vector<Entry> entries = {
        {"prefs.txt.tmp-a1B2c3", true, false},   // a crash's leftover
        {"prefs.txt.tmp-Zz9xY8", true, false},
        {"prefs.txt.tmp-q7W8e9", false, true},   // young: maybe a save in progress
        {"other.txt.tmp-a1B2c3", true, true},    // another store's
        {"prefs.txt.tmp-toolong1", true, true},  // not a name Flush makes
        {"prefs.txt.damaged", true, true},
    };
    for (const Entry& e : entries) {
        WriteBytes(mDir / e.name, "partial");
        // The time is set after writing, because writing would move it to the present again.
        if (e.old) fs::last_write_time(mDir / e.name, old);
    }
    PreferenceStore s;
    // There is no prefs.txt in the folder: the clean-up has to run on a first start too.
    s.Open(mFile.string());
    std::vector<std::string> left = FolderEntries(mDir);
    for (const Entry& e : entries)
        EXPECT_EQ(std::find(left.begin(), left.end(), e.name) != left.end(), e.stays) << e.name;
}

// Restores one environment variable when the test ends.
class EnvGuard {
public:
    // The value is copied because getenv's pointer may not survive a later setenv. An unset
    // variable leaves mOld empty, and the destructor then unsets it instead of giving it an empty
    // value.
    explicit EnvGuard(const char* name) : mName(name) {
        if (const char* v = std::getenv(name)) mOld = v;
    }
    ~EnvGuard() {
        if (mOld) ::setenv(mName, mOld->c_str(), 1);
        else ::unsetenv(mName);
    }
    // Not copyable: a second guard for the same variable would restore it again at its own end.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // The pointer is kept without copying the text, so the name must outlive the guard, as string
    // literals do.
    const char* mName;
    std::optional<std::string> mOld;
};

TEST(PreferenceStorePath, FollowsTheUsersDataFolder) {
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    ::setenv("HOME", "/home/ann", 1);
    ::setenv("XDG_DATA_HOME", "/data/ann", 1);
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/data/ann/quenlit/prefs.txt");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME is treated like an unset one, as the XDG base directory rules ask,
    // and the path falls back to .local/share under HOME.
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/ann/.local/share/quenlit/prefs.txt");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/ann/.local/share/quenlit/prefs.txt");
}

}  // namespace
}  // namespace engine
