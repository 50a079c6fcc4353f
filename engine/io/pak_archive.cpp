/*
 * Opens a zip archive, keeps its central directory in memory and unpacks single members on
 * request. Open finds the end record, loads the directory, has ParseDirectory check the headers
 * and then fills nameIndex_, which leads from a name to a member number. A caller goes from
 * FindEntry to EntrySize, allocates that many bytes and passes the block to ReadEntry. The file
 * stays open until Close, because ReadEntry seeks in it for the member's data. count_ is set only
 * once the directory has passed its checks, so a count above 0 means that file, directory and
 * offsets are in place.
 */
#include "engine/io/pak_archive.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "engine/io/byte_codec.h"
#include "engine/io/file_stream.h"
#include "engine/platform/heap.h"

namespace {

// General-purpose flag bits the reader cannot follow.
constexpr std::uint16_t kFlagEncrypted = 0x0001;
// Set when a member's sizes follow its data, which leaves the local header without usable ones.
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
// All ones in a size, offset or count field means that the real value sits in a zip64 record,
// which is not read here.
constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64Marker16 = 0xFFFFu;

// Central header fields at their offsets.
struct CentralHeader {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint32_t localOffset = 0;
};

// Reads the header at offset; false when its 46 bytes do not fit or the signature is wrong.
bool ReadCentralHeader(const CByteReader& reader, std::size_t offset, CentralHeader* out) {
  std::uint32_t signature = 0;
  return reader.Has(offset, CPakArchive::kCentralHeaderSize) &&
         reader.U32(offset, &signature) && signature == CPakArchive::kCentralSignature &&
         reader.U16(offset + 8, &out->flags) && reader.U16(offset + 10, &out->method) &&
         reader.U32(offset + 20, &out->compressedSize) &&
         reader.U32(offset + 24, &out->uncompressedSize) &&
         reader.U16(offset + 28, &out->nameLength) && reader.U16(offset + 30, &out->extraLength) &&
         reader.U16(offset + 32, &out->commentLength) && reader.U32(offset + 42, &out->localOffset);
}

}  // namespace

CPakArchive::~CPakArchive() { Close(); }

void CPakArchive::Release() {
  EngineFree(directory_);
  directory_ = nullptr;
  directorySize_ = 0;
  directoryStart_ = 0;
  // The count goes to 0 together with the directory, so CheckMember turns callers away once the
  // offsets are gone.
  count_ = 0;
  headerOffsets_.clear();
  nameIndex_.clear();
}

PakResult CPakArchive::Close() {
  if (file_ != nullptr) {
    file_->Close();
    delete file_;
    file_ = nullptr;
  }
  // Taken before Release clears the count. Closing an archive without members answers kPakDamaged,
  // which Open ignores when it calls Close to clean up.
  bool hadMembers = count_ > 0;
  Release();
  return hadMembers ? kPakOk : kPakDamaged;
}

void CPakArchive::GetDirectory(CString& out) const { out.Assign(folder_); }

PakResult CPakArchive::CheckMember(const void* pointer, int index) const {
  // The order decides which code the caller sees: a null pointer is reported before an empty
  // archive, and that before a bad index.
  if (pointer == nullptr) return kPakNullPointer;
  if (count_ <= 0) return kPakNoMembers;
  if (index < 0 || index >= count_) return kPakBadIndex;
  return kPakOk;
}

PakResult CPakArchive::Count(int* count) {
  if (count == nullptr) return kPakNullPointer;
  // A closed archive and an open one with zero members give the same answer, and the caller's
  // variable is left alone.
  if (count_ <= 0) return kPakCountEmpty;
  *count = count_;
  return kPakOk;
}

PakResult CPakArchive::FindEntry(const char* name, int* index) {
  if (index == nullptr) return kPakNullPointer;
  if (count_ <= 0) return kPakNoMembers;
  if (name == nullptr) return kPakNotFound;
  // The stored names have '\' separators, because ParseDirectory rewrote them, so the name asked
  // for must use them too.
  auto found = nameIndex_.find(name);
  if (found == nameIndex_.end()) return kPakNotFound;
  *index = found->second;
  return kPakOk;
}

