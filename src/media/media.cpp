// PNG writing and reading through libpng.
#include "media/media.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace media {
namespace {

void set_error(std::string* error, const std::string& what) {
  if (error) *error = what;
}

bool write_png(const std::string& path, int width, int height, int color_type, const std::uint8_t* palette_rgb,
               const std::uint8_t* data, int bytes_per_pixel, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    set_error(error, "cannot create " + path + ": " + std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    set_error(error, "cannot write " + path);
    return false;
  }
  png_init_io(png, f);
  // Fast settings: the capture writes thousands of frames.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colors[256];
  if (palette_rgb) {
    for (int i = 0; i < 256; ++i) {
      colors[i].red = palette_rgb[3 * i];
      colors[i].green = palette_rgb[3 * i + 1];
      colors[i].blue = palette_rgb[3 * i + 2];
    }
    png_set_PLTE(png, info, colors, 256);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, data + static_cast<std::size_t>(y) * width * bytes_per_pixel);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    set_error(error, "cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::uint8_t* palette_rgb, std::string* error) {
  return write_png(path, width, height, PNG_COLOR_TYPE_PALETTE, palette_rgb, pixels, 1, error);
}

bool write_rgb_png(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error) {
  return write_png(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, 3, error);
}

bool read_png_rgb_memory(const void* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgb,
                         std::string* error, std::uint64_t max_pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    set_error(error, image.message);
    return false;
  }
  if (static_cast<std::uint64_t>(image.width) * image.height > max_pixels) {
    set_error(error, std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels, more than " +
                         std::to_string(max_pixels) + " pixels");
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
    set_error(error, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace media
