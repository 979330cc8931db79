#pragma once

// Copying, comparing and persisting a plain struct by one table of its members:
//
//     struct IndexState {
//       String name;
//       bool unique = false;
//
//       static constexpr auto Members() {
//         return std::tuple{Member{u"Name", &IndexState::name},
//                           Member{u"IsUnique", &IndexState::unique}};
//       }
//     };
//
// The order of the table is the order in a stream, and the names are those of the XML elements, so
// both are part of what is stored. A vector is one XML element for each of its entries. A member
// added once streams of a state were stored goes at the end of the table, with the stream version
// from which it is written (`since`): a stream of an older version leaves it at its default.

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

enum MemberTrait : uint8_t {
  kOwned = 0,       ///< objects in it are cloned for a copy
  kShared = 1,      ///< a copy refers to the same objects
  kUncompared = 2,  ///< no part of equality
  kCaseless = 4,    ///< a text that is compared without regard to case
};

template <class State, class T>
struct Member {
  const char16_t* name;
  T State::*field;
  uint8_t traits = kOwned;
  int16_t since = 1;  ///< the first stream version that holds the member
};

/// Calls `visit(member)` for each entry of the table.
template <class State, class Visit>
void ForEachMemberOf(Visit visit) {
  std::apply([&](const auto&... member) { (visit(member), ...); }, State::Members());
}

// Replaces the objects in a value by clones. One that cannot be cloned stays shared.

template <class T>
HRESULT Unshare(T&) {
  return S_OK;
}

HRESULT Unshare(Variant& value);

template <class Interface>
HRESULT Unshare(ComPtr<Interface>& object) {
  if (!Supports<IClone>(object)) return S_OK;
  const ComPtr<Interface> original = object;
  return CloneObject(original, &object);
}

template <class T>
HRESULT Unshare(std::vector<T>& values) {
  for (T& value : values) RETURN_IF_FAILED(Unshare(value));
  return S_OK;
}

// Equality by content.

template <class T>
bool SameContent(const T& a, const T& b) {
  return a == b;
}

/// NaN equals NaN.
bool SameContent(double a, double b);

/// Numbers and dates compare by their value, since storage does not keep their exact type.
bool SameContent(const Variant& a, const Variant& b);

template <class Interface>
bool SameContent(const ComPtr<Interface>& a, const ComPtr<Interface>& b) {
  return AreEqualObjects(a, b);
}

template <class T>
bool SameContent(const std::vector<T>& a, const std::vector<T>& b) {
  return std::ranges::equal(a, b, [](const T& x, const T& y) { return SameContent(x, y); });
}

/// Turns a memberwise copy into a deep one.
template <class State>
HRESULT UnshareMembers(State& state) {
  HRESULT result = S_OK;
  ForEachMemberOf<State>([&](const auto& member) {
    if (SUCCEEDED(result) && !(member.traits & kShared)) result = Unshare(state.*member.field);
  });
  return result;
}

template <class State>
bool SameMembers(const State& a, const State& b) {
  bool same = true;
  ForEachMemberOf<State>([&]<class Owner, class T>(const Member<Owner, T>& member) {
    if (!same || (member.traits & kUncompared)) return;
    if constexpr (std::is_same_v<T, String>) {
      if (member.traits & kCaseless) {
        same = EqualsNoCase(a.*member.field, b.*member.field);
        return;
      }
    }
    same = SameContent(a.*member.field, b.*member.field);
  });
  return same;
}

/// The version in front of the members in a stream: the newest that any member names.
template <class State>
int16_t MembersVersion() {
  int16_t newest = 1;
  ForEachMemberOf<State>([&](const auto& member) { newest = std::max(newest, member.since); });
  return newest;
}

template <class State>
HRESULT SaveMembers(const State& state, IStream* stream) {
  if (!stream) return E_POINTER;
  StreamWriter out(stream);
  out.Write(MembersVersion<State>());
  ForEachMemberOf<State>([&](const auto& member) { out.Write(state.*member.field); });
  return out.Result();
}

/// A stream of a version newer than the table knows is refused; one of an older version fills the
/// members that it holds.
template <class State>
HRESULT LoadMembers(State& state, IStream* stream) {
  if (!stream) return E_POINTER;
  StreamReader in(stream);
  const int16_t version = in.ReadVersion(MembersVersion<State>());
  ForEachMemberOf<State>([&](const auto& member) {
    if (member.since <= version) in.Read(state.*member.field);
  });
  return in.Result();
}

template <class State>
HRESULT SerializeMembers(const State& state, IXMLSerializeData* data, TextView typeName) {
  if (!data) return E_POINTER;
  XmlFormWriter out(data, typeName);
  ForEachMemberOf<State>([&](const auto& member) { out.Write(member.name, state.*member.field); });
  return out.Result();
}

/// A member without an element keeps its value.
template <class State>
HRESULT DeserializeMembers(State& state, IXMLSerializeData* data) {
  if (!data) return E_POINTER;
  XmlFormReader in(data);
  ForEachMemberOf<State>([&](const auto& member) { in.Read(member.name, state.*member.field); });
  return in.Result();
}

}  // namespace morvath
