#include "prism/discovery.hpp"

#include "fakes/folder_snapshot.hpp"
#include "fakes/temp_home.hpp"
#include "platform/prism_places.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace {

namespace fs = std::filesystem;

platform::EnvLookup lookup(std::map<std::string, std::string> values)
{
    return [values](const char* name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

TEST(PrismCandidates, WindowsPlacesInOrder)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> candidates;
    } cases[] = {
        {"all three set",
         {{"LOCALAPPDATA", "C:\\Users\\a\\AppData\\Local"},
          {"ProgramFiles", "C:\\Program Files"},
          {"ProgramFiles(x86)", "C:\\Program Files (x86)"}},
         {"C:\\Users\\a\\AppData\\Local\\PrismLauncher/prismlauncher.exe",
          "C:\\Users\\a\\AppData\\Local\\Programs/PrismLauncher/prismlauncher.exe",
          "C:\\Program Files\\PrismLauncher/prismlauncher.exe", "C:\\Program Files\\Programs/PrismLauncher/prismlauncher.exe",
          "C:\\Program Files (x86)\\PrismLauncher/prismlauncher.exe",
          "C:\\Program Files (x86)\\Programs/PrismLauncher/prismlauncher.exe"}},
        {"only the x86 folder, ending in a separator",
         {{"ProgramFiles(x86)", "D:\\Apps\\"}},
         {"D:\\Apps\\PrismLauncher/prismlauncher.exe", "D:\\Apps\\Programs/PrismLauncher/prismlauncher.exe"}},
        {"empty value",
         {{"LOCALAPPDATA", ""}},
         {"\\PrismLauncher/prismlauncher.exe", "\\Programs/PrismLauncher/prismlauncher.exe"}},
        {"nothing set", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::windows_prism_candidates(lookup(c.env)), c.candidates);
    }
}

TEST(PrismCandidates, LinuxPlacesInOrder)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> candidates;
    } cases[] = {
        {"home set",
         {{"HOME", "/home/a"}},
         {"/usr/bin/prismlauncher", "/usr/local/bin/prismlauncher", "/home/a/.local/bin/prismlauncher"}},
        {"home ending in a slash",
         {{"HOME", "/home/a/"}},
         {"/usr/bin/prismlauncher", "/usr/local/bin/prismlauncher", "/home/a/.local/bin/prismlauncher"}},
        {"empty home", {{"HOME", ""}}, {"/usr/bin/prismlauncher", "/usr/local/bin/prismlauncher", ".local/bin/prismlauncher"}},
        {"no home", {}, {"/usr/bin/prismlauncher", "/usr/local/bin/prismlauncher"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::linux_prism_candidates(lookup(c.env)), c.candidates);
    }
}

