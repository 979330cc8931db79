#pragma once

// A reader of AMF3 values and AMF0 packets, written from the published format and nothing else,
// to check what the AMF writer and serializer produce.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvath::amf {

struct Value;
using ValuePtr = std::shared_ptr<const Value>;

struct Value {
  enum Kind {
    kUndefined,
    kNull,
    kFalse,
    kTrue,
    kInteger,
    kDouble,
    kString,
    kDate,
    kArray,
    kObject,
    kBytes
  };
  Kind kind = kUndefined;
  double number = 0;  ///< integers, numbers and dates (milliseconds)
  std::string text;   ///< strings, and the class name of an object
  std::vector<ValuePtr> elements;
  std::vector<std::string> sealed;  ///< the traits' member names, in order
  bool dynamic = false;
  std::vector<std::pair<std::string, ValuePtr>> members;  ///< sealed, then dynamic, in order
  std::vector<uint8_t> bytes;
  int objectIndex = -1;  ///< the place in the object table

  /// The member's value; throws when there is none.
  const Value& operator[](const std::string& name) const;
  bool Has(const std::string& name) const;
  std::vector<std::string> MemberNames() const;
};

/// Reads AMF3 values from bytes, keeping the three reference tables across values. A reference
/// is resolved to the very object it names, so `a.get() == b.get()` tells that one refers to the
/// other.
class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  ValuePtr ReadValue();
  /// An AMF0 packet: version, headers (name, must-understand, value) and messages (target,
  /// response, body). A value behind the 0x11 marker is AMF3.
  struct Header {
    std::string name;
    bool mustUnderstand;
    ValuePtr value;
  };
  struct Message {
    std::string target, response;
    ValuePtr body;
  };
  struct Packet {
    int version;
    std::vector<Header> headers;
    std::vector<Message> messages;
  };
  Packet ReadPacket();

  bool AtEnd() const { return position_ == bytes_.size(); }
  size_t Position() const { return position_; }
  uint8_t Byte();
  uint16_t UInt16();
  uint32_t UInt32();
  uint32_t U29();
  double Double();
  std::string Amf0String();
  std::string Utf8Vr();

 private:
  ValuePtr ReadObject();
  ValuePtr ReadAmf0Value();

  struct Traits {
    std::string className;
    bool dynamic;
    std::vector<std::string> sealed;
  };

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  std::vector<std::string> strings_;
  std::vector<Traits> traits_;
  std::vector<ValuePtr> objects_;
};

/// Every value of the bytes, which must end exactly after the last.
std::vector<ValuePtr> DecodeAll(std::span<const uint8_t> bytes);

}  // namespace morvath::amf
