#pragma once
// Whether other windows hide a window completely: the part of it that lies on the screen, less the
// rectangles of the windows stacked above it.

#include <algorithm>
#include <vector>

namespace platform {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline ScreenRect intersection(ScreenRect a, ScreenRect b)
{
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

// True when no pixel of `window` on `screen` stays in sight; a window wholly off the screen counts as covered.
inline bool fully_covered(ScreenRect window, ScreenRect screen, const std::vector<ScreenRect>& above)
{
    std::vector<ScreenRect> seen;  // disjoint pieces still in sight
    if (const ScreenRect on_screen = intersection(window, screen); on_screen.width > 0)
        seen.push_back(on_screen);
    for (const ScreenRect& cover : above) {
        std::vector<ScreenRect> rest;
        for (const ScreenRect& piece : seen) {
            const ScreenRect hit = intersection(piece, cover);
            if (hit.width == 0) {
                rest.push_back(piece);
                continue;
            }
            // the bands above and below the hit, then the parts left and right of it
            const int piece_bottom = piece.y + piece.height;
            const int hit_bottom = hit.y + hit.height;
            if (hit.y > piece.y)
                rest.push_back({piece.x, piece.y, piece.width, hit.y - piece.y});
            if (piece_bottom > hit_bottom)
                rest.push_back({piece.x, hit_bottom, piece.width, piece_bottom - hit_bottom});
            if (hit.x > piece.x)
                rest.push_back({piece.x, hit.y, hit.x - piece.x, hit.height});
            if (piece.x + piece.width > hit.x + hit.width)
                rest.push_back({hit.x + hit.width, hit.y, piece.x + piece.width - hit.x - hit.width, hit.height});
        }
        seen = std::move(rest);
        if (seen.empty())
            return true;
    }
    return seen.empty();
}

}  // namespace platform
