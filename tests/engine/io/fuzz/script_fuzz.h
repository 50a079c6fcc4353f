// The two script fuzz targets: any bytes as a cut-scene script (with
// QUORL_FUZZ_CUTSCENE defined) or as a pop-up script, read by the real readers; then every stored string is
// walked, so the sanitizers see any read past what a reader kept. With QUORL_FUZZ_SEEDS
// set, a few valid scripts are written there first to start the corpus from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/cutscene_script.h"
#include "game/play/popup_script.h"

namespace {

volatile std::size_t gSink = 0;

void Touch(const CString& text) { gSink = gSink + std::strlen(text.Text()); }

template <typename Def>
void TouchDef(const Def& def) {
  Touch(def.text);
  Touch(def.file);
  Touch(def.name);
  gSink = gSink + static_cast<std::size_t>(def.x + def.y + def.w + def.h + def.tileSet + def.tileIndex + def.time);
}

void WriteSeed(const char* folder, const char* name, const char* text) {
  const std::string path = std::string(folder) + "/" + name;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text, 1, std::strlen(text), file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("QUORL_FUZZ_SEEDS");
  if (folder == nullptr) return 0;
  WriteSeed(folder, "scene.txt",
            "# a scene\n(file \"cutscenes\\_pak_story_bg0.jpg\")\n(color 0 0 0)\n(fadeout 3)\n"
            "(widget gfx)\n(file \"a.png\")\n(position 150 40)\n(time 0)\n(shine 1)\n(downscale 0.5)\n)\n"
            "(widget text)\n(text \"Long ago.\")\n(position 50 330)\n(size 700 100)\n(color 255 255 255)\n"
            "(time 0.5)\n(scale 1.5)\n)\n(widget sound)\n(name phrase1)\n(time 0.5)\n)\n");
  WriteSeed(folder, "popup.txt",
            "(position 10 10)\n(size 100 100)\n(widget text)\n(text \"Hi\")\n(time 1 0)\n(fadeout 3 0)\n)\n"
            "(widget gfx)\n(tile 4 1 0)\n(position 302 130)\n)\n)\n(widget sound)\n(name tutorial_match)\n)\n");
  WriteSeed(folder, "odd.txt", "(widget text)\n(text a/b//c\n))\n(widget)\n(shine)\n(time ,,)\n(widget gfx\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const int length = static_cast<int>(size);
#ifdef QUORL_FUZZ_CUTSCENE
  CCutsceneScript script;
  if (!script.ReadBytes(data, length)) return 0;
  TouchDef(script.scene);
  for (int i = 0; i < script.count; ++i) TouchDef(script.definitions[i]);
#else
  PopupScript script;
  if (!ParsePopupScriptBytes(data, length, script)) return 0;
  TouchDef(script.frame);
  for (int i = 0; i < script.StoredBlocks(); ++i) TouchDef(script.blocks[i]);
#endif
  return 0;
}
