/*
 * Hands out runs of units by first fit, starting from a hint kept for each length, and marks them
 * in the byte map. Releasing a run clears its bits and may pull that length's hint back. Filling
 * marks a given run and leaves the hints alone, as the search steps over used units anyway.
 */
#include "framework/io/DiskSpace.h"

#include <algorithm>
#include <stdexcept>

namespace morvane::VirtualSystem {

DiskSpace::DiskSpace(int32_t blen, int32_t max) : _blen(blen), _max(std::min(max, blen)) {
  if (blen <= 0 || max <= 0) throw std::invalid_argument("disk space map needs a positive size");
  _buf.assign(static_cast<std::size_t>(_blen), 0);
  points.assign(static_cast<std::size_t>(_max), Position{});
}

int32_t DiskSpace::Search(int32_t len, Position from) {
  for (int32_t plane = from.block; plane < 8; ++plane) {
    const uint8_t bit = static_cast<uint8_t>(1u << plane);
    int32_t run = 0;
    // Only the hint's own plane starts part way in; later planes start at byte 0. The run count
    // starts anew in each plane, so no run crosses from one to the next.
    for (int32_t b = plane == from.block ? from.point : 0; b < _blen; ++b) {
      if (_buf[static_cast<std::size_t>(b)] & bit) {
        run = 0;
        continue;
      }
      if (++run == len) {
        int32_t first = b + 1 - len;
        for (int32_t i = first; i <= b; ++i) _buf[static_cast<std::size_t>(i)] |= bit;
        // With _blen 100 and len 3, free bytes 10 to 12 of plane 1 give unit 10 + 100 = 110 and
        // leave the hint at byte 13.
        points[static_cast<std::size_t>(len - 1)] = Position{plane, b + 1};
        return first + plane * _blen;
      }
    }
  }
  return -1;
}

int32_t DiskSpace::Alloc(int32_t len) {
  if (len <= 0 || len > _max) return -1;
  Position hint = points[static_cast<std::size_t>(len - 1)];
  int32_t found = Search(len, hint);
  // The hints only move back for the length that was released, so space freed by files of
  // other lengths lies behind the hint. Before reporting the disk full, look there once.
  if (found < 0 && (hint.block != 0 || hint.point != 0)) found = Search(len, Position{});
  return found;
}

bool DiskSpace::IsValidRun(int32_t point, int32_t len) const {
  if (point < 0 || len <= 0 || len > _max || point >= Units()) return false;
  // With _blen 100, point 98 and len 3 reach 101 and are refused, since the run would spill into
  // the next plane.
  return point % _blen + len <= _blen;
}

bool DiskSpace::IsUsed(int32_t unit) const {
  if (unit < 0 || unit >= Units()) return false;
  return (_buf[static_cast<std::size_t>(unit % _blen)] >> (unit / _blen)) & 1;
}

void DiskSpace::SetBits(int32_t point, int32_t len, bool used) {
  if (!IsValidRun(point, len)) throw std::out_of_range("disk space run outside the map");
  const uint8_t bit = static_cast<uint8_t>(1u << (point / _blen));
  for (int32_t b = point % _blen, end = b + len; b < end; ++b) {
    if (used)
      _buf[static_cast<std::size_t>(b)] |= bit;
    else
      _buf[static_cast<std::size_t>(b)] &= static_cast<uint8_t>(~bit);
  }
}

void DiskSpace::Release(int32_t point, int32_t len) {
  // Throws on a run outside the map, before len serves as an index below.
  SetBits(point, len, false);
  Position at{point / _blen, point % _blen};
  Position& hint = points[static_cast<std::size_t>(len - 1)];
  if (at.block < hint.block || (at.block == hint.block && at.point < hint.point)) hint = at;
}

void DiskSpace::Fill(int32_t point, int32_t len) {
  SetBits(point, len, true);
}

void DiskSpace::Clear() {
  std::fill(_buf.begin(), _buf.end(), 0);
  std::fill(points.begin(), points.end(), Position{});
}

}  // namespace morvane::VirtualSystem
