/*
 * Tests loading and saving the stored state document in a throwaway home folder. Each case makes
 * its own TempHome and AppLocks, so no file or lock state carries over between cases. Loading
 * hands back the stored bytes unparsed, null when nothing is stored, and refuses oversized files,
 * invalid UTF-8, non-regular files and links. Saving checks the document before it touches the
 * disk, keeps the previous bytes as a backup, and after every injected fault leaves both files as
 * they were and no temporary behind. FaultyFiles wraps the file operations so a test can fail the
 * n-th call of one operation, refuse hard links, and count calls and record paths.
 */
#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/temp_home.hpp"
#include "state/state_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace fs = std::filesystem;
using fakes::FaultyFiles;
using fakes::Op;
using fakes::TempHome;

namespace {

// Compact form; the three numbers exercised below are the one schemaVersion that is accepted and
// the two "n" values that tell the saves apart.
constexpr const char* kFirst = "{\"schemaVersion\":1,\"n\":1}";
// Spaced out and ending in a newline, so a matching read proves save_state stores the given bytes
// rather than a re-serialized value.
constexpr const char* kSecond = "{ \"schemaVersion\" : 1 , \"n\" : 2 }\n";

using fakes::read_text;
using fakes::write_text;

// A valid document of exactly `size` bytes.
std::string document_of_size(std::size_t size)
{
    // The head is 26 bytes and the tail 2, so `size` must be at least 28; for example, size 32
    // gives four 'x' characters of padding.
    const std::string head = "{\"schemaVersion\":1,\"pad\":\"";
    const std::string tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// Lists the names that start with ".tmp" (rfind at 0 is a prefix test), which is how leftover
// temporaries of a save are detected.
std::vector<std::string> temp_files(const fs::path& folder)
{
    std::vector<std::string> names;
    // A data folder that was never created counts as having no temporaries.
    if (!fs::exists(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".tmp", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// An empty optional inside a successful result means nothing is stored, and loading still creates
// the data folder.
TEST(LoadState, NothingStoredGivesNullAndCreatesTheDataFolder)
{
    TempHome home;
    bridge::AppLocks locks;
    auto text = state::load_state(platform::real_files(), locks);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_FALSE(*text);
    EXPECT_TRUE(fs::is_directory(home.data_folder()));
}

TEST(LoadState, GivesTheStoredBytesUnchanged)
{
    TempHome home;
    bridge::AppLocks locks;
    // Leading spaces, an unknown schema version, a two-byte UTF-8 character and trailing prose all
    // come back unchanged, so loading does not parse the JSON.
    const std::string stored = "  {\"schemaVersion\": 7, \"x\": \"\xc3\xa4\"} trailing is not looked at";
    write_text(home.data_folder() / "state.json", stored);
    auto text = state::load_state(platform::real_files(), locks);
    ASSERT_TRUE(text) << text.error().message;
    ASSERT_TRUE(*text);
    EXPECT_EQ(**text, stored);
}

TEST(LoadState, SizeLimitBothWays)
{
    TempHome home;
    bridge::AppLocks locks;
    const fs::path path = home.data_folder() / "state.json";
    // The limit is inclusive: exactly kStateLimit bytes load, and one byte more is refused.
    write_text(path, std::string(core::kStateLimit, ' '));
    auto exact = state::load_state(platform::real_files(), locks);
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ((*exact)->size(), core::kStateLimit);

    write_text(path, std::string(core::kStateLimit + 1, ' '));
    auto over = state::load_state(platform::real_files(), locks);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message, "Die lokale Konfiguration überschreitet 32 MB und wurde nicht geladen.");
    // A refused file is left on disk at its full size.
    EXPECT_EQ(fs::file_size(path), core::kStateLimit + 1);
}

TEST(LoadState, InvalidUtf8)
{
    TempHome home;
    bridge::AppLocks locks;
    // The lone 0xff byte is not valid UTF-8, which loading checks even though it does not parse
    // JSON.
    write_text(home.data_folder() / "state.json", "{\"schemaVersion\":1,\"x\":\"\xff\"}");
    auto text = state::load_state(platform::real_files(), locks);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "stream did not contain valid UTF-8");
}

// A fifo, a folder and a symlink in place of state.json are each refused with their own message.
TEST(LoadState, NotARegularFileAnswersAtOnce)
{
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"fifo", "Invalid argument (os error 22)"},
        {"folder", "Is a directory (os error 21)"},
        {"link", core::kLinkInPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        bridge::AppLocks locks;
        const fs::path path = home.data_folder() / "state.json";
        fs::create_directories(home.data_folder());
        const std::string_view name = c.name;
        // Opening a fifo for reading waits for a writer, which is why the elapsed time is checked
        // below.
        if (name == "fifo")
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (name == "folder")
            fs::create_directory(path);
        else {
            // The link points at a valid document, so the refusal comes from the link itself and
            // not from its target.
            write_text(home.root() / "real.json", kFirst);
            fs::create_symlink(home.root() / "real.json", path);
        }
        const auto started = std::chrono::steady_clock::now();
        auto text = state::load_state(platform::real_files(), locks);
        // Two seconds as the bound shows that none of the three cases waited on the file.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, c.message);
    }
}

// The first save has no earlier bytes to keep; the second moves the first document's bytes into
// state.backup.json.
TEST(SaveState, FirstSaveHasNoBackupSecondBacksUpTheFirstBytes)
{
    TempHome home;
    bridge::AppLocks locks;
    ASSERT_TRUE(state::save_state(platform::real_files(), locks, kFirst));
    EXPECT_EQ(read_text(home.data_folder() / "state.json"), kFirst);
    EXPECT_FALSE(fs::exists(home.data_folder() / "state.backup.json"));

    ASSERT_TRUE(state::save_state(platform::real_files(), locks, kSecond));
    EXPECT_EQ(read_text(home.data_folder() / "state.json"), kSecond);
    EXPECT_EQ(read_text(home.data_folder() / "state.backup.json"), kFirst);
    // After a successful save no temporary file is left in the folder.
    EXPECT_TRUE(temp_files(home.data_folder()).empty());

    auto loaded = state::load_state(platform::real_files(), locks);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, kSecond);
}

// Every refused document fails before the data folder is created, so validation happens before any
// disk access.
TEST(SaveState, RefusedDocumentsTouchNothing)
{
    const struct {
        std::string document;
        const char* message;
    } cases[] = {
        {document_of_size(core::kStateLimit + 1), "Die lokale Konfiguration überschreitet 32 MB."},
        {std::string(core::kStateLimit + 1, '!'), "Die lokale Konfiguration überschreitet 32 MB."},
        {"{\"schemaVersion\":1.0}", "Unbekanntes Konfigurationsformat."},
        {"{\"schemaVersion\":1e0}", "Unbekanntes Konfigurationsformat."},
        {"{\"schemaVersion\":\"1\"}", "Unbekanntes Konfigurationsformat."},
        {"[]", "Unbekanntes Konfigurationsformat."},
        {"{}", "Unbekanntes Konfigurationsformat."},
        {"{\"schemaVersion\":1} {}", "trailing characters at line 1 column 21"},
        {"{\"schemaVersion\":1}x", "trailing characters at line 1 column 20"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document.substr(0, 30));
        TempHome home;
        bridge::AppLocks locks;
        auto saved = state::save_state(platform::real_files(), locks, c.document);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().message, c.message);
        EXPECT_FALSE(home.data_folder_exists());
    }
}

