// Builds ZIP archives in memory for the pak tests: stored members, members deflated
// with zlib, and the offsets of every record so a test can damage one on purpose.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZipMember {
  std::string name;
  std::string data;
  int method = 0;  // 0 stored, 8 deflate
};

// The four vectors run parallel to the member list, so index i is the same member in each. Offsets
// count from the start of the archive and point at the first byte of a record or payload.
struct ZipLayout {
  std::vector<std::size_t> localOffsets;
  std::vector<std::size_t> dataOffsets;
  std::vector<std::size_t> centralOffsets;
  std::vector<std::uint32_t> compressedSizes;
  std::size_t directoryOffset = 0;
  std::size_t endOffset = 0;
};

// Overwrites two existing bytes, low byte first: 0x1234 becomes 34 12. The string does not grow,
// so offset + 1 must lie inside it.
inline void PutU16(std::string& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void PutU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The step through unsigned char matters: where char is signed, a byte such as 0xFF would widen to
// a negative number and set all the higher bits.
inline std::uint32_t GetU32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return value;
}

// Grows the string, unlike PutU16; bits above the lowest sixteen are dropped.
inline void AppendU16(std::string& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void AppendU32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Raw deflate (no zlib header), as the paks hold it.
inline std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  // The minus sign before MAX_WBITS is what selects raw deflate; a reader must inflate with
  // negative window bits too.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete the
  // stream without a loop.
  std::string out(deflateBound(&zs, data.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // The bound is usually larger than the result, so the string is cut to the bytes really
  // produced.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Writes a local header, name and payload for each member, then one central record per member,
// then the end record with the comment. Nothing is patched afterwards, because each offset is
// noted as its record begins. The layout is handed out only when asked for.
inline std::string BuildZip(const std::vector<ZipMember>& members, ZipLayout* layoutOut = nullptr,
                            const std::string& comment = "") {
  ZipLayout layout;
  std::string bytes;
  std::vector<std::string> payloads;
  for (const ZipMember& member : members) {
    // Only method 8 compresses. Any other number goes into the headers as given while the data
    // stays as it is, so a test can name a method that does not match the bytes.
    std::string payload = member.method == 8 ? RawDeflate(member.data) : member.data;
    // The checksum covers the uncompressed data, whichever method is used.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size())));
    layout.localOffsets.push_back(bytes.size());
    AppendU32(bytes, 0x04034B50);
    AppendU16(bytes, 20);
    AppendU16(bytes, 0);  // flags
    AppendU16(bytes, static_cast<std::uint32_t>(member.method));
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU32(bytes, crc);
    AppendU32(bytes, static_cast<std::uint32_t>(payload.size()));
    AppendU32(bytes, static_cast<std::uint32_t>(member.data.size()));
    AppendU16(bytes, static_cast<std::uint32_t>(member.name.size()));
    AppendU16(bytes, 0);
    bytes += member.name;
    // The extra field has length 0, so the payload starts right after the name.
    layout.dataOffsets.push_back(bytes.size());
    layout.compressedSizes.push_back(static_cast<std::uint32_t>(payload.size()));
    bytes += payload;
    // Kept for the second pass, so the central record states the same compressed size without
    // deflating again.
    payloads.push_back(payload);
  }
  layout.directoryOffset = bytes.size();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipMember& member = members[i];
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size())));
    layout.centralOffsets.push_back(bytes.size());
    AppendU32(bytes, 0x02014B50);
    AppendU16(bytes, 20);
    AppendU16(bytes, 20);
    AppendU16(bytes, 0);
    AppendU16(bytes, static_cast<std::uint32_t>(member.method));
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU32(bytes, crc);
    AppendU32(bytes, static_cast<std::uint32_t>(payloads[i].size()));
    AppendU32(bytes, static_cast<std::uint32_t>(member.data.size()));
    AppendU16(bytes, static_cast<std::uint32_t>(member.name.size()));
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU32(bytes, 0);
    // This offset leads a reader from the directory back to the member's local header.
    AppendU32(bytes, static_cast<std::uint32_t>(layout.localOffsets[i]));
    bytes += member.name;
  }
  layout.endOffset = bytes.size();
  AppendU32(bytes, 0x06054B50);
  AppendU16(bytes, 0);
  AppendU16(bytes, 0);
  // The count is stored twice, once for this disk and once for the whole archive; in a single-part
  // archive they agree.
  AppendU16(bytes, static_cast<std::uint32_t>(members.size()));
  AppendU16(bytes, static_cast<std::uint32_t>(members.size()));
  // The size covers the central records alone, from the first one up to the end record.
  AppendU32(bytes, static_cast<std::uint32_t>(layout.endOffset - layout.directoryOffset));
  AppendU32(bytes, static_cast<std::uint32_t>(layout.directoryOffset));
  AppendU16(bytes, static_cast<std::uint32_t>(comment.size()));
  bytes += comment;
  if (layoutOut != nullptr) *layoutOut = layout;
  return bytes;
}

// Offsets inside the records, for damaging them.
namespace zip {
// Counted from the first byte of a local header, so it is added to an entry of localOffsets: four
// signature bytes and two version bytes put the flags at 6.
constexpr std::size_t kLocalFlags = 6;
constexpr std::size_t kLocalMethod = 8;
constexpr std::size_t kLocalCompressed = 18;
constexpr std::size_t kLocalUncompressed = 22;
constexpr std::size_t kLocalExtraLength = 28;
// Central records carry one more two-byte version field, which moves the flags and method two
// bytes further than in the local header.
constexpr std::size_t kCentralFlags = 8;
constexpr std::size_t kCentralMethod = 10;
constexpr std::size_t kCentralCompressed = 20;
constexpr std::size_t kCentralUncompressed = 24;
constexpr std::size_t kCentralNameLength = 28;
constexpr std::size_t kCentralExtraLength = 30;
// The last fixed field: its four bytes end at 46, where the name begins.
constexpr std::size_t kCentralLocalOffset = 42;
// The first of the two counts; the total follows at 10.
constexpr std::size_t kEndCount = 8;
constexpr std::size_t kEndDirectorySize = 12;
}  // namespace zip
