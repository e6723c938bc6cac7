/*
 * Pins down the format shared with the debug tools: the exact bytes written, the number that
 * stands for each type, and how decoding treats unknown fields, values out of range, cut-off data,
 * deep nesting and invalid text. The tests encode messages through ProtoSerializer, or write and
 * join bytes by hand, and pass them to Decode.
 */
#include <gtest/gtest.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <string>
#include <vector>

#include "debugconsole/proto/ProtoSerializer.h"

namespace {

using namespace morvane::DataSet;
using Bytes = std::vector<uint8_t>;

// Turns "nothing to write" into an empty vector. A test that cares about the difference has to
// call Serialize itself.
Bytes Encode(const google::protobuf::Message& m) { return ProtoSerializer::Serialize(m).value_or(Bytes{}); }

// The encoding is locked byte for byte: the debug tools decode these bytes.
TEST(DebugSchema, GoldenBytes) {
  EngineLog emptyCondition;
  emptyCondition.set_condition("");
  // A condition set to empty text is still written, as tag 0x0A and length 0, and so differs from
  // one that was not set.
  EXPECT_EQ(Encode(emptyCondition), (Bytes{0x0A, 0x00}));  // kind error (0) is not written

  EXPECT_FALSE(ProtoSerializer::Serialize(EngineLog{}).has_value());  // nothing: a header-only message

  IpTransit transit;
  transit.set_ip(-1);
  // Protobuf extends a negative int32 to 64 bits, so -1 takes ten bytes after the tag 0x08.
  EXPECT_EQ(Encode(transit), (Bytes{0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));

  EngineLog info;
  info.set_condition("hi");
  info.set_type(3);
  EXPECT_EQ(Encode(info), (Bytes{0x0A, 0x02, 'h', 'i', 0x18, 0x03}));

  NetLog::ObjectTree node;  // activeSelf false and ins 0 carry nothing
  node.set_name("n");
  EXPECT_EQ(Encode(node), (Bytes{0x12, 0x01, 'n'}));
}

TEST(DebugSchema, EnumerationKeysWriteTheirNumberAsFieldOne) {
  const auto& model = ProtoSerializer::Serializer();
  for (int32_t key : {20, 21}) {
    for (auto [value, expected] : {std::pair{0, Bytes{}}, std::pair{3, Bytes{0x08, 0x03}}}) {
      std::string out;
      {
        // The coded stream hands its buffered bytes over when it is destroyed, so this scope has
        // to close before out is read.
        google::protobuf::io::StringOutputStream stream(&out);
        google::protobuf::io::CodedOutputStream writer(&stream);
        model.Serialize(key, value, writer);
      }
      EXPECT_EQ(Bytes(out.begin(), out.end()), expected) << key << " " << value;
      google::protobuf::io::CodedInputStream reader(reinterpret_cast<const uint8_t*>(out.data()),
                                                    static_cast<int>(out.size()));
      // Zero was written as no bytes at all, so an empty input has to read back as 0.
      EXPECT_EQ(model.DeserializeEnum(key, reader), value);
    }
  }
}

TEST(DebugSchema, KnownTypesKeepTheirKeys) {
  const auto& model = ProtoSerializer::Serializer();
  EXPECT_EQ(model.GetKeyImpl(typeid(NetLog::ProtoIntArgs)), 0);
  EXPECT_EQ(model.GetKeyImpl(typeid(NetLog::KeyValue)), 8);
  EXPECT_EQ(model.GetKeyImpl(typeid(EngineLog)), 16);
  EXPECT_EQ(model.GetKeyImpl(typeid(IpTransit)), 19);
  EXPECT_EQ(model.GetKeyImpl(typeid(NetLog::ShaderPropertyType)), 20);
  EXPECT_EQ(model.GetKeyImpl(typeid(LogType)), 21);
  // A type outside the model gets -1, which cannot be mistaken for a key because keys start at 0.
  EXPECT_EQ(model.GetKeyImpl(typeid(int)), -1);
  EXPECT_FALSE(model.SerializeDateTimeKind());

  std::string out;
  google::protobuf::io::StringOutputStream stream(&out);
  google::protobuf::io::CodedOutputStream writer(&stream);
  // Key 16 belongs to EngineLog. Another message under that key is refused before its bytes can be
  // taken for a log entry.
  EXPECT_THROW(model.Serialize(16, IpTransit{}, writer), std::invalid_argument);  // not exactly the key's type
}

TEST(DebugSchema, DecodingSkipsUnknownFieldsAndDropsThem) {
  NetLog::SetObjectInfo info;
  info.set_ins(7);
  info.set_key("k");
  const Bytes plain = Encode(info);
  Bytes withField9 = {0x48, 0x05};  // field 9, varint 5, before field 1
  // Put in front, the unknown field has to be skipped properly, or the known fields after it would
  // be misread.
  withField9.insert(withField9.end(), plain.begin(), plain.end());
  auto decoded = Decode<NetLog::SetObjectInfo>(withField9);
  EXPECT_EQ(decoded.ins(), 7);
  EXPECT_EQ(decoded.key(), "k");
  EXPECT_EQ(Encode(decoded), plain);  // the unknown field is not carried along
}

TEST(DebugSchema, HostilePayloadsAreRefused) {
  IpTransit wide;
  wide.set_cmdtype(256);  // an 8-bit field
  // 256 is a valid varint and encodes without complaint, but it is one more than 8 bits can hold.
  // The range is checked when decoding, and likewise for the port at 65536.
  EXPECT_THROW(Decode<IpTransit>(Encode(wide)), ProtoDecodeError);
  IpTransit widePort;
  widePort.set_port(65536);
  EXPECT_THROW(Decode<IpTransit>(Encode(widePort)), ProtoDecodeError);

  EXPECT_THROW(Decode<EngineLog>(Bytes{0x0A, 0x05, 'a'}), ProtoDecodeError);  // length past the window
  EXPECT_THROW(Decode<EngineLog>(Bytes{0x08}), ProtoDecodeError);            // truncated varint

  // Nesting deeper than 64 levels.
  NetLog::ObjectTree root;
  NetLog::ObjectTree* node = &root;
  // Each pass goes one level deeper, so 70 passes exceed the limit of 64, while the 60 further
  // down stay within it. Encoding accepts both.
  for (int i = 0; i < 70; ++i) node = node->add_child();
  const Bytes deep = Encode(root);
  EXPECT_THROW(Decode<NetLog::ObjectTree>(deep), ProtoDecodeError);
  NetLog::ObjectTree shallow;
  node = &shallow;
  for (int i = 0; i < 60; ++i) node = node->add_child();
  EXPECT_NO_THROW(Decode<NetLog::ObjectTree>(Encode(shallow)));
}

TEST(DebugSchema, InvalidUtf8TextIsReplacedNotFatal) {
  const Bytes payload = {0x0A, 0x03, 'a', 0xFF, 'b', 0x18, 0x02};
  auto log = Decode<EngineLog>(payload);
  // Decode lets the bad byte through and TextOf replaces it with U+FFFD, written EF BF BD. The
  // literal is split because "b" would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(TextOf(log.condition()), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(log.type(), 2);
  // 0xC3 opens a two-byte character that is cut off here, so WireText replaces it in the same way
  // before sending.
  EXPECT_EQ(WireText("x\xC3"), "x\xEF\xBF\xBD");
}

TEST(DebugSchema, RepeatedMessagesAppendAndScalarsReplace) {
  NetLog::ObjectInfo first;
  first.set_ins(1);
  first.add_coms()->set_key("a");
  NetLog::ObjectInfo second;
  second.set_ins(2);
  second.add_coms()->set_key("b");
  Bytes both = Encode(first);
  const Bytes more = Encode(second);
  both.insert(both.end(), more.begin(), more.end());
  // Protobuf reads two joined encodings as one merged message: the later ins, 2, replaces the 1,
  // and the coms entries line up in order.
  auto merged = Decode<NetLog::ObjectInfo>(both);
  EXPECT_EQ(merged.ins(), 2);
  ASSERT_EQ(merged.coms_size(), 2);
  EXPECT_EQ(merged.coms(1).key(), "b");
}

}  // namespace
