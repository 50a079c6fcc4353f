// Makes the Ogg Vorbis files of the sound manager's tests with libvorbisenc. It is
// a program of its own because libvorbis and the integer decoder the engine links
// export the same function names and cannot share a process.
//
//   ogg_fixture_maker <folder>   writes mono.ogg, stereo.ogg and empty.ogg there
//
// mono.ogg: 1500 samples of a 440 Hz tone at 22050 Hz; stereo.ogg: the same tone on
// two channels; empty.ogg: a mono stream with no samples at all.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kSamples = 1500;

bool WritePages(std::FILE* file, ogg_stream_state* stream, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
    if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) !=
            static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) !=
            static_cast<size_t>(page.body_len))
      return false;
  }
  return true;
}

bool MakeFile(const std::string& path, int channels, int samples) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, kRate, 0.0f) != 0) return false;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1234 + channels);

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  bool ok = WritePages(file, &stream, true);

  if (samples > 0) {
    float** buffer = vorbis_analysis_buffer(&dsp, samples);
    for (int i = 0; i < samples; ++i) {
      float value = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / kRate);
      for (int c = 0; c < channels; ++c) buffer[c][i] = value;
    }
    vorbis_analysis_wrote(&dsp, samples);
  }
  vorbis_analysis_wrote(&dsp, 0);

  ogg_packet packet;
  while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      ok = WritePages(file, &stream, false);
    }
  }
  ok = ok && WritePages(file, &stream, true);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ogg_fixture_maker <folder>\n");
    return 1;
  }
  const std::string folder = argv[1];
  if (!MakeFile(folder + "/mono.ogg", 1, kSamples) || !MakeFile(folder + "/stereo.ogg", 2, kSamples) ||
      !MakeFile(folder + "/empty.ogg", 1, 0)) {
    std::fprintf(stderr, "ogg_fixture_maker: could not write the files\n");
    return 1;
  }
  return 0;
}
