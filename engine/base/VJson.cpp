#include "engine/base/VJson.h"

#include <strings.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/base/VMem.h"

namespace mapengine {

namespace {

// A parsed tree lives in chunks from the engine allocator: the root opens the
// first chunk, and nodes and strings follow in the order the text gives them.
// One allocation serves a thousand nodes, and freeing the tree frees only its
// chunks instead of walking every node. Chunks are the allocator's runs, which
// it keeps per thread, so parsing reply after reply reuses the same memory.
struct alignas(16) ChunkHeader {
  ChunkHeader* next;
};

constexpr size_t kRunCapacity = CVMem::kRunSize - sizeof(ChunkHeader);
// A tree takes up to about six times the bytes of its text; a short text gets
// a first chunk of its own size instead of a whole run.
constexpr size_t kTreeBytesPerTextByte = 6;
constexpr size_t kMinChunk = 2 * sizeof(VJson);
// A large text's tree is several times the core's cache, and it is written in
// order: each node asks for the memory this far ahead of it, to be written,
// so that the tree's writes do not wait on that memory one line at a time.
constexpr ptrdiff_t kWriteAhead = 1024;

void FreeChunks(ChunkHeader* chunk) {
  while (chunk) {
    ChunkHeader* next = chunk->next;
    CVMem::Deallocate(chunk);
    chunk = next;
  }
}

class Arena {
public:
  explicit Arena(size_t textLength)
      : m_nextCapacity(textLength < kRunCapacity / kTreeBytesPerTextByte
                           ? textLength * kTreeBytesPerTextByte + kMinChunk
                           : kRunCapacity) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // Frees everything unless the tree was handed out.
  ~Arena() { FreeChunks(m_first); }

  // The tree's chunks become the caller's (reached again from the root).
  void Release() { m_first = nullptr; }

  // A zero-filled node, or null when memory ran out.
  VJson* NewNode() {
    m_cur += (alignof(VJson) - reinterpret_cast<uintptr_t>(m_cur) % alignof(VJson)) % alignof(VJson);
    if (m_limit - m_cur < static_cast<ptrdiff_t>(sizeof(VJson)) && !AddChunk(sizeof(VJson), nullptr, 0)) {
      return nullptr;
    }
    if (m_limit - m_cur > kWriteAhead) {
      __builtin_prefetch(m_cur + kWriteAhead, 1);
    }
    auto* node = new (m_cur) VJson{};
    m_cur += sizeof(VJson);
    return node;
  }

  // Strings are written at the free end of the current chunk, growing as they
  // are read. Room makes sure that `need` bytes follow `out`; a string that
  // outgrows its chunk moves, with what it has so far, to a new one.
  unsigned char* StringStart() const { return m_cur; }
  bool Room(unsigned char*& start, unsigned char*& out, size_t need) {
    if (static_cast<size_t>(m_limit - out) >= need) {
      return true;
    }
    size_t kept = static_cast<size_t>(out - start);
    if (!AddChunk(2 * kept + need, start, kept)) {
      return false;
    }
    start = m_cur;
    out = m_cur + kept;
    return true;
  }
  void StringEnd(unsigned char* end) { m_cur = end; }

private:
  bool AddChunk(size_t need, const unsigned char* keep, size_t kept) {
    size_t capacity = m_nextCapacity > need ? m_nextCapacity : need;
    if (capacity > SIZE_MAX - sizeof(ChunkHeader)) {
      return false;
    }
    auto* chunk = static_cast<ChunkHeader*>(CVMem::Allocate(sizeof(ChunkHeader) + capacity));
    if (!chunk) {
      return false;
    }
    chunk->next = nullptr;
    if (m_last) {
      m_last->next = chunk;
    } else {
      m_first = chunk;
    }
    m_last = chunk;
    auto* data = reinterpret_cast<unsigned char*>(chunk + 1);
    if (kept) {
      std::memcpy(data, keep, kept);
    }
    m_cur = data;
    m_limit = data + capacity;
    m_nextCapacity = kRunCapacity;
    return true;
  }

