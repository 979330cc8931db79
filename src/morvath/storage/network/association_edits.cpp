// Making the associations of a utility network of the network module.

#include <vector>

#include "morvath/core/values/lists.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/storage/network/network_dataset.h"

namespace morvath::network {
namespace {

using namespace AssociationFields;

/// One association as it is stored.
struct StoredAssociation {
  // From 1 to 6 once ReadAssociations has filled it; the default 0 lies outside that range.
  int32_t type = 0;
  int32_t fromSource = -1;
  // Neither end's global ID is the zero GUID once the entry has passed ReadAssociations.
  GUID fromGlobalId{};
  int32_t fromTerminal = -1;
  int32_t toSource = -1;
  GUID toGlobalId{};
  int32_t toTerminal = -1;
  bool isContentVisible = false;
  double percentAlong = 0;
};

// The size must match exactly: with a count of 3, an array of 2 entries and one of 4 are both
// E_INVALIDARG.
HRESULT CheckCount(int32_t count, int32_t size) { return size == count ? S_OK : E_INVALIDARG; }

/// The arrays' entries, checked; E_INVALIDARG for an array that is missing or too short and for an
/// entry that can't be stored.
HRESULT ReadAssociations(int32_t count, ILongArray* types, IStringArray* globalIds,
                         ILongArray* fromSourceIds, IStringArray* fromGlobalIds,
                         ILongArray* fromTerminalIds, ILongArray* toSourceIds,
                         IStringArray* toGlobalIds, ILongArray* toTerminalIds,
                         ILongArray* isContentVisible, IDoubleArray* percentAlong,
                         std::vector<StoredAssociation>& associations) {
  // The ten arrays run in parallel, entry i of each describing association i, so none of them is
  // optional, not even for associations without terminals or a percentage.
  if (!types || !globalIds || !fromSourceIds || !fromGlobalIds || !fromTerminalIds ||
      !toSourceIds || !toGlobalIds || !toTerminalIds || !isContentVisible || !percentAlong) {
    return E_INVALIDARG;
  }
  std::vector<int32_t> typeList, fromSources, fromTerminals, toSources, toTerminals, visible;
  // The associations' own IDs are read just to be checked below; StoredAssociation has no place
  // for them and Store writes none.
  std::vector<String> ownIds, fromIds, toIds;
  std::vector<double> percents;
  RETURN_IF_FAILED(ReadAll(types, typeList));
  RETURN_IF_FAILED(ReadAll(globalIds, ownIds));
  RETURN_IF_FAILED(ReadAll(fromSourceIds, fromSources));
  RETURN_IF_FAILED(ReadAll(fromGlobalIds, fromIds));
  RETURN_IF_FAILED(ReadAll(fromTerminalIds, fromTerminals));
  RETURN_IF_FAILED(ReadAll(toSourceIds, toSources));
  RETURN_IF_FAILED(ReadAll(toGlobalIds, toIds));
  RETURN_IF_FAILED(ReadAll(toTerminalIds, toTerminals));
  RETURN_IF_FAILED(ReadAll(isContentVisible, visible));
  RETURN_IF_FAILED(ReadAll(percentAlong, percents));
  // Comparing all ten sizes before the loop is what keeps the indexing by i below within bounds.
  for (const size_t size :
       {typeList.size(), ownIds.size(), fromSources.size(), fromIds.size(), fromTerminals.size(),
        toSources.size(), toIds.size(), toTerminals.size(), visible.size(), percents.size()}) {
    RETURN_IF_FAILED(CheckCount(count, static_cast<int32_t>(size)));
  }
  for (int32_t i = 0; i < count; ++i) {
    StoredAssociation association;
    association.type = typeList[i];
    // The types accepted are 1 to 6, so 0 and 7 both end the call with E_INVALIDARG.
    if (association.type < 1 || association.type > 6) return E_INVALIDARG;
    // The network gives each new association its global ID.
    if (ParseGuid(ownIds[i]).value_or(GUID{}) != GUID{}) return E_INVALIDARG;
    // The ends are held to a stricter rule than the association's own ID above. There, text that
    // doesn't parse counts as the zero GUID and passes; here, unreadable text and the zero GUID
    // are both refused, since an end has to name a feature.
    const auto from = ParseGuid(fromIds[i]);
    const auto to = ParseGuid(toIds[i]);
    if (!from || !to || *from == GUID{} || *to == GUID{}) return E_INVALIDARG;
    association.fromSource = fromSources[i];
    association.fromGlobalId = *from;
    association.fromTerminal = fromTerminals[i];
    association.toSource = toSources[i];
    association.toGlobalId = *to;
    association.toTerminal = toTerminals[i];
    // Any nonzero number counts as visible, so both 1 and -1 become true.
    association.isContentVisible = visible[i] != 0;
    association.percentAlong = percents[i];
    // After a failure at a later index the vector still holds the entries before it; the caller
    // drops it in that case.
    associations.push_back(association);
  }
  return S_OK;
}

// Writes one value by field name. The index is looked up anew on each call, so nothing here
// depends on the order of the table's fields. A failing lookup is passed on, while a negative
// index from a successful one counts as an absent field.
HRESULT Put(IRow* row, ITable* table, TextView field, const Variant& value) {
  int32_t index = -1;
  RETURN_IF_FAILED(table->FindField(field, &index));
  // A field that the table's generation lacks is not written.
  return index < 0 ? S_OK : row->put_Value(index, value);
}

// Fills a new row and stores it last. If a value can't be put, the function returns before
// row->Store(), so a half-filled row is not stored.
HRESULT Store(ITable* table, const StoredAssociation& association) {
  IRowPtr row;
  RETURN_IF_FAILED(table->CreateRow(&row));
  RETURN_IF_FAILED(Put(row, table, kAssociationType, Variant(association.type)));
  RETURN_IF_FAILED(Put(row, table, kFromSourceId, Variant(association.fromSource)));
  // The ID is written from the parsed GUID, so the stored spelling is that of GuidToText and not
  // the caller's.
  RETURN_IF_FAILED(Put(row, table, kFromGlobalId, Variant(GuidToText(association.fromGlobalId))));
  RETURN_IF_FAILED(Put(row, table, kFromTerminalId, Variant(association.fromTerminal)));
  RETURN_IF_FAILED(Put(row, table, kToSourceId, Variant(association.toSource)));
  RETURN_IF_FAILED(Put(row, table, kToGlobalId, Variant(GuidToText(association.toGlobalId))));
  RETURN_IF_FAILED(Put(row, table, kToTerminalId, Variant(association.toTerminal)));
  // Stored as a 16-bit 1 or 0, not as the -1 that stands for true in a VARIANT_BOOL.
  RETURN_IF_FAILED(Put(row, table, kIsContentVisible,
                       Variant(static_cast<int16_t>(association.isContentVisible ? 1 : 0))));
  RETURN_IF_FAILED(Put(row, table, kPercentAlong, Variant(association.percentAlong)));
  return row->Store();
}

}  // namespace

// Works in two passes: ReadAssociations checks the whole input, then the rows are stored one by
// one. An invalid entry at any index therefore ends the call before a row is created. The two row
// arrays are not read; the ends are identified by source ID and global ID.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::CreateAssociations(
    int32_t count, ILongArray* types, IStringArray* globalIds, IArray* /*fromRows*/,
    ILongArray* fromSourceIds, IStringArray* fromGlobalIds, ILongArray* fromTerminalIds,
    IArray* /*toRows*/, ILongArray* toSourceIds, IStringArray* toGlobalIds,
    ILongArray* toTerminalIds, ILongArray* isContentVisible, IDoubleArray* percentAlong) {
  // A plain if, so the rest of the body has to compile for both kinds of network, although the
  // other kind returns here.
  if (!kIsUtility) return E_NOINTERFACE;
  if (count < 0) return E_INVALIDARG;
  // Comes before the arrays are looked at, so a count of 0 succeeds even with null arrays.
  if (count == 0) return S_OK;
  std::vector<StoredAssociation> associations;
  RETURN_IF_FAILED(ReadAssociations(count, types, globalIds, fromSourceIds, fromGlobalIds,
                                    fromTerminalIds, toSourceIds, toGlobalIds, toTerminalIds,
                                    isContentVisible, percentAlong, associations));
  ITablePtr table;
  RETURN_IF_FAILED(get_AssociationsTable(&table));
  for (const StoredAssociation& association : associations) {
    RETURN_IF_FAILED(Store(table, association));
  }
  return S_OK;
}

// The template's body is in a .cpp, so both instantiations are made explicitly here for code in
// other translation units to link against. A change to the parameter list has to be repeated in
// both.
template HRESULT NetworkDataset<true>::CreateAssociations(int32_t, ILongArray*, IStringArray*,
                                                          IArray*, ILongArray*, IStringArray*,
                                                          ILongArray*, IArray*, ILongArray*,
                                                          IStringArray*, ILongArray*, ILongArray*,
                                                          IDoubleArray*);
template HRESULT NetworkDataset<false>::CreateAssociations(int32_t, ILongArray*, IStringArray*,
                                                           IArray*, ILongArray*, IStringArray*,
                                                           ILongArray*, IArray*, ILongArray*,
                                                           IStringArray*, ILongArray*, ILongArray*,
                                                           IDoubleArray*);

}  // namespace morvath::network
