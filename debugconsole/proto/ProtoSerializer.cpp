/*
 * Sizes a message first, then encodes it through the shared model into a buffer of exactly that
 * size.
 */
#include "debugconsole/proto/ProtoSerializer.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

namespace morvane::DataSet {

const ProtoDataSerializer& ProtoSerializer::Serializer() {
  static const ProtoDataSerializer model;
  return model;
}

std::optional<std::vector<uint8_t>> ProtoSerializer::Serialize(const google::protobuf::Message& message) {
  const int32_t key = Serializer().GetKeyImpl(typeid(message));
  const std::size_t size = message.ByteSizeLong();
  // Returns before the key is used, so an empty message of an unknown type gives nothing instead
  // of throwing.
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  {
    // The inner scope destroys the writer before bytes is returned.
    google::protobuf::io::ArrayOutputStream out(bytes.data(), static_cast<int>(size));
    google::protobuf::io::CodedOutputStream writer(&out);
    Serializer().Serialize(key, message, writer);
  }
  return bytes;
}

}  // namespace morvane::DataSet
