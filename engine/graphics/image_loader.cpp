/*
 * Turns JPEG and PNG files into 16-bit pixel planes and 8-bit alpha planes and hands them to a
 * surface. The public loaders go through LoadWith, which finds or makes the surface, opens the
 * stream and runs a decode function. That function fills a zeroed job record, has the library
 * decode row by row, and attaches the buffer. Rows are written to their turned places, so no later
 * pass rotates them. Until an attach succeeds the loader owns the buffers; afterwards the surface
 * does. A library error jumps to the decoder's setjmp, which releases the job and reports failure.
 */
#include "engine/graphics/image_loader.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "engine/io/string.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"

// The decoders keep every piece of state that must survive a longjmp in plain job
// records reached through a pointer; the frames with setjmp hold no objects with
// destructors, so nothing is skipped when libjpeg or libpng jump back.

namespace {

constexpr int kJpegInputBufferSize = 4096;

// How a decoded picture of W x H is laid into the buffer of the surface's rotation.
struct TurnSteps {
  std::ptrdiff_t start = 0;
  std::ptrdiff_t pixelStep = 1;
  std::ptrdiff_t rowStep = 0;
};

// The turned buffer is H wide and W high, so a step along a picture row becomes a step of a whole
// stored row. For W = 3 and H = 2, rotation 1 puts the first row at 4, 2, 0 and the second at 5,
// 3, 1; rotation 2 puts them at 1, 3, 5 and 0, 2, 4. This has to match the size swap that the
// surface's attach methods make for the same rotation.
TurnSteps TurnStepsFor(int rotation, int w, int h) {
  const std::ptrdiff_t W = w;
  const std::ptrdiff_t H = h;
  switch (rotation) {
    case 1:
      return {H * (W - 1), -H, 1};
    case 2:
      return {H - 1, H, -1};
    default:
      return {0, 1, W};
  }
}

// The long long parameters take the unsigned sizes of both libraries without wrapping to negative
// values.
bool SizeAcceptable(long long w, long long h) {
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide;
}

enum class Target { kPixels, kMask };

struct Packing {
  bool rgb444;
};

inline std::uint16_t PackPixel(const Packing& packing, int r, int g, int b) {
  return packing.rgb444 ? PackRgb444(r, g, b) : PackRgb565(r, g, b);
}

Packing PackingFor(CApplication* app) {
  DisplayFormat format;  // zeroed first, as the loaders always did
  app->GetDisplayFormat(format);
  return Packing{format.pixelFormat == kPixelFormat444};
}

// ---------------------------------------------------------------- libjpeg adapters

struct JpegErrorManager {
  // pub comes first so that libjpeg's pointer to it can be cast back to the whole record;
  // JpegErrorExit depends on that.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct JpegStreamSource {
  jpeg_source_mgr pub;
  CStream* stream;
  JOCTET* buffer;
  // Still true when the first read fails, which tells an empty input from one that was cut short.
  bool startOfFile;
};

void JpegInitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = true;
}

// Called by libjpeg when its bytes run out. A short last block is fine, as one byte is enough; the
// ERREXIT calls end in JpegErrorExit's longjmp and don't return.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  int count = source->stream->Read(source->buffer, kJpegInputBufferSize);
  if (count <= 0) {
    if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A cut file is a failed load: half a picture drawn grey is worse than none.
    ERREXIT(cinfo, JERR_INPUT_EOF);
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = static_cast<std::size_t>(count);
  source->startOfFile = false;
  return TRUE;
}

