// A contingent value, and the set of those of one class, with its stored form.

#include <algorithm>
#include <cstring>
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/field_groups.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

/// What one position of a contingent value allows.
struct Entry {
  qeltContingentValueType type = qeltContingentValueAny;
  Variant code;
  double minimum = 0;
  double maximum = 0;
};

class ContingentValue final : public Implements<IContingentValueEdit> {
 public:
  HRESULT get_ID(int32_t* id) override { return Answer(id, id_); }
  HRESULT put_ID(int32_t id) override { return Keep(id_, id); }
  HRESULT get_FieldGroupName(BSTR* name) override { return Answer(name, groupName_); }
  HRESULT get_SubtypeCode(int32_t* code) override { return Answer(code, subtype_); }
  HRESULT put_SubtypeCode(int32_t code) override { return Keep(subtype_, code); }
  HRESULT get_IsRetired(VARIANT_BOOL* retired) override { return Answer(retired, retired_); }
  HRESULT put_IsRetired(VARIANT_BOOL retired) override { return Keep(retired_, retired); }
  HRESULT get_ValueCount(int32_t* count) override { return AnswerCount(count, entries_); }

  HRESULT get_ValueType(int32_t position, qeltContingentValueType* type) override {
    RETURN_IF_FAILED(ClearOut(type));
    const Entry* entry = At(position);
    return entry ? Answer(type, entry->type) : E_INVALIDARG;
  }

  HRESULT get_Code(int32_t position, VARIANT* code) override {
    if (!code) return E_POINTER;
    const Entry* entry = At(position);
    if (!entry || entry->type != qeltContingentValueCode) return E_INVALIDARG;
    return Answer(code, entry->code);
  }

  HRESULT GetRange(int32_t position, double* minimum, double* maximum) override {
    if (!minimum || !maximum) return E_POINTER;
    const Entry* entry = At(position);
    if (!entry || entry->type != qeltContingentValueRange) return E_INVALIDARG;
    *minimum = entry->minimum;
    *maximum = entry->maximum;
    return S_OK;
  }

  /// Takes the group's name and makes one place, allowing anything, for each of its fields.
  HRESULT putref_FieldGroup(IFieldGroup* group) override {
    if (!group) return E_INVALIDARG;
    int32_t count = 0;
    RETURN_IF_FAILED(group->get_FieldCount(&count));
    RETURN_IF_FAILED(group->get_Name(&groupName_));
    entries_.resize(std::max(count, 0));
    return S_OK;
  }

  HRESULT SetAny(int32_t position) override {
    return Set(position, {.type = qeltContingentValueAny});
  }
  HRESULT SetNull(int32_t position) override {
    return Set(position, {.type = qeltContingentValueNull});
  }
  HRESULT SetCode(int32_t position, const VARIANT& code) override {
    return Set(position, {.type = qeltContingentValueCode, .code = Variant(code)});
  }
  HRESULT SetRange(int32_t position, double minimum, double maximum) override {
    return Set(position,
               {.type = qeltContingentValueRange, .minimum = minimum, .maximum = maximum});
  }

  // ---- What the set needs

  BString groupName_;
  int32_t id_ = -1;
  int32_t subtype_ = 0;
  bool retired_ = false;
  std::vector<Entry> entries_;

 private:
  const Entry* At(int32_t position) const {
    return position >= 0 && position < std::ssize(entries_) ? &entries_[position] : nullptr;
  }

  /// A position past the last grows the value; the places between allow anything.
  HRESULT Set(int32_t position, Entry entry) {
    if (position < 0) return E_INVALIDARG;
    if (position >= std::ssize(entries_)) entries_.resize(position + 1);
    entries_[position] = std::move(entry);
    return S_OK;
  }
};

// ---- The stored form: a version, then the values one after another, all little-endian.

constexpr uint32_t kFormatVersion = 1;

enum class CodeKind : uint8_t { kNull, kInt32, kInt64, kDouble, kText, kDate, kInt16 };

void WriteText(ByteWriter& out, TextView text) {
  out.Write<uint32_t>(static_cast<uint32_t>(text.size()));
  out.WriteText(text);
}

String ReadText(ByteReader& in) {
  const auto count = in.Read<uint32_t>();
  if (!in.Require(count, sizeof(char16_t))) return {};
  const std::span<const uint8_t> bytes = in.ReadBytes(uint64_t{count} * sizeof(char16_t));
  String text(count, u'\0');
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  return text;
}

bool WriteCode(ByteWriter& out, const Variant& code) {
  switch (code.vt) {
    case VT_EMPTY:
    case VT_NULL:
      out.Write<CodeKind>(CodeKind::kNull);
      return true;
    case VT_I2:
      out.Write<CodeKind>(CodeKind::kInt16);
      out.Write<int16_t>(code.iVal);
      return true;
    case VT_I4:
      out.Write<CodeKind>(CodeKind::kInt32);
      out.Write<int32_t>(code.lVal);
      return true;
    case VT_I8:
      out.Write<CodeKind>(CodeKind::kInt64);
      out.Write<int64_t>(code.llVal);
      return true;
    case VT_R4:
    case VT_R8:
      out.Write<CodeKind>(CodeKind::kDouble);
      out.Write<double>(code.AsDouble());
      return true;
    case VT_DATE:
      out.Write<CodeKind>(CodeKind::kDate);
      out.Write<double>(code.date);
      return true;
    case VT_BSTR:
      out.Write<CodeKind>(CodeKind::kText);
      WriteText(out, TextOf(code));
      return true;
    default:
      return false;
  }
}

