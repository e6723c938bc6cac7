#pragma once
// The debug console's type model over the generated message classes: every message and the two
// enumerations have a fixed key (their order is shared with the debug tool), and each key has
// one write and one read routine.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "debugconsole/proto/DataSet.pb.h"
#include "debugconsole/proto/NetLog.pb.h"

namespace google::protobuf::io {
class CodedInputStream;
class CodedOutputStream;
}  // namespace google::protobuf::io

namespace morvane::DataSet {

// A payload that is not one whole message of the expected type.
class ProtoDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProtoDataSerializer {
 public:
  static constexpr int32_t KeyCount = 22;
  static constexpr int32_t MaxDepth = 64;
  // The known types by key: 0 ProtoIntArgs ... 19 IpTransit, 20 the shader property kind,
  // 21 the log kind.
  static const std::array<std::type_index, KeyCount>& knownTypes();

  // The first model made sends libprotobuf's own log to the engine log.
  ProtoDataSerializer();
  virtual ~ProtoDataSerializer() = default;
  virtual bool SerializeDateTimeKind() const { return false; }
  // The key of a type, or -1 for a type the model does not know.
  virtual int32_t GetKeyImpl(std::type_index type) const;
  // Writes value's fields. A value whose type is not exactly the key's message is refused with
  // std::invalid_argument, as is a key outside the messages.
  virtual void Serialize(int32_t key, const google::protobuf::Message& value,
                         google::protobuf::io::CodedOutputStream& writer) const;
  // Keys 20 and 21: the enumeration's number as field 1 (a varint; nothing for 0).
  virtual void Serialize(int32_t key, int32_t enumValue, google::protobuf::io::CodedOutputStream& writer) const;
  // Reads one whole message for the key into value, or into a new message when value is null,
  // and returns it; null for a key outside the messages. Throws ProtoDecodeError on malformed
  // input, including 8- and 16-bit fields out of their range.
  virtual std::unique_ptr<google::protobuf::Message> Deserialize(int32_t key,
                                                                 std::unique_ptr<google::protobuf::Message> value,
                                                                 google::protobuf::io::CodedInputStream& reader) const;
  // Keys 20 and 21: field 1 read as the enumeration's number.
  virtual std::optional<int32_t> DeserializeEnum(int32_t key, google::protobuf::io::CodedInputStream& reader) const;
};

// Text fields travel as bytes; these convert at the boundary. Outgoing text is made valid UTF-8,
// incoming text has every invalid sequence replaced.
std::string WireText(std::string_view text);
std::string TextOf(const std::string& bytes);

// Decodes one whole message of type T from a payload window (at most MaxDepth levels of
// nesting); throws ProtoDecodeError.
void DecodeInto(google::protobuf::Message& message, std::span<const uint8_t> payload);
template <class T>
T Decode(std::span<const uint8_t> payload) {
  T message;
  DecodeInto(message, payload);
  return message;
}

}  // namespace morvane::DataSet
