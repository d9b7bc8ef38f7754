#pragma once
// How a fuzz target reports a wrong result: it names the broken property
// and aborts, which libFuzzer records as a finding together with the input.

#include <cstdio>
#include <cstdlib>

// A macro rather than a function so that the message carries the condition
// and its line.
#define KV517_FUZZ_CHECK(condition)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
