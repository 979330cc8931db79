#pragma once

// Whether features named by global ID are dirty in a utility network: through its dirty areas, or
// through the status bits of the associations that touch them. The lists of global IDs are read
// first list first; either may be null, which counts as empty. Global IDs are compared as exact
// strings, except where the database compares them in a query.

#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/safe_array.h"

namespace morvath {

struct IFeatureClass;
struct ITable;

namespace UtilityNetworkUtil {

// With both lists null these answer S_OK at once and leave `dirty` as it was.
/// The lists are one-dimensional arrays of BSTRs.
HRESULT HasDirtyFeature(IFeatureClass* dirtyAreas, SAFEARRAY* first, SAFEARRAY* second,
                        bool* dirty);
HRESULT HasDirtyFeature(IFeatureClass* dirtyAreas, IStringArray* first, IStringArray* second,
                        bool* dirty);
/// Whether an association row touching a feature is dirty for that side, or is itself dirty. An
/// association table without STATUS has nothing dirty.
HRESULT HasDirtyAssociation(ITable* associations, IStringArray* first, IStringArray* second,
                            bool* dirty);

// The dirty features as two parallel arrays: network source IDs and global IDs. After a failure
// neither is written.
/// Each global ID once, in ascending order, with the source ID of the last dirty area read for it;
/// E_UNEXPECTED for a dirty area without a source ID.
HRESULT get_DirtyFeaturesFromDirtyAreas(IFeatureClass* dirtyAreas, IStringArray* first,
                                        IStringArray* second, ILongArray** sourceIds,
                                        IStringArray** globalIds);
/// One entry for each association row that marks a feature, so a feature can come more than once;
/// an association row that is itself dirty is reported with the source ID 1.
HRESULT get_DirtyFeaturesOrObjectsFromAssociations(ITable* associations, IStringArray* first,
                                                   IStringArray* second, ILongArray** sourceIds,
                                                   IStringArray** globalIds);

// The two ways of the last. A file workspace is sent every ID in one list for each field, with the
// from-side results first, then the to-side, then the rows; the others are sent at most 1000
// distinct IDs a query, and each row's results follow the order of the rows.
HRESULT DirtyObjectsFromAssociationsPerField(ITable* associations, IStringArray* first,
                                             IStringArray* second, ILongArray** sourceIds,
                                             IStringArray** globalIds);
HRESULT DirtyObjectsFromAssociationsBatched(ITable* associations, IStringArray* first,
                                            IStringArray* second, ILongArray** sourceIds,
                                            IStringArray** globalIds);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
