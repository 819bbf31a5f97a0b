#pragma once

#include <cstddef>  // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillpack::platform {

// The workers' buffers come and go by the megabyte. Past glibc's adaptive threshold they stay
// in its arenas once freed, a few MiB for each thread; a fixed threshold hands them back.
inline void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace quillpack::platform