  ChunkHeader* m_first = nullptr;
  ChunkHeader* m_last = nullptr;
  unsigned char* m_cur = nullptr;
  unsigned char* m_limit = nullptr;
  size_t m_nextCapacity;
};

const unsigned char* SkipSpace(const unsigned char* p) {
  while (*p && static_cast<signed char>(*p) < 33) {
    ++p;
  }
  return p;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Powers of ten that doubles hold exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m * 10^e. With m below 2^53 and |e| up to 22 both operands are exact, so
// the one rounding gives the nearest double, the value strtod reads.
double ScaleByPow10(double m, long e) {
  if (e >= 0 && e <= 22) return m * kPow10[e];
  if (e < 0 && e >= -22) return m / kPow10[-e];
  return m * std::pow(10.0, static_cast<double>(e));
}

// A block of text bytes read at once: kBlock of them, the SSE2 registers'
// width where there are such registers, else a 64-bit word's.
#if defined(__SSE2__)
constexpr int kBlock = 16;
#else
constexpr int kBlock = 8;
#endif

// The block at p copied to out, with one bit a byte (the first byte's the
// lowest): the quotes, backslashes and zero bytes, and the bytes of 0x80 or
// more.
struct BlockMarks {
  uint32_t special;
  uint32_t high;
};

BlockMarks CopyBlock(unsigned char* out, const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                       _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
  return {static_cast<uint32_t>(_mm_movemask_epi8(special)), static_cast<uint32_t>(_mm_movemask_epi8(bytes))};
#else
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  uint64_t w;
  std::memcpy(&w, p, 8);
  std::memcpy(out, &w, 8);
  // Marks a zero byte exactly up to the first one, which is all that is asked.
  auto zeroByte = [](uint64_t v) { return (v - kOnes) & ~v; };
  // The top bit of each byte gathered into the top byte, in byte order.
  auto gather = [](uint64_t marks) { return static_cast<uint32_t>(((marks >> 7) * 0x0102040810204080u) >> 56); };
  const uint64_t special = (zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\')) | zeroByte(w)) & kHighs;
  // Bits past the first special byte may be wrong; only the first is read.
  return {gather(special & (~special + 1)), gather(w & kHighs)};
#endif
}

// How many bytes of a block a string copies as they are before its next step
// that needs care: a quote, a backslash or a zero byte standing as a
// character of its own. A byte of 0x80 or more leads a two-byte character
// whose second byte may be anything but zero, so such a byte is a second byte
// exactly when it ends a run of bytes of 0x80 or more of odd length (the run
// starts a character, as the block does). The count stops before a lead byte
// whose second byte is one of those three or lies past the block; kBlock when
// the whole block is copied.
int WholeRun(const BlockMarks& marks) {
  const int stop = marks.special ? std::countr_zero(marks.special) : kBlock;
  if (stop == 0) {
    return 0;
  }
  // The run of bytes of 0x80 or more that ends just before the stop.
  const int run = std::countl_one(marks.high << (32 - stop));
  return stop - (run & 1);
}

class Parser {
public:
  Parser(const unsigned char* end, Arena& arena) : m_end(end), m_arena(arena) {}

  const unsigned char* ParseValue(VJson* item, const unsigned char* p, int depth) {
    switch (*p) {
      case '"':
        item->valuestring = ParseString(++p);
        if (!item->valuestring) return nullptr;
        item->type = VJson_String;
        return p;
      case '[':
        return ParseChildren(item, p + 1, depth + 1, false);
      case '{':
        return ParseChildren(item, p + 1, depth + 1, true);
      case 'n':
        if (Literal(p, "null", 4)) {
          item->type = VJson_NULL;
          return p + 4;
        }
        return nullptr;
      case 'f':
        if (Literal(p, "false", 5)) {
          item->type = VJson_False;
          return p + 5;
        }
        return nullptr;
      case 't':
        if (Literal(p, "true", 4)) {
          item->type = VJson_True;
          item->valueint = 1;
          return p + 4;
        }
        return nullptr;
      default:
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
          return ParseNumber(item, p);
        }
        return nullptr;
    }
  }

private:
  bool Literal(const unsigned char* p, const char* word, size_t n) const {
    return static_cast<size_t>(m_end - p) >= n && std::memcmp(p, word, n) == 0;
  }

  // A string after its opening quote, copied into the tree as it is read
  // after the byte that keeps its length (see VJson.h); null when the text
  // ends before the closing quote or memory ran out.
  [[gnu::always_inline]] char* ParseString(const unsigned char*& p) {
    unsigned char* start = m_arena.StringStart();
    unsigned char* out = start;
    // The length byte is written once the string is read, so its place is
    // taken in the chunk the string starts in.
    if (!m_arena.Room(start, out, 1)) {
      return nullptr;
    }
    ++out;
    for (;;) {
      // Room for a block of whole characters, or the longest other step (3
      // bytes of a \u escape) and the terminator.
      if (!m_arena.Room(start, out, kBlock)) {
        return nullptr;
      }
      // Whole characters go a block at a time while the text has a block
      // more; the whole block is stored, and the bytes past the whole
      // characters are written over by what follows. The step after them
      // gets room of its own, unless it is the closing quote, which needs
      // only the terminator's.
      if (m_end - p >= kBlock) {
        const int whole = WholeRun(CopyBlock(out, p));
        out += whole;
        p += whole;
        if (whole == kBlock) {
          continue;
        }
        if (*p == '"') {
          break;
        }
        if (whole > 0) {
          continue;
        }
      }
      unsigned char c = *p;
      if (c == '"') {
        break;
      }
      if (c == 0) {
        return nullptr;
      }
      if (c >= 0x80) {
        // A lead byte whose second byte is a quote, a backslash or zero, or
        // pairs near the end of the text: they go pair by pair within the
        // eight bytes of room, a second byte never a character of its own.
        unsigned char* room = out + 8;
        do {
          if (p[1] == 0) {
            return nullptr;
          }
          out[0] = p[0];
          out[1] = p[1];
          out += 2;
          p += 2;
        } while (*p >= 0x80 && out + 2 <= room);
      } else if (c == '\\') {
        unsigned char e = p[1];
        if (e == 0) {
          return nullptr;
        }
        p += 2;
        switch (e) {
          case 'b': *out++ = '\b'; break;
          case 'f': *out++ = '\f'; break;
          case 'n': *out++ = '\n'; break;
          case 'r': *out++ = '\r'; break;
          case 't': *out++ = '\t'; break;
          case 'u': {
            // The four characters after the u belong to the escape.
            if (m_end - p < 4) {
              return nullptr;
            }
            unsigned code = 0;
            for (int k = 0; k < 4 && HexValue(p[k]) >= 0; ++k) {
              code = code * 16 + static_cast<unsigned>(HexValue(p[k]));
            }
            p += 4;
            if (code == 0) {
              break;  // no digits, or U+0000: nothing a C string can hold
            }
            if (code < 0x80) {
              *out++ = static_cast<unsigned char>(code);
            } else if (code < 0x800) {
              *out++ = static_cast<unsigned char>(0xC0 | (code >> 6));
              *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
            } else {
              *out++ = static_cast<unsigned char>(0xE0 | (code >> 12));
              *out++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
              *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
            }
            break;
          }
          default: *out++ = e; break;
        }
      } else {
        *out++ = c;
        ++p;
      }
    }
    ++p;  // the closing quote
    const size_t length = static_cast<size_t>(out - start) - 1;
    *start = static_cast<unsigned char>(length < kVJsonLongString ? length : kVJsonLongString);
    *out++ = 0;
    m_arena.StringEnd(out);
    return reinterpret_cast<char*>(start + 1);
  }

  static const unsigned char* ParseNumber(VJson* item, const unsigned char* p) {
    bool negative = false;
    uint64_t mantissa = 0;
    int significant = 0;
    long scale = 0;
    long exponent = 0;
    auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (*p == '-') {
      negative = true;
      ++p;
    }
    if (*p == '0') {
      ++p;
    }
    // Up to 19 significant digits fit the mantissa; later ones only move the
    // decimal point.
    for (; isDigit(*p); ++p) {
      if (significant < 19) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        significant += mantissa != 0;
      } else {
        ++scale;
      }
    }
    if (*p == '.') {
      for (++p; isDigit(*p); ++p) {
        if (significant < 19) {
          mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
          significant += mantissa != 0;
          --scale;
        }
      }
    }
    if (*p == 'e' || *p == 'E') {
      ++p;
      long expSign = 1;
      if (*p == '+') {
        ++p;
      } else if (*p == '-') {
        expSign = -1;
        ++p;
      }
      for (; isDigit(*p); ++p) {
        if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
      }
      exponent *= expSign;
    }
    double value = mantissa == 0 ? 0.0 : ScaleByPow10(static_cast<double>(mantissa), scale + exponent);
    if (negative) {
      value = -value;
    }
    if (std::isinf(value)) {
      value = value > 0 ? DBL_MAX : -DBL_MAX;
    }
    item->valuedouble = value;
    item->valueint = value >= 2147483647.0 ? INT_MAX : value <= -2147483648.0 ? INT_MIN : static_cast<int>(value);
    item->type = VJson_Number;
    return p;
  }

  // Reads the elements of an array (names == false) or the members of an
  // object up to the closing bracket.
  const unsigned char* ParseChildren(VJson* item, const unsigned char* p, int depth, bool names) {
    if (depth > kVJsonMaxDepth) {
      return nullptr;
    }
    const unsigned char close = names ? '}' : ']';
    item->type = names ? VJson_Object : VJson_Array;
    p = SkipSpace(p);
    if (*p == close) {
      return p + 1;
    }
    VJson* last = nullptr;
    for (;;) {
      VJson* child = m_arena.NewNode();
      if (!child) {
        return nullptr;
      }
      if (last) {
        last->next = child;
        child->prev = last;
      } else {
        item->child = child;
      }
      last = child;
      ++item->childCount;
      p = SkipSpace(p);
      if (names) {
        if (*p != '"') {
          return nullptr;
        }
        child->name = ParseString(++p);
        if (!child->name) {
          return nullptr;
        }
        p = SkipSpace(p);
        if (*p != ':') {
          return nullptr;
        }
        p = SkipSpace(p + 1);
      }
      p = ParseValue(child, p, depth);
      if (!p) {
        return nullptr;
      }
      p = SkipSpace(p);
      if (*p == close) {
        return p + 1;
      }
      if (*p != ',') {
        return nullptr;
      }
      ++p;
    }
  }

  const unsigned char* m_end;  // the terminating zero byte
  Arena& m_arena;
};

}  // namespace

VJson* VJson_Parse(const char* text) {
  if (!text) {
    return nullptr;
  }
  size_t length = std::strlen(text);
  auto* begin = reinterpret_cast<const unsigned char*>(text);
  Arena arena(length);
  VJson* root = arena.NewNode();  // first in the first chunk, so the tree is found from it
  if (!root) {
    return nullptr;
  }
  root->ownsTree = 1;
  Parser parser(begin + length, arena);
  if (!parser.ParseValue(root, SkipSpace(begin), 0)) {
    return nullptr;
  }
  arena.Release();
  return root;
}

void VJson_Delete(VJson* node) {
  if (node && node->ownsTree) {
    FreeChunks(reinterpret_cast<ChunkHeader*>(node) - 1);
  }
}

int VJson_GetArraySize(const VJson* node) { return node ? node->childCount : 0; }

VJson* VJson_GetArrayItem(const VJson* node, int index) {
  if (!node || index < 0) {
    return nullptr;
  }
  VJson* c = node->child;
  while (c && index-- > 0) {
    c = c->next;
  }
  return c;
}

VJson* VJson_GetObjectItem(const VJson* node, const char* name) {
  if (!node || !name) {
    return nullptr;
  }
  // Names equal ignoring case are as long as each other: only those are
  // compared, exactly first.
  const size_t length = std::strlen(name);
  for (VJson* c = node->child; c; c = c->next) {
    if (c->name && VJson_NameLength(c) == length &&
        (std::memcmp(c->name, name, length) == 0 || strcasecmp(c->name, name) == 0)) {
      return c;
    }
  }
  return nullptr;
}

}  // namespace mapengine
