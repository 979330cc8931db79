#pragma once

// The fields of the records of a network definition: each a private member with a getter named
// get_ and a setter named put_ after the field. Text is handed out as a copy and taken by value;
// values that own storage are handed out by constant reference.

#include <utility>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

#define MORVATH_NETWORK_FIELD(Type, Name, initial) \
 public:                                           \
  Type get_##Name() const { return Name##_; }      \
  void put_##Name(Type value) { Name##_ = value; } \
                                                   \
 private:                                          \
  Type Name##_ = initial;

#define MORVATH_NETWORK_TEXT(Name)                                         \
 public:                                                                   \
  ::morvath::String get_##Name() const { return Name##_; }                 \
  void put_##Name(::morvath::String value) { Name##_ = std::move(value); } \
                                                                           \
 private:                                                                  \
  ::morvath::String Name##_;

/// A value of its own: a copy is deep, and putting one leaves the caller's untouched.
#define MORVATH_NETWORK_VARIANT(Name, initial)                                   \
 public:                                                                         \
  const VARIANT& get_##Name() const { return Name##_; }                          \
  void put_##Name(const VARIANT& value) { Name##_ = ::morvath::Variant(value); } \
                                                                                 \
 private:                                                                        \
  ::morvath::Variant Name##_ = initial;

/// A list with its getter, an appender named in the singular and a reset that empties the list and
/// reserves room for a count.
#define MORVATH_NETWORK_LIST(Type, Plural, Singular)                         \
 public:                                                                     \
  const std::vector<Type>& get_##Plural() const { return Plural##_; }        \
  void put_##Singular(Type value) { Plural##_.push_back(std::move(value)); } \
  void reset##Plural(uint64_t count) {                                       \
    Plural##_.clear();                                                       \
    Plural##_.reserve(count);                                                \
  }                                                                          \
                                                                             \
 private:                                                                    \
  std::vector<Type> Plural##_;
