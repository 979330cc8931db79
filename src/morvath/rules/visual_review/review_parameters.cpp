/*
 * Flattens a caller's nested property sets into records grouped by error type and class id. Both
 * entry points run the same template, Parse, which walks the entries and hands each of their
 * errors to ParseError; a form type supplies the key names and converts the object id or geometry.
 * Records go straight into the caller's map, so those read before a failure stay there and the map
 * is complete only on success. The kinds of the values are checked here, but not whether a class
 * or object with the given id exists.
 */
#include "morvath/rules/visual_review/review_parameters.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"

namespace morvath::AttributeRuleUtil::VisualReview {
namespace {

constexpr TextView kErrorType = u"errorType";
constexpr TextView kErrors = u"errors";
constexpr TextView kClassId = u"id";
constexpr TextView kErrorInfos = u"errorInfos";
constexpr TextView kAttributes = u"attributes";
constexpr TextView kErrorMessage = u"errorMessage";
constexpr TextView kSeverity = u"severity";

/// What one kind of record names: an object id, or a geometry.
struct FeatureForm {
  using Record = FeatureErrorData;
  static constexpr TextView kOne = u"objectId";
  static constexpr TextView kMany = u"objectIds";

  // Sets only the object id, because ParseError has already filled in the text and severity. The
  // id stays 64 bits wide here; WriteNewReviewError tests whether it fits the error table.
  static HRESULT Read(const VARIANT& value, Record& record) {
    const auto id = ToInt64(value);
    if (!id) return E_INVALIDARG;
    record.objectId = *id;
    return S_OK;
  }
};

struct MissingFeatureForm {
  using Record = MissingFeatureErrorData;
  static constexpr TextView kOne = u"geometry";
  static constexpr TextView kMany = u"geometries";

