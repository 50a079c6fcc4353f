// Panel frames as PNG files (RGB, 8 bits a channel), through libpng.
#include <png.h>

#include <cstring>

#include <cstdio>
#include <vector>

#include "host/common/backend.h"

namespace host::internal {
namespace {

// Writes 16-bit 5-6-5 frames as RGB PNG files and decodes PNG files into RGBA bytes. The writer
// widens one row at a time into a reused buffer and hands it to libpng, whose errors jump back to
// a single clean-up branch. The reader uses libpng's simplified interface, which reports errors by
// return value, so it needs no jump. Widening 5-bit 16 gives (16 << 3) | (16 >> 2) = 132, and
// 6-bit 63 gives 252 | 3 = 255.
std::uint8_t Expand(unsigned value, int bits) {
  // Replicates the top bits into the low ones, so full scale stays full scale.
  return static_cast<std::uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

}  // namespace

// Rows are taken as packed: row y starts at pixels + y * width, with no padding between rows.
bool WritePng565(const std::string& hostPath, const std::uint16_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  std::FILE* file = std::fopen(hostPath.c_str(), "wbe");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // libpng accepts null pointers here, so one call serves whether the first or the second
    // creation failed.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // libpng reports errors by longjmp; nothing with a destructor is made after this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::remove(hostPath.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint16_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const unsigned p = source[x];
      // Pure red 0xF800 has 31 in its top five bits and zero elsewhere, so it becomes 255, 0, 0.
      row[static_cast<std::size_t>(x) * 3 + 0] = Expand((p >> 11) & 0x1F, 5);
      row[static_cast<std::size_t>(x) * 3 + 1] = Expand((p >> 5) & 0x3F, 6);
      row[static_cast<std::size_t>(x) * 3 + 2] = Expand(p & 0x1F, 5);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only in fclose, so its result decides whether the write
  // succeeded.
  return std::fclose(file) == 0;
}

// width and height are set only on success; rgba may already have been resized when decoding
// fails.
bool ReadPngRgba(const std::string& hostPath, int maxSide, std::vector<std::uint8_t>* rgba, int* width, int* height) {
  if (rgba == nullptr || width == nullptr || height == nullptr) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, hostPath.c_str()) == 0) return false;
  // The header's size is checked before anything is allocated for it.
  if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxSide) ||
      image.height > static_cast<png_uint_32>(maxSide)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, so the format is set first. RGBA takes 4 bytes a pixel:
  // a 2 by 3 image needs 24.
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace host::internal
