// libFuzzer target: any bytes as a cut-scene script.
#define QUORL_FUZZ_CUTSCENE 1
#include "tests/engine/io/fuzz/script_fuzz.h"
