/*
 * Carries values between the script interpreter and VARIANTs in both directions. Push chooses by
 * variant type and recurses through arrays, dictionaries and objects; Read chooses by script type
 * and reports what can't cross as an HRESULT with a text. Features and geometries become host
 * objects, which keep under a hidden key only a number, the place of the held object in kept_, so
 * reading one back gives the very same object. The methods work on the interpreter's value stack,
 * where an index counted from the top has to be normalized before anything is pushed.
 */
#include "morvath/components/expression_engine/script_values.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "duktape.h"
#include "morvath/components/expression_engine/geometry_values.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

/// Nesting deeper than this is refused both ways, which also ends a value that holds itself.
constexpr int32_t kMaxDepth = 64;
/// No array longer than this crosses; a script can make a sparse one of any length.
constexpr double kMaxElements = 1 << 20;
/// The largest whole number that a double holds exactly.
constexpr double kMaxExactWhole = 9007199254740992.0;

// Arrays, so that the interpreter keeps them in its cache of literal keys.
/// The place in the run's list of kept objects of the object that a host object holds.
constexpr char kHostObjectKey[] = DUK_HIDDEN_SYMBOL("object");
/// The shape that SetGeometry gave a feature of the script, in place of its row's.
constexpr const char* kShapeKey = DUK_HIDDEN_SYMBOL("shape");

// Both kinds have fields and a shape; PushFeature and GeometryAt decide by the kind whether the
// row's current or its original values are read.
bool IsFeature(const ProfileValue& value) {
  return value.Kind() == ProfileKind::kFeature || value.Kind() == ProfileKind::kOriginalFeature;
}

// Each half of a surrogate pair is encoded as a unit of its own, in three bytes, which makes this
// CESU-8 and not UTF-8. U+00E9 becomes C3 A9, and U+1F600, held as D83D DE00, becomes ED A0 BD ED
// B8 80. The first byte of a text is thus never 80 to BF or FF, so the interpreter can't take it
// for a symbol, which it marks by such a byte.
void AppendCesu8(std::string& out, char16_t unit) {
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

/// The interpreter's strings are CESU-8, with the odd four-byte sequence of UTF-8.
String FromCesu8(const char* bytes, size_t length) {
  String text;
  // Four bytes give two units and shorter sequences give one, so the text never needs more units
  // than there are bytes.
  text.reserve(length);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes);
  const uint8_t* end = p + length;
  const auto continuation = [&](int32_t count) {
    uint32_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
      // A byte that doesn't continue the sequence is left unread and decoding resumes at it: C3 41
      // gives U+FFFD and then the letter A.
      if (p >= end || (*p & 0xC0) != 0x80) return uint32_t{0xFFFD};
      value = (value << 6) | (*p++ & 0x3F);
    }
    return value;
  };
  while (p < end) {
    const uint8_t lead = *p++;
    uint32_t code = 0xFFFD;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      // If the continuation fails, the lead's bits fall on bits that FFFD already has set, here
      // and in the three-byte form, so the code stays FFFD.
      code = ((lead & 0x1F) << 6) | continuation(1);
    } else if ((lead & 0xF0) == 0xE0) {
      code = ((lead & 0x0F) << 12) | continuation(2);
    } else if ((lead & 0xF8) == 0xF0) {
      code = ((lead & 0x07) << 18) | continuation(3);
    }
    // F0 9F 98 80 gives 1F600; less 10000 that is F600, whose upper ten bits are 3D and lower ten
    // bits 200, so the pair is D83D DE00.
    if (code >= 0x10000 && code <= 0x10FFFF) {
      code -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (code >> 10));
      text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      // A surrogate that came as three bytes passes through unchanged, so a pair written as two
      // such sequences is whole again in the UTF-16 text.
      text += static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code);
    }
  }
  return text;
}