TEST(IsPrismExecutable, NeedsAnAbsolutePathToAFileOfThatName)
{
    fakes::ScratchFolder folder;
    const fs::path exact = folder.path() / "a" / "prismlauncher";
    const fs::path capitals = folder.path() / "b" / "PrismLauncher";
    fakes::write_text(exact, "x");
    fakes::write_text(capitals, "x");
    fakes::write_text(folder.path() / "c" / "prismlauncher.bak", "x");
    fs::create_directories(folder.path() / "d" / "prismlauncher");
    fs::create_symlink(exact, folder.path() / "prismlauncher");
    const struct {
        fs::path path;
        bool passes;
    } cases[] = {
        {exact, true},
        {capitals, true},
        {folder.path() / "prismlauncher", true},  // a link to a file counts as the file
        {folder.path() / "c" / "prismlauncher.bak", false},
        {folder.path() / "d" / "prismlauncher", false},
        {folder.path() / "e" / "prismlauncher", false},
        {"prismlauncher", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(prism::is_prism_executable(c.path), c.passes);
    }
}

// A data folder and two installed copies of the executable.
struct Discovery {
    fakes::TempHome home;
    fs::path data() const { return home.data_folder(); }
    fs::path chosen() const { return home.root() / "tools" / "PRISMLAUNCHER"; }
    fs::path first_place() const { return home.root() / "one" / "prismlauncher"; }
    fs::path second_place() const { return home.root() / "two" / "prismlauncher"; }
    std::vector<fs::path> places() const { return {home.root() / "none" / "prismlauncher", first_place(), second_place()}; }
    Discovery()
    {
        fs::create_directories(data());
        fakes::write_text(chosen(), "x");
        fakes::write_text(first_place(), "x");
        fakes::write_text(second_place(), "x");
    }
    void remember(const std::string& text) const { fakes::write_text(data() / "prism-path.json", text); }
    std::optional<fs::path> find() const { return prism::find_prism_executable(platform::real_files(), data(), places()); }
};

TEST(FindPrismExecutable, ChosenFileFirstThenEachPlace)
{
    enum Found { chosen, first, second, none };
    const auto choice = [](const Discovery& x) { return nlohmann::json{{"executable", x.chosen().string()}}.dump(); };
    const auto text = [](std::string t) { return [t](const Discovery&) { return t; }; };
    const struct {
        const char* name;
        std::function<std::string(const Discovery&)> remembered;  // null: no file
        std::function<void(Discovery&)> arrange;
        Found found;
    } cases[] = {
        {"chosen file wins", choice, nullptr, chosen},
        {"no choice: first standard place", nullptr, nullptr, first},
        {"chosen file removed", choice, [](Discovery& x) { fs::remove(x.chosen()); }, first},
        {"relative choice", text(R"({"executable":"prismlauncher"})"), nullptr, first},
        {"array", text(R"(["x"])"), nullptr, first},
        {"number", text(R"({"executable":5})"), nullptr, first},
        {"broken JSON", text(R"({"executable":)"), nullptr, first},
        {"not UTF-8", text("{\"executable\":\"\xff\"}"), nullptr, first},
        {"above the bound", [&](const Discovery& x) { return std::string(70'000, ' ') + choice(x); }, nullptr, first},
        {"first place gone", nullptr, [](Discovery& x) { fs::remove(x.first_place()); }, second},
        {"nothing anywhere", nullptr,
         [](Discovery& x) {
             fs::remove(x.first_place());
             fs::remove(x.second_place());
         },
         none},
        {"choice file is a FIFO", nullptr,
         [](Discovery& x) { ASSERT_EQ(::mkfifo((x.data() / "prism-path.json").c_str(), 0600), 0); }, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Discovery x;
        const std::string remembered = c.remembered ? c.remembered(x) : "";
        if (c.remembered)
            x.remember(remembered);
        if (c.arrange)
            c.arrange(x);
        const std::optional<fs::path> expected[] = {x.chosen(), x.first_place(), x.second_place(), std::nullopt};
        EXPECT_EQ(x.find(), expected[c.found]);
        if (c.remembered) {
            EXPECT_EQ(fakes::read_text(x.data() / "prism-path.json"), remembered);
        }
    }
}

class ScriptedDialog final : public platform::FileDialog {
public:
    explicit ScriptedDialog(Result<std::optional<fs::path>> answer) : m_answer(std::move(answer)) {}
    Result<std::optional<fs::path>> pick_file(const platform::FileDialogRequest& request) override
    {
        requests.push_back(request);
        return m_answer;
    }
    std::vector<platform::FileDialogRequest> requests;

private:
    Result<std::optional<fs::path>> m_answer;
};

TEST(ChoosePrism, StoresOnlyAValidChoice)
{
    Discovery d;
    d.remember("previous");
    const struct {
        const char* name;
        Result<std::optional<fs::path>> answer;
        std::string reply;  // the chosen text, "null", or the failure
        bool stored;
    } cases[] = {
        {"cancelled", std::optional<fs::path>(), "null", false},
        {"another file", std::optional<fs::path>(d.home.root() / "notes.txt"), "Bitte die Datei prismlauncher auswählen.", false},
        {"dialog failure", fail("dialog broke"), "dialog broke", false},
        {"the executable", std::optional<fs::path>(d.chosen()), d.chosen().string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialog dialog(c.answer);
        auto chosen = prism::choose_prism_blocking(platform::real_files(), dialog);
        const std::string reply = !chosen ? chosen.error().message : (*chosen ? **chosen : "null");
        EXPECT_EQ(reply, c.reply);
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(dialog.requests[0].title, "Prism Launcher auswählen");
        EXPECT_EQ(dialog.requests[0].filter_name, "Prism Launcher");
        const std::string stored = nlohmann::json({{"executable", d.chosen().string()}}).dump();
        EXPECT_EQ(fakes::read_text(d.data() / "prism-path.json"), c.stored ? stored : "previous");
    }
    auto status = prism::prism_status_record(platform::real_files());
    ASSERT_TRUE(status);
    const std::string expected = R"({"executable":)" + nlohmann::json(d.chosen().string()).dump() + R"(,"dataDirectory":)" +
                                 nlohmann::json((d.data() / "prism").string()).dump() + R"(,"coreVersion":"0.3.0-test.12"})";
    EXPECT_EQ(status->dump(), expected);
}

}  // namespace
