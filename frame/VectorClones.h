#pragma once
/// @file TESSAVO_VECTOR_CLONES: compiles a loop for AVX-512, AVX2 and the
/// baseline, and picks one when the program loads, by what the processor
/// has.

// target_clones needs ifunc support: GCC on x86-64 Linux. Elsewhere the plain
// loops stand alone and the compiler vectorises them for its baseline.
// ThreadSanitizer instruments the ifunc resolver, which the loader runs
// before ThreadSanitizer has started, and the program crashes on loading.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define TESSAVO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define TESSAVO_VECTOR_CLONES
#endif
