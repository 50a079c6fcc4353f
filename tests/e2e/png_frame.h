// The PNG frames a headless run saves, read back as RGB for the end-to-end tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return static_cast<std::uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
  }
};

inline bool ReadFrame(const std::string& path, Frame* out) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// How many colours a frame holds: a picture has many, a cleared screen one.
inline int DistinctColours(const Frame& frame) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3) {
    colours.insert(static_cast<std::uint32_t>(frame.rgb[i]) << 16 | frame.rgb[i + 1] << 8 | frame.rgb[i + 2]);
  }
  return static_cast<int>(colours.size());
}

// The mean of every channel of every pixel, 0..255.
inline int MeanLevel(const Frame& frame) {
  std::uint64_t sum = 0;
  for (std::uint8_t v : frame.rgb) sum += v;
  return frame.rgb.empty() ? 0 : static_cast<int>(sum / frame.rgb.size());
}
