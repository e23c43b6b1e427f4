/*
 * Replaces the global operator new and delete so that a running total of bytes in use, and its
 * peak, follow each call. The new forms go through take or takeAligned and then counted, and the
 * delete forms go through release. Both directions ask malloc_usable_size about the block, so what
 * is subtracted matches what was added without storing a size beside it.
 */
#include "platform/core/HeapCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace pb::heap {

namespace {

// Constant-initialised, so allocations made by static constructors before main are counted as
// well.
std::atomic<size_t> bytesInUse{0};
std::atomic<size_t> bytesPeak{0};

void* counted(void* p) {
    if (!p) return p;
    const size_t size = malloc_usable_size(p);
    // fetch_add returns the old total, hence the added size. Relaxed order is enough because the
    // counters guard no other data.
    const size_t now = bytesInUse.fetch_add(size, std::memory_order_relaxed) + size;
    size_t seen = bytesPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current peak, so the loop ends as soon as another
    // thread has stored one at least as high.
    while (now > seen && !bytesPeak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    // The size must be read before the block is freed.
    bytesInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* take(size_t size) noexcept {
    // malloc(0) may return null, which operator new would take for a failure, so at least one byte
    // is requested.
    return counted(std::malloc(std::max<size_t>(size, 1)));
}

void* takeAligned(size_t size, std::align_val_t alignment) noexcept {
    void* p = nullptr;
    // posix_memalign refuses alignments smaller than a pointer; a request for 4 becomes 8 on a
    // 64-bit system.
    const size_t a = std::max(static_cast<size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, a, std::max<size_t>(size, 1)) != 0) return nullptr;
    return counted(p);
}

}  // namespace

size_t inUse() {
    return bytesInUse.load(std::memory_order_relaxed);
}

size_t peak() {
    return bytesPeak.load(std::memory_order_relaxed);
}

void resetPeak() {
    // The peak restarts from what is in use now, not from 0.
    bytesPeak.store(inUse(), std::memory_order_relaxed);
}

}  // namespace pb::heap

// The replaceable allocation functions, counted.

void* operator new(size_t size) {
    if (void* p = pb::heap::take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = pb::heap::take(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return pb::heap::take(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return pb::heap::take(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* p = pb::heap::takeAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) {
    if (void* p = pb::heap::takeAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return pb::heap::takeAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return pb::heap::takeAligned(size, alignment);
}

void operator delete(void* p) noexcept {
    pb::heap::release(p);
}
void operator delete[](void* p) noexcept {
    pb::heap::release(p);
}
// The size passed in is ignored, since the block's usable size may be larger than the size
// requested.
void operator delete(void* p, size_t) noexcept {
    pb::heap::release(p);
}
void operator delete[](void* p, size_t) noexcept {
    pb::heap::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    pb::heap::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    pb::heap::release(p);
}
// Memory from posix_memalign is given back with free, so aligned blocks share the same release.
void operator delete(void* p, std::align_val_t) noexcept {
    pb::heap::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    pb::heap::release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    pb::heap::release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    pb::heap::release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    pb::heap::release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    pb::heap::release(p);
}
