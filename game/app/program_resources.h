// The program's own resources, as a handheld program carries them in its file: the
// string-table entries the engine reads for its window, and the icon the resource
// generator draws beside the archives.
#pragma once

#include <cstdint>

constexpr std::uint32_t kProgramClassNameString = 102;
constexpr std::uint32_t kProgramTitleString = 103;
constexpr char16_t kProgramClassName[] = u"Quorl";
constexpr char16_t kProgramTitle[] = u"Quorl";
constexpr int kProgramIcon = 101;
constexpr char kProgramIconFile[] = "quorl_icon.png";
constexpr int kProgramIconSide = 64;
