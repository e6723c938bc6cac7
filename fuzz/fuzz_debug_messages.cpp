// Every debug-console decoder from arbitrary bytes: the first byte picks the key (a message or
// an enumeration of the schema), the rest is the payload. A decode either fails with its error
// or yields a message whose 8- and 16-bit fields are in range and that encodes again; the same
// bytes also go through the link's header dispatch.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <google/protobuf/io/coded_stream.h>

#include "debugconsole/link/DebugNetUser.h"
#include "debugconsole/proto/ProtoSerializer.h"

using namespace morvane::DataSet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t key = data[0] % ProtoDataSerializer::KeyCount;
  std::span<const uint8_t> payload(data + 1, size - 1);
  const auto& model = ProtoSerializer::Serializer();
  try {
    google::protobuf::io::CodedInputStream reader(payload.data(), static_cast<int>(payload.size()));
    reader.SetRecursionLimit(ProtoDataSerializer::MaxDepth);
    if (key >= 20) {
      model.DeserializeEnum(key, reader);
    } else {
      auto message = model.Deserialize(key, nullptr, reader);
      if (!message) __builtin_trap();
      if (auto* t = dynamic_cast<IpTransit*>(message.get())) {
        if (t->port() > 0xFFFF || t->cmdtype() > 0xFF || t->error() > 0xFFFF || t->datatype() > 0xFF) __builtin_trap();
      }
      ProtoSerializer::Serialize(*message);
    }
  } catch (const ProtoDecodeError&) {
  }
  std::vector<uint8_t> packet(data, data + size);
  NetLog::DebugNetUser user;
  user.Dispatch(packet, 0, static_cast<int32_t>(packet.size()));
  user.Dispatch(packet, 1, static_cast<int32_t>(packet.size()));  // past the end: dropped
  return 0;
}