bool IsWhole(double number) {
  // The finite test keeps out infinities, which equal their own truncation; the bound keeps the
  // cast to int64_t in NumberVariant within range.
  return std::isfinite(number) && std::trunc(number) == number &&
         std::abs(number) <= kMaxExactWhole;
}

// 3.0 gives a 32-bit 3, 2147483648 a 64-bit integer, and 2.5 and 1e300 stay doubles. Negative zero
// stays a double too, because an integer would lose its sign.
Variant NumberVariant(double number) {
  if (!IsWhole(number) || (number == 0 && std::signbit(number))) return Variant(number);
  if (number >= INT32_MIN && number <= INT32_MAX) return Variant(static_cast<int32_t>(number));
  return Variant(static_cast<int64_t>(number));
}

bool IsInstanceOf(duk_context* context, duk_idx_t index, const char* constructor) {
  index = duk_normalize_index(context, index);
  duk_get_global_string(context, constructor);
  // A global that is missing or holds a primitive gives false here, where duk_instanceof would
  // raise an error.
  const bool is = duk_is_object(context, -1) && duk_instanceof(context, index, -1);
  duk_pop(context);
  return is;
}

/// What Date.prototype.getTime gives for a date object.
double TimeOfDate(duk_context* context, duk_idx_t index) {
  index = duk_normalize_index(context, index);
  duk_get_global_string(context, "Date");
  duk_get_prop_string(context, -1, "prototype");
  // The method is taken from the prototype, so a getTime that the script put on the object itself
  // is not called.
  duk_get_prop_string(context, -1, "getTime");
  duk_dup(context, index);
  duk_call_method(context, 0);
  const double time = duk_to_number(context, -1);
  // The call has replaced the method and its receiver by the result, so what remains is the
  // constructor, the prototype and the result.
  duk_pop_3(context);
  return time;
}

}  // namespace

// For Name, NAME and Id, byUpper_ gets two spellings under NAME and one under ID, and alone_ marks
// only Id as true. The second pass has to wait for the first, since a name may get another
// spelling up to the last entry.
Spellings::Spellings(const std::vector<String>& written) {
  for (const String& spelling : written) {
    String upper = spelling;
    upper.MakeUpper();
    byUpper_[upper].push_back(spelling);
  }
  for (const auto& [upper, spellings] : byUpper_) {
    for (const String& spelling : spellings) alone_.try_emplace(spelling, spellings.size() == 1);
  }
}

// The views point into byUpper_, so they last only as long as this object. If the script writes
// Name and NAME, the library's Name gives NAME, its name gives both, and a name that the script
// doesn't write gives none.
std::vector<TextView> Spellings::OthersOf(TextView name) const {
  std::vector<TextView> others;
  // Most names are given as the script writes them, in its one spelling of them.
  if (const auto exact = alone_.find(name); exact != alone_.end() && exact->second) return others;
  String upper = name;
  upper.MakeUpper();
  const auto found = byUpper_.find(upper);
  if (found == byUpper_.end()) return others;
  for (const String& spelling : found->second) {
    if (TextView(spelling) != name) others.emplace_back(spelling);
  }
  return others;
}

void PushText(duk_hthread* context, TextView text) {
  // Names are short and most are ASCII, which is its own encoding.
  constexpr size_t kShort = 64;
  if (text.size() <= kShort &&
      std::ranges::all_of(text, [](char16_t unit) { return unit < 0x80; })) {
    char narrow[kShort];
    std::ranges::transform(text, narrow, [](char16_t unit) { return static_cast<char>(unit); });
    return (void)duk_push_lstring(context, narrow, text.size());
  }
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) AppendCesu8(bytes, unit);
  // The length is passed along, so a zero unit inside the text doesn't cut it short.
  duk_push_lstring(context, bytes.data(), bytes.size());
}

