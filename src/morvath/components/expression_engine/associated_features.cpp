/*
 * Finds the features associated with a network row and returns them as a table in a new in-memory
 * workspace. FindAssociatedFeatures leads the way: it resolves the row's class and network, reads
 * the global ID, turns a terminal name into an ID where that applies, queries the associations and
 * has WriteTable store one row for each. The caller gets the table together with a keeper pointer
 * to its workspace. Failures travel back as HRESULTs, some with a description chained on by
 * Refuse.
 */
#include "morvath/components/expression_engine/associated_features.h"

#include <array>
#include <tuple>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/networks/associations/feature_set_associations.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

using namespace UtilityNetworkAssociationsUtil;

constexpr std::array kKinds = {
    c_AssociationTypeString_Connected, c_AssociationTypeString_Container,
    c_AssociationTypeString_Content,   c_AssociationTypeString_Structure,
    c_AssociationTypeString_Attached,  c_AssociationTypeString_JunctionEdge,
    c_AssociationTypeString_MidSpan,
};

constexpr TextView kOutsideNetwork = u"The class %s does not take part in a utility network.";
constexpr TextView kNoGlobalIdField = u"The class %s has no global ID field.";
constexpr TextView kNoSuchTerminal =
    u"The terminal configuration of the feature's asset type has no terminal '%s'.";

// Returns the chained error's HRESULT, so a caller can attach a description and leave in a single
// return statement.
HRESULT Refuse(HRESULT code, TextView description) {
  return FdaCoreUtil::ChainError(code, IUtilityNetworkCore::kId, description);
}

/// The row's global ID; the null GUID when its value is none.
HRESULT GlobalIdOf(IRow& row, ITable& table, GUID& globalId) {
  // Stays at -1 when the table does not offer IClassImpl, so that case ends in the same refusal as
  // a class without the field.
  int32_t index = -1;
  if (const IClassImplPtr impl{&table}) RETURN_IF_FAILED(impl->get_GlobalIDFieldIndex(&index));
  if (index < 0) {
    return Refuse(kErrorRuleNeedsGlobalIds, Format(kNoGlobalIdField, NameOf(IDatasetPtr(&table))));
  }
  Variant value;
  RETURN_IF_FAILED(row.get_Value(index, &value));
  // A value that is not a string, or a string that does not parse, gives the null GUID and still
  // S_OK; the caller sees no error.
  globalId = value.vt == VT_BSTR ? ParseGuid(TextView(value.bstrVal)).value_or(GUID{}) : GUID{};
  return S_OK;
}

/// The ID of the terminal of that name in the configuration of the row's asset type.
HRESULT TerminalIdOf(IUtilityNetworkCore* network, IRow* row, TextView className, TextView terminal,
                     int32_t& terminalId) {
  const INetworkSourceLookupPtr sources(network);
  const INetworkTerminalLookupPtr terminals(network);
  if (!sources || !terminals) return E_NOINTERFACE;
  INetworkSourcePtr source;
  const HRESULT found = sources->GetSourceByName(className, &source);
  if (FAILED(found) || !source) {
    // Keeps the lookup's own code if it failed. A lookup that succeeds but yields no source, such
    // as S_OK with a null pointer, becomes kErrorNetworkSourceNotFound.
    return Refuse(FAILED(found) ? found : kErrorNetworkSourceNotFound, className);
  }
  const HRESULT named = terminals->GetTerminalID(source, row, Variant(terminal), &terminalId);
  // Only an unknown terminal gets a message with its name; success and other failures pass through
  // unchanged.
  if (named == kErrorTerminalNotFound) return Refuse(named, Format(kNoSuchTerminal, terminal));
  return named;
}

/// The fields of the table of associated features, in the order in which they are written.
enum Column : int32_t {
  // These are field indexes, counted from 0 for OBJECTID, so they run from 1 to kPercentAlong at
  // 7. A change to the field list in WriteTable needs the same change here.
  kAssociationObjectId = 1,  // after the table's own object id
  kGlobalId,
  kClassName,
  kTerminalId,
  kIsContentVisible,
  kSide,
  kPercentAlong,
};

HRESULT MakeScratchWorkspace(IFeatureWorkspacePtr& workspace) {
  const auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  if (!factory) return REGDB_E_CLASSNOTREG;
  IWorkspaceNamePtr name;
  RETURN_IF_FAILED(factory->Create(u"", u"Associations", nullptr, &name));
  IUnknownPtr opened;
  RETURN_IF_FAILED(INamePtr(name)->Open(&opened));
  // Held by the feature set alone, so that it goes when the set does.
  if (const IWorkspaceFactoryImplPtr cache{factory}) {
    RETURN_IF_FAILED(cache->RemoveFromCache(IWorkspacePtr(opened)));
  }
  workspace = IFeatureWorkspacePtr(opened);
  return workspace ? S_OK : E_NOINTERFACE;
}