PakResult CPakArchive::EntrySize(int index, int* size) {
  PakResult check = CheckMember(size, index);
  if (check != kPakOk) return check;
  CentralHeader header;
  if (!ReadCentralHeader(CByteReader(directory_, directorySize_), headerOffsets_[index], &header))
    return kPakDamaged;
  *size = static_cast<int>(header.uncompressedSize);  // capped when the archive opened
  return kPakOk;
}

PakResult CPakArchive::EntryName(int index, char** name) {
  PakResult check = CheckMember(name, index);
  if (check != kPakOk) return check;
  std::size_t offset = headerOffsets_[index];
  CentralHeader header;
  CByteReader reader(directory_, directorySize_);
  if (!ReadCentralHeader(reader, offset, &header) ||
      !reader.Has(offset + kCentralHeaderSize, header.nameLength))
    return kPakDamaged;
  // One byte more than the name, for the terminator. The copy passes to the caller, who releases
  // it with EngineFree as Open does.
  char* copy = static_cast<char*>(EngineAlloc(header.nameLength + 1u));
  if (copy == nullptr) return kPakOutOfMemory;
  std::memcpy(copy, reader.At(offset + kCentralHeaderSize), header.nameLength);
  copy[header.nameLength] = '\0';
  *name = copy;
  return kPakOk;
}

PakResult CPakArchive::ParseDirectory(int count) {
  CByteReader reader(directory_, directorySize_);
  headerOffsets_.reserve(static_cast<std::size_t>(count));
  std::size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    CentralHeader header;
    if (!ReadCentralHeader(reader, offset, &header)) return kPakDamaged;
    // Three variable parts follow the 46 fixed bytes: a 10-byte name with no extra field or
    // comment makes 56, so the next header starts 56 bytes further on.
    std::size_t total = static_cast<std::size_t>(kCentralHeaderSize) + header.nameLength +
                        header.extraLength + header.commentLength;
    if (!reader.Has(offset, total)) return kPakDamaged;
    if (header.flags & (kFlagEncrypted | kFlagStrongEncryption)) return kPakDamaged;
    if (header.compressedSize == kZip64Marker32 || header.uncompressedSize == kZip64Marker32 ||
        header.localOffset == kZip64Marker32)
      return kPakDamaged;
    // EntrySize and ReadEntry cast these sizes to int and rely on this cap.
    if (header.compressedSize > kMaxMemberSize || header.uncompressedSize > kMaxMemberSize)
      return kPakDamaged;
    if (header.nameLength == 0 || header.nameLength > kMaxNameLength) return kPakNotFound;
    // Names are zero-terminated texts in memory: one with a zero byte in it would be
    // found under another name.
    auto* name = directory_ + offset + kCentralHeaderSize;
    if (std::memchr(name, 0, header.nameLength) != nullptr) return kPakNotFound;
    // Changed in the loaded directory itself, so EntryName and the index both see engine
    // separators: "img/a.png" becomes "img\a.png".
    for (std::size_t c = 0; c < header.nameLength; ++c)
      if (name[c] == '/') name[c] = '\\';
    headerOffsets_.push_back(static_cast<std::uint32_t>(offset));
    offset += total;
  }
  return kPakOk;
}