String TextAt(duk_hthread* context, int32_t index) {
  duk_size_t length = 0;
  if (duk_is_string(context, index)) {
    const char* bytes = duk_get_lstring(context, index, &length);
    return FromCesu8(bytes, length);
  }
  // The conversion replaces the value in its stack slot, so it is done on a copy and the caller's
  // value keeps its type. The text has to be taken before the pop, after which the interpreter may
  // free the bytes.
  duk_dup(context, index);
  const char* bytes = duk_safe_to_lstring(context, -1, &length);
  String text = FromCesu8(bytes, length);
  duk_pop(context);
  return text;
}

// Adds the zone's offset at that instant, so at one hour east of UTC 0 becomes 01:00 on 1 January
// 1970. Rounding down matters before 1970: -1500 ms lies in second -2, not -1. If the zone can't
// be found, the reading is that of UTC.
DATE LocalDateOfInstant(double milliseconds) {
  const auto seconds = static_cast<time_t>(std::floor(milliseconds / 1000));
  std::tm local{};
  const long offset = localtime_r(&seconds, &local) ? local.tm_gmtoff : 0;  // NOLINT: libc's type
  return ConvertFromJStime(static_cast<int64_t>(milliseconds) + int64_t{offset} * 1000);
}

// The second step matters near a change of offset. Say the clock goes from +1 to +2 hours at 01:00
// UTC, and the reading is 01:30 that day. Taken as UTC it falls after the change, so the first
// step subtracts two hours and gives 23:30; there the offset is still +1, and the second step
// gives 00:30 UTC, which is right.
double InstantOfLocalDate(DATE local) {
  const auto reading = static_cast<double>(ConvertToJStime(local));
  // The offset at the reading taken as UTC, then at the instant that gives.
  double instant = reading;
  for (int32_t step = 0; step < 2; ++step) {
    const auto seconds = static_cast<time_t>(std::floor(instant / 1000));
    std::tm parts{};
    const long offset = localtime_r(&seconds, &parts) ? parts.tm_gmtoff : 0;  // NOLINT
    instant = reading - static_cast<double>(offset) * 1000;
  }
  return instant;
}

void ScriptValues::PutNamed(int32_t target, TextView name) {
  target = duk_normalize_index(context_, target);
  for (const TextView other : spellings_.OthersOf(name)) {
    PushText(context_, other);
    duk_dup(context_, -2);
    // The other spellings are not enumerable, so a loop over the members, such as the one in
    // ReadObject, meets each name once. The call takes the key and the copy off the stack and
    // leaves the value on top for the next round.
    duk_def_prop(context_, target,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE |
                     DUK_DEFPROP_CLEAR_ENUMERABLE);
  }
  PushText(context_, name);
  // The key has to lie below its value. This comes last because it uses up the value that the loop
  // copies.
  duk_swap_top(context_, -2);
  duk_put_prop(context_, target);
}

// The object is referred to by its place and not by address, since kept_ may move its entries as
// it grows. Entries are only ever added, so a place stays valid for the whole run.
void ScriptValues::PushHostObject(IUnknown* object, HostKind kind) {
  duk_push_object(context_);
  duk_push_uint(context_, static_cast<duk_uint_t>(kept_.size()));
  duk_put_prop_literal(context_, -2, kHostObjectKey);
  kept_.push_back({IUnknownPtr(object), kind});
}

IUnknown* ScriptValues::HostObjectAt(int32_t index, HostKind& kind) const {
  kind = HostKind::kNone;
  if (!duk_is_object(context_, index)) return nullptr;
  duk_get_prop_literal(context_, index, kHostObjectKey);
  const bool isHeld = duk_is_number(context_, -1);
  const duk_uint_t place = isHeld ? duk_get_uint(context_, -1) : 0;
  duk_pop(context_);
  // A value without the key, or with a place outside the list, counts as no host object; kind then
  // stays kNone.
  if (!isHeld || place >= kept_.size()) return nullptr;
  const KeptObject& kept = kept_[place];
  if (kept.object) kind = kept.kind;
  return kept.object.Get();
}

