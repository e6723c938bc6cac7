#include "engine/content/BundleFile.h"

#include <cstring>
#include <limits>

namespace engine::content {
namespace {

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

void CheckCbor(std::span<const uint8_t> data, int maxDepth) {
  // Items still expected at each open level; the outermost level expects exactly one item.
  std::vector<uint64_t> pending{1};
  std::size_t pos = 0;
  const std::size_t size = data.size();
  while (!pending.empty()) {
    if (pending.back() == 0) {
      pending.pop_back();
      continue;
    }
    --pending.back();
    if (pos >= size) Fail("document ends inside an item");
    const uint8_t initial = data[pos++];
    const int major = initial >> 5;
    const int info = initial & 0x1f;
    uint64_t arg = 0;
    if (info < 24) {
      arg = static_cast<uint64_t>(info);
    } else if (info <= 27) {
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
        if (arg > remaining) Fail("string longer than the document");
        pos += static_cast<std::size_t>(arg);
        break;
      case 4:
      case 5: {
        // Every item takes at least one byte, so a count beyond the bytes left cannot be real.
        const uint64_t items = major == 4 ? arg : arg * 2;
        if (arg > remaining || items > remaining) Fail("container larger than the document");
        if (items == 0) break;
        if (static_cast<int>(pending.size()) >= maxDepth) Fail("document nested too deeply");
        pending.push_back(items);
        break;
      }
      case 6:
        Fail("CBOR tags are not used");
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

const nlohmann::json& BundleData::object(std::size_t index) const {
  const auto& objects = document.at("objects");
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
  if (offset > payloadLength || length > payloadLength - offset) Fail("blob outside the payload");
  return std::span<const uint8_t>(bytes.data() + payloadOffset + offset, static_cast<std::size_t>(length));
}

std::shared_ptr<BundleData> ParseBundle(std::vector<uint8_t> bytes, std::size_t offset) {
  auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  const std::span<const uint8_t> view(*held);
  return ParseBundle(view, std::move(held), offset);
}

std::shared_ptr<BundleData> ParseBundle(std::span<const uint8_t> bytes, std::shared_ptr<const void> storage,
                                        std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < BundleHeaderSize) Fail("shorter than its header");
  const uint8_t* head = bytes.data() + offset;
  if (std::memcmp(head, BundleMagic, 4) != 0) Fail("not a bundle (bad magic)");
  const auto version = static_cast<uint32_t>(ReadLE(head + 4, 4));
  if (version != BundleFormatVersion) Fail("unknown format version " + std::to_string(version));
  const uint64_t docLength = ReadLE(head + 8, 8);
  const uint64_t payloadLength = ReadLE(head + 16, 8);
  const std::size_t available = bytes.size() - offset - BundleHeaderSize;
  if (docLength > available) Fail("document longer than the file");
  if (payloadLength > available - docLength) Fail("payload longer than the file");

  auto data = std::make_shared<BundleData>();
  const std::size_t docStart = offset + BundleHeaderSize;
  std::span<const uint8_t> doc(bytes.data() + docStart, static_cast<std::size_t>(docLength));
  CheckCbor(doc, MaxDocumentDepth);
  try {
    data->document = nlohmann::json::from_cbor(doc.begin(), doc.end(), true, true,
                                               nlohmann::json::cbor_tag_handler_t::error);
  } catch (const nlohmann::json::exception& e) {
    Fail(std::string("document: ") + e.what());
  }
  auto& d = data->document;
  if (!d.is_object()) Fail("document is not a map");
  if (auto it = d.find("name"); it != d.end()) {
    if (!it->is_string()) Fail("bundle name is not text");
    data->name = it->get<std::string>();
  }
  if (!d.contains("objects")) d["objects"] = nlohmann::json::array();
  const auto& objects = d["objects"];
  if (!objects.is_array()) Fail("objects is not a list");
  for (const auto& o : objects) {
    if (!o.is_object()) Fail("object record is not a map");
    auto type = o.find("type");
    if (type == o.end() || !type->is_string()) Fail("object record without a type");
    if (auto n = o.find("name"); n != o.end() && !n->is_string()) Fail("object name is not text");
    if (auto f = o.find("fields"); f != o.end() && !f->is_object()) Fail("object fields are not a map");
  }
  if (auto it = d.find("assets"); it != d.end()) {
    if (!it->is_array()) Fail("assets is not a list");
    for (const auto& a : *it) {
      if (!a.is_object()) Fail("asset entry is not a map");
      auto n = a.find("name");
      auto o = a.find("object");
      if (n == a.end() || !n->is_string()) Fail("asset entry without a name");
      if (o == a.end() || !o->is_number_unsigned() || o->get<uint64_t>() >= objects.size())
        Fail("asset entry without a valid object index");
      data->assets.push_back({n->get<std::string>(), static_cast<std::size_t>(o->get<uint64_t>())});
    }
  }
  data->payloadOffset = docStart + static_cast<std::size_t>(docLength);
  data->payloadLength = static_cast<std::size_t>(payloadLength);
  data->bytes = bytes;
  data->storage = std::move(storage);
  return data;
}

std::vector<uint8_t> MakeBundleHeader(uint64_t documentLength, uint64_t payloadLength) {
  std::vector<uint8_t> h(BundleHeaderSize);
  std::memcpy(h.data(), BundleMagic, 4);
  auto put = [&h](std::size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(4, BundleFormatVersion, 4);
  put(8, documentLength, 8);
  put(16, payloadLength, 8);
  return h;
}

}  // namespace engine::content