Variant ReadCode(ByteReader& in) {
  switch (in.Read<CodeKind>()) {
    case CodeKind::kNull:
      return Variant::Null();
    case CodeKind::kInt16:
      return Variant(in.Read<int16_t>());
    case CodeKind::kInt32:
      return Variant(in.Read<int32_t>());
    case CodeKind::kInt64:
      return Variant(in.Read<int64_t>());
    case CodeKind::kDouble:
      return Variant(in.Read<double>());
    case CodeKind::kDate:
      return Variant::Date(in.Read<double>());
    case CodeKind::kText:
      return Variant(ReadText(in));
  }
  in.Fail();
  return {};
}

/// The size of the smallest value: id, subtype, flag, empty name and no entries.
constexpr size_t kSmallestValue = 4 + 4 + 1 + 4 + 4;

class ContingentValueSet final : public Implements<IContingentValueSet> {
 public:
  HRESULT Add(IContingentValue* value) override {
    ContingentValue* own = ImplementationOf<ContingentValue>(value);
    if (!own) return E_INVALIDARG;
    if (own->id_ <= 0 || Find(own->id_) != values_.end()) own->id_ = NextId();
    values_.emplace_back(own);
    return S_OK;
  }

  HRESULT Replace(IContingentValue* value) override {
    ContingentValue* own = ImplementationOf<ContingentValue>(value);
    if (!own) return E_INVALIDARG;
    const auto found = Find(own->id_);
    if (found == values_.end()) return E_INVALIDARG;
    *found = own;
    return S_OK;
  }

  HRESULT Delete(int32_t id) override {
    const auto found = Find(id);
    if (found == values_.end()) return E_INVALIDARG;
    values_.erase(found);
    return S_OK;
  }

  HRESULT RemoveAll() override {
    values_.clear();
    return S_OK;
  }

  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override { return Answer(empty, values_.empty()); }

  HRESULT get_ContingentValues(IEnumContingentValue** values) override {
    std::vector<IContingentValuePtr> list(values_.begin(), values_.end());
    return Answer(values, MakeObject<SimpleEnumerator2<IEnumContingentValue, IContingentValue>>(
                              std::move(list)));
  }

  HRESULT OnFieldInserted(TextView groupName, int32_t position) override {
    if (position < 0) return E_INVALIDARG;
    for (ContingentValue* value : InGroup(groupName)) {
      auto& entries = value->entries_;
      entries.insert(entries.begin() + std::min<ptrdiff_t>(position, std::ssize(entries)), Entry{});
    }
    return S_OK;
  }

  HRESULT OnFieldRemoved(TextView groupName, int32_t position) override {
    if (position < 0) return E_INVALIDARG;
    for (ContingentValue* value : InGroup(groupName)) {
      auto& entries = value->entries_;
      if (position < std::ssize(entries)) entries.erase(entries.begin() + position);
    }
    return S_OK;
  }

  /// A field that stays keeps its entry, wherever it moves; a new one allows anything.
  HRESULT OnFieldsChanged(TextView groupName, IEnumBSTR* oldFields, IEnumBSTR* newFields) override {
    if (!oldFields || !newFields) return E_INVALIDARG;
    std::vector<String> before, after;
    RETURN_IF_FAILED(ForEach(oldFields, [&](TextView name) { before.emplace_back(name); }));
    RETURN_IF_FAILED(ForEach(newFields, [&](TextView name) { after.emplace_back(name); }));
    for (ContingentValue* value : InGroup(groupName)) {
      std::vector<Entry> moved(after.size());
      for (size_t i = 0; i < after.size(); ++i) {
        const auto old = std::ranges::find_if(
            before, [&](const String& name) { return EqualsNoCase(name, after[i]); });
        const size_t from = old - before.begin();
        if (old != before.end() && from < value->entries_.size()) {
          moved[i] = value->entries_[from];
        }
      }
      value->entries_ = std::move(moved);
    }
    return S_OK;
  }

  HRESULT OnGroupDeleted(TextView groupName) override {
    std::erase_if(values_, [&](const ComPtr<ContingentValue>& value) {
      return EqualsNoCase(value->groupName_, groupName);
    });
    return S_OK;
  }

  HRESULT OnGroupRenamed(TextView oldName, TextView newName) override {
    for (ContingentValue* value : InGroup(oldName)) value->groupName_ = BString(newName);
    return S_OK;
  }