// Sets both outputs at the very end, so a failure midway leaves the caller's pointers untouched.
// With no associations the result is an empty table, not a null one.
HRESULT WriteTable(const std::vector<FeatureSetAssociation>& associations, ITablePtr& table,
                   IUnknownPtr& keeper) {
  IFeatureWorkspacePtr workspace;
  RETURN_IF_FAILED(MakeScratchWorkspace(workspace));
  const auto fields = MakeFields({
      MakeOIDField(u"OBJECTID"),
      MakeField(u"associationObjectId", qeltFieldTypeBigInteger),
      MakeField(u"globalId", qeltFieldTypeGUID),
      MakeField(u"className", qeltFieldTypeString, {.length = 255}),
      MakeField(u"terminalId", qeltFieldTypeInteger),
      MakeField(u"isContentVisible", qeltFieldTypeSmallInteger),
      MakeField(u"side", qeltFieldTypeString, {.length = 4}),
      MakeField(u"percentAlong", qeltFieldTypeDouble),
  });
  if (!fields) return E_FAIL;
  ITablePtr made;
  RETURN_IF_FAILED(
      workspace->CreateTable(u"AssociatedFeatures", fields, nullptr, nullptr, u"", &made));
  // The names bind by position to the members of FeatureSetAssociation, whose order differs from
  // the columns: className comes sixth here but is written to field 3.
  for (const auto& [objectId, globalId, terminalId, visible, side, className, percentAlong] :
       associations) {
    IRowPtr row;
    RETURN_IF_FAILED(made->CreateRow(&row));
    // Writing starts at field 1, as field 0 is the table's own object ID.
    RETURN_IF_FAILED(row->put_Value(kAssociationObjectId, Variant(objectId)));
    RETURN_IF_FAILED(row->put_Value(kGlobalId, Variant(GuidToText(globalId))));
    RETURN_IF_FAILED(row->put_Value(kClassName, Variant(className)));
    RETURN_IF_FAILED(row->put_Value(kTerminalId, Variant(terminalId)));
    // The cast matters because the conditional expression is an int, while the field is a small
    // integer.
    RETURN_IF_FAILED(
        row->put_Value(kIsContentVisible, Variant(static_cast<int16_t>(visible ? 1 : 0))));
    RETURN_IF_FAILED(row->put_Value(kSide, Variant(side)));
    RETURN_IF_FAILED(row->put_Value(kPercentAlong, Variant(percentAlong)));
    RETURN_IF_FAILED(row->Store());
  }
  table = made;
  // The workspace is no longer in the factory's cache, so the caller should hold this pointer for
  // as long as it uses the table.
  keeper = IUnknownPtr(workspace);
  return S_OK;
}

}  // namespace

// Compares the whole text without regard to case. FindAssociatedFeatures does not call this, so a
// caller that wants unknown kinds rejected checks first.
bool IsAssociationKind(TextView kind) {
  for (const char16_t* each : kKinds) {
    if (EqualsNoCase(kind, each)) return true;
  }
  return false;
}

HRESULT FindAssociatedFeatures(IRow* row, TextView kind, TextView terminal, ITablePtr& table,
                               IUnknownPtr& keeper) {
  if (!row) return E_INVALIDARG;
  ITablePtr own;
  RETURN_IF_FAILED(row->get_Table(&own));
  if (!own) return E_FAIL;
  // Serves both in messages and as the name under which the network source is looked up.
  const String className = NameOf(IDatasetPtr(own));
  IUtilityNetworkCorePtr network;
  IDEUtilityNetworkPtr element;
  RETURN_IF_FAILED(GetFeatureSetUtilityNetwork(own, &network, &element));
  // The call above can succeed without finding a network, which means the class belongs to none.
  if (!network) return Refuse(kErrorDatasetNotFound, Format(kOutsideNetwork, className));

  GUID globalId{};
  RETURN_IF_FAILED(GlobalIdOf(*row, *own, globalId));
  int32_t terminalId = -1;
  // A terminal name counts only for the connected kind. With another kind, or an empty name,
  // terminalId stays at -1 and the name is ignored without an error.
  if (!terminal.empty() && EqualsNoCase(kind, c_AssociationTypeString_Connected)) {
    RETURN_IF_FAILED(TerminalIdOf(network, row, className, terminal, terminalId));
  }
  std::vector<FeatureSetAssociation> associations;
  RETURN_IF_FAILED(
      GetFeatureSetAssociations(network, element, globalId, kind, terminalId, -1, associations));
  return WriteTable(associations, table, keeper);
}

}  // namespace morvath
