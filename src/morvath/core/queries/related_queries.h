#pragma once

// Reaching related rows by where clauses, without the relationship class's own query operations.

#include <cstdint>

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IFIDSet;
struct IQueryFilter;
struct IRelationshipClass;
struct IStringArray;

namespace KivCoreUtil {

/// The rows related to those of `ids`, which belong to the origin class for that role, and else to
/// the destination class. Fails when one of them has a null key.
HRESULT QueryRelatedUsingObjectIDs(IRelationshipClass* relationshipClass, IFIDSet* ids,
                                   qeltRelRole role, TextView subFields, VARIANT_BOOL recycling,
                                   ICursor** cursor);

/// The filters for attachments, and for the rows that they belong to. Global ids must be in
/// `originWhere` already: their presence only takes the object ids out of force.
///
/// The attachments must meet `attachmentWhere`, have one of `listValues` in the list field and
/// `singleValue` in the single-value field (-1 for none), and lie in the range. An empty argument
/// sets no condition, nor does a bound that is negative or no number; a maximum needs a minimum.
HRESULT BuildQueryAttachmentsFilters(IRelationshipClass* relationshipClass, IFIDSet* objectIds,
                                     IStringArray* globalIds, TextView originWhere,
                                     TextView attachmentWhere, IStringArray* listValues,
                                     TextView minimum, TextView maximum, TextView singleValue,
                                     int32_t rangeField, int32_t listField,
                                     int32_t singleValueField, IQueryFilter** originFilter,
                                     IQueryFilter** attachmentFilter);

}  // namespace KivCoreUtil

}  // namespace morvath
