// Test pictures made with the libraries' own write calls, straight into memory.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace gfxtest {

// The defaults make an opaque black pixel, which is what a new Picture is filled with.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// width x height pixels, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  Picture() = default;
  // Widening before the multiplication keeps the pixel count out of int arithmetic.
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  // There is no range check: x must be below width and y below height. In a picture 5 wide, At(2,
  // 1) is index 1 * 5 + 2 = 7.
  Rgba& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Calls colour once per pixel, row by row from the left. Callers whose function keeps state, such
// as a number sequence, depend on that order.
inline Picture MakePicture(int w, int h, const std::function<Rgba(int, int)>& colour) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.At(x, y) = colour(x, y);
  return p;
}

// Tests fill this by position, as in {PNG_COLOR_TYPE_RGB, 8, false}, so the field order matters.
// PNG allows 16 bits for the non-palette types but not for a palette.
struct PngOptions {
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;  // also RGB, GRAY, GRAY_ALPHA, PALETTE
  int bitDepth = 8;                           // 8 or 16
  bool interlaced = false;
};

// libpng calls this for each piece of output, in file order. The io pointer is the vector that
// WritePng registered with png_set_write_fn.
inline void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

inline std::vector<std::uint8_t> WritePng(const Picture& picture, PngOptions options = {}) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value; the caller then gets an
  // empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), options.bitDepth, options.colourType,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  std::vector<int> paletteIndex(picture.pixels.size());
  if (options.colourType == PNG_COLOR_TYPE_PALETTE) {
    // Gives each distinct colour and alpha pair one palette entry, so one colour with two alphas
    // takes two. A palette holds at most 256 entries, which limits the pictures that can be
    // written this way.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      const Rgba& p = picture.pixels[i];
      int found = -1;
      for (std::size_t k = 0; k < palette.size(); ++k) {
        if (palette[k].red == p.r && palette[k].green == p.g && palette[k].blue == p.b &&
            paletteAlpha[k] == p.a)
          found = static_cast<int>(k);
      }
      if (found < 0) {
        found = static_cast<int>(palette.size());
        palette.push_back(png_color{p.r, p.g, p.b});
        paletteAlpha.push_back(p.a);
      }
      paletteIndex[i] = found;
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // tRNS holds one alpha per palette entry, in palette order. Both chunks must be set before
    // png_write_info writes the header part.
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  const int bytesPerSample = options.bitDepth == 16 ? 2 : 1;
  // All rows are kept until the write, because png_write_image takes the whole picture and goes
  // over it several times when it is interlaced.
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < picture.width; ++x) {
      const Rgba& p = picture.At(x, y);
      std::vector<int> samples;
      switch (options.colourType) {
        case PNG_COLOR_TYPE_RGB_ALPHA: samples = {p.r, p.g, p.b, p.a}; break;
        case PNG_COLOR_TYPE_RGB: samples = {p.r, p.g, p.b}; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: samples = {p.r, p.a}; break;
        case PNG_COLOR_TYPE_GRAY: samples = {p.r}; break;
        default: samples = {paletteIndex[static_cast<std::size_t>(y) * picture.width + x]}; break;
      }
      for (int s : samples) {
        // Sixteen-bit samples repeat the byte, so stripping gives the byte back.
        row.push_back(static_cast<png_byte>(s));
        // An alpha of 90 becomes 5A 5A, and equal bytes also make the sample's byte order
        // irrelevant.
        if (bytesPerSample == 2) row.push_back(static_cast<png_byte>(s));
      }
    }
  }
  // Collected after the rows are complete, since a push_back on a row may move its data.
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct JpegOptions {
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK
  int quality = 100;
  bool progressive = false;
};

// pub has to stay the first member: libjpeg knows just a pointer to it, and the callbacks cast
// that pointer back to the whole sink.
struct JpegSink {
  jpeg_destination_mgr pub;
  std::vector<std::uint8_t>* out;
  JOCTET buffer[4096];
};

// Runs from jpeg_start_compress and offers libjpeg the whole buffer to fill.
inline void JpegSinkInit(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  sink->pub.next_output_byte = sink->buffer;
  sink->pub.free_in_buffer = sizeof sink->buffer;
}
inline boolean JpegSinkEmpty(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  // libjpeg expects the entire buffer to be taken here, whatever free_in_buffer says. Returning
  // TRUE tells it that the space is available again.
  sink->out->insert(sink->out->end(), sink->buffer, sink->buffer + sizeof sink->buffer);
  sink->pub.next_output_byte = sink->buffer;
  sink->pub.free_in_buffer = sizeof sink->buffer;
  return TRUE;
}
inline void JpegSinkTerm(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  // Appends the part used since the last flush: with 4000 bytes free, the first 96.
  sink->out->insert(sink->out->end(), sink->buffer,
                    sink->buffer + (sizeof sink->buffer - sink->pub.free_in_buffer));
}

// Grey pictures take the red channel; CMYK writes the colour as C, M, Y with K 0.
inline std::vector<std::uint8_t> WriteJpeg(const Picture& picture, JpegOptions options = {}) {
  std::vector<std::uint8_t> out;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  // The error manager must be in place before jpeg_create_compress, which can already report
  // errors. The standard handler exits the process on a fatal error, so there is no failure result
  // as in WritePng.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  JpegSink sink;
  sink.out = &out;
  sink.pub.init_destination = JpegSinkInit;
  sink.pub.empty_output_buffer = JpegSinkEmpty;
  sink.pub.term_destination = JpegSinkTerm;
  cinfo.dest = &sink.pub;
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = options.components;
  cinfo.in_color_space = options.components == 1   ? JCS_GRAYSCALE
                         : options.components == 4 ? JCS_CMYK
                                                   : JCS_RGB;
  // Derives the components and tables from in_color_space, so it follows the input settings and
  // comes before the changes to quality, sampling and progression, which it would overwrite.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.components == 3) {
    // No chroma subsampling, so small test pictures keep their colours.
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * options.components);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. All rows must be written
  // before jpeg_finish_compress.
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < picture.width; ++x) {
      const Rgba& p = picture.At(x, y);
      JSAMPLE* s = &row[static_cast<std::size_t>(x) * options.components];
      if (options.components == 1) {
        s[0] = p.r;
      } else if (options.components == 3) {
        s[0] = p.r, s[1] = p.g, s[2] = p.b;
      } else {
        s[0] = p.r, s[1] = p.g, s[2] = p.b, s[3] = 0;
      }
    }
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  // Flushes the last partial buffer through JpegSinkTerm; until then the end of the file is
  // missing from out.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return out;
}

}  // namespace gfxtest