  // Takes a geometry of whatever type; ErrorShapeOf later insists on a point. A null, or an object
  // that is no geometry, is E_INVALIDARG.
  static HRESULT Read(const VARIANT& value, Record& record) {
    record.geometry = ObjectOf<IGeometry>(value);
    return record.geometry ? S_OK : E_INVALIDARG;
  }
};

HRESULT Property(IPropertySet& set, TextView name, Variant& value) {
  return set.GetProperty(name, &value);
}

/// Visits each element of the array, null ones included.
template <class Visit>
HRESULT ForEachEntry(IArray& array, Visit visit) {
  int32_t count = 0;
  RETURN_IF_FAILED(array.get_Count(&count));
  return ForEachIndex(count, [&](int32_t index) -> HRESULT {
    IUnknownPtr element;
    RETURN_IF_FAILED(array.get_Element(index, &element));
    return visit(element);
  });
}

/// The same for an array whose elements must be property sets: E_INVALIDARG for one that is not.
template <class Visit>
HRESULT ForEachPropertySet(IArray& array, Visit visit) {
  return ForEachEntry(array, [&](const IUnknownPtr& element) -> HRESULT {
    const IPropertySetPtr set(element);
    return set ? visit(*set) : E_INVALIDARG;
  });
}

// The number is assigned only on success; a value that does not convert is E_INVALIDARG.
HRESULT ReadInt32(IPropertySet& set, TextView name, int32_t& number) {
  Variant value;
  RETURN_IF_FAILED(Property(set, name, value));
  const auto converted = ToInt32(value);
  if (!converted) return E_INVALIDARG;
  number = *converted;
  return S_OK;
}

/// The elements of an array of values, held in a safe array or in one of the object model's
/// arrays; E_INVALIDARG for any other value.
HRESULT ElementsOfArray(const VARIANT& value, std::vector<Variant>& elements) {
  if (const SAFEARRAY* array = ArrayOf(value)) {
    // Only these four element types are taken; a safe array of strings, for example, is refused.
    // The elements themselves are not checked here, since Form::Read judges each one.
    switch (array->vt) {
      case VT_VARIANT:
        for (const VARIANT& element : ElementsOf<const VARIANT>(array))
          elements.emplace_back(element);
        return S_OK;
      case VT_I4:
        for (const int32_t id : ElementsOf<const int32_t>(array)) elements.emplace_back(id);
        return S_OK;
      case VT_I8:
        for (const int64_t id : ElementsOf<const int64_t>(array)) elements.emplace_back(id);
        return S_OK;
      case VT_UNKNOWN:
        for (IUnknown* element : ElementsOf<IUnknown* const>(array)) elements.emplace_back(element);
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }
  const IUnknownPtr object = ObjectOf(value);
  if (const IArrayPtr objects{object}) {
    return ForEachEntry(*objects, [&](const IUnknownPtr& item) {
      elements.emplace_back(item);
      return S_OK;
    });
  }
  // Asked before the 32-bit interface, so an object that offers both is read at full width.
  if (const ILongLongArrayPtr ids{object}) {
    std::vector<int64_t> items;
    RETURN_IF_FAILED(ReadAll(ids.Get(), items));
    for (const int64_t id : items) elements.emplace_back(id);
    return S_OK;
  }
  if (const ILongArrayPtr ids{object}) {
    std::vector<int32_t> items;
    RETURN_IF_FAILED(ReadAll(ids.Get(), items));
    for (const int32_t id : items) elements.emplace_back(id);
    return S_OK;
  }
  if (const IVariantArrayPtr values{object}) return ReadAll(values.Get(), elements);
  return E_INVALIDARG;
}

/// The error text and severity that "attributes" gives a record.
template <class Record>
HRESULT ReadAttributes(IPropertySet& owner, Record& record) {
  Variant value;
  RETURN_IF_FAILED(Property(owner, kAttributes, value));
  const IPropertySetPtr attributes = ObjectOf<IPropertySet>(value);
  if (!attributes) return E_INVALIDARG;
  Variant message;
  RETURN_IF_FAILED(Property(*attributes, kErrorMessage, message));
  // A null or empty message is allowed and gives an empty text; a value that ToText cannot convert
  // is refused.
  const auto text = IsNullOrEmpty(message) ? String() : ToText(message);
  if (!text) return E_INVALIDARG;
  record.errorText = *text;
  return ReadInt32(*attributes, kSeverity, record.severity);
}

template <class Form>
HRESULT ParseError(IPropertySet& error, std::vector<typename Form::Record>& records) {
  using Record = typename Form::Record;
  Variant infos;
  // The result is not tested because the key is optional: without it, or with a value that is not
  // an array, the error is read in its shared form below. An empty array still counts as present
  // and gives no records.
  error.GetProperty(kErrorInfos, &infos);
  if (const IArrayPtr infoArray = ObjectOf<IArray>(infos)) {
    return ForEachPropertySet(*infoArray, [&](IPropertySet& info) -> HRESULT {
      Record record;
      RETURN_IF_FAILED(ReadAttributes(info, record));
      Variant subject;
      RETURN_IF_FAILED(Property(info, Form::kOne, subject));
      RETURN_IF_FAILED(Form::Read(subject, record));
      records.push_back(std::move(record));
      return S_OK;
    });
  }

  Record shared;
  RETURN_IF_FAILED(ReadAttributes(error, shared));
  Variant subjects;
  RETURN_IF_FAILED(Property(error, Form::kMany, subjects));
  std::vector<Variant> elements;
  RETURN_IF_FAILED(ElementsOfArray(subjects, elements));
  for (const Variant& element : elements) {
    // Each record starts as a copy of the shared text and severity, and Read adds its own subject.
    // Object ids 7 and 9 with severity 2 give two records that differ only in the object id.
    Record record = shared;
    RETURN_IF_FAILED(Form::Read(element, record));
    records.push_back(std::move(record));
  }
  return S_OK;
}

template <class Form>
HRESULT Parse(IArray* parameters, ReviewErrors<typename Form::Record>& parsed) {
  if (!parameters) return E_INVALIDARG;
  return ForEachPropertySet(*parameters, [&](IPropertySet& entry) -> HRESULT {
    int32_t errorType = 0;
    RETURN_IF_FAILED(ReadInt32(entry, kErrorType, errorType));
    Variant errorsValue;
    RETURN_IF_FAILED(Property(entry, kErrors, errorsValue));
    const IArrayPtr errors = ObjectOf<IArray>(errorsValue);
    if (!errors) return E_INVALIDARG;
    // The type is not range-checked here; the insert functions decide what to do with it. Two
    // entries of one type share this map, and a class id listed twice appends to one vector: ids 7
    // and 9 for class 5, then id 12 for class 5 again, leave three records under 5.
    auto& byClass = parsed[static_cast<qeltVisualReviewErrorType>(errorType)];
    return ForEachPropertySet(*errors, [&](IPropertySet& error) -> HRESULT {
      int32_t classId = 0;
      RETURN_IF_FAILED(ReadInt32(error, kClassId, classId));
      return ParseError<Form>(error, byClass[classId]);
    });
  });
}

}  // namespace

HRESULT ParseFeatureErrorParameters(IArray* parameters, FeatureErrors& errors) {
  return Parse<FeatureForm>(parameters, errors);
}

HRESULT ParseMissingFeatureErrorParameters(IArray* parameters, MissingFeatureErrors& errors) {
  return Parse<MissingFeatureForm>(parameters, errors);
}

}  // namespace morvath::AttributeRuleUtil::VisualReview
