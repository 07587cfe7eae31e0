#include "platform/window_cover.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ScreenRect;

const ScreenRect kScreen{0, 0, 1920, 1080};
const ScreenRect kWindow{200, 100, 1200, 800};

struct Case {
    std::string name;
    ScreenRect window;
    std::vector<ScreenRect> above;
    bool covered;
};

TEST(WindowCover, ANoPixelInSightCountsAsCovered)
{
    const std::vector<Case> cases = {
        {"nothing above", kWindow, {}, false},
        {"one window exactly over it", kWindow, {kWindow}, true},
        {"one larger window", kWindow, {{0, 0, 1920, 1080}}, true},
        {"one pixel column left at the right edge", kWindow, {{200, 100, 1199, 800}}, false},
        {"one pixel row left at the top", kWindow, {{0, 101, 1920, 979}}, false},
        {"two halves side by side", kWindow, {{0, 0, 800, 1080}, {800, 0, 1120, 1080}}, true},
        {"two overlapping halves", kWindow, {{0, 0, 900, 1080}, {700, 0, 1220, 1080}}, true},
        {"two halves with a gap of one pixel", kWindow, {{0, 0, 800, 1080}, {801, 0, 1119, 1080}}, false},
        // four windows around a hole of 10 x 10 pixels at (700, 400)
        {"a hole between four windows",
         kWindow,
         {{0, 0, 1920, 400}, {0, 410, 1920, 670}, {0, 400, 700, 10}, {710, 400, 1210, 10}},
         false},
        {"the hole closed by a fifth",
         kWindow,
         {{0, 0, 1920, 400}, {0, 410, 1920, 670}, {0, 400, 700, 10}, {710, 400, 1210, 10}, {695, 395, 20, 20}},
         true},
        {"windows beside it only", kWindow, {{0, 0, 200, 1080}, {1400, 0, 520, 1080}}, false},
        // only the part on the screen matters
        {"partly off the screen, its part in sight covered", {-600, -300, 1200, 800}, {{0, 0, 600, 500}}, true},
        {"partly off the screen, its part in sight free", {-600, -300, 1200, 800}, {{0, 0, 600, 499}}, false},
        {"wholly off the screen", {2000, 100, 400, 300}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fully_covered(c.window, kScreen, c.above), c.covered) << c.name;
}

}  // namespace
