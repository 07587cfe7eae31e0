// Measures save_state on a 32 MiB document: the check, the write (backup link, temporary
// file, write, fsync, rename) and, for comparison, a plain write and fsync of the same bytes.
// Run by hand: build/save_state_bench [runs]. Uses a private XDG_DATA_HOME below $TMPDIR.

#include "platform/files.hpp"
#include "state/state_file.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Instances with names, numbers, nested content lists and a long picture string, padded
// to exactly the limit.
std::string make_document(std::size_t size)
{
    std::string doc = "{\"schemaVersion\":1,\"settings\":{\"theme\":\"dark\",\"memory\":4},\"instances\":[";
    std::string cover(48 * 1024, 'A');
    // Instances stop once the text is within 200 KiB of the target. Each instance is about 53 KiB
    // (48 KiB cover plus 20 entries of about 210 bytes), so the last one still fits and the
    // padding below stays positive. size must exceed 200 KiB.
    for (int i = 0; doc.size() < size - 200 * 1024; ++i) {
        if (i)
            doc += ",";
        doc += "{\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\",\"name\":\"Instanz \\u00e4 " + std::to_string(i) +
               "\",\"version\":\"26.3\",\"memory\":" + std::to_string(i % 16) + ",\"ratio\":-1.25e-3,\"content\":[";
        for (int k = 0; k < 20; ++k) {
            if (k)
                doc += ",";
            doc += "{\"enabled\":true,\"type\":\"mod\",\"status\":\"installed\",\"files\":[{\"path\":\"mods/m" +
                   std::to_string(k) + ".jar\",\"sha512\":\"" + std::string(128, 'f') + "\"}]}";
        }
        doc += "],\"cover\":\"data:image/png;base64," + cover + "\"}";
    }
    doc += "],\"pad\":\"";
    // The padding leaves exactly two bytes for the closing quote and brace. Example: with doc at
    // 33,000,000 bytes and size 33,554,432, it adds 554,430 spaces, and the result is exactly size
    // bytes.
    doc += std::string(size - doc.size() - 2, ' ');
    doc += "\"}";
    return doc;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Sorts its own copy and takes the upper middle for even counts. With 4 values it returns
    // index 2, the larger of the two middle ones.
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // At least one run: a non-numeric or negative argument gives atoi 0 or less, and the result is
    // clamped to 1. Without an argument, 5 runs.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The process ID in the folder name keeps parallel runs apart.
    const fs::path root = fs::temp_directory_path() / ("kest-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "data");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);

    // The document is built once, outside the timed steps.
    const std::string document = make_document(core::kStateLimit);
    auto& files = platform::real_files();
    std::vector<double> check, write, plain;
    // One clock reading ends a step and starts the next, so check, write and plain cover
    // back-to-back spans of the same run.
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        auto checked = state::check_state_document(document);
        auto t1 = Clock::now();
        auto written = state::write_state_document(files, document);
        auto t2 = Clock::now();
        auto direct = files.write_file(root / "plain.json", document);
        auto t3 = Clock::now();
        if (!checked || !written || !direct) {
            // Only one message is printed: that of the first failing step, checked in the order
            // check, write, plain.
            std::fprintf(stderr, "failed: %s\n", (!checked ? checked : !written ? written : direct).error().message.c_str());
            return 1;
        }
        check.push_back(seconds(t1 - t0));
        write.push_back(seconds(t2 - t1));
        plain.push_back(seconds(t3 - t2));
    }
    fs::remove_all(root);

    // Decimal megabytes (1e6 bytes), so the MB/s figure is in decimal units.
    const double mb = static_cast<double>(document.size()) / 1e6;
    const double c = median(check), w = median(write), p = median(plain);
    std::printf("document: %zu bytes, %d runs, medians\n", document.size(), runs);
    std::printf("check:              %8.1f ms  (%.0f MB/s)\n", c * 1e3, mb / c);
    std::printf("write (backup link, temp, fsync, rename): %8.1f ms\n", w * 1e3);
    std::printf("save total:         %8.1f ms\n", (c + w) * 1e3);
    std::printf("plain write+fsync:  %8.1f ms\n", p * 1e3);
    // Above 1 means the full save (check plus write) costs more than writing and syncing the same
    // bytes directly.
    std::printf("save / plain:       %8.2f\n", (c + w) / p);
    return 0;
}