// A skip may reach beyond the buffered bytes, so whole buffers are dropped and refilled until the
// rest lies inside one. With 1000 bytes buffered and 5000 to skip, 4000 remain after the first
// round; a full refill of 4096 then leaves 96 unread.
void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
    count -= static_cast<long>(source->pub.bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

// libjpeg requires that this handler doesn't return; the jump leaves the library calls and makes
// the setjmp in DecodeJpeg answer 1.
void JpegErrorExit(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// The libraries' own messages are never shown: a loader's caller decides what to say.
void JpegOutputMessage(j_common_ptr) {}

bool InitJpegStreamSource(j_decompress_ptr cinfo, JpegStreamSource* source, CStream* stream) {
  source->buffer = static_cast<JOCTET*>(EngineAlloc(kJpegInputBufferSize));
  if (source->buffer == nullptr) return false;
  source->stream = stream;
  source->startOfFile = true;
  source->pub.init_source = JpegInitSource;
  source->pub.fill_input_buffer = JpegFillInputBuffer;
  source->pub.skip_input_data = JpegSkipInputData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = JpegTermSource;
  // An empty buffer makes libjpeg call JpegFillInputBuffer before it looks at the first byte.
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  cinfo->src = &source->pub;
  return true;
}

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  JpegStreamSource source;
  CStream* stream;
  CSurface* surface;
  Target target;
  Packing packing;
  bool created;
  int width;
  int height;
  std::uint8_t* out;  // pixels (2 bytes a pixel) or mask (1 byte a pixel)
};

// Serves the failure paths from every stage of the decode: it relies on the record having been
// zeroed at the start, and it nulls the pointers so that nothing is freed twice.
void ReleaseJpegJob(JpegJob* job) {
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  job->created = false;
  EngineFree(job->source.buffer);
  job->source.buffer = nullptr;
  EngineFree(job->out);
  job->out = nullptr;
}

// Decodes into job->out; on success the caller owns it. No C++ object lives here.
bool DecodeJpeg(JpegJob* job) {
  // The error manager goes in before the decoder is created, because jpeg_create_decompress can
  // already report an error and keeps the err pointer it finds.
  job->cinfo.err = jpeg_std_error(&job->error.pub);
  job->error.pub.error_exit = JpegErrorExit;
  job->error.pub.output_message = JpegOutputMessage;
  if (setjmp(job->error.jump)) {
    ReleaseJpegJob(job);
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  if (!InitJpegStreamSource(&job->cinfo, &job->source, job->stream)) {
    ReleaseJpegJob(job);
    return false;
  }
  jpeg_read_header(&job->cinfo, TRUE);
  // Refused before the decoder sets up: a progressive picture keeps all of it in memory.
  if (!SizeAcceptable(job->cinfo.image_width, job->cinfo.image_height)) {
    ReleaseJpegJob(job);
    return false;
  }
  jpeg_start_decompress(&job->cinfo);
  const int components = job->cinfo.output_components;
  if (!SizeAcceptable(job->cinfo.output_width, job->cinfo.output_height) ||
      (components != 1 && components != 3)) {
    // Four-component (CMYK) pictures would leave their rows unwritten: refuse them.
    ReleaseJpegJob(job);
    return false;
  }
  job->width = static_cast<int>(job->cinfo.output_width);
  job->height = static_cast<int>(job->cinfo.output_height);
  // The plane to be replaced goes before the new one is allocated, so the two need not fit in
  // memory together. A failure after this point leaves the surface without that plane.
  if (job->target == Target::kPixels) {
    job->surface->FreePixels();
  } else {
    job->surface->FreeAlpha();
  }
  const int rotation = job->surface->GetRotation();
  const std::size_t count = static_cast<std::size_t>(job->width) * job->height;
  const std::size_t bytesPerPixel = job->target == Target::kPixels ? 2 : 1;
  job->out = static_cast<std::uint8_t*>(EngineAlloc(count * bytesPerPixel));
  if (job->out == nullptr) {
    ReleaseJpegJob(job);
    return false;
  }
  // This one-row buffer belongs to libjpeg's image pool and goes with the decoder, so no path here
  // frees it.
  JSAMPARRAY rows = (*job->cinfo.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&job->cinfo), JPOOL_IMAGE,
      static_cast<JDIMENSION>(job->width * components), 1);
  const TurnSteps steps = TurnStepsFor(rotation, job->width, job->height);
  std::uint16_t* pixels = reinterpret_cast<std::uint16_t*>(job->out);
  std::uint8_t* mask = job->out;
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    // Worked out before jpeg_read_scanlines, which advances output_scanline; taken afterwards, the
    // picture would shift by one row.
    const std::ptrdiff_t rowStart =
        steps.start + steps.rowStep * static_cast<std::ptrdiff_t>(job->cinfo.output_scanline);
    jpeg_read_scanlines(&job->cinfo, rows, 1);
    const JSAMPLE* sample = rows[0];
    std::ptrdiff_t index = rowStart;
    for (int x = 0; x < job->width; ++x, index += steps.pixelStep, sample += components) {
      // A colour mask is reduced to its first sample, red; a grey one has just that sample.
      if (job->target == Target::kMask) {
        mask[index] = sample[0];
      } else if (components == 3) {
        pixels[index] = PackPixel(job->packing, sample[0], sample[1], sample[2]);
      } else {
        pixels[index] = PackPixel(job->packing, sample[0], sample[0], sample[0]);
      }
    }
  }
  // Finishing reads on to the end of the image and can still fail, in which case the jump also
  // frees job->out. After success job->out is the one buffer left, for the caller to attach or
  // free.
  jpeg_finish_decompress(&job->cinfo);
  jpeg_destroy_decompress(&job->cinfo);
  job->created = false;
  EngineFree(job->source.buffer);
  job->source.buffer = nullptr;
  return true;
}

