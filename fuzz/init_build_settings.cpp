// The start of a reader target: build settings with secure addresses for the links it builds.

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::useBuildSettings();
    return 0;
}
