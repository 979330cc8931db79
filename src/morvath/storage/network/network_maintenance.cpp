// What a network of the module does for itself once it has been copied or exported: it takes its
// definition again, ties its sources, and brings its associations in line with the features there.

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/networks/associations/association_checks.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/platform/com/guid_hash.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/storage/network/network_dataset.h"
#include "morvath/storage/network/source_ties.h"

namespace morvath::network {
namespace {

// Reloads a network's definition from its catalog item, deletes associations that have lost an
// end, and recalculates the association status stored on features. Refresh overwrites the content
// of element_, and the other two methods take their list of sources from that same element. The
// orphan check gathers global ids by source id and tests both ends of each association against
// them. The status pass reads the associations table as it stands, so rows deleted beforehand no
// longer count towards a status.
GUID GuidOfValue(const VARIANT& value) {
  // Null, a value that isn't text, and text that doesn't parse all give the null GUID, so callers
  // get no error for a bad id.
  return value.vt == VT_BSTR ? ParseGuid(TextOf(value)).value_or(GUID{}) : GUID{};
}

// Turns the negative index of an absent field into a failure, so callers can use the index without
// checking it again.
HRESULT FieldIndex(ITable* table, TextView name, int32_t& index) {
  RETURN_IF_FAILED(table->FindField(name, &index));
  return index >= 0 ? S_OK : E_UNEXPECTED;
}

/// The global ids of the rows of a source.
HRESULT ReadGlobalIds(ITable* table, std::unordered_set<GUID>& ids) {
  const String field = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
  if (field.empty()) return S_OK;  // no feature of it can be an end
  int32_t index = -1;
  RETURN_IF_FAILED(FieldIndex(table, field, index));
  ICursorPtr rows;
  RETURN_IF_FAILED(table->Search(nullptr, VARIANT_TRUE, &rows));
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    ids.insert(GuidOfValue(value));
    return S_OK;
  });
}

}  // namespace

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::Refresh() {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace_, &catalog));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(catalog->GetItemByUUID(catalogId_, &item));
  IUnknownPtr definition;
  RETURN_IF_FAILED(item->get_Definition(&definition));
  const IClonePtr stored(definition);
  const IClonePtr kept(element_);
  // Both sides are checked before Assign, so a definition that can't be cloned leaves element_ as
  // it was.
  if (!stored || !kept) return E_NOINTERFACE;
  // The stored definition is copied into the existing object. element_ itself isn't replaced, so
  // pointers to it already handed out stay valid and see the new content.
  RETURN_IF_FAILED(kept->Assign(stored));
  // Both cached definitions are dropped because the element's content has just changed beneath
  // them.
  utilityDefinition_.reset();
  traceDefinition_.reset();
  // This comes after the Assign because the sources are tied by what element_ now holds.
  return TieSources(workspace_, kKind, element_, catalogId_);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::DeleteOrphanedAssociations() {
  // Source id to the global ids of that source's rows.
  std::unordered_map<int32_t, std::unordered_set<GUID>> features;
  const int32_t count =
      CountOf(ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources));
  for (int32_t index = 0; index < count; ++index) {
    INetworkSourcePtr source;
    RETURN_IF_FAILED(get_Source(index, &source));
    const int32_t id = ValueOf(source, &INetworkSource::get_ID, -1);
    ITablePtr table;
    // A source whose class the workspace doesn't hold has no features.
    if (FAILED(GetSourceTable(id, &table))) {
      // With an empty set, no association end that names this source can pass the test below, so
      // those associations count as orphans.
      features[id];
      continue;
    }
    RETURN_IF_FAILED(ReadGlobalIds(table, features[id]));
  }

  ITablePtr associations;
  RETURN_IF_FAILED(get_AssociationsTable(&associations));
  int32_t fromSource = -1, fromId = -1, toSource = -1, toId = -1;
  RETURN_IF_FAILED(FieldIndex(associations, AssociationFields::kFromSourceId, fromSource));
  RETURN_IF_FAILED(FieldIndex(associations, AssociationFields::kFromGlobalId, fromId));
  RETURN_IF_FAILED(FieldIndex(associations, AssociationFields::kToSourceId, toSource));
  RETURN_IF_FAILED(FieldIndex(associations, AssociationFields::kToGlobalId, toId));
  // The answer comes back through the last parameter, and the HRESULT reports only a failed read.
  // An end counts as a feature when its source id is in the map and its global id is in that
  // source's set. If source 4 holds ids A and B, the end (4, A) passes, while (4, C) and (9, A)
  // don't.
  const auto isFeature = [&](IRow* row, int32_t sourceField, int32_t idField, bool& is) {
    Variant source, id;
    RETURN_IF_FAILED(row->get_Value(sourceField, &source));
    RETURN_IF_FAILED(row->get_Value(idField, &id));
    const auto found = features.find(source.AsInt32(-1));
    is = found != features.end() && found->second.contains(GuidOfValue(id));
    return S_OK;
  };
  // Object ids are collected first and deleted after the loop, so the table isn't changed while
  // the cursor is walking it.
  std::vector<int32_t> orphans;
  ICursorPtr rows;
  RETURN_IF_FAILED(associations->Search(nullptr, VARIANT_TRUE, &rows));
  RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
    bool from = false, to = false;
    RETURN_IF_FAILED(isFeature(row, fromSource, fromId, from));
    RETURN_IF_FAILED(isFeature(row, toSource, toId, to));
    // One missing end is enough: an association whose from end exists but whose to end is gone is
    // deleted too.
    if (!from || !to) orphans.push_back(static_cast<int32_t>(ValueOf(row, &IRow::get_OID, -1)));
    return S_OK;
  }));
  if (orphans.empty()) return S_OK;
  return DeleteAssociationsByObjectID(MakeLongArray(orphans));
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::UpdateAssociationStatus() {
  ITablePtr associations;
  RETURN_IF_FAILED(get_AssociationsTable(&associations));
  const int32_t count =
      CountOf(ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources));
  for (int32_t index = 0; index < count; ++index) {
    INetworkSourcePtr source;
    RETURN_IF_FAILED(get_Source(index, &source));
    ITablePtr table;
    if (FAILED(GetSourceTable(ValueOf(source, &INetworkSource::get_ID, -1), &table))) continue;
    int32_t statusField = -1;
    // FindField is called directly here, since FieldIndex would turn a missing status field into
    // an error, and a source without one is simply skipped.
    RETURN_IF_FAILED(table->FindField(u"ASSOCIATIONSTATUS", &statusField));
    const String globalIdName = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
    if (statusField < 0 || globalIdName.empty()) continue;
    int32_t globalIdField = -1;
    RETURN_IF_FAILED(FieldIndex(table, globalIdName, globalIdField));
    ICursorPtr rows;
    RETURN_IF_FAILED(table->Update(nullptr, VARIANT_FALSE, &rows));
    RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
      Variant id, stored;
      RETURN_IF_FAILED(row->get_Value(globalIdField, &id));
      RETURN_IF_FAILED(row->get_Value(statusField, &stored));
      const GUID feature = GuidOfValue(id);
      // A row without a usable global id can't be matched to associations, so its status is left
      // as it is.
      if (feature == GUID{}) return S_OK;
      int32_t status = 0;
      RETURN_IF_FAILED(UtilityNetworkAssociationsUtil::CalculateAssociationStatus(
          associations, feature, &status));
      // Rows that already hold the right status aren't written again. A stored 2 with a calculated
      // 2 is skipped, but a null is replaced even when the calculated status is 0.
      if (stored.vt != VT_NULL && stored.vt != VT_EMPTY && stored.AsInt32(-1) == status)
        return S_OK;
      RETURN_IF_FAILED(row->put_Value(statusField, Variant(status)));
      return rows->UpdateRow(row);
    }));
  }
  return S_OK;
}

template HRESULT NetworkDataset<true>::Refresh();
template HRESULT NetworkDataset<false>::Refresh();
template HRESULT NetworkDataset<true>::DeleteOrphanedAssociations();
template HRESULT NetworkDataset<false>::DeleteOrphanedAssociations();
template HRESULT NetworkDataset<true>::UpdateAssociationStatus();
template HRESULT NetworkDataset<false>::UpdateAssociationStatus();

}  // namespace morvath::network