// ---------------------------------------------------------------- libpng adapters

void PngStreamRead(png_structp png, png_bytep destination, png_size_t length) {
  auto* stream = static_cast<CStream*>(png_get_io_ptr(png));
  const int wanted = static_cast<int>(length);
  // A short read would leave libpng decoding stale bytes: it is an error.
  if (length > 0x7FFFFFFF || stream->Read(destination, wanted) != wanted) {
    png_error(png, "read past the end of the PNG data");
  }
}

void PngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngJob {
  png_structp png;
  png_infop info;
  CStream* stream;
  CSurface* surface;
  Target target;
  Packing packing;
  int width;
  int height;
  // Stays null for a mask job, which is how the row loop knows to skip the packing.
  std::uint16_t* pixels;
  std::uint8_t* alpha;
  png_bytep row;
  bool translucent;
  bool refused;  // interlaced or out of range: a refusal, not a decoding error
};

void ReleasePngJob(PngJob* job) {
  if (job->png != nullptr) {
    png_destroy_read_struct(&job->png, job->info != nullptr ? &job->info : nullptr, nullptr);
  }
  job->png = nullptr;
  job->info = nullptr;
  EngineFree(job->pixels);
  job->pixels = nullptr;
  EngineFree(job->alpha);
  job->alpha = nullptr;
  EngineFree(job->row);
  job->row = nullptr;
}

