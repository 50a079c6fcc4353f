// The walk through a parameter file to the section of one level, shared by the Quest,
// Action and pattern-stage readers: a section key whose value names the section opens
// it, the next section key closes it, and only the keys in between are the level's.
// A record walked this way holds sectionName, inSection, sectionDone and sectionFound.
#pragma once

#include "engine/io/stream.h"
#include "engine/io/string.h"
#include "game/app/text_file.h"

// Moves the walk on by one key line; true when the key belongs to the section's body.
template <typename Record>
bool StepSectionWalk(Record& record, const char* sectionKey, const CString& key, const CString& value) {
  if (!record.inSection) {
    if (!record.sectionDone && key.EqualsText(sectionKey) && value.Equals(record.sectionName)) {
      record.inSection = true;
      record.sectionFound = true;
    }
    return false;
  }
  if (key.EqualsText(sectionKey)) {
    record.inSection = false;
    record.sectionDone = true;
    return false;
  }
  return true;
}

// Hands the stream's key lines to parse until the section has ended, the text ends or
// a line holds no key.
template <typename Record, typename Parse>
void ReadSectionLines(CStream& stream, Record& record, Parse parse) {
  while (!record.sectionDone) {
    CString line = ReadTextLine(stream);
    if (line.Length() == 0) return;
    CString key;
    CString value;
    if (!SplitKeyValue(line, key, value)) return;
    parse(record, key, value);
  }
}
