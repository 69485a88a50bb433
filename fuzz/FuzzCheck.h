#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one ends the run as a crash does, so libFuzzer
// keeps the input and the replay program fails on it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
