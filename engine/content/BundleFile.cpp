/*
 * Turns the bytes of a bundle into a BundleData in two stages. ParseBundle checks the header, runs
 * CheckCbor over the document and walks it with CborView, copying out only the names, the asset
 * table and the object count. The JSON tree is built later from the stored offsets, on the first
 * call of document(), which object() also goes through; Blob needs only the payload bounds. Format
 * faults surface as BundleError. MakeBundleHeader writes the layout that ParseBundle reads.
 */
#include "engine/content/BundleFile.h"

#include "engine/content/CborView.h"

#include <cstring>
#include <limits>

namespace engine::content {
namespace {

// Starts at the last byte, the most significant: 01 02 gives 0x0201. The caller must have checked
// that the bytes are there.
uint64_t ReadLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t ReadBE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

[[noreturn]] void Fail(const std::string& what) { throw BundleError("malformed bundle: " + what); }

}  // namespace

// Walks the items in a loop, with an explicit stack of counts in place of recursion. For {"a":
// [1]} the outer level expects 1 item, the map pushes a level of 2, and the list, met as the map's
// second item, pushes a level of 1; each level is popped once its count reaches zero.
void CheckCbor(std::span<const uint8_t> data, int maxDepth) {
  // Items still expected at each open level; the outermost level expects exactly one item. In a
  // map the keys are the items met while an even count is left.
  // The levels live on the stack up to the usual depth limit (this runs on every bundle load).
  struct Level {
    uint64_t pending;
    bool map;
  };
  // At least one level is needed whatever maxDepth says, because levels[0] is written
  // unconditionally.
  const std::size_t capacity = static_cast<std::size_t>(maxDepth > 1 ? maxDepth : 1);
  Level fixedLevels[MaxDocumentDepth];
  std::vector<Level> moreLevels;
  Level* levels = fixedLevels;
  if (capacity > static_cast<std::size_t>(MaxDocumentDepth)) {
    moreLevels.resize(capacity);
    levels = moreLevels.data();
  }
  std::size_t depth = 1;
  levels[0] = {1, false};
  std::size_t pos = 0;
  const std::size_t size = data.size();
  while (depth > 0) {
    Level& top = levels[depth - 1];
    if (top.pending == 0) {
      --depth;
      continue;
    }
    // Has to be read before the decrement. A map of one pair starts with 2 pending, so the key is
    // met at 2 and its value at 1.
    const bool key = top.map && top.pending % 2 == 0;
    --top.pending;
    if (pos >= size) Fail("document ends inside an item");
    const uint8_t initial = data[pos++];
    const int major = initial >> 5;
    const int info = initial & 0x1f;
    if (key && major != 3) Fail("map key is not text");
    uint64_t arg = 0;
    if (info < 24) {
      arg = static_cast<uint64_t>(info);
    } else if (info <= 27) {
      // info 24, 25, 26 and 27 give widths of 1, 2, 4 and 8 bytes.
      const int width = 1 << (info - 24);
      if (size - pos < static_cast<std::size_t>(width)) Fail("document ends inside an item head");
      arg = ReadBE(data.data() + pos, width);
      pos += static_cast<std::size_t>(width);
    } else {
      Fail("indefinite or reserved CBOR length");
    }
    const std::size_t remaining = size - pos;
    switch (major) {
      case 0:
      case 1:
        break;
      case 2:
      case 3:
        // Compares with the bytes left instead of adding to pos, since a huge length could wrap
        // the sum.
        if (arg > remaining) Fail("string longer than the document");
        pos += static_cast<std::size_t>(arg);
        break;
      case 4:
      case 5: {
        // Every item takes at least one byte, so a count beyond the bytes left cannot be real.
        const uint64_t items = major == 4 ? arg : arg * 2;
        // arg is tested on its own as well because doubling can wrap: a map count of 2^63 would
        // give 0 items and look empty.
        if (arg > remaining || items > remaining) Fail("container larger than the document");
        // An empty container opens no level, so it is accepted even at the depth limit.
        if (items == 0) break;
        // The outermost level counts too: with a maxDepth of 64, 63 non-empty containers may be
        // nested and the 64th is refused.
        if (depth >= capacity || static_cast<int>(depth) >= maxDepth) Fail("document nested too deeply");
        levels[depth++] = {items, major == 5};
        break;
      }
      case 6:
        Fail("CBOR tags are not used");
      // The bytes of a float were already passed as the head's argument, so nothing more is
      // skipped here.
      case 7:
        // false, true, null, half, single and double floats are what the writer emits.
        if (info < 20 || info == 23 || info == 24) Fail("unsupported CBOR simple value");
        break;
      default:
        Fail("bad CBOR item");
    }
  }
  if (pos != size) Fail("bytes after the document");
}

// Builds the tree once and caches it in mutable members without a lock. The flag is set last, so
// after a failed build the next call tries again and nobody gets a half-made tree. Returned
// references point into this cache and last as long as the BundleData.
const nlohmann::json& BundleData::document() const {
  if (!documentBuilt_) {
    const auto doc = bytes.subspan(documentOffset_, documentLength_);
    nlohmann::json built;
    try {
      built = nlohmann::json::from_cbor(doc.begin(), doc.end(), true, true, nlohmann::json::cbor_tag_handler_t::error);
    } catch (const nlohmann::json::exception& e) {
      Fail(std::string("document: ") + e.what());
    }
    if (!built.is_object()) Fail("document is not a map");
    // object() reads "objects" with at(), so a document without the list gets an empty one.
    if (!built.contains("objects")) built["objects"] = nlohmann::json::array();
    document_ = std::move(built);
    documentBuilt_ = true;
  }
  return document_;
}

const nlohmann::json& BundleData::object(std::size_t index) const {
  const auto& objects = document().at("objects");
  if (index >= objects.size()) Fail("object index " + std::to_string(index) + " out of range");
  return objects[index];
}

std::span<const uint8_t> BundleData::Blob(const nlohmann::json& value) const {
  if (!value.is_object()) Fail("blob reference is not a map");
  auto it = value.find("$blob");
  if (it == value.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_unsigned() ||
      !(*it)[1].is_number_unsigned())
    Fail("blob reference is not [offset, length]");
  const uint64_t offset = (*it)[0].get<uint64_t>();
  const uint64_t length = (*it)[1].get<uint64_t>();
  // Subtracting after the first test cannot wrap, while offset + length could. With a payload of
  // 100, offset 90 and length 20 fail because only 10 bytes remain.
  if (offset > payloadLength || length > payloadLength - offset) Fail("blob outside the payload");
  return std::span<const uint8_t>(bytes.data() + payloadOffset + offset, static_cast<std::size_t>(length));
}

std::shared_ptr<BundleData> ParseBundle(std::vector<uint8_t> bytes, std::size_t offset) {
  auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // The span points at the vector's contents, which stay put when the shared pointer is moved on
  // the next line.
  const std::span<const uint8_t> view(*held);
  return ParseBundle(view, std::move(held), offset);
}

std::shared_ptr<BundleData> ParseBundle(std::span<const uint8_t> bytes, std::shared_ptr<const void> storage,
                                        std::size_t offset) {
  // offset is compared first, so the subtraction cannot wrap.
  if (offset > bytes.size() || bytes.size() - offset < BundleHeaderSize) Fail("shorter than its header");
  const uint8_t* head = bytes.data() + offset;
  if (std::memcmp(head, BundleMagic, 4) != 0) Fail("not a bundle (bad magic)");
  const auto version = static_cast<uint32_t>(ReadLE(head + 4, 4));
  if (version != BundleFormatVersion) Fail("unknown format version " + std::to_string(version));
  const uint64_t docLength = ReadLE(head + 8, 8);
  const uint64_t payloadLength = ReadLE(head + 16, 8);
  const std::size_t available = bytes.size() - offset - BundleHeaderSize;
  if (docLength > available) Fail("document longer than the file");
  // docLength is known to fit by now, so the difference cannot wrap: with 100 bytes available and
  // a document of 60, a payload of 41 is refused. Bytes after the payload are tolerated.
  if (payloadLength > available - docLength) Fail("payload longer than the file");

  auto data = std::make_shared<BundleData>();
  const std::size_t docStart = offset + BundleHeaderSize;
  std::span<const uint8_t> doc(bytes.data() + docStart, static_cast<std::size_t>(docLength));
  CheckCbor(doc, MaxDocumentDepth);
  // The shape checks of every record, on the bytes: these decide whether the bundle loads; the
  // tree is built on first use. A key given twice counts with its last value, as in the tree.
  const CborView view(doc);
  const CborView::Item root = view.Head(0);
  if (root.major != 5) Fail("document is not a map");
  std::size_t top[3];
  // Each slot receives the position of the value for the key in the same place, or npos when the
  // key is absent.
  view.Lookup(root, {"name", "objects", "assets"}, top);
  if (top[0] != CborView::npos) {
    const CborView::Item n = view.Head(top[0]);
    if (n.major != 3) Fail("bundle name is not text");
    data->name = std::string(view.Text(n));
  }
  if (top[1] != CborView::npos) {
    const CborView::Item objects = view.Head(top[1]);
    if (objects.major != 4) Fail("objects is not a list");
    std::size_t pos = objects.content;
    for (uint64_t i = 0; i < objects.arg; ++i) {
      const CborView::Item o = view.Head(pos);
      if (o.major != 5) Fail("object record is not a map");
      std::size_t at[3];
      view.Lookup(o, {"type", "name", "fields"}, at);
      if (at[0] == CborView::npos || view.Head(at[0]).major != 3) Fail("object record without a type");
      if (at[1] != CborView::npos && view.Head(at[1]).major != 3) Fail("object name is not text");
      if (at[2] != CborView::npos && view.Head(at[2]).major != 5) Fail("object fields are not a map");
      // Lookup does not move pos, so the whole record is passed over to reach the next one.
      pos = view.Skip(pos);
    }
    // Set before the assets are read, because their indexes are checked against it. Without an
    // "objects" list it stays 0 and every asset entry is refused.
    data->objectCount_ = static_cast<std::size_t>(objects.arg);
  }
  if (top[2] != CborView::npos) {
    const CborView::Item assets = view.Head(top[2]);
    if (assets.major != 4) Fail("assets is not a list");
    // CheckCbor has already refused counts larger than the bytes left, which bounds this
    // allocation.
    data->assets.reserve(static_cast<std::size_t>(assets.arg));
    std::size_t pos = assets.content;
    for (uint64_t i = 0; i < assets.arg; ++i) {
      const CborView::Item a = view.Head(pos);
      if (a.major != 5) Fail("asset entry is not a map");
      std::size_t at[2];
      view.Lookup(a, {"name", "object"}, at);
      // The empty Item only stands in so that Head is not called with npos; the next test
      // therefore asks for npos again.
      const CborView::Item n = at[0] == CborView::npos ? CborView::Item{} : view.Head(at[0]);
      if (at[0] == CborView::npos || n.major != 3) Fail("asset entry without a name");
      const CborView::Item o = at[1] == CborView::npos ? CborView::Item{} : view.Head(at[1]);
      // Major type 0 is an unsigned integer, so negative indexes fail here. With 3 objects, index
      // 2 passes and 3 does not.
      if (at[1] == CborView::npos || o.major != 0 || o.arg >= data->objectCount_)
        Fail("asset entry without a valid object index");
      data->assets.push_back({std::string(view.Text(n)), static_cast<std::size_t>(o.arg)});
      pos = view.Skip(pos);
    }
  }
  data->documentOffset_ = docStart;
  data->documentLength_ = static_cast<std::size_t>(docLength);
  // The payload follows the document directly: with offset 0 and a document of 100 bytes it starts
  // at 124. Blob offsets count from here.
  data->payloadOffset = docStart + static_cast<std::size_t>(docLength);
  data->payloadLength = static_cast<std::size_t>(payloadLength);
  data->bytes = bytes;
  data->storage = std::move(storage);
  return data;
}

std::vector<uint8_t> MakeBundleHeader(uint64_t documentLength, uint64_t payloadLength) {
  std::vector<uint8_t> h(BundleHeaderSize);
  std::memcpy(h.data(), BundleMagic, 4);
  // Writes the low byte first, the order ReadLE expects: 256 becomes 00 01 followed by zeros.
  auto put = [&h](std::size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(4, BundleFormatVersion, 4);
  put(8, documentLength, 8);
  put(16, payloadLength, 8);
  return h;
}

}  // namespace engine::content
