/*
 * Packs animation descriptions into byte blobs. The clip writers fill a separate buffer for each
 * block, because records refer to offsets or slots in blocks that come later, and join the buffers
 * at the end. A first byte of 2 marks a curve clip and 1 a baked clip, which wraps the output of
 * WriteBakedPart for each part. States and bones are plain runs of fixed-size records without a
 * count.
 */
#include "tools/content/AnimationWriters.h"

#include <stdexcept>

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

std::vector<uint8_t> WriteCurveClip(uint16_t state, uint16_t frameCount, const std::vector<CurveBoneSpec>& bones) {
  const bool big = frameCount > 256;
  BinaryWriter keys;
  BinaryWriter curves;
  BinaryWriter table;
  uint32_t curveIndex = 0;
  for (const auto& b : bones) {
    if (b.curves.size() > 31) throw std::invalid_argument("a bone has at most 31 curves");
    // Bits 0-15 hold the bone's first curve, 16-20 the curve count (hence the limit of 31) and
    // 21-31 the target. First curve 3, 2 curves and target -1 give 0xFFE20003.
    const uint32_t entry = (curveIndex & 0xFFFF) | (static_cast<uint32_t>(b.curves.size()) << 16) |
                           (static_cast<uint32_t>(b.target) << 21);
    table.UInt32(entry);
    for (const auto& c : b.curves) {
      const uint32_t offset = static_cast<uint32_t>(keys.size());
      // Three bits of channel, bit 7 for wide, and above them the byte offset in the key block:
      // channel 2, wide, offset 5 gives 0x582.
      curves.Int32(static_cast<int32_t>((c.channel & 7) | (c.wide ? 0x80 : 0) | (offset << 8)));
      curves.Float(c.start).Float(c.scale);
      if (big)
        keys.UInt16(static_cast<uint16_t>(c.frames.size()));
      else
        keys.Byte(static_cast<uint8_t>(c.frames.size()));
      for (uint16_t f : c.frames) {
        if (big)
          keys.UInt16(f);
        else
          keys.Byte(static_cast<uint8_t>(f));
      }
      // No count of values is stored, so there must be as many values as frames.
      for (const auto& v : c.values) {
        if (c.channel == 1) {
          for (int k = 0; k < 4; ++k) keys.Int16(static_cast<int16_t>(v[k]));
        } else {
          for (int k = 0; k < 3; ++k) {
            if (c.wide)
              keys.Int24(static_cast<uint32_t>(v[k]));
            else
              keys.UInt16(static_cast<uint16_t>(v[k]));
          }
        }
      }
      ++curveIndex;
    }
  }
  BinaryWriter w;
  w.Byte(2).UInt16(state).UInt16(frameCount).UInt16(static_cast<uint16_t>(bones.size()));
  w.UInt16(static_cast<uint16_t>(curveIndex));
  // The header is 9 bytes, a bone entry 4 and a curve record 12, so with 2 bones and 3 curves the
  // keys begin at byte 53.
  w.Bytes(table.bytes()).Bytes(curves.bytes()).Bytes(keys.bytes());
  return w.Take();
}

std::vector<uint8_t> WriteBakedPart(const BakedPartSpec& part) {
  const uint32_t f = part.frameCount;
  BinaryWriter s16;
  BinaryWriter s24;
  BinaryWriter keyed;
  BinaryWriter channels;
  uint32_t slot16 = 0;
  uint32_t slot24 = 0;
  for (const auto& bone : part.bones) {
    for (const auto& c : bone) {
      uint32_t os = 0;
      if (c.form == 1 || c.form == 2) {
        if (c.stream.size() != f) throw std::invalid_argument("a stream holds one value per frame of its part");
        // Streams are numbered, not located by bytes: as all have f values, 16-bit slot i starts
        // at i * 2 * f in its block and a 24-bit one at i * 3 * f.
        os = c.form == 1 ? slot16++ : slot24++;
        for (uint32_t v : c.stream) {
          if (c.form == 1)
            s16.UInt16(static_cast<uint16_t>(v));
          else
            s24.Int24(v);
        }
      } else if (c.form >= 3) {
        // Keyed data varies in length, so here os is a byte offset into the keyed block.
        os = static_cast<uint32_t>(keyed.size());
        keyed.Byte(static_cast<uint8_t>(c.keys.size()));
        if (c.form == 3) {
          // The frame takes the top byte: frame 5 with value 0x1234 becomes 0x05001234.
          for (const auto& [frame, v] : c.keys) keyed.UInt32((static_cast<uint32_t>(frame) << 24) | (v & 0xFFFFFF));
        } else {
          for (const auto& k : c.keys) keyed.Byte(k.first);
          for (const auto& k : c.keys) keyed.UInt16(static_cast<uint16_t>(k.second));
        }
      }
      channels.Int32(static_cast<int32_t>((static_cast<uint32_t>(c.form) << 24) | (os & 0xFFFFFF)));
      channels.Float(c.start).Float(c.scale);
    }
  }
  // Offsets count from the start of the part, without padding: one bone has ten channels of 12
  // bytes, so its 16-bit streams start at 16 + 120 = 136.
  const uint32_t header = 16 + static_cast<uint32_t>(channels.size());
  const uint32_t o16 = header;
  const uint32_t o24 = o16 + static_cast<uint32_t>(s16.size());
  const uint32_t oKeyed = o24 + static_cast<uint32_t>(s24.size());
  BinaryWriter w;
  w.UInt16(static_cast<uint16_t>(part.bones.size())).UInt16(part.frameCount);
  w.Int32(static_cast<int32_t>(o16)).Int32(static_cast<int32_t>(o24)).Int32(static_cast<int32_t>(oKeyed));
  w.Bytes(channels.bytes()).Bytes(s16.bytes()).Bytes(s24.bytes()).Bytes(keyed.bytes());
  return w.Take();
}

std::vector<uint8_t> WriteBakedClip(uint16_t state, uint16_t frameCount, const std::vector<BakedPartSpec>& parts) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const auto& p : parts) bytes.push_back(WriteBakedPart(p));
  BinaryWriter w;
  w.Byte(1).UInt16(state).UInt16(frameCount);
  // The sizes come first so that a part can be found without reading those before it. The number
  // of parts is not written.
  for (const auto& b : bytes) w.UInt32(static_cast<uint32_t>(b.size()));
  for (const auto& b : bytes) w.Bytes(b);
  return w.Take();
}

std::vector<uint8_t> WriteStates(const std::vector<StateSpec>& states) {
  BinaryWriter w;
  for (const auto& s : states) {
    // The literal zeros hold places in the record; leaving one out would shift what follows, such
    // as speed at byte 24 and next at byte 28.
    w.Int32(s.state).Int16(0).Int16(s.clip).Int16(0).Int16(0);
    w.Float(s.length).Float(0).Float(0).Float(s.speed);
    w.Int16(s.next).Int16(0);
    w.Float(s.duration).Float(0).Float(s.offset);
  }
  return w.Take();
}

std::vector<uint8_t> WriteBones(const std::vector<BoneSpec>& bones) {
  BinaryWriter w;
  for (const auto& b : bones) {
    for (float v : b.pos) w.Float(v);
    for (float v : b.rot) w.Float(v);
    for (float v : b.scale) w.Float(v);
    // The ten floats fill 40 bytes, so these two values complete the 44.
    w.UInt16(b.cc).UInt16(b.os);
  }
  return w.Take();
}

}  // namespace morvane::tools