  HRESULT LoadFromStream(IUnknown* stream) override {
    const IMemoryBlobStreamPtr blob(stream);
    if (!blob) return E_INVALIDARG;
    uint8_t* memory = nullptr;
    uint32_t size = 0;
    RETURN_IF_FAILED(blob->get_Memory(&memory, &size));
    std::vector<ComPtr<ContingentValue>> read;
    ByteReader in(memory, memory ? size : 0);
    if (in.Read<uint32_t>() != kFormatVersion) return E_FAIL;
    const auto count = in.Read<uint32_t>();
    if (!in.Require(count, kSmallestValue)) return E_FAIL;
    for (uint32_t i = 0; i < count && in.Ok(); ++i) read.push_back(ReadValue(in));
    if (!in.Ok() || !in.AtEnd()) return E_FAIL;
    values_ = std::move(read);
    return S_OK;
  }

  HRESULT SaveToStream(IMemoryBlobStream* stream) override {
    if (!stream) return E_POINTER;
    ByteWriter out;
    out.Write<uint32_t>(kFormatVersion);
    out.Write<uint32_t>(static_cast<uint32_t>(values_.size()));
    for (const ComPtr<ContingentValue>& value : values_) {
      if (!WriteValue(out, *value)) return E_INVALIDARG;
    }
    return stream->ImportFromMemory(out.Bytes().data(), static_cast<uint32_t>(out.Size()));
  }

  /// `format` 0: `collection` is a `std::vector<IContingentValuePtr>`.
  HRESULT ReadFromCollection(int32_t format, void* collection) override {
    if (format != kVectorCollection) return E_INVALIDARG;
    if (!collection) return E_POINTER;
    RETURN_IF_FAILED(RemoveAll());
    for (const IContingentValuePtr& value :
         *static_cast<std::vector<IContingentValuePtr>*>(collection)) {
      RETURN_IF_FAILED(Add(value));
    }
    return S_OK;
  }

  HRESULT WriteToCollection(int32_t format, void* collection) override {
    if (format != kVectorCollection) return E_INVALIDARG;
    if (!collection) return E_POINTER;
    auto& list = *static_cast<std::vector<IContingentValuePtr>*>(collection);
    list.assign(values_.begin(), values_.end());
    return S_OK;
  }

 private:
  static constexpr int32_t kVectorCollection = kContingentValueVectorCollection;

  std::vector<ComPtr<ContingentValue>>::iterator Find(int32_t id) {
    return std::ranges::find_if(
        values_, [&](const ComPtr<ContingentValue>& value) { return value->id_ == id; });
  }

  std::vector<ContingentValue*> InGroup(TextView groupName) const {
    std::vector<ContingentValue*> found;
    for (const ComPtr<ContingentValue>& value : values_) {
      if (EqualsNoCase(value->groupName_, groupName)) found.push_back(value.Get());
    }
    return found;
  }

  int32_t NextId() const {
    int32_t highest = 0;
    for (const ComPtr<ContingentValue>& value : values_) highest = std::max(highest, value->id_);
    return highest + 1;
  }

  static bool WriteValue(ByteWriter& out, const ContingentValue& value) {
    out.Write<int32_t>(value.id_);
    out.Write<int32_t>(value.subtype_);
    out.Write<uint8_t>(value.retired_ ? 1 : 0);
    WriteText(out, value.groupName_);
    out.Write<uint32_t>(static_cast<uint32_t>(value.entries_.size()));
    for (const Entry& entry : value.entries_) {
      out.Write<int32_t>(entry.type);
      if (entry.type == qeltContingentValueCode && !WriteCode(out, entry.code)) return false;
      if (entry.type == qeltContingentValueRange) {
        out.Write<double>(entry.minimum);
        out.Write<double>(entry.maximum);
      }
    }
    return true;
  }

  static ComPtr<ContingentValue> ReadValue(ByteReader& in) {
    auto value = MakeObject<ContingentValue>();
    value->id_ = in.Read<int32_t>();
    value->subtype_ = in.Read<int32_t>();
    value->retired_ = in.Read<uint8_t>() != 0;
    value->groupName_ = BString(ReadText(in));
    const auto count = in.Read<uint32_t>();
    if (!in.Require(count, sizeof(int32_t))) return value;
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
      Entry entry{.type = static_cast<qeltContingentValueType>(in.Read<int32_t>())};
      switch (entry.type) {
        case qeltContingentValueAny:
        case qeltContingentValueNull:
          break;
        case qeltContingentValueCode:
          entry.code = ReadCode(in);
          break;
        case qeltContingentValueRange:
          entry.minimum = in.Read<double>();
          entry.maximum = in.Read<double>();
          break;
        default:
          in.Fail();
      }
      value->entries_.push_back(std::move(entry));
    }
    return value;
  }

  std::vector<ComPtr<ContingentValue>> values_;
};

const auto kValueRegistered = RegisterClass<ContingentValue>(kContingentValueClass);
const auto kSetRegistered = RegisterClass<ContingentValueSet>(kContingentValueSetClass);

}  // namespace
}  // namespace morvath
