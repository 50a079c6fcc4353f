/*
 * Encodes straight RGBA pixels as PNG or JPEG into byte vectors through libpng and libjpeg. Fatal
 * library errors come back as a long jump into the encoding function, which releases the library's
 * state and returns false. The two public JPEG functions first gather the samples they need into a
 * tight buffer and then share EncodeJpegRows.
 */
#include "tools/resgen/image_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libpng delivers the file in pieces, so they are appended; EncodePng empties the vector
// beforehand.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<CBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

// manager must stay the first member: JpegFail casts libjpeg's pointer to it back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process.
void JpegFail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(error->jump, 1);
}

bool EncodeJpegRows(int width, int height, int components, const std::vector<std::uint8_t>& samples,
                    int quality, CBytes* out) {
  jpeg_compress_struct info;
  JpegError error;
  // The error manager goes in before jpeg_create_compress, which can already report errors.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // This must follow jpeg_set_defaults, which sets the sampling factors and halves the chroma
  // resolution for colour pictures.
  if (quality >= 90) {
    // No chroma subsampling: small sprites keep their colour edges.
    for (int c = 0; c < info.num_components; ++c) {
      info.comp_info[c].h_samp_factor = 1;
      info.comp_info[c].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * components;
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&samples[info.next_scanline * rowBytes]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // buffer and size are final only after jpeg_finish_compress. libjpeg allocated the memory with
  // malloc, so it is copied out and then freed here.
  out->assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

}  // namespace

bool EncodePng(const CPixels& pixels, CBytes* out) {
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // The jump target is set only once info exists; any later libpng error lands in this branch.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
               static_cast<png_uint_32>(pixels.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < pixels.height; ++y) {
    png_write_row(png, &pixels.rgba[static_cast<std::size_t>(y) * pixels.width * 4]);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeJpeg(const CPixels& pixels, int quality, CBytes* out) {
  // Colours are copied without regard to alpha, so a caller that wants transparent parts dark must
  // flatten them first.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixels.width) * pixels.height * 3);
  for (std::size_t i = 0, n = static_cast<std::size_t>(pixels.width) * pixels.height; i < n; ++i) {
    rgb[i * 3] = pixels.rgba[i * 4];
    rgb[i * 3 + 1] = pixels.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = pixels.rgba[i * 4 + 2];
  }
  return EncodeJpegRows(pixels.width, pixels.height, 3, rgb, quality, out);
}

bool EncodeJpegChannel(const CPixels& pixels, int channel, int quality, CBytes* out) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(pixels.width) * pixels.height);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = pixels.rgba[i * 4 + channel];
  return EncodeJpegRows(pixels.width, pixels.height, 1, grey, quality, out);
}
