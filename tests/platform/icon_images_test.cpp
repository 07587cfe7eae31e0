#include "platform/icon_images.hpp"

#include "shell/icon_resource.hpp"

#include <gtest/gtest.h>

namespace {

std::string icon_file() { return std::string(shell::icon_group_resource()); }

// Sets the little-endian 32-bit field at `at`.
std::string with_field(std::string ico, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        ico[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return ico;
}

// An icon file whose one image is the PNG `png` of `size` pixels.
std::string icon_of_png(const std::string& png, int size)
{
    std::string ico("\0\0\1\0\1\0", 6);
    ico += static_cast<char>(size & 0xff);
    ico += static_cast<char>(size & 0xff);
    ico += std::string("\0\0\1\0\x20\0", 6);
    ico += std::string(8, '\0');
    return with_field(with_field(ico, 6 + 8, static_cast<std::uint32_t>(png.size())), 6 + 12, 22) + png;
}

}  // namespace

TEST(IconImages, ReadsEveryImageOfAnIconFileInItsOrder)
{
    const auto images = platform::decode_icon_file(icon_file());
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 6u);
    const int sizes[] = {256, 64, 48, 32, 24, 16};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ((*images)[i].width, sizes[i]);
        EXPECT_EQ((*images)[i].height, sizes[i]);
    }
    // transparent and opaque pixels: the alpha channel came through
    const auto& small = (*images)[5];
    bool clear = false, opaque = false;
    for (std::size_t i = 3; i < small.rgba.size(); i += 4) {
        clear = clear || small.rgba[i] == 0;
        opaque = opaque || small.rgba[i] == 255;
    }
    EXPECT_TRUE(clear && opaque);
}

TEST(IconImages, AnUnreadableFileGivesNoImages)
{
    const std::string ico = icon_file();
    // the first entry: its image's length at 6 + 8, its offset at 6 + 12
    const std::uint32_t first_offset = 102;
    std::string broken_image = ico;
    broken_image[first_offset + 20] ^= 0x5a;
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a cursor file", std::string(ico).replace(2, 1, "\x02")},
        {"no images", std::string(ico).replace(4, 2, std::string(2, '\0'))},
        {"a directory cut short", ico.substr(0, 6 + 16 * 3)},
        {"an image beyond the end", with_field(ico, 6 + 12, static_cast<std::uint32_t>(ico.size()))},
        {"an image longer than the file", with_field(ico, 6 + 8, static_cast<std::uint32_t>(ico.size()))},
        {"a damaged image", broken_image},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(platform::decode_icon_file(bytes)) << name;
}

TEST(IconImages, AnImageWrittenAsPngReadsBackWithTheSamePixels)
{
    const auto images = platform::decode_icon_file(icon_file());
    ASSERT_TRUE(images);
    for (const auto& image : *images) {
        const auto png = platform::encode_png(image);
        ASSERT_TRUE(png) << png.error().message;
        const auto again = platform::decode_icon_file(icon_of_png(*png, image.width));
        ASSERT_TRUE(again) << image.width;
        ASSERT_EQ(again->size(), 1u);
        EXPECT_EQ((*again)[0].width, image.width);
        EXPECT_EQ((*again)[0].rgba, image.rgba) << image.width;
    }
}
