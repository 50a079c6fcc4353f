// libFuzzer target: any bytes as a file in the shared text syntax. Every line is
// split and its value run through each of the value readers.
#include "game/app/text_file.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  WriteSeed(folder, "keys.txt",
            "// comment\nRows = 12\nTime: -3.75\nflag = true\nlist = 1, 2 ,,3 4\nname = \"a\\b\\c.txt\"\n"
            "  indented = (x y)\ncontinued = a/\nb\nbare words here\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  CMemoryStream stream;
  FillFuzzStream(stream, data, size);
  for (int guard = 0; guard <= static_cast<int>(size); ++guard) {
    CString line = ReadTextLine(stream);
    if (line.Length() == 0) break;
    Sink(HasKeySeparator(line));
    CString key;
    CString value;
    if (!SplitKeyValue(line, key, value)) std::abort();  // only an empty line is refused
    SinkText(TrimTrailingBlanks(key).Text());
    Sink(static_cast<std::size_t>(ParseInt(value)));
    Sink(static_cast<std::size_t>(ParseFixed(value, static_cast<int>(size % 32))));
    Sink(ParseBool(value));
    CString items[5];
    int count = -1;
    SplitListCount(value, 5, items, &count);
    if (count < 0 || count > 5) std::abort();
    for (const CString& item : items) SinkText(item.Text());
    SinkText(FileNamePart(value).Text());
    SinkText(StripParentheses(value).Text());
    SinkText(StripDelimiters(value, '"', '"').Text());
    CString first;
    CString rest;
    SplitAtFirstBlank(line, first, rest);
    SinkText(first.Text());
    SinkText(rest.Text());
  }
  return 0;
}
