/*
 * Turns AMF bytes into a tree of Value nodes that tests can inspect. Everything is read through
 * Byte, which moves one shared position forward and throws at the end of the data, so truncated
 * input ends in std::out_of_range. The string, traits and object tables grow in the order in which
 * entries are met and references are indexes into them, so one Decoder has to read a stream from
 * its start. ReadPacket takes the AMF0 framing apart and leaves the values inside it to ReadValue.
 */
#include "serialize/amf_decoder.h"

#include <bit>

namespace morvath::amf {

const Value& Value::operator[](const std::string& name) const {
  // Searches in written order, so the first of two members with one name wins.
  for (const auto& [member, value] : members)
    if (member == name) return *value;
  throw std::out_of_range("no member " + name);
}

bool Value::Has(const std::string& name) const {
  for (const auto& member : members)
    if (member.first == name) return true;
  return false;
}

std::vector<std::string> Value::MemberNames() const {
  std::vector<std::string> names;
  for (const auto& member : members) names.push_back(member.first);
  return names;
}

uint8_t Decoder::Byte() {
  if (position_ >= bytes_.size()) throw std::out_of_range("past the end");
  return bytes_[position_++];
}

uint16_t Decoder::UInt16() {
  // The high byte is read in a statement of its own, because C++ doesn't fix the order in which
  // the operands of | are evaluated. 0x01 0x2C gives 300.
  const uint16_t high = Byte();
  return static_cast<uint16_t>(high << 8 | Byte());
}

uint32_t Decoder::UInt32() {
  const uint32_t high = UInt16();
  return high << 16 | UInt16();
}

// Up to three bytes give seven bits each, the top bit saying that more follow: 0x83 0x74 is 3 *
// 128 + 116 = 500.
uint32_t Decoder::U29() {
  uint32_t value = 0;
  for (int i = 0; i < 3; ++i) {
    const uint8_t next = Byte();
    value = value << 7 | (next & 0x7F);
    if (!(next & 0x80)) return value;
  }
  // A fourth byte counts with all eight bits, which makes 21 + 8 = 29.
  return value << 8 | Byte();
}

double Decoder::Double() {
  const uint64_t high = UInt32();
  return std::bit_cast<double>(high << 32 | UInt32());
}

std::string Decoder::Amf0String() {
  const uint16_t length = UInt16();
  std::string text;
  for (uint16_t i = 0; i < length; ++i) text.push_back(static_cast<char>(Byte()));
  return text;
}

std::string Decoder::Utf8Vr() {
  const uint32_t header = U29();
  // A clear low bit means a table index, and at() throws for one not yet filled. Otherwise the
  // rest is a length in bytes.
  if (!(header & 1)) return strings_.at(header >> 1);
  std::string text;
  for (uint32_t i = 0; i < header >> 1; ++i) text.push_back(static_cast<char>(Byte()));
  // The empty string takes no place in the table; storing it would shift the index of every later
  // string.
  if (!text.empty()) strings_.push_back(text);
  return text;
}

ValuePtr Decoder::ReadObject() {
  const uint32_t header = U29();
  if (!(header & 1)) return objects_.at(header >> 1);
  Traits traits;
  if (!(header & 2)) {
    // A copy, not a reference into the table: reading the members below may add traits and move
    // the table's storage.
    traits = traits_.at(header >> 2);
  } else {
    // For a header of 0x3B, bits 0 and 1 say that object and traits are written out, bit 2 is
    // clear, bit 3 means dynamic, and 0x3B >> 4 leaves 3 sealed names.
    if (header & 4) throw std::runtime_error("externalizable traits");
    traits.dynamic = (header & 8) != 0;
    traits.className = Utf8Vr();
    for (uint32_t i = 0; i < header >> 4; ++i) traits.sealed.push_back(Utf8Vr());
    traits_.push_back(traits);
  }
  auto object = std::make_shared<Value>();
  object->kind = Value::kObject;
  object->text = traits.className;
  object->sealed = traits.sealed;
  object->dynamic = traits.dynamic;
  object->objectIndex = static_cast<int>(objects_.size());
  // The object takes its place before its members are read, so objects nested in it get higher
  // indexes and may refer back to it.
  objects_.push_back(object);
  for (const std::string& name : traits.sealed) object->members.emplace_back(name, ReadValue());
  if (traits.dynamic) {
    for (std::string name = Utf8Vr(); !name.empty(); name = Utf8Vr())
      object->members.emplace_back(name, ReadValue());
  }
  return object;
}

ValuePtr Decoder::ReadValue() {
  auto value = std::make_shared<Value>();
  switch (const uint8_t marker = Byte()) {
    case 0x00:
      break;
    case 0x01:
      value->kind = Value::kNull;
      break;
    case 0x02:
      value->kind = Value::kFalse;
      break;
    case 0x03:
      value->kind = Value::kTrue;
      break;
    case 0x04: {
      value->kind = Value::kInteger;
      const uint32_t raw = U29();
      // Bit 28 is the sign: raw 0x1FFFFFFB is 536870907, and less 2^29 that is -5.
      value->number = raw & (1u << 28) ? int64_t{raw} - (int64_t{1} << 29) : int64_t{raw};
      break;
    }
    case 0x05:
      value->kind = Value::kDouble;
      value->number = Double();
      break;
    case 0x06:
      value->kind = Value::kString;
      value->text = Utf8Vr();
      break;
    case 0x08: {
      const uint32_t header = U29();
      if (!(header & 1)) return objects_.at(header >> 1);
      value->kind = Value::kDate;
      value->number = Double();
      value->objectIndex = static_cast<int>(objects_.size());
      objects_.push_back(value);
      break;
    }
    case 0x09: {
      const uint32_t header = U29();
      if (!(header & 1)) return objects_.at(header >> 1);
      value->kind = Value::kArray;
      value->objectIndex = static_cast<int>(objects_.size());
      // Registered before its contents, as objects are, to keep the indexes of nested values
      // right.
      objects_.push_back(value);
      for (std::string name = Utf8Vr(); !name.empty(); name = Utf8Vr())
        value->members.emplace_back(name, ReadValue());
      for (uint32_t i = 0; i < header >> 1; ++i) value->elements.push_back(ReadValue());
      break;
    }
    case 0x0A:
      return ReadObject();
    case 0x0C: {
      const uint32_t header = U29();
      if (!(header & 1)) return objects_.at(header >> 1);
      value->kind = Value::kBytes;
      // Bytes hold no nested values, so registering the array after reading them gives the same
      // index.
      for (uint32_t i = 0; i < header >> 1; ++i) value->bytes.push_back(Byte());
      value->objectIndex = static_cast<int>(objects_.size());
      objects_.push_back(value);
      break;
    }
    default:
      throw std::runtime_error("unknown marker " + std::to_string(marker));
  }
  return value;
}

ValuePtr Decoder::ReadAmf0Value() {
  // Only the switch to AMF3 is expected here.
  if (Byte() != 0x11) throw std::runtime_error("an AMF0 value that is not AMF3");
  return ReadValue();
}

Decoder::Packet Decoder::ReadPacket() {
  Packet packet;
  packet.version = UInt16();
  for (uint16_t count = UInt16(); count > 0; --count) {
    Header header;
    header.name = Amf0String();
    header.mustUnderstand = Byte() != 0;
    UInt32();  // the length, which may be unknown
    header.value = ReadAmf0Value();
    packet.headers.push_back(std::move(header));
  }
  for (uint16_t count = UInt16(); count > 0; --count) {
    Message message;
    message.target = Amf0String();
    message.response = Amf0String();
    UInt32();
    message.body = ReadAmf0Value();
    packet.messages.push_back(std::move(message));
  }
  return packet;
}

std::vector<ValuePtr> DecodeAll(std::span<const uint8_t> bytes) {
  Decoder decoder(bytes);
  std::vector<ValuePtr> values;
  while (!decoder.AtEnd()) values.push_back(decoder.ReadValue());
  return values;
}

}  // namespace morvath::amf
