/*
 * Serialises a sprite sheet into one buffer: the sheet's fields, a sprite count, then
 * variable-length sprite records that can only be walked in order.
 */
#include "tools/content/SpriteSheetWriter.h"

#include <stdexcept>

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

std::vector<uint8_t> WriteSpriteSheet(const SpriteSheet& sheet) {
  // The count is stored as a signed 16-bit number.
  if (sheet.sprites.size() > 32767) throw std::invalid_argument("a sprite sheet holds at most 32,767 sprites");
  BinaryWriter w;
  w.ShortString(sheet.guid);
  w.Int32(sheet.cellX).Int32(sheet.cellY);
  w.Int16(static_cast<int16_t>(sheet.sprites.size()));
  for (const SheetSprite& s : sheet.sprites) {
    w.ShortString(s.name);
    for (int64_t half : {s.guidLow, s.guidHigh}) {
      const auto u = static_cast<uint64_t>(half);
      // The low word goes first, so 0x1122334455667788 is written as 0x55667788, then 0x11223344.
      w.UInt32(static_cast<uint32_t>(u)).UInt32(static_cast<uint32_t>(u >> 32));
    }
    w.Int32(0);
    for (float v : s.rect) w.Float(v);
    for (float v : s.border) w.Float(v);
    for (float v : s.pivot) w.Float(v);
  }
  return w.Take();
}

}  // namespace morvane::tools
