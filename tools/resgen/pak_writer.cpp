/*
 * Collects named members in memory and writes them as one ZIP archive through libzip. Add and Has
 * work on the list alone; the disk is touched in Write, which replaces an existing file. An empty
 * list takes a separate path that writes the end record by hand.
 */
#include "tools/resgen/pak_writer.h"

#include <zip.h>

#include <cstdio>
#include <ctime>

#include "engine/io/byte_codec.h"

namespace {

// Every member carries the same date so that the archives come out byte for byte the same.
constexpr std::time_t kMemberTime = 1199188800;  // 2008-01-01 12:00 UTC
constexpr std::size_t kEndRecordSize = 22;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50u;

// libzip leaves no file behind for an archive without entries, so the 22-byte end record is
// written directly, with zero for its counts and sizes.
bool WriteEmptyArchive(const std::string& path) {
  std::uint8_t record[kEndRecordSize] = {};
  CByteWriter writer(record, sizeof(record));
  writer.U32(0, kEndRecordSignature);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(record, 1, sizeof(record), file) == sizeof(record);
  // Closing comes first so that it happens even after a short write; it can also report a late
  // write error.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

// A replaced member keeps its place in the list, and so in the archive.
void CPakWriter::Add(const std::string& name, CBytes data, bool deflate) {
  for (Member& member : members_) {
    if (member.name == name) {
      member.data = std::move(data);
      member.deflate = deflate;
      return;
    }
  }
  members_.push_back(Member{name, std::move(data), deflate});
}

bool CPakWriter::Has(const std::string& name) const {
  for (const Member& member : members_) {
    if (member.name == name) return true;
  }
  return false;
}

bool CPakWriter::Write(const std::string& path) const {
  std::remove(path.c_str());
  if (members_.empty()) return WriteEmptyArchive(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    std::fprintf(stderr, "resgen: cannot create %s (libzip error %d)\n", path.c_str(), error);
    return false;
  }
  for (const Member& member : members_) {
    // The 0 leaves the buffer with the member: libzip does not copy it and reads it during
    // zip_close, so members_ must not change before then.
    zip_source_t* source = zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
    if (source == nullptr) {
      zip_discard(archive);
      return false;
    }
    const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      std::fprintf(stderr, "resgen: cannot add %s to %s: %s\n", member.name.c_str(), path.c_str(),
                   zip_strerror(archive));
      // The archive owns the source only after a successful add, so it is freed here.
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive, at, member.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    zip_file_set_mtime(archive, at, kMemberTime, 0);
    // No extra fields and no system-specific attributes: the reader needs none of them.
    zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_DOS, 0);
  }
  // Compression and writing happen in this call. On failure the archive stays open and has to be
  // discarded.
  if (zip_close(archive) != 0) {
    std::fprintf(stderr, "resgen: cannot write %s: %s\n", path.c_str(), zip_strerror(archive));
    zip_discard(archive);
    return false;
  }
  return true;
}
