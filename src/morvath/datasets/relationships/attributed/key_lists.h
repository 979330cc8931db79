#pragma once

// The key work of an attributed relationship class: from objects to their key texts, through the
// intermediate table to the keys of related objects, and from keys back to objects. Key texts are
// SQL literals as KivCoreUtil::ExtractKeyValue writes them, so they compare exactly, and a key that
// is null, never set or not writable has none.

#include <cstdint>
#include <functional>
#include <vector>

#include "morvath/core/containers/dynamic_string_hash.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_array.h"
#include "morvath/platform/framework/text/string_hash.h"

namespace morvath {

struct IObjectClass;
struct ISet;
struct ITable;

using KeyTexts = StringArray;
/// Objects by their key text.
using KeyObjectMap = qeltSystem::DynamicStringHash<IObjectPtr>;

/// The two ends of each relationship row that was walked, in the order of the rows.
struct KeyPairs {
  KeyTexts sources;
  KeyTexts targets;
};

/// How many keys one IN list holds.
inline constexpr size_t kKeysPerList = 100;
/// How many objects one chunk of a set holds.
inline constexpr int32_t kObjectsPerChunk = 100;

/// Hands `visit` the members of `objects`, from the first, in chunks of at most kObjectsPerChunk,
/// as many members as the set counts. A null member is passed over, and a chunk without members is
/// not handed out. A set that can't be read fails the walk rather than pass for one with fewer
/// members; a visit that answers anything but S_OK ends the walk with that answer.
HRESULT ForEachChunk(ISet* objects, const std::function<HRESULT(ISet* chunk)>& visit);

/// The key text of the value at `index`: S_FALSE, and empty, when the value is null or has no text.
/// The value is read once, and a failing read is the answer.
HRESULT KeyTextAt(IRowBuffer* row, int32_t index, String& text);
/// The same for an object's key field `fieldIndex` of its class now, read as
/// `KivCoreUtil::ReadKeyValue` reads it: where the object holds it, or else from storage.
HRESULT KeyTextOf(IRow* object, int32_t fieldIndex, String& text);

/// Adds the key of every object of the set, one entry per object, and enters each in `objects` when
/// given, where a later object with the same key replaces the earlier. The first member decides
/// where the field is; E_INVALIDARG when it is no object.
HRESULT GetObjectsKeys(ISet* objects, TextView keyField, KeyTexts& keys, KeyObjectMap* byKey);

/// Walks the intermediate table from the source keys to the target keys, in lists of at most
/// kKeysPerList. Each target key is added once, however many rows and lists find it; `pairs`, when
/// given, gets one entry for each row whose both keys have a text.
HRESULT GetRelatedKeys(ITable* intermediate, TextView sourceForeignKey, TextView targetForeignKey,
                       const KeyTexts& sourceKeys, KeyTexts& targetKeys, KeyPairs* pairs);

/// A new set of the rows of `objectClass` whose primary key is one of the keys, also when there are
/// none, and each entered in `byKey` when given.
HRESULT PrimaryKeysToObjectSet(IObjectClass* objectClass, TextView primaryKey, const KeyTexts& keys,
                               ISet** objects, KeyObjectMap* byKey);

/// The values of `field` in the remaining rows, each distinct one once, by its text: a text as it
/// stands, any other value converted without regard to the user's locale. Nulls are left out.
HRESULT DistinctKeyValues(ICursor* rows, TextView field, StringHash<Variant>& values);

/// Key texts, each distinct one once, in the order first met. They are not quoted, as the lookups
/// of ids by primary key take them.
class DistinctKeyTexts {
 public:
  /// Adds the text of the key at `index` unless it is null or held already. A failing read is the
  /// answer; else S_OK.
  HRESULT AddKeyOf(IRow* row, int32_t index);

  const KeyTexts& Keys() const { return keys_; }

 private:
  KeyTexts keys_;
  StringHash<bool> seen_;
};

/// The where clause of the rows whose `field` holds one of the keys: "=" for one key, else an IN
/// list. The keys must be SQL literals.
String KeyListClause(TextView field, const String* keys, size_t count);

}  // namespace morvath
