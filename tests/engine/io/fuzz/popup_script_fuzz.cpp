// libFuzzer target: any bytes as a pop-up script.
#include "tests/engine/io/fuzz/script_fuzz.h"
