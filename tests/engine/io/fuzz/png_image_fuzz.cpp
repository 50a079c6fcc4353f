// libFuzzer target: any bytes as a PNG picture.
#include "tests/engine/io/fuzz/image_fuzz.h"
