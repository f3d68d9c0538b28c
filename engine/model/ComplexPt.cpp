/*
 * Holds a geometry as a type, a bounding rectangle and a list of point parts, and fills it from
 * encoded text. The first part lives inside the object, flagged by m_bHasFirst, and later ones are
 * allocated singly and owned through m_arrPart; GetPart hides the split behind one index. Copying
 * goes through AddPart, and parsing, assignment and destruction all start from RemoveAll.
 */
#include "engine/model/ComplexPt.h"

#include <cstring>
#include <utility>

#include "engine/base/VMem.h"
#include "engine/model/Projection.h"

namespace mapengine {

CComplexPt::CComplexPt() = default;

CComplexPt::CComplexPt(int x, int y) : m_nType(kPoint) {
  m_rcBound.SetRect(x, y, x, y);
  // The flag is set only once the point is stored, so a failed add leaves a geometry without
  // parts.
  if (m_first.Add(_VPoint{x, y}) >= 0) {
    m_bHasFirst = true;
  }
}

CComplexPt::CComplexPt(const CComplexPt& other) : m_nType(other.m_nType), m_rcBound(other.m_rcBound) {
  AddPartsOf(other);
}

// The flag leaves the source together with its first part, so the source then reports itself as
// empty.
CComplexPt::CComplexPt(CComplexPt&& other) noexcept
    : m_nType(std::exchange(other.m_nType, kEmpty)), m_rcBound(std::exchange(other.m_rcBound, _VRect{})),
      m_bHasFirst(std::exchange(other.m_bHasFirst, false)), m_first(std::move(other.m_first)),
      m_arrPart(std::move(other.m_arrPart)) {}

CComplexPt& CComplexPt::operator=(const CComplexPt& other) {
  // Without this check RemoveAll would wipe the very parts about to be copied.
  if (this == &other) {
    return *this;
  }
  // Must come before the type and bound are taken over, because it resets both.
  RemoveAll();
  m_nType = other.m_nType;
  m_rcBound = other.m_rcBound;
  AddPartsOf(other);
  return *this;
}

CComplexPt::~CComplexPt() { RemoveAll(); }

int CComplexPt::AddPartsOf(const CComplexPt& other) {
  for (int i = 0; i < other.GetPartSize(); ++i) {
    if (!AddPart(other.GetPart(i))) {
      return 0;
    }
  }
  return 1;
}

void CComplexPt::RemoveAll() {
  // Only parts hold memory: a geometry without any (a fresh one about to be
  // parsed) has nothing to free.
  if (m_bHasFirst) {
    m_first.SetSize(0, 0);  // back to the default growth, as a part made afresh
    m_bHasFirst = false;
  }
  if (m_arrPart.GetSize() > 0) {
    // The array holds bare pointers, so each part is freed before the array lets go of them.
    for (int i = 0; i < m_arrPart.GetSize(); ++i) {
      VDelete(m_arrPart[i]);
    }
    m_arrPart.RemoveAll();
  }
  m_nType = kEmpty;
  m_rcBound = _VRect{};
}

void CComplexPt::GetBound(_VRect* bound) const {
  if (bound) {
    *bound = m_rcBound;
  }
}

// Gives the object's own storage, not a copy, so RemoveAll ends its use. Part 0 is m_first and
// part 3 is m_arrPart[2].
CVArray<_VPoint, _VPoint>* CComplexPt::GetPart(int part) const {
  if (part < 0 || part >= GetPartSize()) {
    return nullptr;
  }
  return part == 0 ? &m_first : m_arrPart[part - 1];
}

int CComplexPt::GetPartPointCount(int part) const {
  const Part* points = GetPart(part);
  return points ? points->GetSize() : 0;
}

_VPoint CComplexPt::GetPoint(int part, int index) const {
  const Part* points = GetPart(part);
  if (!points || index < 0 || index >= points->GetSize()) {
    return {};
  }
  return (*points)[index];
}

int CComplexPt::AddPart(const CVArray<_VPoint, _VPoint>* points) {
  if (!points) {
    return 0;
  }
  if (!m_bHasFirst) {
    if (!m_first.Copy(*points)) {
      return 0;
    }
    m_bHasFirst = true;
    return 1;
  }
  // The copy belongs to this function until m_arrPart has taken its pointer; a failure before that
  // frees it here.
  Part* copy = VNew<Part>();
  if (!copy || !copy->Copy(*points) || m_arrPart.Add(copy) < 0) {
    VDelete(copy);
    return 0;
  }
  return 1;
}

namespace {

// Decodes the absolute point of a one-point encoded field (kind character,
// "=" and twelve digits); the field must hold it itself, not borrow
// characters from the next field.
bool DecodeCorner(const char* field, size_t length, _VPoint* corner) {
  // One kind character, "=" and twelve digits make 14. Testing this first also keeps length - 1
  // from wrapping round on an empty field.
  return length >= 14 && DecodeAbsolutePoint(field + 1, length - 1, corner) == 0;
}

}  // namespace

int CComplexPt::ParseGeoString(const char* text, int kind) {
  if (!text) {
    return 0;
  }
  RemoveAll();
  m_nType = kind;

  const char* fields[4];
  size_t lengths[4];
  int count = 0;
  const char* start = text;
  // Stops at four fields, one more than any accepted form, so longer text is still told apart from
  // a valid three-field one and rejected below.
  while (count < 4) {
    const char* end = strchrnul(start, '|');
    fields[count] = start;
    lengths[count] = static_cast<size_t>(end - start);
    ++count;
    if (!*end) {
      break;
    }
    start = end + 1;
  }

  // Three fields are two opposite corners of the bound, then the encoded points, which are decoded
  // into this object.
  if (count == 3) {
    if (lengths[0] != 15 && lengths[1] != 15) {
      return 0;
    }
    _VPoint first;
    _VPoint second;
    if (!DecodeCorner(fields[0], lengths[0], &first) || !DecodeCorner(fields[1], lengths[1], &second)) {
      return 0;
    }
    m_rcBound.SetRect(first.x, first.y, second.x, second.y);
    return ParseEncodedPoints(fields[2], this) == 1 ? 1 : 0;
  }
  if (count == 1 && kind == kPoint) {
    _VPoint point;
    if (!DecodeCorner(fields[0], lengths[0], &point) || m_first.Add(point) < 0) {
      return 0;
    }
    m_bHasFirst = true;
    return 1;
  }
  return 0;
}

}  // namespace mapengine