TEST(SaveState, AcceptedDocumentsAreStoredByteForByte)
{
    const std::string cases[] = {
        "{\"schemaVersion\":1}",
        document_of_size(core::kStateLimit),
        "\t{\"schemaVersion\":1,\"deep\":" + std::string(126, '[') + std::string(126, ']') + ",\"u\":\"\\u00e4\"}\r\n ",
    };
    for (const auto& document : cases) {
        SCOPED_TRACE(document.substr(0, 30));
        TempHome home;
        bridge::AppLocks locks;
        auto saved = state::save_state(platform::real_files(), locks, document);
        ASSERT_TRUE(saved) << saved.error().message;
        EXPECT_EQ(read_text(home.data_folder() / "state.json"), document);
    }
}

// Each case fails one operation of the third save, after two saves of kFirst have left kFirst in
// both state.json and the backup.
TEST(SaveState, EveryFailureLeavesTheFileAndNoTemporary)
{
    const struct {
        const char* name;
        Op op;
        int nth;
        bool links_refused;
        // For the rename operation, nth 1 is the backup's rename and nth 2 the rename of the
        // temporary onto state.json.
        const char* message;  // %T: the temporary path in quotes
    } cases[] = {
        {"backup link", Op::link_temp_file, 1, false, "Read-only file system (os error 30)"},
        {"backup copy without links", Op::copy_temp_file, 1, true, "Read-only file system (os error 30)"},
        {"backup rename", Op::rename, 1, false, "Read-only file system (os error 30)"},
        {"backup rename after a copy", Op::rename, 1, true, "Read-only file system (os error 30)"},
        {"temporary file", Op::create_temp_file, 1, false, "Read-only file system (os error 30) at path %T"},
        {"write", Op::write, 1, false, "Read-only file system (os error 30) at path %T"},
        {"sync", Op::sync, 1, false, "Read-only file system (os error 30)"},
        {"rename", Op::rename, 2, false, "failed to persist temporary file: Read-only file system (os error 30)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        bridge::AppLocks locks;
        FaultyFiles files;
        if (c.links_refused)
            files.refuse_links();
        // The second save makes the backup, so the failed save has both files to keep intact.
        ASSERT_TRUE(state::save_state(files, locks, kFirst));
        ASSERT_TRUE(state::save_state(files, locks, kFirst));
        files.fail_nth(c.op, c.nth, "Read-only file system (os error 30)");
        auto saved = state::save_state(files, locks, kSecond);
        ASSERT_FALSE(saved);
        std::string expected = c.message;
        if (const auto at = expected.find("%T"); at != std::string::npos) {
            // The expected path is the temporary that the failed write was given, or the fixed
            // name expected for a temporary whose creation failed.
            const auto& tried = c.op == Op::write ? files.paths(Op::write).back() : home.data_folder() / ".tmpFAULTY";
            expected.replace(at, 2, "\"" + tried.string() + "\"");
        }
        EXPECT_EQ(saved.error().message, expected);
        EXPECT_EQ(read_text(home.data_folder() / "state.json"), kFirst);
        EXPECT_EQ(read_text(home.data_folder() / "state.backup.json"), kFirst);
        EXPECT_TRUE(temp_files(home.data_folder()).empty());
        // the lock was released
        EXPECT_TRUE(state::save_state(files, locks, kSecond));
        EXPECT_EQ(read_text(home.data_folder() / "state.json"), kSecond);
        // The backup still holds kFirst, because the failed save changed nothing on disk.
        EXPECT_EQ(read_text(home.data_folder() / "state.backup.json"), kFirst);
    }
}

// The backup is a new file renamed into place, never the old one rewritten: the previous
// backup's file keeps its bytes, and so does a read-only backup's.
TEST(SaveState, TheBackupIsReplacedNotRewritten)
{
    // Covers both ways of making the backup: a hard link to the current file, or a byte copy when
    // links are refused.
    for (const bool links_refused : {false, true}) {
        SCOPED_TRACE(links_refused ? "byte copy" : "hard link");
        TempHome home;
        bridge::AppLocks locks;
        FaultyFiles files;
        if (links_refused)
            files.refuse_links();
        const fs::path backup = home.data_folder() / "state.backup.json";
        ASSERT_TRUE(state::save_state(files, locks, kFirst));
        ASSERT_TRUE(state::save_state(files, locks, kSecond));
        // A read-only backup must still be replaced, because saving renames a new file over it
        // instead of opening it for writing.
        fs::permissions(backup, fs::perms::owner_read);
        // a second name of the backup as it is now
        fs::create_hard_link(backup, home.data_folder() / "held");
        // This save moves kSecond into the backup name, while "held" still names the old backup
        // file and keeps kFirst.
        ASSERT_TRUE(state::save_state(files, locks, kFirst));
        EXPECT_EQ(read_text(backup), kSecond);
        EXPECT_EQ(read_text(home.data_folder() / "held"), kFirst);
        EXPECT_EQ(read_text(home.data_folder() / "state.json"), kFirst);
        // Three saves with links refused copy twice, because the first save has no earlier file to
        // back up.
        EXPECT_EQ(files.calls(Op::copy_temp_file), links_refused ? 2 : 0);
        EXPECT_TRUE(temp_files(home.data_folder()).empty());
    }
}

// A left-over temporary is removed only when it is a regular file named ".tmp" plus exactly six
// letters or digits and is old enough.
TEST(SaveState, RemovesOnlyStaleTemporariesOfItsOwnPattern)
{
    TempHome home;
    const fs::path dir = home.data_folder();
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        bool folder;
        std::chrono::minutes age;
        bool removed;
    } cases[] = {
        {".tmpAb12Cd", false, std::chrono::minutes(11), true},
        {".tmpZZZZZZ", false, std::chrono::minutes(9), false},  // another launcher's save may be writing it
        {".tmpAb12C", false, std::chrono::minutes(60), false},
        {".tmpAb12Cde", false, std::chrono::minutes(60), false},
        {".tmpAb-2Cd", false, std::chrono::minutes(60), false},
        {"xtmpAb12Cd", false, std::chrono::minutes(60), false},
        {".tmpFolder", true, std::chrono::minutes(60), false},
    };
    for (const auto& c : cases) {
        if (c.folder)
            fs::create_directories(dir / c.name);
        else
            write_text(dir / c.name, "left over");
        // The age is set after the file is written, so write_text does not reset the modification
        // time.
        fs::last_write_time(dir / c.name, now - c.age);
    }
    bridge::AppLocks locks;
    ASSERT_TRUE(state::save_state(platform::real_files(), locks, kFirst));
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_EQ(read_text(dir / "state.json"), kFirst);
}

