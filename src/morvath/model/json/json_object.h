#pragma once

#include <vector>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONArray;
struct IJSONValueObject;
struct IJSONWriter;
struct IPropertySet;

/// A JSON object. Members keep their order; adding under a name that is there replaces the value.
///
/// The `TryGet` lookups answer S_OK when they found the member, and S_FALSE when it is absent or
/// of another kind (null included): a number, flag or date is then left as it was, and a text,
/// variant or pointer is cleared. As a variant a value is VT_NULL, VT_BOOL, VT_I4, VT_I8 (only
/// beyond 32 bits), VT_R8, VT_BSTR, or VT_UNKNOWN for an object or array. Objects and arrays are
/// shared with their parent, not copied.
struct IJSONObject : IUnknown {
  static constexpr GUID kId = "{EEA70515-FA6B-4DEE-AB79-D7935BF3A838}"_guid;

  /// Replaces the members by those of the text. A failure says where, and changes nothing.
  virtual HRESULT ParseString(TextView json) = 0;
  /// The text without any blanks or line breaks between tokens.
  virtual HRESULT ToJSONString(BSTR* json) = 0;
  virtual HRESULT ToJSON(TextView name, IJSONWriter* writer) = 0;

  /// Whether lookups tell upper from lower case, as they do at first.
  virtual HRESULT get_CaseSensitiveNames(VARIANT_BOOL* sensitive) = 0;
  virtual HRESULT put_CaseSensitiveNames(VARIANT_BOOL sensitive) = 0;

  virtual HRESULT get_MemberCount(int32_t* count) = 0;
  /// Either out pointer may be null.
  virtual HRESULT GetMemberAt(int32_t index, BSTR* name, VARIANT* value) = 0;
  virtual HRESULT MemberExists(TextView name, VARIANT_BOOL* exists) = 0;
  /// False for a member that is absent.
  virtual HRESULT IsValueNull(TextView name, VARIANT_BOOL* isNull) = 0;

  /// Finds a member of any kind, null too.
  virtual HRESULT TryGetValue(TextView name, VARIANT* value) = 0;
  virtual HRESULT TryGetString(TextView name, BSTR* value) = 0;
  virtual HRESULT TryGetBoolean(TextView name, VARIANT_BOOL* value) = 0;
  /// Finds a whole number that fits, however it is written.
  virtual HRESULT TryGetInteger(TextView name, int32_t* value) = 0;
  virtual HRESULT TryGetInt64(TextView name, int64_t* value) = 0;
  virtual HRESULT TryGetDouble(TextView name, double* value) = 0;
  /// Finds milliseconds since 1970 began, or ISO 8601 text.
  virtual HRESULT TryGetDate(TextView name, DATE* value) = 0;
  virtual HRESULT TryGetObject(TextView name, IJSONObject** value) = 0;
  virtual HRESULT TryGetArray(TextView name, IJSONArray** value) = 0;

  /// Takes what `IJSONWriter::WriteVariant` takes.
  virtual HRESULT Add(TextView name, const VARIANT& value) = 0;
  virtual HRESULT AddString(TextView name, TextView value) = 0;
  virtual HRESULT AddBoolean(TextView name, VARIANT_BOOL value) = 0;
  virtual HRESULT AddInteger(TextView name, int32_t value) = 0;
  virtual HRESULT AddInt64(TextView name, int64_t value) = 0;
  virtual HRESULT AddSingle(TextView name, float value) = 0;
  virtual HRESULT AddDouble(TextView name, double value) = 0;
  /// Adds the milliseconds since 1970 began.
  virtual HRESULT AddDate(TextView name, DATE value) = 0;
  virtual HRESULT AddNull(TextView name) = 0;
  /// A null object or array adds a null member.
  virtual HRESULT AddJSONObject(TextView name, IJSONObject* value) = 0;
  virtual HRESULT AddJSONArray(TextView name, IJSONArray* value) = 0;
  /// Adds a new, empty object or array and hands it out.
  virtual HRESULT CreateMemberObject(TextView name, IJSONObject** value) = 0;
  virtual HRESULT CreateMemberArray(TextView name, IJSONArray** value) = 0;
  /// S_FALSE when there is no such member.
  virtual HRESULT RemoveMember(TextView name) = 0;
};
using IJSONObjectPtr = ComPtr<IJSONObject>;

/// A JSON object as the place where objects of the model write and read themselves.
struct IJSONObjectEx : Extends<IJSONObject> {
  static constexpr GUID kId = "{2BBE5286-7C65-4FE4-9D51-C9F2A764DC10}"_guid;

  /// Adds a new member object and lets the value write itself into it.
  virtual HRESULT AddValueObject(TextView name, IPropertySet* options, IJSONValueObject* value) = 0;
  /// Makes an object of the class registered under the type name and lets it read itself
  /// (`IJSONObjectSerialize`) from the member object. S_FALSE when there is no such member or
  /// class.
  virtual HRESULT TryGetObjectOfType(TextView name, TextView typeName, IPropertySet* options,
                                     IUnknown** object) = 0;
};
using IJSONObjectExPtr = ComPtr<IJSONObjectEx>;

/// A JSON array. Values and lookups are as in `IJSONObject`; an index outside the array is
/// E_INVALIDARG.
struct IJSONArray : IUnknown {
  static constexpr GUID kId = "{4ABE3BC0-6D3C-4FBA-9C55-C9AC7C32D9B1}"_guid;

  virtual HRESULT ParseString(TextView json) = 0;
  virtual HRESULT ToJSONString(BSTR* json) = 0;
  virtual HRESULT ToJSON(TextView name, IJSONWriter* writer) = 0;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Value(int32_t index, VARIANT* value) = 0;
  virtual HRESULT TryGetObject(int32_t index, IJSONObject** value) = 0;
  /// As `TryGetObject`, for a caller that only reads: the array need not keep the object, so that
  /// a walk over a large parsed array holds one element at a time. Changes to it may be lost.
  virtual HRESULT PeekObject(int32_t index, IJSONObject** value) = 0;
  virtual HRESULT TryGetArray(int32_t index, IJSONArray** value) = 0;
  /// Reads an array of vertices, each an array of at least two numbers, without making an object
  /// for any. `numbers` is replaced by `width` numbers for each vertex: NaN for those that are
  /// missing or null, and the surplus dropped. `widest`, which may be null, receives the length of
  /// the longest vertex. S_FALSE when the array holds anything else.
  virtual HRESULT TryGetVertices(int32_t width, std::vector<double>* numbers, int32_t* widest) = 0;

  virtual HRESULT Add(const VARIANT& value) = 0;
  virtual HRESULT AddString(TextView value) = 0;
  virtual HRESULT AddInt64(int64_t value) = 0;
  virtual HRESULT AddDouble(double value) = 0;
  virtual HRESULT AddJSONObject(IJSONObject* value) = 0;
  virtual HRESULT AddJSONArray(IJSONArray* value) = 0;
  virtual HRESULT CreateMemberObject(IJSONObject** value) = 0;
  virtual HRESULT CreateMemberArray(IJSONArray** value) = 0;
};
using IJSONArrayPtr = ComPtr<IJSONArray>;

}  // namespace morvath