bool DecodePng(PngJob* job) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorExit, PngWarning);
  if (job->png == nullptr) return false;
  job->info = png_create_info_struct(job->png);
  if (job->info == nullptr) {
    ReleasePngJob(job);
    return false;
  }
  if (setjmp(png_jmpbuf(job->png))) {
    ReleasePngJob(job);
    return false;
  }
  png_set_read_fn(job->png, job->stream, PngStreamRead);
  png_read_info(job->png, job->info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &bitDepth, &colourType, &interlace, nullptr,
               nullptr);
  // An interlaced picture arrives in several passes, while the loop below reads each row once and
  // places it for good.
  if (interlace != PNG_INTERLACE_NONE || !SizeAcceptable(width, height)) {
    job->refused = true;
    ReleasePngJob(job);
    return false;
  }
  job->width = static_cast<int>(width);
  job->height = static_cast<int>(height);
  if (job->target == Target::kPixels) job->surface->FreePixels();
  const int rotation = job->surface->GetRotation();
  // These requests bring the colour types to one layout: palettes and grey become RGB, a
  // transparent colour becomes alpha, and pictures without alpha get 0xFF as the fourth byte.
  // libpng applies them in its own order, not that of the calls, and png_read_update_info puts
  // them into effect.
  png_set_expand(job->png);
  png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
  png_set_palette_to_rgb(job->png);
  png_set_gray_to_rgb(job->png);
  png_set_bgr(job->png);
  png_set_tRNS_to_alpha(job->png);
  // Sixteen-bit channels come down to eight, so every row pixel is B, G, R, A.
  if (bitDepth == 16) png_set_strip_16(job->png);
  png_read_update_info(job->png, job->info);
  const std::size_t rowBytes = png_get_rowbytes(job->png, job->info);
  // The pixel loop steps four bytes at a time over the width, so a row of any other length would
  // be misread or overrun.
  if (rowBytes != static_cast<std::size_t>(job->width) * 4) {
    ReleasePngJob(job);
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(job->width) * job->height;
  if (job->target == Target::kPixels) {
    job->pixels = static_cast<std::uint16_t*>(EngineAlloc(count * 2));
  }
  // Allocated for pictures too, since only the last row settles whether any pixel is translucent.
  job->alpha = static_cast<std::uint8_t*>(EngineAlloc(count));
  job->row = static_cast<png_bytep>(EngineAlloc(rowBytes));
  if ((job->target == Target::kPixels && job->pixels == nullptr) || job->alpha == nullptr ||
      job->row == nullptr) {
    ReleasePngJob(job);
    return false;
  }
  const TurnSteps steps = TurnStepsFor(rotation, job->width, job->height);
  for (int y = 0; y < job->height; ++y) {
    png_read_rows(job->png, &job->row, nullptr, 1);
    std::ptrdiff_t index = steps.start + steps.rowStep * y;
    const png_byte* p = job->row;
    for (int x = 0; x < job->width; ++x, index += steps.pixelStep, p += 4) {
      if (job->pixels != nullptr) job->pixels[index] = PackPixel(job->packing, p[2], p[1], p[0]);
      job->alpha[index] = p[3];
      if (p[3] != 0xFF) job->translucent = true;
    }
  }
  EngineFree(job->row);
  job->row = nullptr;
  // Reads the chunks after the picture, so a file cut there still fails through the jump. The row
  // buffer is already freed and nulled by then, and the release frees the planes.
  png_read_end(job->png, nullptr);
  png_destroy_read_struct(&job->png, &job->info, nullptr);
  job->png = nullptr;
  job->info = nullptr;
  return true;
}

// ---------------------------------------------------------------- shared shell

// Opens the member, runs one decoder over it, and answers the surface or null. A
// surface made here is deleted on failure; a caller's survives.
template <class Decode>
CSurface* LoadWith(CApplication* app, const char* path, CSurface* surface, Decode decode) {
  if (app == nullptr || path == nullptr) return nullptr;
  const bool madeHere = surface == nullptr;
  if (madeHere) {
    surface = app->CreateSurface();
    if (surface == nullptr) return nullptr;
  }
  CMemoryStream stream(app);
  bool ok = stream.Open(app, CString(path), kStreamRead);
  if (ok) {
    ok = decode(app, stream, surface);
    // A missing file is the caller's to judge; one that is there but unreadable is damage.
    if (!ok) std::fprintf(stderr, "quorl: picture %s is damaged, cut short or does not fit\n", path);
  }
  stream.Close();
  if (!ok) {
    if (madeHere) delete surface;
    return nullptr;
  }
  return surface;
}

bool DecodeJpegInto(CApplication* app, CStream& stream, CSurface* surface, Target target) {
  JpegJob job;
  // Zero is the state that DecodeJpeg and ReleaseJpegJob start from: no decoder and no buffers.
  std::memset(&job, 0, sizeof job);
  job.stream = &stream;
  job.surface = surface;
  job.target = target;
  if (target == Target::kPixels) job.packing = PackingFor(app);
  if (!DecodeJpeg(&job)) return false;
  bool attached = false;
  if (target == Target::kPixels) {
    // A picture brings no alpha of its own; its "_a.jpg" companion may add one after.
    surface->FreeAlpha();
    attached = surface->AttachPixels(job.out, job.width, job.height);
  } else {
    attached = surface->AttachAlpha(job.out, job.width, job.height);
  }
  // A refusal, as for a mask whose size differs from the pixels, leaves the buffer with this
  // function.
  if (!attached) EngineFree(job.out);
  return attached;
}