PakResult CPakArchive::Open(const CString& path) {
  Close();
  const char* text = path.Text();
  const char* slash = std::strrchr(text, '\\');
  CString folder;
  if (slash != nullptr) {
    // The separator stays with the folder: "data\res.pak" gives "data\", the 5 characters
    // PakRelativeName later cuts off.
    std::size_t length = static_cast<std::size_t>(slash - text) + 1;
    char* block = static_cast<char*>(EngineAlloc(length + 1));
    if (block == nullptr) return kPakOutOfMemory;
    std::memcpy(block, text, length);
    block[length] = '\0';
    folder.Adopt(block);
  }
  // Set before the file is tried and not cleared by Close, so GetDirectory still answers after a
  // failed Open.
  folder_.Assign(folder);
  if (path.Length() == 0) return kPakCannotOpen;

  file_ = new (std::nothrow) CFileStream(application_);
  if (file_ == nullptr) return kPakOutOfMemory;
  if (!file_->Open(application_, path, kStreamRead)) {
    Close();
    return kPakCannotOpen;
  }
  // The end record is expected as the very last bytes of the file; no search runs backwards past
  // an archive comment.
  if (!file_->Seek(-kEndRecordSize, kSeekFromEnd)) {
    Close();
    return kPakCannotOpen;
  }
  long long endRecordStart = file_->Tell();
  std::uint8_t record[kEndRecordSize];
  if (file_->Read(record, kEndRecordSize) != kEndRecordSize) {
    Close();
    return kPakCannotOpen;
  }
  CByteReader end(record, sizeof record);
  std::uint32_t signature = 0;
  std::uint16_t count = 0;
  std::uint32_t directorySize = 0;
  std::uint32_t directoryOffset = 0;
  end.U32(0, &signature);
  end.U16(8, &count);
  end.U32(12, &directorySize);
  end.U32(16, &directoryOffset);
  if (signature != kEndSignature || count == kZip64Marker16 || directorySize == kZip64Marker32 ||
      directoryOffset == kZip64Marker32) {
    Close();
    return kPakCannotOpen;
  }
  // The directory ends where the end record starts; it must fit before it and hold
  // at least a bare header per member.
  long long directoryStart = endRecordStart - static_cast<long long>(directorySize);
  // An end record at 978 and a directory of 120 bytes put the start at 858; with 3 members the
  // archive is refused, as 3 x 46 = 138 bytes are needed. A start of 0 or more also means that
  // directorySize is no larger than the end record's int position, so the casts to int below hold.
  if (directoryStart < 0 ||
      static_cast<long long>(directorySize) < static_cast<long long>(kCentralHeaderSize) * count) {
    Close();
    return kPakCannotOpen;
  }
  if (!file_->Seek(static_cast<int>(directoryStart), kSeekFromStart)) {
    Close();
    return kPakCannotOpen;
  }
  directory_ = static_cast<std::uint8_t*>(EngineAlloc(directorySize));
  if (directory_ == nullptr) {
    Close();
    return kPakOutOfMemory;
  }
  directorySize_ = directorySize;
  directoryStart_ = directoryStart;
  if (directorySize > 0 &&
      file_->Read(directory_, static_cast<int>(directorySize)) != static_cast<int>(directorySize)) {
    Close();
    return kPakDamaged;
  }
  PakResult parsed = ParseDirectory(count);
  if (parsed != kPakOk) {
    Close();
    return parsed;
  }
  // EntryName refuses every index while count_ is 0, so the count has to be in place before the
  // loop.
  count_ = count;
  for (int i = 0; i < count_; ++i) {
    char* name = nullptr;
    if (EntryName(i, &name) != kPakOk || name == nullptr) {
      Close();
      return kPakNotFound;
    }
    nameIndex_[name] = i;  // a later member of the same name wins
    EngineFree(name);
  }
  return kPakOk;
}