// A folder at the backup's name makes the backup step fail, and state.json keeps the first
// document.
TEST(SaveState, AFailedBackupOnDiskLeavesTheStateFile)
{
    TempHome home;
    bridge::AppLocks locks;
    ASSERT_TRUE(state::save_state(platform::real_files(), locks, kFirst));
    // a folder in the backup's place can't be overwritten, not even by root
    fs::create_directory(home.data_folder() / "state.backup.json");
    auto saved = state::save_state(platform::real_files(), locks, kSecond);
    ASSERT_FALSE(saved);
    EXPECT_EQ(read_text(home.data_folder() / "state.json"), kFirst);
    EXPECT_TRUE(temp_files(home.data_folder()).empty());
}

// The temporary sits next to state.json, so the final rename stays within one folder.
TEST(SaveState, TemporaryFileSitsInTheDataFolder)
{
    TempHome home;
    bridge::AppLocks locks;
    FaultyFiles files;
    ASSERT_TRUE(state::save_state(files, locks, kFirst));
    // A first save writes one file only, because there is no earlier state to back up.
    ASSERT_EQ(files.paths(Op::write).size(), 1u);
    const fs::path temp = files.paths(Op::write).front();
    EXPECT_EQ(temp.parent_path(), home.data_folder());
    const std::string name = temp.filename().string();
    // ".tmp" plus six alphanumerics: the same pattern the stale-temporary cleanup matches.
    ASSERT_EQ(name.size(), 10u);
    EXPECT_EQ(name.substr(0, 4), ".tmp");
    for (const char c : name.substr(4))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
}

