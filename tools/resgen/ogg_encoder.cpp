/*
 * Encodes mono samples into a complete Ogg Vorbis file in memory. libvorbis turns the samples into
 * packets and libogg gathers the packets into pages, which Append copies to the output. The three
 * header packets go first, then the sound in chunks, then an end mark that drains the encoder.
 */
#include "tools/resgen/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

void Append(CBytes* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

bool EncodeOggVorbis(const std::vector<float>& samples, int rate, float quality, int serial, CBytes* out) {
  out->clear();
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, commentPacket, codePacket;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codePacket);
  // A flush forces out a page that is not yet full. The sound must begin on a fresh page after the
  // headers, as Ogg Vorbis requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  constexpr std::size_t kChunk = 1024;
  std::size_t at = 0;
  bool ended = false;
  while (!ended) {
    const std::size_t count = std::min(kChunk, samples.size() - at);
    // Writing zero samples tells the encoder that the input is over. Empty input gets here on the
    // first round.
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i) buffer[0][i] = std::clamp(samples[at + i], -1.0f, 1.0f);
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      at += count;
    }
    // One chunk may yield no block or several, so drain the encoder before feeding it more.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page) != 0) ended = true;
        }
      }
    }
    if (count == 0) ended = true;
  }
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
  // The info goes last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}
