#pragma once

// Pixel loops are also compiled for AVX2 and picked when the program loads where the processor has
// it: twice the pixels per instruction of the baseline build. Not under the thread sanitizer, whose
// runtime is not ready yet when the loader runs the clones' resolver.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(__SANITIZE_THREAD__)
#define VELMORA_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VELMORA_PIXEL_LOOP
#endif
