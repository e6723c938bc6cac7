#pragma once
// Writer of the particle blob: the header of nine offsets, the directory (24-bit offset and
// 24-bit module mask per system), every system's module records, then the shared tables
// (curves, colour keys, alpha keys, burst lists, vertex-stream lists), each an unsigned 16-bit
// count and 24-bit entry offsets. A table without entries is left out (offset 0). Records are
// composed with ModuleRecordWriter from their header words and fields, byte by byte.
#include <cstdint>
#include <vector>

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

// A curve value as packed: the 2-bit mode and its data.
struct PackedCurve {
  int mode = 0;  // 0 constant, 1 curve, 2 two curves, 3 two constants
  float lower = 0.0f;
  float upper = 0.0f;  // the constant of mode 0
  uint16_t lowerCurve = 0;
  uint16_t upperCurve = 0;  // the curve of mode 1

  static PackedCurve Constant(float v) { return {0, 0.0f, v, 0, 0}; }
  static PackedCurve Curve(uint16_t index) { return {1, 0.0f, 0.0f, 0, index}; }
  static PackedCurve TwoCurves(uint16_t lo, uint16_t hi) { return {2, 0.0f, 0.0f, lo, hi}; }
  static PackedCurve TwoConstants(float lo, float hi) { return {3, lo, hi, 0, 0}; }
};

struct PackedColor {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A gradient value as packed: its one-byte header and, with `values`, the colours or indexes.
struct PackedGradient {
  int mode = 0;  // 0 colour, 1 gradient, 2 two colours, 3 two gradients
  bool fixedFirst = false;
  bool fixedSecond = false;
  bool values = false;
  PackedColor lower, upper;  // upper is the colour of mode 0
  uint16_t colorKeys1 = 0, alphaKeys1 = 0, colorKeys2 = 0, alphaKeys2 = 0;

  static PackedGradient Of(int mode, bool fixedFirst, bool fixedSecond, bool values) {
    PackedGradient g;
    g.mode = mode;
    g.fixedFirst = fixedFirst;
    g.fixedSecond = fixedSecond;
    g.values = values;
    return g;
  }
};

class ModuleRecordWriter {
 public:
  ModuleRecordWriter& U8(uint8_t v) { w_.Byte(v); return *this; }
  ModuleRecordWriter& I16(int16_t v) { w_.Int16(v); return *this; }
  ModuleRecordWriter& U16(uint16_t v) { w_.UInt16(v); return *this; }
  ModuleRecordWriter& U24(uint32_t v) { w_.Int24(v); return *this; }
  ModuleRecordWriter& I32(int32_t v) { w_.Int32(v); return *this; }
  ModuleRecordWriter& F32(float v) { w_.Float(v); return *this; }
  ModuleRecordWriter& Vec2(float x, float y) { return F32(x).F32(y); }
  ModuleRecordWriter& Vec3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  ModuleRecordWriter& Color(PackedColor c) { return U8(c.r).U8(c.g).U8(c.b).U8(c.a); }
  // The value's data only (its mode travels in the record's mode word).
  ModuleRecordWriter& Curve(const PackedCurve& c);
  // A whole-byte mode, then the value.
  ModuleRecordWriter& ByteModeCurve(const PackedCurve& c);
  ModuleRecordWriter& Gradient(const PackedGradient& g);

  std::size_t size() const { return w_.size(); }
  const std::vector<uint8_t>& bytes() const { return w_.bytes(); }

 private:
  BinaryWriter w_;
};

struct PackedKey {
  float time = 0, value = 0, inTangent = 0, outTangent = 0, inWeight = 0, outWeight = 0;
  uint8_t weightedMode = 0;
};
struct PackedColorKey {
  PackedColor color;
  float time = 0;
};
struct PackedAlphaKey {
  float time = 0;
  float alpha = 0;
};
struct PackedBurst {
  float time = 0;
  uint8_t countMode = 0;  // whole-byte mode
  PackedCurve count;
  uint16_t cycleCount = 0;
  float repeatInterval = 0;
  float probability = 0;
};

class ParticleBlobWriter {
 public:
  // Each returns the new entry's index in its table.
  uint16_t AddCurve(const std::vector<PackedKey>& keys);
  uint16_t AddColorKeys(const std::vector<PackedColorKey>& keys);
  uint16_t AddAlphaKeys(const std::vector<PackedAlphaKey>& keys);
  uint16_t AddBursts(const std::vector<PackedBurst>& bursts);
  uint16_t AddStreams(const std::vector<uint8_t>& codes);
  // A system of `mask` with its records (the main record first, then one per set bit in
  // ascending order). Returns the system's id.
  int AddSystem(uint32_t mask, const std::vector<uint8_t>& records);

  std::vector<uint8_t> Build() const;

 private:
  struct System {
    uint32_t mask;
    std::vector<uint8_t> records;
  };
  std::vector<System> systems_;
  std::vector<std::vector<uint8_t>> tables_[5];  // curves, colour keys, alpha keys, bursts, streams
};

}  // namespace morvane::tools