// A symlink at either name refuses the save, and the file it points to keeps its bytes.
TEST(SaveState, LinksToTheStateFileOrBackupAreRefused)
{
    for (const char* linked : {"state.json", "state.backup.json"}) {
        SCOPED_TRACE(linked);
        TempHome home;
        bridge::AppLocks locks;
        write_text(home.root() / "elsewhere.json", "outside");
        fs::create_directories(home.data_folder());
        fs::create_symlink(home.root() / "elsewhere.json", home.data_folder() / linked);
        auto saved = state::save_state(platform::real_files(), locks, kFirst);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().message, core::kLinkInPath);
        EXPECT_EQ(read_text(home.root() / "elsewhere.json"), "outside");
    }
}

// With the lock poisoned, both commands fail before any status or create_directory call reaches
// the files.
TEST(StateFile, APoisonedLockRefusesBothCommands)
{
    TempHome home;
    bridge::AppLocks locks;
    locks.state_file_lock.poison_for_test();
    FaultyFiles files;
    auto loaded = state::load_state(files, locks);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, "poisoned lock: another task failed inside");
    auto saved = state::save_state(files, locks, kFirst);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "poisoned lock: another task failed inside");
    EXPECT_EQ(files.calls(Op::status) + files.calls(Op::create_directory), 0);
}

