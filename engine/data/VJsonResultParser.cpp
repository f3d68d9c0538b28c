// The readers and text operations every reply parser shares.
#include "engine/data/VJsonResultParser.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/VMem.h"
#include "engine/data/ParserSupport.h"
#include "engine/model/ComplexPt.h"

namespace mapengine {

int VJsonResultParser::ClampToInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  if (value >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  return static_cast<int>(value);
}

int VJsonResultParser::TextToInt(const char* text) {
  if (!text) {
    return 0;
  }
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
    ++text;
  }
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (value <= static_cast<long long>(INT_MAX) + 1) {
      value = value * 10 + (*text - '0');
    }
  }
  value = negative ? -value : value;
  return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int VJsonResultParser::TextToInt(const CVString& text) {
  int i = text.GetLength() > 0 && text[0] == '-' ? 1 : 0;
  long long value = 0;
  for (; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= static_cast<long long>(INT_MAX) + 1) {
      value = value * 10 + (text[i] - '0');
    }
  }
  value = text.GetLength() > 0 && text[0] == '-' ? -value : value;
  return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double VJsonResultParser::TextToDouble(const char* text) {
  if (!text) {
    return 0.0;
  }
  double value = std::strtod(text, nullptr);
  if (std::isnan(value)) {
    return 0.0;
  }
  return value < -DBL_MAX ? -DBL_MAX : value > DBL_MAX ? DBL_MAX : value;
}

int ReadInt(const VJson* node, int* out) {
  *out = IsNumber(node) ? node->valueint : 0;
  return IsNumber(node) ? 1 : 0;
}

int ReadIntFromDouble(const VJson* node, int* out) {
  *out = IsNumber(node) ? VJsonResultParser::ClampToInt(node->valuedouble) : 0;
  return IsNumber(node) ? 1 : 0;
}

int VJsonResultParser::GetInt(const VJson* object, const char* key, int* out) {
  return ReadInt(Member(object, key), out);
}

int VJsonResultParser::GetIntFromDouble(const VJson* object, const char* key, int* out) {
  return ReadIntFromDouble(Member(object, key), out);
}

int VJsonResultParser::GetUIntAsDouble(const VJson* object, const char* key, double* out) {
  const VJson* node = Member(object, key);
  if (!IsNumber(node)) {
    *out = 0.0;
    return 0;
  }
  double value = node->valuedouble;
  *out = !(value > 0.0) ? 0.0 : value >= 4294967295.0 ? 4294967295.0 : std::trunc(value);
  return 1;
}

int VJsonResultParser::GetArrayInt(const VJson* array, int index, int* out) {
  const VJson* node = IsArray(array) ? VJson_GetArrayItem(array, index) : nullptr;
  if (!IsNumber(node)) {
    return 0;
  }
  *out = node->valueint;
  return 1;
}

