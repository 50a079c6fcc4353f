/*
 * Turns a title, samples, patterns and an order list into the bytes of one module. The patterns
 * are packed first, because their sizes decide the layout. A pass over the parts then fixes their
 * offsets, and only after that is the buffer sized and filled. Pointers in the module count in
 * units of 16 bytes, so each part that is pointed at starts on a 16-byte boundary.
 */
#include "tools/resgen/s3m_writer.h"

#include "engine/io/byte_codec.h"

namespace {

constexpr std::size_t kHeaderSize = 0x60;
constexpr std::size_t kSampleHeaderSize = 0x50;
constexpr std::uint16_t kTrackerVersion = 0x1320;
constexpr std::uint16_t kUnsignedSamples = 2;

// Rounds up to a multiple of 16: 0x61 gives 0x70, while 0x60 stays as it is.
std::size_t Align16(std::size_t n) { return (n + 15) & ~static_cast<std::size_t>(15); }

// Fills a field of fixed size: longer text is cut, shorter text is padded with zeros. Text as long
// as the field gets no closing zero, which suits four-byte marks such as SCRM.
void PutText(CByteWriter& w, std::size_t at, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) w.U8(at + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Each used cell becomes a flag byte, with the channel in the low bits, followed by just the
// fields its top three bits announce. Volume 70 alone on channel 3 gives 0x43, 64.
CBytes PackPattern(const CS3mPattern& pattern, int channels) {
  CBytes packed(2, 0);
  for (int row = 0; row < kS3mRows; ++row) {
    for (int ch = 0; ch < channels; ++ch) {
      const CS3mCell& c = pattern.cells[row][ch];
      std::uint8_t what = static_cast<std::uint8_t>(ch);
      if (c.note != kS3mNoNote || c.instrument != 0) what |= 0x20;
      if (c.volume >= 0) what |= 0x40;
      if (c.command != 0) what |= 0x80;
      // An empty cell must write nothing: on channel 0 its flag byte would be 0, which marks the
      // end of a row.
      if ((what & 0xE0) == 0) continue;
      packed.push_back(what);
      if (what & 0x20) {
        packed.push_back(c.note);
        packed.push_back(c.instrument);
      }
      if (what & 0x40) packed.push_back(static_cast<std::uint8_t>(c.volume > 64 ? 64 : c.volume));
      if (what & 0x80) {
        packed.push_back(c.command);
        packed.push_back(c.info);
      }
    }
    packed.push_back(0);
  }
  // The length, low byte first, counts these two bytes too, so an empty pattern of 64 row ends is
  // stored as 66.
  packed[0] = static_cast<std::uint8_t>(packed.size());
  packed[1] = static_cast<std::uint8_t>(packed.size() >> 8);
  return packed;
}

}  // namespace

bool CS3mWriter::Write(CBytes* out) const {
  if (channels < 1 || channels > kS3mMaxChannels || samples.size() > 99 || patterns.size() > 100 ||
      orders.empty() || orders.size() > 254) {
    return false;
  }
  // The order count is even in files the tracker writes; pad with the end marker.
  std::vector<std::uint8_t> orderList = orders;
  orderList.push_back(kS3mOrderEnd);
  if (orderList.size() % 2 != 0) orderList.push_back(kS3mOrderEnd);

  std::vector<CBytes> packed;
  for (const CS3mPattern& p : patterns) {
    packed.push_back(PackPattern(p, channels));
    if (packed.back().size() > 0xFFFF) return false;
  }
  std::size_t at = kHeaderSize + orderList.size() + 2 * samples.size() + 2 * patterns.size();
  at = Align16(at);
  std::vector<std::size_t> sampleHeaderAt;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    sampleHeaderAt.push_back(at);
    at += kSampleHeaderSize;
  }
  std::vector<std::size_t> patternAt;
  // Patterns go before the sample data to keep their offsets small, as their pointers have 16 bits
  // and those of the sample data have 24.
  for (const CBytes& p : packed) {
    at = Align16(at);
    patternAt.push_back(at);
    at += p.size();
  }
  std::vector<std::size_t> sampleDataAt;
  for (const CS3mSample& s : samples) {
    at = Align16(at);
    sampleDataAt.push_back(at);
    at += s.data.size();
  }
  const std::size_t total = Align16(at);
  if (total / 16 > 0xFFFFFF) return false;
  out->assign(total, 0);
  CByteWriter w(out->data(), out->size());
  PutText(w, 0, title, 28);
  w.U8(0x1C, 0x1A);
  w.U8(0x1D, 16);
  w.U16(0x20, static_cast<std::uint16_t>(orderList.size()));
  w.U16(0x22, static_cast<std::uint16_t>(samples.size()));
  w.U16(0x24, static_cast<std::uint16_t>(patterns.size()));
  w.U16(0x26, 0);
  w.U16(0x28, kTrackerVersion);
  w.U16(0x2A, kUnsignedSamples);
  PutText(w, 0x2C, "SCRM", 4);
  w.U8(0x30, 64);
  w.U8(0x31, static_cast<std::uint8_t>(speed));
  w.U8(0x32, static_cast<std::uint8_t>(tempo));
  w.U8(0x33, 0x80 | 48);  // stereo, master volume
  w.U8(0x34, 0);
  w.U8(0x35, 0);  // no panning table
  // Settings 0 to 7 are left and 8 to 15 right, so channel 4 gets 2 and channel 5 gets 10; 255
  // marks a channel as unused.
  for (int ch = 0; ch < 32; ++ch) {
    // Left and right channels in turn.
    const std::uint8_t setting = ch < channels ? static_cast<std::uint8_t>((ch % 2 == 0) ? ch / 2 : 8 + ch / 2) : 255;
    w.U8(0x40 + ch, setting);
  }
  std::size_t p = kHeaderSize;
  for (std::uint8_t o : orderList) w.U8(p++, o);
  for (std::size_t i = 0; i < samples.size(); ++i, p += 2) w.U16(p, static_cast<std::uint16_t>(sampleHeaderAt[i] / 16));
  for (std::size_t i = 0; i < patterns.size(); ++i, p += 2) w.U16(p, static_cast<std::uint16_t>(patternAt[i] / 16));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const CS3mSample& s = samples[i];
    const std::size_t h = sampleHeaderAt[i];
    const std::size_t data = sampleDataAt[i] / 16;
    w.U8(h, 1);
    PutText(w, h + 1, s.name.substr(0, 12), 12);
    // The 24-bit pointer is split with its top byte first: 0x012345 is stored as 0x01, then the
    // word 0x2345.
    w.U8(h + 0x0D, static_cast<std::uint8_t>(data >> 16));
    w.U16(h + 0x0E, static_cast<std::uint16_t>(data));
    w.U32(h + 0x10, static_cast<std::uint32_t>(s.data.size()));
    w.U32(h + 0x14, s.loop ? s.loopStart : 0);
    w.U32(h + 0x18, s.loop ? s.loopEnd : 0);
    w.U8(h + 0x1C, s.volume);
    w.U8(h + 0x1E, 0);
    w.U8(h + 0x1F, s.loop ? 1 : 0);
    w.U32(h + 0x20, s.c2spd);
    PutText(w, h + 0x30, s.name, 28);
    PutText(w, h + 0x4C, "SCRS", 4);
    for (std::size_t k = 0; k < s.data.size(); ++k) w.U8(sampleDataAt[i] + k, s.data[k]);
  }
  for (std::size_t i = 0; i < packed.size(); ++i) {
    for (std::size_t k = 0; k < packed[i].size(); ++k) w.U8(patternAt[i] + k, packed[i][k]);
  }
  return true;
}