void ScriptValues::Push(const VARIANT& value, int32_t depth) {
  if (depth > kMaxDepth)
    return (void)duk_error(context_, DUK_ERR_RANGE_ERROR, "value nested too deeply");
  // The array flag is combined with the element type, so it has to be tested before the switch,
  // none of whose cases would match.
  if (value.vt & VT_ARRAY) return PushArray(value, depth);
  switch (value.vt) {
    // The script sees one null for both, so an empty value that goes in and comes back is read as
    // VT_NULL.
    case VT_EMPTY:
    case VT_NULL:
      return duk_push_null(context_);
    case VT_BOOL:
      return duk_push_boolean(context_, value.boolVal != VARIANT_FALSE);
    case VT_BSTR:
      return PushText(context_, BstrView(value.bstrVal));
    case VT_DATE:
      return PushDate(value.date);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return PushObject(value.punkVal, depth);
    default:
      break;
  }
  // Script numbers are doubles, so a 64-bit integer beyond 2^53 may be rounded here. A type that
  // gives no number becomes null.
  if (const auto number = ToDouble(value)) return duk_push_number(context_, *number);
  duk_push_null(context_);
}

// A VARIANT date carries no zone and is taken as local time, whereas a script's Date is an
// instant.
void ScriptValues::PushDate(DATE local) {
  duk_get_global_string(context_, "Date");
  duk_push_number(context_, InstantOfLocalDate(local));
  duk_new(context_, 1);
}

// The first kind that fits decides, so a profile value is never tried as a geometry or a
// dictionary. An object of no known kind becomes null, not an error.
void ScriptValues::PushObject(IUnknown* object, int32_t depth) {
  if (!object) return duk_push_null(context_);
  if (const auto* profile = ImplementationOf<ProfileValue>(object)) return PushProfile(*profile);
  if (IGeometryPtr geometry(object); geometry) return PushGeometry(geometry);
  if (ITimestampOffsetPtr timestamp(object); timestamp) {
    double utc = 0;
    if (FAILED(timestamp->get_UtcDateTime(&utc))) return duk_push_null(context_);
    duk_get_global_string(context_, "Date");
    // This date is already in UTC, so it needs no zone conversion as in PushDate. The timestamp's
    // own offset is not passed on to the script.
    duk_push_number(context_, static_cast<double>(ConvertToJStime(utc)));
    duk_new(context_, 1);
    return;
  }
  if (IPropertySetPtr set(object); set) return PushDictionary(set, depth + 1);
  duk_push_null(context_);
}

void ScriptValues::PushArray(const VARIANT& value, int32_t depth) {
  const SafeArray array(value);
  duk_push_array(context_);
  const auto put = [&](const Variant& element, size_t at) {
    Push(element, depth + 1);
    duk_put_prop_index(context_, -2, static_cast<duk_uarridx_t>(at));
  };
  // The position runs on through all the loops, so the elements fill the script's array from 0
  // without gaps, whichever loop supplies them.
  size_t at = 0;
  for (const VARIANT& element : array.Elements<VARIANT>()) put(Variant(element), at++);
  for (const BSTR text : array.Elements<BSTR>()) put(Variant(BstrView(text)), at++);
  for (const double number : array.Elements<double>()) put(Variant(number), at++);
  for (const int32_t number : array.Elements<int32_t>()) put(Variant(number), at++);
  for (const int64_t number : array.Elements<int64_t>()) put(Variant(number), at++);
  for (IUnknown* object : array.Elements<IUnknown*>()) put(Variant(object), at++);
}

void ScriptValues::PushDictionary(IPropertySet* set, int32_t depth) {
  std::vector<NamedValue> properties;
  if (FAILED(ReadAll(set, properties))) {
    return (void)duk_error(context_, DUK_ERR_ERROR, "a dictionary could not be read");
  }
  duk_push_object(context_);
  for (const auto& [name, value] : properties) {
    // PushObject has already added one level, so a property set inside another costs two levels
    // where a nested array costs one.
    Push(value, depth + 1);
    PutNamed(-2, name);
  }
}

