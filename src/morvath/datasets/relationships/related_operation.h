#pragma once

// The records that carry one related-object operation to the chooser between its IN form and its
// keyset-join form, and back.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct ICursor;
struct IFIDSet;
struct IQueryFilter;
struct ISet;
struct IStringArray;
struct ITable;
struct IVariantArray;

/// The related-object operations that run in an IN form or a keyset-join form.
enum qeltRelatedOperation : int32_t {
  qeltDeleteRelationshipsForObjectSet = 0,
  qeltGetObjectsRelatedToObjectIds = 1,
  qeltGetObjectsRelatedToObjectSet = 2,
  qeltGetRelationshipsForObjectIds = 3,
  qeltGetRelationshipsForObjectSet = 4,
  qeltGetRelatedObjectIDsBasicEx = 5,
  qeltDetectNewRelationshipsEx = 6,
  qeltGetKeyFIDMapFromPrimaryKeys = 7,
  qeltGetFIDSetFromPrimaryKeys = 8,
  qeltGetObjectsRelatedToGlobalIds = 9,
  qeltGetObjectsRelatedToKeys = 10,
};

/// The name of an operation in logs and reports; empty for a value outside the enumeration.
TextView RelatedOperationLabel(qeltRelatedOperation operation);

/// Object ids and the key texts found for them.
using KeyFIDMap = std::unordered_map<String, int64_t, TextHash, TextHash>;

/// The inputs of one operation. Pointers are borrowed; each operation reads only its own fields.
struct RelatedOperationInput {
  ISet* objectSet = nullptr;                        ///< 0, 2, 4
  IFIDSet* objectIds = nullptr;                     ///< 1, 3
  qeltRelRole role = static_cast<qeltRelRole>(-1);  ///< 1, 3, 9, 10
  VARIANT_BOOL flag = 0;                            ///< 1, 3, 9, 10: recycling
  int32_t classId = -1;                             ///< 5, 6
  const std::vector<int64_t>* ids = nullptr;        ///< 5, 6
  VARIANT_BOOL idsFlag = 0;                         ///< 5, 6
  int64_t inputCount = 0;                           ///< 1, 3, 10
  ITable* keyTable = nullptr;                       ///< 7, 8
  String keyFieldName;                              ///< 7, 8
  const StringArray* keys = nullptr;                ///< 7, 8
  IStringArray* globalIds = nullptr;                ///< 9
  IVariantArray* keyValues = nullptr;               ///< 10
  IQueryFilter* filter = nullptr;                   ///< 10
  VARIANT_BOOL deleteFlag = 0;                      ///< 0: true keeps the keys
  TextView subFields;                               ///< 1
};

/// Where one operation puts its answer. The caller supplies the out pointers it needs.
struct RelatedOperationOutput {
  ISet** resultSet = nullptr;                  ///< 2
  ICursor** cursor = nullptr;                  ///< 1, 3, 4, 9, 10
  IFIDSet** idSet = nullptr;                   ///< 8
  std::vector<int64_t>* relatedIds = nullptr;  ///< 5, 6
  KeyFIDMap* keyMap = nullptr;                 ///< 7
};

}  // namespace morvath
