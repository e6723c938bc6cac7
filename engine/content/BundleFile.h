#pragma once
// The bundle container. A bundle file is
//   header   24 bytes, little-endian: "MVAB", u32 format version (1), u64 document length,
//            u64 payload length
//   document CBOR map (see below)
//   payload  raw bytes the document points into by offset and length
// The document:
//   { "name": bundle name,
//     "assets":  [ {"name": asset name, "object": index into objects}, ... ]   (asset order)
//     "objects": [ {"type": type name, "name": object name, "fields": {...}}, ... ] }
// Inside fields, {"$ref": i} names object i of this bundle, {"$bundle": b, "$asset": a} the asset a
// of the loaded bundle b, and {"$blob": [offset, length]} a run of payload bytes.
//
// Bundles arrive over the network, so the reader trusts nothing: every length is checked against
// what is really there, the document's nesting is bounded before it is parsed, and any fault
// raises BundleError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::content {

class BundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char BundleMagic[4] = {'M', 'V', 'A', 'B'};
inline constexpr uint32_t BundleFormatVersion = 1;
inline constexpr std::size_t BundleHeaderSize = 24;
// Deeper documents are refused before parsing (the parser recurses).
inline constexpr int MaxDocumentDepth = 64;

struct BundleAssetEntry {
  std::string name;
  std::size_t object = 0;
};

// A parsed bundle: the document and the bytes its blobs live in. Shared by the bundle and the
// objects still being made from it. Main thread, as every use of bundle data.
//
// Loading checks the whole document (its CBOR and every record's shape, the checks that decide
// whether a bundle loads at all) without building it; the document tree is built when an object
// is first made from the bundle. Most loaded bundles are dependencies or bundles of which only a
// few are ever opened, and building and freeing the tree was a fifth of each load.
struct BundleData {
  std::string name;
  std::vector<BundleAssetEntry> assets;
  std::span<const uint8_t> bytes;  // the whole file, held by storage
  std::shared_ptr<const void> storage;
  std::size_t payloadOffset = 0;
  std::size_t payloadLength = 0;

  std::size_t objectCount() const { return objectCount_; }
  // The document, built on first use (raises BundleError should it not build).
  const nlohmann::json& document() const;
  const nlohmann::json& object(std::size_t index) const;
  // The payload bytes of a {"$blob": [offset, length]} value; raises BundleError when the value
  // is not a blob or points outside the payload.
  std::span<const uint8_t> Blob(const nlohmann::json& value) const;

 private:
  friend std::shared_ptr<BundleData> ParseBundle(std::span<const uint8_t>, std::shared_ptr<const void>,
                                                 std::size_t);
  std::size_t objectCount_ = 0;
  std::size_t documentOffset_ = 0;
  std::size_t documentLength_ = 0;
  mutable bool documentBuilt_ = false;
  mutable nlohmann::json document_;
};

// Parses a whole bundle file image (header at `offset`). Raises BundleError.
std::shared_ptr<BundleData> ParseBundle(std::vector<uint8_t> bytes, std::size_t offset = 0);
// The same over bytes that `storage` keeps alive (a file read into a buffer that was never
// zero-filled first: a bundle load is mostly its read).
std::shared_ptr<BundleData> ParseBundle(std::span<const uint8_t> bytes, std::shared_ptr<const void> storage,
                                        std::size_t offset = 0);

// Builds the header for a document and payload of the given lengths (the writer uses it).
std::vector<uint8_t> MakeBundleHeader(uint64_t documentLength, uint64_t payloadLength);

// Checks that `data` is one well-formed CBOR item of definite lengths nested at most `maxDepth`
// deep, each length within the bytes, every map key a text string; raises BundleError otherwise.
void CheckCbor(std::span<const uint8_t> data, int maxDepth);

}  // namespace engine::content
