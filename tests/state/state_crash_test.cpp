// save_state killed with SIGKILL at random moments: "state.json" and "state.backup.json" are each
// absent or a whole document that was sent, whatever the moment.

#include "fakes/kill_rounds.hpp"
#include "fakes/temp_home.hpp"
#include "state/state_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string document(int n, std::size_t size)
{
    std::string head = "{\"schemaVersion\":1,\"n\":" + std::to_string(n) + ",\"pad\":\"";
    return head + std::string(size - head.size() - 2, static_cast<char>('a' + n)) + "\"}";
}

// 0 when the file is absent or one of the documents, else 1.
int torn(const fs::path& path, const std::set<std::string>& documents)
{
    if (!fs::exists(path))
        return 0;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return documents.count(bytes.str()) ? 0 : 1;
}

}  // namespace

TEST(StateCrash, KilledAtRandomMomentsLeavesNoTornFile)
{
    fakes::TempHome home;
    // sizes that make the write and the sync take a while, and a tiny one
    const std::vector<std::string> sent = {document(0, 3 << 20), document(1, 48), document(2, 1 << 20), document(3, 512 << 10)};
    const std::set<std::string> documents(sent.begin(), sent.end());
    const fs::path dir = home.data_folder();

    auto counts = fakes::kill_rounds(
        200, 40'000,
        [&] {
            bridge::AppLocks locks;
            for (std::size_t i = 0;; ++i)
                (void)state::save_state(platform::real_files(), locks, sent[i % sent.size()]);
        },
        [&] { return torn(dir / "state.json", documents) + torn(dir / "state.backup.json", documents); });

    std::printf("save_state: %d kills, %d torn files\n", counts.kills, counts.torn);
    RecordProperty("kills", counts.kills);
    RecordProperty("torn", counts.torn);
    EXPECT_EQ(counts.kills, 200);
    EXPECT_EQ(counts.torn, 0);
}