void ScriptValues::PushProfile(const ProfileValue& value) {
  switch (value.Kind()) {
    case ProfileKind::kFeature:
    case ProfileKind::kOriginalFeature:
      return PushFeature(value);
    case ProfileKind::kDictionary:
      return PushDictionary(IPropertySetPtr(value.Object()), 0);
    case ProfileKind::kFeatureSet:
    case ProfileKind::kDataStore:
      return PushHostObject(const_cast<ProfileValue*>(&value)->AsUnknown(), HostKind::kProfile);
  }
}

void ScriptValues::PushVariable(IUnknown* value, const ProfileValue* profile,
                                const std::vector<String>* only) {
  if (!profile) return Push(Variant(value));
  // The list of names matters for features only; any other profile value is pushed whole.
  if (only && IsFeature(*profile)) return PushFeature(*profile, only);
  PushProfile(*profile);
}

/// A feature's fields are its members; the shape is left to the geometry functions.
void ScriptValues::PushFeature(const ProfileValue& value, const std::vector<String>* only) {
  // The host object comes first and stays on top of the stack; each field is then pushed above it
  // and set as its member, hence the -2 below.
  PushHostObject(const_cast<ProfileValue*>(&value)->AsUnknown(), HostKind::kProfile);
  const IRowPtr row(value.Object());
  IFieldsPtr fields;
  int32_t count = 0;
  if (!row || FAILED(row->get_Fields(&fields)) || FAILED(fields->get_FieldCount(&count))) {
    return (void)duk_error(context_, DUK_ERR_ERROR, "the fields of a feature could not be read");
  }
  const bool original = value.Kind() == ProfileKind::kOriginalFeature;
  // Without this interface the current values are read, for an original feature as well.
  const IRowFieldChangesPtr changes = original ? IRowFieldChangesPtr(row) : nullptr;
  const auto pushField = [&](int32_t i) {
    IFieldPtr field;
    BString name;
    qeltFieldType type = qeltFieldTypeInteger;
    // Every early return here comes before anything is pushed, so a skipped field leaves the stack
    // as it was.
    if (FAILED(fields->get_Field(i, &field)) || FAILED(field->get_Name(&name)) ||
        FAILED(field->get_Type(&type))) {
      return;
    }
    if (type == qeltFieldTypeGeometry || type == qeltFieldTypeBlob || type == qeltFieldTypeRaster) {
      return;
    }
    Variant fieldValue;
    const HRESULT read = original && changes ? changes->get_OriginalValue(i, &fieldValue)
                                             : row->get_Value(i, &fieldValue);
    // A value that can't be read shows as null, and the rest of the feature is still usable.
    if (FAILED(read)) fieldValue = Variant::Null();
    Push(fieldValue, 1);
    PutNamed(-2, name.View());
  };
  if (!only) {
    for (int32_t i = 0; i < count; ++i) pushField(i);
    return;
  }
  // The fields that the script names are found by name, each once, rather than every field read.
  boost::container::small_vector<int32_t, 8> pushed;
  for (const String& read : *only) {
    int32_t index = -1;
    // The names are whatever the script reads, so one that is no field of this row is normal and
    // is passed over.
    if (FAILED(fields->FindField(read, &index)) || index < 0) continue;
    // Two spellings of a field lead to the same index, and PutNamed has already set all of them
    // the first time.
    if (std::ranges::find(pushed, index) != pushed.end()) continue;
    pushed.push_back(index);
    pushField(index);
  }
}

void ScriptValues::PushGeometry(IGeometry* geometry) {
  if (!geometry) return duk_push_null(context_);
  PushHostObject(geometry, HostKind::kGeometry);
  PutGeometryMembers(context_, -1, *geometry);
}

