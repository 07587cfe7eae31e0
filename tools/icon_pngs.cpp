// Build tool: writes each image of an icon file as OUT_FOLDER/<width>x<height>.png, for the icon
// theme of an install. The window icon is decoded by the same code.
//
//   icon_pngs ICON_FILE OUT_FOLDER

#include "platform/icon_images.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: icon_pngs ICON_FILE OUT_FOLDER\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto images = platform::decode_icon_file(ico);
    if (!images) {
        std::cerr << argv[1] << ": not a readable icon file\n";
        return 1;
    }
    fs::create_directories(argv[2]);
    for (const auto& image : *images) {
        auto png = platform::encode_png(image);
        if (!png) {
            std::cerr << png.error().message << "\n";
            return 1;
        }
        const auto name = std::to_string(image.width) + "x" + std::to_string(image.height) + ".png";
        std::ofstream(fs::path(argv[2]) / name, std::ios::binary) << *png;
    }
    return 0;
}
