/*
 * Ties each known type to a key through one ordered table, and checks a message's exact class
 * against its key on writing and reading. DecodeInto is the payload path: it finds the key, parses
 * into a fresh message through Deserialize, and swaps the result into the caller's message only
 * after parsing and range checks succeed. Bad data throws ProtoDecodeError, while a message of the
 * wrong class throws std::invalid_argument.
 */
#include "debugconsole/proto/ProtoDataSerializer.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/wire_format_lite.h>

#include <limits>

#include "debugconsole/proto/ProtoSerializer.h"
#include "engine/core/Log.h"
#include "framework/strings/Utf8.h"

namespace morvane::DataSet {
namespace {

using google::protobuf::Message;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

// Keeps the order of the type list, so a type's position becomes its key.
template <class... T>
std::array<std::type_index, sizeof...(T)> TypesOf() {
  return {std::type_index(typeid(T))...};
}

// libprotobuf's own messages go to the engine log.
void ProtobufLog(google::protobuf::LogLevel level, const char* file, int line, const std::string& message) {
  const std::string text = "protobuf: " + message;
  if (level >= google::protobuf::LOGLEVEL_ERROR)
    engine::Log::Error(text);
  else
    engine::Log::Warning(text);
}

// The local static is initialized once, even when several threads make their first model together.
void InstallLogHandlerOnce() {
  static const bool installed = [] {
    google::protobuf::SetLogHandler(&ProtobufLog);
    return true;
  }();
  (void)installed;
}

// The 8- and 16-bit fields are uint32 on the wire; wider values are refused.
void CheckRanges(const Message& message) {
  auto check = [](uint32_t v, uint32_t max, const char* field) {
    if (v > max) throw ProtoDecodeError(std::string("field ") + field + " out of range: " + std::to_string(v));
  };
  if (auto* t = dynamic_cast<const IpTransit*>(&message)) {
    // A port of 65535 passes; 65536 throws.
    check(t->port(), 0xFFFF, "port");
    check(t->cmdtype(), 0xFF, "cmdType");
    check(t->error(), 0xFFFF, "error");
    check(t->datatype(), 0xFF, "dataType");
  } else if (auto* a = dynamic_cast<const IPAddr*>(&message)) {
    check(a->port(), 0xFFFF, "port");
  }
}

}  // namespace

ProtoDataSerializer::ProtoDataSerializer() { InstallLogHandlerOnce(); }

// The prototypes array in Deserialize must follow the same order for keys 0 to 19. Inserting a
// type in the middle would shift every later key.
const std::array<std::type_index, ProtoDataSerializer::KeyCount>& ProtoDataSerializer::knownTypes() {
  static const auto types =
      TypesOf<NetLog::ProtoIntArgs, NetLog::ProtoStringArgs, NetLog::ProtoByteArrArgs, NetLog::SetObjectState,
              NetLog::SetComState, NetLog::SetObjectInfo, NetLog::EnableRenderFeature, NetLog::ComInfo,
              NetLog::KeyValue, NetLog::ObjectInfo, NetLog::ObjectTree, NetLog::SceneObjectTree, NetLog::ShaderInfo,
              NetLog::ShaderKeyValue, BuildArgs, ABRecord, EngineLog, IPAddr, StringContent, IpTransit,
              NetLog::ShaderPropertyType, LogType>();
  return types;
}

int32_t ProtoDataSerializer::GetKeyImpl(std::type_index type) const {
  const auto& types = knownTypes();
  for (int32_t i = 0; i < KeyCount; ++i) {
    if (types[i] == type) return i;
  }
  return -1;
}

void ProtoDataSerializer::Serialize(int32_t key, const Message& value, CodedOutputStream& writer) const {
  if (key < 0 || key >= 20) throw std::invalid_argument("no message for key " + std::to_string(key));
  // typeid on the reference yields the object's actual class, so a message passed as its base type
  // is still matched exactly.
  if (std::type_index(typeid(value)) != knownTypes()[key])
    throw std::invalid_argument("unexpected sub-type: " + std::string(typeid(value).name()));
  value.SerializeToCodedStream(&writer);
}

void ProtoDataSerializer::Serialize(int32_t key, int32_t enumValue, CodedOutputStream& writer) const {
  if (key != 20 && key != 21) throw std::invalid_argument("no enumeration for key " + std::to_string(key));
  // DeserializeEnum starts from 0, so an omitted field reads back as the same value.
  if (enumValue == 0) return;
  // A tag is the field number shifted by three, combined with the wire type; varint is 0, so this
  // is 8.
  writer.WriteTag(1 << 3);  // field 1, varint
  // Negative numbers are extended to 64 bits, as protobuf does for enumerations, so -1 takes ten
  // bytes.
  writer.WriteVarint32SignExtended(enumValue);
}

// Takes ownership of value: when this throws, the message passed in is destroyed with it.
std::unique_ptr<Message> ProtoDataSerializer::Deserialize(int32_t key, std::unique_ptr<Message> value,
                                                          CodedInputStream& reader) const {
  if (key < 0 || key >= 20) return nullptr;
  if (!value) {
    static const std::array<const Message*, 20> prototypes = {
        &NetLog::ProtoIntArgs::default_instance(),   &NetLog::ProtoStringArgs::default_instance(),
        &NetLog::ProtoByteArrArgs::default_instance(), &NetLog::SetObjectState::default_instance(),
        &NetLog::SetComState::default_instance(),    &NetLog::SetObjectInfo::default_instance(),
        &NetLog::EnableRenderFeature::default_instance(), &NetLog::ComInfo::default_instance(),
        &NetLog::KeyValue::default_instance(),       &NetLog::ObjectInfo::default_instance(),
        &NetLog::ObjectTree::default_instance(),     &NetLog::SceneObjectTree::default_instance(),
        &NetLog::ShaderInfo::default_instance(),     &NetLog::ShaderKeyValue::default_instance(),
        &BuildArgs::default_instance(),              &ABRecord::default_instance(),
        &EngineLog::default_instance(),              &IPAddr::default_instance(),
        &StringContent::default_instance(),          &IpTransit::default_instance()};
    // New on a default instance makes an empty message of the same class, owned by value.
    value.reset(prototypes[key]->New());
  } else if (std::type_index(typeid(*value)) != knownTypes()[key]) {
    throw std::invalid_argument("unexpected sub-type: " + std::string(typeid(*value).name()));
  }
  // Merges: scalars read again replace, repeated fields append, nested messages merge.
  if (!value->MergePartialFromCodedStream(&reader) || !reader.ConsumedEntireMessage())
    throw ProtoDecodeError("malformed " + value->GetTypeName());
  // Fields this model does not know are accepted, then dropped so that they are not written out
  // again.
  value->DiscardUnknownFields();
  CheckRanges(*value);
  return value;
}

std::optional<int32_t> ProtoDataSerializer::DeserializeEnum(int32_t key, CodedInputStream& reader) const {
  if (key != 20 && key != 21) return std::nullopt;
  int32_t result = 0;
  // ReadTag returns 0 both at the end and on a bad tag; the ConsumedEntireMessage check after the
  // loop tells them apart. If field 1 repeats, the last value wins.
  while (uint32_t tag = reader.ReadTag()) {
    if (tag == (1 << 3)) {
      uint32_t v = 0;
      if (!reader.ReadVarint32(&v)) throw ProtoDecodeError("malformed enumeration");
      // ReadVarint32 keeps the low 32 bits of a ten-byte varint, so a sign-extended -1 comes back
      // as -1.
      result = static_cast<int32_t>(v);
    } else if (!google::protobuf::internal::WireFormatLite::SkipField(&reader, tag)) {
      throw ProtoDecodeError("malformed enumeration");
    }
  }
  if (!reader.ConsumedEntireMessage()) throw ProtoDecodeError("malformed enumeration");
  return result;
}

std::string WireText(std::string_view text) { return morvane::Framework::Utf8Sanitize(text); }
std::string TextOf(const std::string& bytes) { return morvane::Framework::Utf8Sanitize(bytes); }

void DecodeInto(Message& message, std::span<const uint8_t> payload) {
  // The reader takes its size as an int, so a larger payload would not survive the cast below.
  if (payload.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw ProtoDecodeError("payload too large");
  const ProtoDataSerializer& model = ProtoSerializer::Serializer();
  const int32_t key = model.GetKeyImpl(typeid(message));
  if (key < 0 || key >= 20) throw std::invalid_argument("not a debug message");
  CodedInputStream reader(payload.data(), static_cast<int>(payload.size()));
  // Deeper nesting makes the parse fail, which surfaces as ProtoDecodeError and bounds stack use.
  reader.SetRecursionLimit(ProtoDataSerializer::MaxDepth);
  // Parsing merges into its target, so a new message keeps old fields of the caller's out of the
  // result and leaves the caller's message unchanged on failure.
  std::unique_ptr<Message> target(message.New());
  target = model.Deserialize(key, std::move(target), reader);
  message.GetReflection()->Swap(&message, target.get());
}

}  // namespace morvane::DataSet