// A shape given by SetShapeOf goes before the row's own. Any object that isn't a host object is
// taken as a description, from whose members a new geometry is built.
IGeometryPtr ScriptValues::GeometryAt(int32_t index) {
  if (duk_is_null_or_undefined(context_, index)) return nullptr;
  HostKind kind = HostKind::kNone;
  IUnknown* object = HostObjectAt(index, kind);
  if (kind == HostKind::kGeometry) return IGeometryPtr(object);
  if (kind == HostKind::kProfile) {
    const auto* profile = ImplementationOf<ProfileValue>(object);
    IGeometryPtr shape;
    if (profile && IsFeature(*profile)) {
      HostKind shapeKind = HostKind::kNone;
      duk_get_prop_string(context_, index, kShapeKey);
      IUnknown* given = HostObjectAt(-1, shapeKind);
      // Undefined means that no shape was set, so the row's is used; null means that the shape was
      // taken away, so the answer is null. The pointer outlives the pop because kept_ holds the
      // object.
      const bool isGiven = !duk_is_undefined(context_, -1);
      duk_pop(context_);
      if (isGiven) return shapeKind == HostKind::kGeometry ? IGeometryPtr(given) : nullptr;
    }
    if (profile && profile->Kind() == ProfileKind::kFeature) {
      if (const IFeaturePtr feature(profile->Object()); feature) feature->get_Shape(&shape);
      return shape;
    }
    if (profile && profile->Kind() == ProfileKind::kOriginalFeature) {
      if (const IFeatureChangesPtr changes(profile->Object()); changes) {
        changes->get_OriginalShape(&shape);
      }
      return shape;
    }
    (void)duk_error(context_, DUK_ERR_TYPE_ERROR, "the value has no geometry");
  }
  String problem;
  IGeometryPtr made = GeometryFromMembers(context_, index, problem);
  // The text is passed as an argument and not as the format, so a percent sign in it is printed as
  // it stands.
  if (!made) (void)duk_error(context_, DUK_ERR_TYPE_ERROR, "%s", ToUtf8(problem).c_str());
  return made;
}

void ScriptValues::SetShapeOf(int32_t feature, IGeometry* geometry) {
  // The shape is pushed before the property is set, which would shift an index counted from the
  // top.
  feature = duk_normalize_index(context_, feature);
  HostKind kind = HostKind::kNone;
  const auto* profile = ImplementationOf<ProfileValue>(HostObjectAt(feature, kind));
  if (kind != HostKind::kProfile || !profile || !IsFeature(*profile)) {
    return (void)duk_error(context_, DUK_ERR_TYPE_ERROR, "only a feature has a geometry to set");
  }
  if (geometry) {
    PushGeometry(geometry);
  } else {
    // A stored null, unlike a missing property, tells GeometryAt not to fall back to the row.
    duk_push_null(context_);
  }
  duk_put_prop_string(context_, feature, kShapeKey);
}