bool DecodePngInto(CApplication* app, CStream& stream, CSurface* surface, Target target) {
  PngJob job;
  std::memset(&job, 0, sizeof job);
  job.stream = &stream;
  job.surface = surface;
  job.target = target;
  if (target == Target::kPixels) job.packing = PackingFor(app);
  if (!DecodePng(&job)) return false;
  if (target == Target::kPixels) {
    // An opaque picture must not keep the alpha plane of whatever the surface held.
    surface->FreeAlpha();
    if (!surface->AttachPixels(job.pixels, job.width, job.height)) {
      EngineFree(job.pixels);
      EngineFree(job.alpha);
      return false;
    }
    // With no alpha below 255 the plane would add nothing, so the surface goes without one.
    if (!job.translucent) {
      EngineFree(job.alpha);
      return true;
    }
  } else {
    surface->FreeAlpha();
  }
  // On failure here the pixels already belong to the surface and stay there; the alpha plane is
  // what remains to be freed.
  if (!surface->AttachAlpha(job.alpha, job.width, job.height)) {
    EngineFree(job.alpha);
    return false;
  }
  return true;
}

CString WithSuffix(const char* path, const char* suffix) {
  CString out;
  CString::Concat(out, CString(path), CString(suffix));
  return out;
}

}  // namespace

CSurface* LoadJpegImage(CApplication* app, const char* path, CSurface* surface) {
  return LoadWith(app, path, surface, [](CApplication* a, CStream& s, CSurface* target) {
    return DecodeJpegInto(a, s, target, Target::kPixels);
  });
}

CSurface* LoadJpegMask(CApplication* app, const char* path, CSurface* surface) {
  return LoadWith(app, path, surface, [](CApplication* a, CStream& s, CSurface* target) {
    return DecodeJpegInto(a, s, target, Target::kMask);
  });
}

CSurface* LoadPngImage(CApplication* app, const char* path, CSurface* surface) {
  return LoadWith(app, path, surface, [](CApplication* a, CStream& s, CSurface* target) {
    return DecodePngInto(a, s, target, Target::kPixels);
  });
}

CSurface* LoadPngMask(CApplication* app, const char* path, CSurface* surface) {
  return LoadWith(app, path, surface, [](CApplication* a, CStream& s, CSurface* target) {
    return DecodePngInto(a, s, target, Target::kMask);
  });
}

// A companion that is missing or doesn't fit is no failure: the picture is returned as it is. The
// WithSuffix temporaries live until the end of the full call expression, so their text stays valid
// while the loader runs.
CSurface* LoadImageFile(CApplication* app, const char* path, CSurface* surface) {
  if (path == nullptr) return nullptr;
  CSurface* loaded = LoadJpegImage(app, WithSuffix(path, ".jpg").Text(), surface);
  if (loaded != nullptr) {
    LoadJpegMask(app, WithSuffix(path, "_a.jpg").Text(), loaded);
    return loaded;
  }
  return LoadPngImage(app, WithSuffix(path, ".png").Text(), surface);
}

// A JPEG that is missing or can't be decoded leads to the PNG attempt with the same argument. With
// a null surface the first attempt has already deleted the one it made.
CSurface* LoadMaskFile(CApplication* app, const char* path, CSurface* surface) {
  if (path == nullptr) return nullptr;
  CSurface* loaded = LoadJpegMask(app, WithSuffix(path, ".jpg").Text(), surface);
  if (loaded != nullptr) return loaded;
  return LoadPngMask(app, WithSuffix(path, ".png").Text(), surface);
}
