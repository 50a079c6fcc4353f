/*
 * Maps numeric ids to the window class name, the title and the icon file for the host.
 */
#include "game/app/program_resources.h"

#include "host/config.h"

host::ProgramResources ProgramResourceSection() {
  host::ProgramResources resources;
  resources.strings[kProgramClassNameString] = kProgramClassName;
  resources.strings[kProgramTitleString] = kProgramTitle;
  resources.iconFiles[kProgramIcon] = kProgramIconFile;
  return resources;
}