namespace {

// How many bytes of text's first `length` make whole GBK characters that fit
// `room` bytes: a byte of 0x80 or more leads a two-byte character, and a lead
// byte without its second byte is left out. Characters start at the text's
// start and after every byte below 0x80, so the last byte that fits is such a
// lead exactly when it ends a run of bytes of 0x80 or more of odd length:
// only that run is counted, from the end, eight bytes at a time.
size_t WholeCharacterBytes(const char* text, size_t length, size_t room) {
  constexpr uint64_t kHighs = 0x8080808080808080u;
  auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t limit = length < room ? length : room;
  size_t run = 0;
  while (limit - run >= 8) {
    uint64_t word;
    std::memcpy(&word, s + limit - run - 8, 8);
    // 0xFF for each byte of 0x80 or more; the last byte is the top one.
    const int high = std::countl_one(((word & kHighs) >> 7) * 0xFF) / 8;
    run += static_cast<size_t>(high);
    if (high < 8) {
      return limit - (run & 1);
    }
  }
  while (run < limit && s[limit - run - 1] >= 0x80) {
    ++run;
  }
  return limit - (run & 1);
}

// Copies whole GBK characters of text (length bytes) into a field of width
// bytes, leaving room for the terminator, and terminates it.
void CopyWholeCharacters(char* out, int width, const char* text, size_t length) {
  const size_t n = WholeCharacterBytes(text, length, static_cast<size_t>(width) - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

int ReadString(const VJson* node, char* out, int width, int collapse) {
  if (!IsString(node) || !out || width < 2) {
    return 0;
  }
  const char* text = node->valuestring;
  const size_t length = VJson_StringLength(node);
  if (!collapse || !std::memchr(text, ';', length)) {
    CopyWholeCharacters(out, width, text, length);
    return 1;
  }
  char local[256];
  char* copy = length < sizeof local ? local : static_cast<char*>(CVMem::Allocate(length + 1));
  if (!copy) {
    return 0;
  }
  std::memcpy(copy, text, length + 1);
  VJsonResultParser::RemoveRepeatedItems(copy);
  CopyWholeCharacters(out, width, copy, std::strlen(copy));
  if (copy != local) {
    CVMem::Deallocate(copy);
  }
  return 1;
}

int VJsonResultParser::GetString(const VJson* object, const char* key, char* out, int width, int collapse) {
  return ReadString(Member(object, key), out, width, collapse);
}

int VJsonResultParser::GetText(const VJson* object, const char* key, CVString* out) {
  const VJson* node = Member(object, key);
  if (!IsString(node)) {
    return 0;
  }
  *out = node->valuestring;
  return 1;
}

int VJsonResultParser::GetGeo(const VJson* object, const char* key, CComplexPt* out) {
  return ReadGeo(Member(object, key), out);
}

int ReadGeo(const VJson* node, CComplexPt* out) {
  if (!IsString(node) || !out) {
    return 0;
  }
  const char* text = node->valuestring;
  const size_t length = VJson_StringLength(node);
  int kind = 0;
  if (length == 15) {
    kind = 1;
  } else if (length > 32 && text[32] == '*') {
    kind = 3;
  } else if (length > 32 && text[32] == '-') {
    kind = 2;
  } else if (length > 15 && text[0] == '.' && text[14] == ';') {
    kind = 1;
  }
  return kind ? out->ParseGeoString(text, kind) : 0;
}

namespace {

template <class Word>
Word Load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The first `length` bytes of a and b are equal. Short names are compared in
// two overlapping words instead of byte by byte.
bool SameBytes(const char* a, const char* b, size_t length) {
  if (length >= 8) {
    for (size_t i = 0; i + 8 < length; i += 8) {
      if (Load<uint64_t>(a + i) != Load<uint64_t>(b + i)) {
        return false;
      }
    }
    return Load<uint64_t>(a + length - 8) == Load<uint64_t>(b + length - 8);
  }
  if (length >= 4) {
    return Load<uint32_t>(a) == Load<uint32_t>(b) && Load<uint32_t>(a + length - 4) == Load<uint32_t>(b + length - 4);
  }
  if (length >= 2) {
    return Load<uint16_t>(a) == Load<uint16_t>(b) && Load<uint16_t>(a + length - 2) == Load<uint16_t>(b + length - 2);
  }
  return length == 0 || a[0] == b[0];
}

// Equal bytes, ASCII letters taken without their case.
bool EqualsIgnoringAsciiCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (a[i] == b[i]) {
      continue;
    }
    const unsigned lower = static_cast<unsigned char>(a[i]) | 0x20u;
    if (lower != (static_cast<unsigned char>(b[i]) | 0x20u) || lower - 'a' >= 26u) {
      return false;
    }
  }
  return true;
}

}  // namespace

void FindMembers(const VJson* object, const std::string_view* keys, int count, const VJson** found) {
  for (int k = 0; k < count; ++k) {
    found[k] = nullptr;
  }
  if (!IsObject(object)) {
    return;
  }
  int left = count;
  int next = 0;  // replies give the members in the keys' order: try the key after the last found first
  for (const VJson* member = object->child; member && left > 0; member = member->next) {
    const char* name = member->name;
    if (!name) {
      continue;
    }
    // Only a key of the name's length can match; a reply spells it as the
    // key does, so the exact comparison nearly always settles it.
    const size_t length = VJson_NameLength(member);
    for (int tried = 0, k = next; tried < count; ++tried, k = k + 1 < count ? k + 1 : 0) {
      if (!found[k] && keys[k].size() == length &&
          (SameBytes(name, keys[k].data(), length) || EqualsIgnoringAsciiCase(name, keys[k].data(), length))) {
        found[k] = member;
        --left;
        next = k + 1 < count ? k + 1 : 0;
        break;
      }
    }
  }
}

int VJsonResultParser::GetResultType(const VJson* root, int* out) {
  const VJson* type = Member(Member(root, "result"), "type");
  if (!IsNumber(type)) {
    return 0;
  }
  *out = type->valueint;
  return 1;
}

int VJsonResultParser::GetResultError(const VJson* root, int* out) {
  return GetInt(Member(root, "result"), "error", out);
}

void VJsonResultParser::RemoveRepeatedItems(char* text) {
  if (!text || !*text || !std::strchr(text, ';')) {
    return;
  }
  // The kept items are written over the text; the output never overtakes
  // the item being read.
  char* write = text;
  const char* read = text;
  const char* kept = text;
  size_t keptLength = 0;
  for (;;) {
    const char* end = std::strchr(read, ';');
    size_t length = end ? static_cast<size_t>(end - read) : std::strlen(read);
    if (length != keptLength || std::memcmp(kept, read, length) != 0) {
      if (write != text) {
        *write++ = ';';
      }
      std::memmove(write, read, length);
      kept = write;
      keptLength = length;
      write += length;
    }
    if (!end) {
      break;
    }
    read = end + 1;
  }
  *write = 0;
}

int VJsonResultParser::CutAtNonAscii(char* text) {
  if (!text) {
    return 0;
  }
  int length = static_cast<int>(std::strlen(text));
  for (char* p = text; *p; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      *p = 0;
      break;
    }
  }
  return length;
}

}  // namespace mapengine