HRESULT ScriptValues::Read(int32_t index, Variant& value, String& problem, int32_t depth) {
  // Undefined, or an index with nothing at it, leaves the value empty, while null gives VT_NULL,
  // so a caller can tell them apart.
  value.Clear();
  if (depth > kMaxDepth) {
    problem = u"The value is nested too deeply.";
    return E_INVALIDARG;
  }
  switch (duk_get_type(context_, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return S_OK;
    case DUK_TYPE_NULL:
      value = Variant::Null();
      return S_OK;
    case DUK_TYPE_BOOLEAN:
      value = Variant(duk_get_boolean(context_, index) != 0);
      return S_OK;
    case DUK_TYPE_NUMBER:
      value = NumberVariant(duk_get_number(context_, index));
      return S_OK;
    case DUK_TYPE_STRING:
      // The interpreter keeps a symbol as a text with a marker of its own, which means nothing
      // outside it.
      if (duk_is_symbol(context_, index)) {
        problem = u"A symbol can't be a result.";
        return E_INVALIDARG;
      }
      value = Variant(TextAt(context_, index));
      return S_OK;
    case DUK_TYPE_OBJECT:
      return ReadObject(index, value, problem, depth);
    // Plain buffers, pointers and light functions end up here.
    default:
      problem = u"The value is of a kind that the library does not take.";
      return E_INVALIDARG;
  }
}

// The order of the tests matters: host objects, functions, dates and arrays are all objects to the
// interpreter, and would otherwise be read member by member into a property set.
HRESULT ScriptValues::ReadObject(int32_t index, Variant& value, String& problem, int32_t depth) {
  index = duk_normalize_index(context_, index);
  HostKind kind = HostKind::kNone;
  if (IUnknown* object = HostObjectAt(index, kind)) {
    // The held object itself goes back, so members that the script changed on a feature don't
    // travel with it.
    value = Variant(object);
    return S_OK;
  }
  if (duk_is_function(context_, index)) {
    problem = u"A function can't be a result.";
    return E_INVALIDARG;
  }
  if (IsInstanceOf(context_, index, "Date")) {
    const double time = TimeOfDate(context_, index);
    // The time of an invalid date is NaN.
    if (!std::isfinite(time)) {
      value = Variant::Null();
      return S_OK;
    }
    const DATE local = LocalDateOfInstant(time);
    const DATE utc = ConvertFromJStime(static_cast<int64_t>(time));
    const auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
    // Dates count in days, so the difference times 1440 is the offset in minutes: 5.5 hours give
    // about 0.22917 days and 330 minutes. Rounding takes up the error of the day fractions.
    const auto offset = static_cast<int16_t>(std::lround((local - utc) * 24 * 60));
    if (!timestamp || FAILED(timestamp->put_DateTime(local)) ||
        FAILED(timestamp->put_Offset(offset))) {
      problem = u"A date could not be made.";
      return E_FAIL;
    }
    value = Variant(timestamp);
    return S_OK;
  }
  if (duk_is_array(context_, index)) return ReadArray(index, value, problem, depth);

  const IPropertySetPtr set = MakePropertySet();
  if (!set) return E_FAIL;
  // Only own enumerable members are listed, which leaves out the extra spellings from PutNamed.
  // Inside the loop the stack holds the enumerator, the key and the value, in that order.
  duk_enum(context_, index, DUK_ENUM_OWN_PROPERTIES_ONLY);
  while (duk_next(context_, -1, 1)) {
    Variant member;
    const String name = TextAt(context_, -2);
    RETURN_IF_FAILED(Read(-1, member, problem, depth + 1));
    duk_pop_2(context_);
    RETURN_IF_FAILED(set->SetProperty(name, member));
  }
  duk_pop(context_);
  value = Variant(set);
  return S_OK;
}

HRESULT ScriptValues::ReadArray(int32_t index, Variant& value, String& problem, int32_t depth) {
  duk_get_prop_string(context_, index, "length");
  const double length = duk_get_number(context_, -1);
  duk_pop(context_);
  // The length is checked before any memory is taken for it: setting element 5000000 of an empty
  // array makes the length 5000001, above the limit of 1048576. Written this way round, the test
  // refuses NaN as well.
  if (!(length >= 0 && length <= kMaxElements)) {
    problem = u"The array is too long.";
    return E_INVALIDARG;
  }
  std::vector<Variant> elements(static_cast<size_t>(length));
  for (size_t i = 0; i < elements.size(); ++i) {
    // A hole in a sparse array reads as undefined and gives an empty element.
    duk_get_prop_index(context_, index, static_cast<duk_uarridx_t>(i));
    RETURN_IF_FAILED(Read(-1, elements[i], problem, depth + 1));
    duk_pop(context_);
  }
  value = Variant::Array(elements);
  return S_OK;
}

}  // namespace morvath
