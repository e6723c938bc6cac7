#pragma once
// The one encoding entry of the debug console: a message to its bytes, or nothing when no
// field is written (the caller then sends the header alone). Each call encodes into its own
// buffer, so log threads never wait on one another here.
#include <cstdint>
#include <optional>
#include <vector>

#include "debugconsole/proto/ProtoDataSerializer.h"

namespace morvane::DataSet {

class ProtoSerializer {
 public:
  static std::optional<std::vector<uint8_t>> Serialize(const google::protobuf::Message& message);
  // The model, made on first use.
  static const ProtoDataSerializer& Serializer();
};

}  // namespace morvane::DataSet