// The same limit, fault and link rules as loading, called directly with a chosen byte limit.
TEST(ReadFileLimited, LimitsAndFaults)
{
    TempHome home;
    auto& files = platform::real_files();
    const fs::path path = home.root() / "file.json";
    write_text(path, std::string(4096, 'a'));
    // A file of exactly the limit is read, and one byte under the file's size is refused.
    auto exact = core::read_file_limited(files, path, 4096);
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ(exact->size(), 4096u);

    auto over = core::read_file_limited(files, path, 4095);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message, "Datei überschreitet die erlaubte Größe.");

    auto missing = core::read_file_limited(files, home.root() / "missing.json", 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

    ASSERT_EQ(::mkfifo((home.root() / "fifo").c_str(), 0600), 0);
    auto fifo = core::read_file_limited(files, home.root() / "fifo", 10);
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error().message, "Invalid argument (os error 22)");

    // A character device is refused like a fifo, so endless input such as /dev/zero is never read.
    auto device = core::read_file_limited(files, "/dev/zero", 10);
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().message, "Invalid argument (os error 22)");

    fs::create_symlink(path, home.root() / "link.json");
    // The limit is large enough for the target, so the refusal is about the link alone.
    auto linked = core::read_file_limited(files, home.root() / "link.json", 10000);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().message, core::kLinkInPath);
}

// Unlike load_state, this reader parses the document, so its errors are the JSON parser's
// messages.
TEST(ReadSavedState, TheDocumentAsOneValueOrTheReadersText)
{
    TempHome home;
    auto& files = platform::real_files();
    auto missing = core::read_saved_state(files);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

    write_text(home.data_folder() / "state.json", "{\"schemaVersion\":1,\"instances\":[{\"id\":\"a\"}]}");
    auto value = core::read_saved_state(files);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ((*value)["instances"][0]["id"], "a");

    write_text(home.data_folder() / "state.json", "{\"x\":\"\xff\"}");
    auto invalid = core::read_saved_state(files);
    ASSERT_FALSE(invalid);
    // The 0xff byte is reported by the JSON parser as an invalid code point, not with load_state's
    // UTF-8 message.
    EXPECT_EQ(invalid.error().message, "invalid unicode code point at line 1 column 8");

    // An oversized state file gets the generic size message of read_file_limited.
    write_text(home.data_folder() / "state.json", std::string(core::kStateLimit + 1, ' '));
    auto large = core::read_saved_state(files);
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().message, "Datei überschreitet die erlaubte Größe.");
}
