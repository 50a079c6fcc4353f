// libFuzzer target: any bytes as a JPEG picture.
#define QUORL_FUZZ_JPEG 1
#include "tests/engine/io/fuzz/image_fuzz.h"
