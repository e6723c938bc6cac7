#pragma once
// The space map of one virtual disk: 8 bit planes over a byte map. Bit p of byte b marks unit
// p * blen + b as used, so one allocation is a run of consecutive bytes whose bit p is clear and
// covers consecutive unit numbers. Each allocation length keeps its own search hint.
#include <cstdint>
#include <vector>

namespace morvane::VirtualSystem {

class DiskSpace {
 public:
  struct Position {
    int32_t block = 0;  // bit plane
    int32_t point = 0;  // byte
  };

  // blen: bytes of the map (units per plane); max: the largest allocation in units.
  DiskSpace(int32_t blen, int32_t max);

  // First unit of a run of len free units, now marked used; -1 when there is none.
  int32_t Alloc(int32_t len);
  void Release(int32_t point, int32_t len);
  void Fill(int32_t point, int32_t len);
  void Clear();

  int32_t Units() const { return _blen * 8; }
  int32_t MaxAlloc() const { return _max; }
  bool IsUsed(int32_t unit) const;
  // True when [point, point + len) lies in one plane of the map.
  bool IsValidRun(int32_t point, int32_t len) const;

 private:
  int32_t Search(int32_t len, Position from);
  void SetBits(int32_t point, int32_t len, bool used);

  std::vector<uint8_t> _buf;
  int32_t _blen;
  int32_t _max;
  std::vector<Position> points;
};

}  // namespace morvane::VirtualSystem
