#include "platform/uikit/detail/NXBlend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NX_BLEND_X86 1
#endif

namespace nxblend {
namespace {

// Two channels of a pixel (0x00ff00ff's places) times an 8-bit factor over
// 255, rounded as pixman rounds.
uint32_t timesFactor(uint32_t pair, uint32_t factor)
{
    const uint32_t t = pair * factor + 0x800080;
    return ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
}

// Two channels added, each held at 255, as pixman adds them.
uint32_t addHeld(uint32_t a, uint32_t b)
{
    const uint32_t t = a + b;
    return (t | (0x10000100 - ((t >> 8) & 0xff00ff))) & 0xff00ff;
}

void layOverOneByOne(uint32_t* out, const uint32_t* over, const uint32_t* under, int count, int)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t pixel = over[i], below = under[i], left = 255 - (pixel >> 24);
        const uint32_t rb = addHeld(pixel & 0xff00ff, timesFactor(below & 0xff00ff, left));
        const uint32_t ag = addHeld((pixel >> 8) & 0xff00ff, timesFactor((below >> 8) & 0xff00ff, left));
        out[i] = rb | ag << 8;
    }
}

#ifdef NX_BLEND_X86
// The lanes below hold each pixel's channels as 16-bit numbers; a pixel's
// factor is 255 - its alpha in its four lanes, and a lane times a factor over
// 255 is rounded as timesFactor rounds. The sum saturates as addHeld holds.

__attribute__((target("sse2"))) void layOverBy4(uint32_t* out, const uint32_t* over, const uint32_t* under, int count, int spare)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xff);
    const int reach = count + spare;
    int i = 0;
    for (; i < count && i + 4 <= reach; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        __m128i halves[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i p = h ? _mm_unpackhi_epi8(pixels, zero) : _mm_unpacklo_epi8(pixels, zero);
            const __m128i b = h ? _mm_unpackhi_epi8(below, zero) : _mm_unpacklo_epi8(below, zero);
            const __m128i left = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xff), 0xff));
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(b, left), half);
            halves[h] = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epu8(pixels, _mm_packus_epi16(halves[0], halves[1])));
    }
    if (i < count) layOverOneByOne(out + i, over + i, under + i, count - i, reach - count);
}

__attribute__((target("avx2"))) void layOverBy8(uint32_t* out, const uint32_t* over, const uint32_t* under, int count, int spare)
{
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80), full = _mm256_set1_epi16(0xff);
    const int reach = count + spare;
    int i = 0;
    for (; i < count && i + 8 <= reach; i += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(over + i));
        const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
        __m256i halves[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i p = h ? _mm256_unpackhi_epi8(pixels, zero) : _mm256_unpacklo_epi8(pixels, zero);
            const __m256i b = h ? _mm256_unpackhi_epi8(below, zero) : _mm256_unpacklo_epi8(below, zero);
            const __m256i left = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, 0xff), 0xff));
            const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(b, left), half);
            halves[h] = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
        }
        // Unpacked and packed within each 128-bit half alike, so the pixels
        // come back in their order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_adds_epu8(pixels, _mm256_packus_epi16(halves[0], halves[1])));
    }
    if (i < count) layOverBy4(out + i, over + i, under + i, count - i, reach - count);
}
#endif

LayOver widest()
{
#ifdef NX_BLEND_X86
    __builtin_cpu_init();  // a static initialiser may run before the runtime has looked
    if (__builtin_cpu_supports("avx2")) return layOverBy8;
    if (__builtin_cpu_supports("sse2")) return layOverBy4;
#endif
    return layOverOneByOne;
}

const LayOver chosen = widest();

}  // namespace

void layOver(uint32_t* out, const uint32_t* over, const uint32_t* under, int count, int spare) { chosen(out, over, under, count, spare); }

LayOver layOverIn(int lanes)
{
    switch (lanes) {
    case 1: return layOverOneByOne;
#ifdef NX_BLEND_X86
    case 4: return __builtin_cpu_supports("sse2") ? layOverBy4 : nullptr;
    case 8: return __builtin_cpu_supports("avx2") ? layOverBy8 : nullptr;
#endif
    default: return nullptr;
    }
}

}  // namespace nxblend
