#include "platform/icon_images.hpp"

#include "platform/gobject_ptr.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

std::uint32_t little_endian(std::string_view bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The toolkit's loader picks its data's format: an image stored as PNG is given as it is, any
// other as an icon file of that one image.
GPtr<GdkPixbuf> load(std::string_view bytes)
{
    GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                                 nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    return GPtr<GdkPixbuf>(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

std::optional<IconImage> pixels_of(GdkPixbuf* loaded)
{
    if (!loaded || gdk_pixbuf_get_bits_per_sample(loaded) != 8 || gdk_pixbuf_get_colorspace(loaded) != GDK_COLORSPACE_RGB)
        return std::nullopt;
    const GPtr<GdkPixbuf> pixbuf(gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0));
    if (!pixbuf)
        return std::nullopt;
    IconImage image;
    image.width = gdk_pixbuf_get_width(pixbuf.get());
    image.height = gdk_pixbuf_get_height(pixbuf.get());
    const auto row = static_cast<std::size_t>(image.width) * 4;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
    image.rgba.resize(row * image.height);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgba.data() + y * row, pixels + static_cast<std::size_t>(y) * stride, row);
    return image;
}

}  // namespace

std::optional<std::vector<IconImage>> decode_icon_file(std::string_view ico)
{
    if (ico.size() < kHeaderSize || little_endian(ico, 0, 2) != 0 || little_endian(ico, 2, 2) != 1)
        return std::nullopt;
    const std::size_t count = little_endian(ico, 4, 2);
    if (count == 0 || ico.size() < kHeaderSize + count * kEntrySize)
        return std::nullopt;
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view entry = ico.substr(kHeaderSize + i * kEntrySize, kEntrySize);
        const std::size_t size = little_endian(entry, 8, 4);
        const std::size_t offset = little_endian(entry, 12, 4);
        if (offset > ico.size() || size > ico.size() - offset)
            return std::nullopt;
        const std::string_view data = ico.substr(offset, size);
        std::string single;
        if (!data.starts_with("\x89PNG")) {
            single.append(ico.substr(0, 4)).append("\x01\x00", 2).append(entry.substr(0, 12));
            const auto start = static_cast<std::uint32_t>(kHeaderSize + kEntrySize);
            for (int b = 0; b < 4; ++b)
                single.push_back(static_cast<char>((start >> (8 * b)) & 0xff));
            single.append(data);
        }
        auto image = pixels_of(load(single.empty() ? data : std::string_view(single)).get());
        if (!image)
            return std::nullopt;
        images.push_back(std::move(*image));
    }
    return images;
}

Result<std::string> encode_png(const IconImage& image)
{
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return fail("the image has no pixels");
    // saving only reads the pixels
    auto* pixels = const_cast<guchar*>(image.rgba.data());
    const GPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                          image.width * 4, nullptr, nullptr));
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, nullptr)) {
        std::string text = error ? error->message : "the image could not be written as PNG";
        g_clear_error(&error);
        return fail(std::move(text));
    }
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

}  // namespace platform
