#pragma once
// The images of an icon file (.ico) as plain pixels, and one image as PNG bytes.

#include "platform/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel, alpha not premultiplied
};

// Every image of the icon file in its own order; none when the file or one of its images cannot
// be read.
std::optional<std::vector<IconImage>> decode_icon_file(std::string_view ico);

Result<std::string> encode_png(const IconImage& image);

}  // namespace platform