// The destination must hold the size EntrySize reports, and may be partly written when reading or
// unpacking fails.
PakResult CPakArchive::ReadEntry(int index, void* destination) {
  PakResult check = CheckMember(destination, index);
  if (check != kPakOk) return check;
  CentralHeader central;
  if (!ReadCentralHeader(CByteReader(directory_, directorySize_), headerOffsets_[index], &central))
    return kPakDamaged;

  long long localOffset = central.localOffset;
  // Members lie before the directory, so a header reaching into it counts as damage. The test also
  // keeps the offset within int for Seek.
  if (localOffset + kLocalHeaderSize > directoryStart_) return kPakDamaged;
  std::uint8_t raw[kLocalHeaderSize];
  if (!file_->Seek(static_cast<int>(localOffset), kSeekFromStart) ||
      file_->Read(raw, kLocalHeaderSize) != kLocalHeaderSize)
    return kPakDamaged;
  CByteReader local(raw, sizeof raw);
  std::uint32_t signature = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  local.U32(0, &signature);
  local.U16(6, &flags);
  local.U16(8, &method);
  local.U32(18, &compressedSize);
  local.U32(22, &uncompressedSize);
  local.U16(26, &nameLength);
  local.U16(28, &extraLength);
  if (signature != kLocalSignature) return kPakDamaged;
  // The local header has flags of its own, so they are tested again. The data descriptor bit is
  // refused only here: an archive with such a member opens, but that member cannot be read.
  if (flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagDataDescriptor)) return kPakDamaged;
  if (method != kMethodStored && method != kMethodDeflate) return kPakBadMethod;

  // Both lengths come from the local header, because its extra field may differ in length from the
  // directory's. An offset of 100, the 30 fixed bytes, a 10-byte name and 4 extra bytes put the
  // data at 144.
  long long dataStart = localOffset + kLocalHeaderSize + nameLength + extraLength;
  if (dataStart > directoryStart_) return kPakDamaged;
  long long room = directoryStart_ - dataStart;
  std::uint32_t outputSize = central.uncompressedSize;

  if (method == kMethodStored) {
    // Stored data is copied straight out, so its packed and unpacked sizes must be equal, agree
    // with the directory and fit in front of it.
    if (compressedSize != central.compressedSize || compressedSize != outputSize ||
        compressedSize > room)
      return kPakDamaged;
    if (outputSize == 0) return kPakOk;
    if (!file_->Seek(static_cast<int>(dataStart), kSeekFromStart) ||
        file_->Read(destination, static_cast<int>(outputSize)) != static_cast<int>(outputSize))
      return kPakDamaged;
    return kPakOk;
  }

  // Tested before the allocation, so the local header cannot ask for more memory than the size
  // already checked in the directory.
  if (compressedSize != central.compressedSize || compressedSize > room) return kPakDamaged;
  auto* input = static_cast<std::uint8_t*>(EngineAlloc(compressedSize));
  if (input == nullptr) return kPakOutOfMemory;
  if (compressedSize > 0 &&
      (!file_->Seek(static_cast<int>(dataStart), kSeekFromStart) ||
       file_->Read(input, static_cast<int>(compressedSize)) != static_cast<int>(compressedSize))) {
    EngineFree(input);
    return kPakDamaged;
  }
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  PakResult result = kPakDamaged;
  // Negative window bits select raw deflate, since zip members carry no zlib header or trailer.
  if (inflateInit2(&zs, -MAX_WBITS) == Z_OK) {
    zs.next_in = input;
    zs.avail_in = compressedSize;
    zs.next_out = static_cast<Bytef*>(destination);
    zs.avail_out = outputSize;
    // Z_FINISH suits a single call with the whole input and the whole output buffer in memory.
    int status = inflate(&zs, Z_FINISH);
    // The member must fill its destination exactly: a stream that ends early would
    // leave bytes of the buffer unwritten.
    bool complete = zs.avail_out == 0;
    // Z_BUF_ERROR with a full buffer passes too: inflate had no room left to go on, but all the
    // promised bytes are there.
    if ((status == Z_STREAM_END && complete) || (status == Z_BUF_ERROR && complete))
      result = kPakOk;
    inflateEnd(&zs);
  }
  EngineFree(input);
  return result;
}

// The folder is cut off by length, without comparing the text, so path has to lie under it: with
// "data\", the path "data\img\a.png" gives "img\a.png".
void PakRelativeName(CString& out, const CPakArchive& archive, const CString& path) {
  CString folder;
  archive.GetDirectory(folder);
  int skip = folder.Length();
  // A path no longer than the folder has no member part and gets kPakNoFileName instead.
  if (path.Length() > skip) {
    out.Assign(CString(path.Text() + skip));
  } else {
    out.Assign(CString(kPakNoFileName));
  }
}
