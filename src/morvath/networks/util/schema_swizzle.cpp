/*
 * Adapts a copied network to the names and the dataset ID it has in its new workspace. The main
 * entry point finds the new network in the mappings and the old one in the exported elements, then
 * updates domains, diagram templates and the field behind shape-length attributes, in that order,
 * before it refreshes the network. A full export ends with maintenance in an edit session.
 * Template texts are rewritten through pairs of old and new names, qualified for the source on one
 * side and for the target workspace on the other. A failing step ends the run, and the steps
 * before it are not undone here.
 */
#include "morvath/networks/util/schema_swizzle.h"
#include "morvath/networks/util/unqualified_name.h"

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/network_maintenance.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/networks/util/domain_swizzle.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/networks/util/network_names.h"
#include "morvath/networks/util/source_id_domain.h"
#include "morvath/networks/util/system_table_pairs.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

// The order matters: RewriteRow tells the builder definition from the layer definitions by
// position, with the builder definition at 0.
constexpr TextView kTemplateFields[] = {u"BUILDERDEFINITION", u"LAYERDEFINITION",
                                        u"TMPLAYERDEFINITION"};

// Whatever is not a utility network counts as a trace network.
String PrefixOf(IDEBaseNetwork* network) { return IDEUtilityNetworkPtr(network) ? u"UN_" : u"TN_"; }

int32_t IdOf(IDEBaseNetwork* network) {
  return ValueOf(IDEDatasetPtr(network), &IDEDataset::get_DSID, -1);
}

/// The sources of both networks paired by position, leaving out the kinds that name no class.
void PairSources(IDEBaseNetwork* oldNetwork, IDEBaseNetwork* newNetwork,
                 std::vector<std::pair<String, String>>& pairs) {
  std::vector<INetworkSourcePtr> oldSources, newSources;
  ReadAll(ObjectOf(oldNetwork, &IDEBaseNetwork::get_Sources).Get(), oldSources);
  ReadAll(ObjectOf(newNetwork, &IDEBaseNetwork::get_Sources).Get(), newSources);
  // Relies on both networks listing their sources in the same order. If one list is longer, its
  // extra sources get no pair.
  for (size_t index = 0; index < oldSources.size() && index < newSources.size(); ++index) {
    const int32_t type = ValueOf(oldSources[index], &INetworkSource::get_SourceType, -1);
    if (type == 1 || type == 7 || type == 8) continue;
    // Stripped of qualifiers here, because RewriteDiagramTemplates later puts the source's
    // qualifiers on the old name and the target workspace's on the new one.
    pairs.emplace_back(UnqualifiedName(NameOf(oldSources[index])),
                       UnqualifiedName(NameOf(newSources[index])));
  }
}

/// The source's qualifiers in front of the name, the second first; the name itself without any.
String QualifyOld(const String& name, TextView firstQualifier, TextView secondQualifier) {
  String qualified;
  // With a first qualifier "a" and a second "b", the name "T" becomes "b.a.T"; with the second
  // empty it becomes "a.T".
  for (const TextView part : {secondQualifier, firstQualifier}) {
    if (!part.empty()) qualified += String(part) + u".";
  }
  return qualified + name;
}

HRESULT RewriteRow(IRow& row, const std::vector<int32_t>& fields,
                   const std::vector<NameReplacement>& replacements) {
  bool changed = false;
  for (size_t position = 0; position < fields.size(); ++position) {
    // A negative index stands for a template field that this table does not have.
    if (fields[position] < 0) continue;
    Variant value;
    RETURN_IF_FAILED(row.get_Value(fields[position], &value));
    // Null and other values that are not strings stay as they are.
    if (value.vt != VT_BSTR) continue;
    String text(value.bstrVal);
    // The builder definition names tables by themselves; the layer definitions before a ".".
    if (!ReplaceNamesInText(replacements, text, position > 0)) continue;
    RETURN_IF_FAILED(row.put_Value(fields[position], Variant(text)));
    changed = true;
  }
  // Rows in which no name was found are not stored, which spares them a needless write.
  return changed ? row.Store() : S_OK;
}

}  // namespace

// Goes through the text once from left to right and does not look again at what it has put in, so
// pairs such as A to B and B to A can swap names without undoing each other. With `followedByDot`,
// "Pipe" to "Main" turns "Pipe.ID, PipeEnd" into "Main.ID, PipeEnd".
bool ReplaceNamesInText(const std::vector<NameReplacement>& replacements, String& text,
                        bool followedByDot) {
  std::vector<const NameReplacement*> longestFirst;
  for (const NameReplacement& replacement : replacements) {
    // An empty name would match at each position and, without a dot, move the position by nothing,
    // so the loop below would not end.
    if (!replacement.find.empty()) longestFirst.push_back(&replacement);
  }
  // The longest name is tried first, so that "PipeEnd" is not taken for "Pipe" followed by "End".
  // The sort is stable, so of two entries with the same name the one listed first wins.
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const auto* a, const auto* b) { return a->find.size() > b->find.size(); });

  String result;
  bool changed = false;
  // Empty when no dot is asked for. Since any text starts with an empty one, the same test below
  // serves both cases.
  const TextView dot = followedByDot ? u"." : u"";
  for (size_t at = 0; at < text.size();) {
    const TextView rest = TextView(text).substr(at);
    const auto found = std::find_if(longestFirst.begin(), longestFirst.end(), [&](const auto* r) {
      return rest.starts_with(r->find) && rest.substr(r->find.size()).starts_with(dot);
    });
    if (found == longestFirst.end()) {
      result += text[at++];
      continue;
    }
    result += (*found)->put;
    // The dot was part of the match and is skipped along with the name, so it has to be written
    // back. For "Pipe." the position moves by 5.
    result += dot;
    at += (*found)->find.size() + dot.size();
    changed = true;
  }
  // Without a match the caller's text is left untouched.
  if (changed) text = std::move(result);
  return changed;
}

namespace {

/// The first network element among the children of the mappings.
IDEBaseNetworkPtr NewNetworkOf(IEnumNameMapping* mappings) {
  IDEBaseNetworkPtr found;
  ForEach(mappings, [&](INameMapping* mapping) {
    ForEach(ObjectOf(mapping, &INameMapping::get_Children), [&](INameMapping* child) {
      // Overwritten for each child, so it is null again after a child that is no network; the walk
      // stops at the first child that is one.
      found = IDEBaseNetworkPtr(ObjectOf(child, &INameMapping::get_SourceObject));
      return found ? kStopLoop : S_OK;
    });
    // The result of the inner walk is discarded, so the outer walk needs its own test to stop.
    return found ? kStopLoop : S_OK;
  });
  return found;
}

/// Runs the network's two maintenance operations in an edit session of their own, which keeps
/// their edits only when both succeed.
HRESULT MaintainInEditSession(IWorkspace* workspace, INetworkMaintenance& network) {
  const IWorkspaceEditPtr edit(workspace);
  if (!edit) return E_UNEXPECTED;
  // A session that is already open belongs to someone else, and stopping it here would save or
  // discard edits that are not ours.
  if (FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) {
    return FdaCoreUtil::ChainError(kErrorEditSessionInProgress, IWorkspaceEdit::kId);
  }
  // The kind of session depends on the workspace: the non-versioned multiuser mode where that
  // interface is offered, plain editing otherwise.
  if (const IWorkspaceMultiuserEditPtr multiuser{workspace}) {
    RETURN_IF_FAILED(multiuser->StartMultiuserEditing(qeltMESMNonVersioned));
  } else {
    RETURN_IF_FAILED(edit->StartEditing(VARIANT_FALSE));
  }
  // Each step runs only if the one before it succeeded, so `result` holds the first failure.
  HRESULT result = edit->StartEditOperation();
  if (SUCCEEDED(result)) result = network.DeleteOrphanedAssociations();
  if (SUCCEEDED(result)) result = network.UpdateAssociationStatus();
  if (SUCCEEDED(result)) result = edit->StopEditOperation();
  if (FAILED(result)) {
    // Ends the session without saving. The result of this call is dropped, so the caller sees the
    // failure that caused it.
    edit->StopEditing(VARIANT_FALSE);
    return result;
  }
  return edit->StopEditing(VARIANT_TRUE);
}

}  // namespace

HRESULT SwizzleExtensionDatasetSchema(IWorkspace* workspace, IEnumNameMapping* mappings,
                                      TextView firstQualifier, TextView secondQualifier, int16_t,
                                      IArray* elements, qeltExportType kind) {
  if (!elements) return E_POINTER;
  // No network among the mappings means that there is nothing to adapt. Once there is one,
  // however, a missing old network is an error, because the old names could not be known.
  const IDEBaseNetworkPtr newNetwork = NewNetworkOf(mappings);
  if (!newNetwork) return S_OK;
  IDEBaseNetworkPtr oldNetwork;
  RETURN_IF_FAILED(ForEachElement<IDEBaseNetwork>(elements, [&](IDEBaseNetwork* element) {
    oldNetwork = element;
    return kStopLoop;
  }));
  if (!oldNetwork) return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IDEBaseNetwork::kId);

  IBaseNetworkPtr network;
  // Opened under the new name but with the dataset type of the old element, as a copy keeps its
  // type.
  RETURN_IF_FAILED(GetBaseNetwork(
      workspace, ValueOf(IDEDatasetPtr(oldNetwork), &IDEDataset::get_DatasetType, qeltDTAny),
      NameOf(IDataElementPtr(newNetwork)), &network));
  RETURN_IF_FAILED(UpdateFeatureSourceIDDomain(workspace, network, newNetwork));
  // System domains are swizzled for a configuration export alone, while the source ID domain above
  // is updated for each kind.
  if (kind == qeltExportConfiguration) {
    RETURN_IF_FAILED(SwizzleSystemDomains(workspace, oldNetwork, newNetwork));
  }
  RETURN_IF_FAILED(
      RewriteDiagramTemplates(workspace, firstQualifier, secondQualifier, oldNetwork, newNetwork));
  RETURN_IF_FAILED(SwizzleShapeLengthNetworkAttributes(workspace, network, 0));
  const INetworkMaintenancePtr maintenance(network);
  if (!maintenance) return E_NOINTERFACE;
  RETURN_IF_FAILED(maintenance->Refresh());
  // The other kinds are finished after the refresh; the steps below change data and belong to a
  // full export.
  if (kind != qeltExportAll) return S_OK;

  // A trace network has its sources updated before the maintenance that follows.
  if (ITraceNetworkCorePtr(network)) {
    INetworkUtilitiesPtr utilities;
    RETURN_IF_FAILED(CreateObject(kNetworkUtilitiesClass, &utilities));
    RETURN_IF_FAILED(utilities->UpdateTraceNetworkSources(workspace, network));
  }
  return MaintainInEditSession(workspace, *maintenance);
}

// Looks at the child elements of each mapping's source element, whereas NewNetworkOf looks at the
// child mappings. The caller gets a clone, so changing it does not alter the element held by the
// mappings. If no network is found, the output is null.
void GetSourceDEBaseNetwork(IEnumNameMapping* mappings, IDEBaseNetwork** network) {
  if (!mappings || !network) return;
  *network = nullptr;
  ForEach(mappings, [&](INameMapping* mapping) {
    const IDataElementPtr source(ObjectOf(mapping, &INameMapping::get_SourceObject));
    IDEBaseNetworkPtr found;
    ForEachElement<IDEBaseNetwork>(ObjectOf(source, &IDataElement::get_Children).Get(),
                                   [&](IDEBaseNetwork* child) {
                                     found = child;
                                     return kStopLoop;
                                   });
    IClonePtr copy;
    // A network that cannot be cloned does not end the search; the next mapping is tried.
    if (!found || FAILED(IClonePtr(found)->Clone(&copy))) return S_OK;
    Answer(network, IDEBaseNetworkPtr(copy).Get());
    return kStopLoop;
  });
}

// Collects name pairs from three places (the sources, the system tables and the system junctions),
// qualifies them, and applies them to the template rows of the new network. The new network must
// already exist in the workspace, since its template table is opened through it.
HRESULT RewriteDiagramTemplates(IWorkspace* workspace, TextView firstQualifier,
                                TextView secondQualifier, IDEBaseNetwork* oldNetwork,
                                IDEBaseNetwork* newNetwork) {
  if (!workspace || !oldNetwork || !newNetwork) return E_INVALIDARG;
  const qeltDatasetType type =
      IDEUtilityNetworkPtr(newNetwork) ? qeltDTUtilityNetwork : qeltDTTraceNetwork;
  IBaseNetworkPtr network;
  RETURN_IF_FAILED(GetBaseNetwork(workspace, type, NameOf(IDataElementPtr(newNetwork)), &network));

  std::vector<std::pair<String, String>> pairs;
  PairSources(oldNetwork, newNetwork, pairs);
  for (auto& pair : PairSystemTableNames(oldNetwork, newNetwork)) pairs.push_back(std::move(pair));
  // The system junctions get a pair of their own, built from the dataset IDs. For a utility
  // network that goes from ID 3 to ID 7, it is UN_3_SystemJunctions to UN_7_SystemJunctions.
  pairs.emplace_back(
      Format(u"%s%i%s%s", PrefixOf(oldNetwork), IdOf(oldNetwork), u"_", u"SystemJunctions"),
      Format(u"%s%i%s%s", PrefixOf(oldNetwork), IdOf(newNetwork), u"_", u"SystemJunctions"));

  std::vector<NameReplacement> replacements;
  for (const auto& [oldName, newName] : pairs) {
    BString target;
    RETURN_IF_FAILED(QualifyUtilityNetworkName(workspace, newName, &target));
    // The stored texts still carry the names as the source qualified them, so the search text
    // needs the source's qualifiers and the replacement those of the target workspace.
    replacements.push_back({QualifyOld(oldName, firstQualifier, secondQualifier), String(target)});
  }

  const IBaseNetworkTablesPtr tables(network);
  if (!tables) return E_NOINTERFACE;
  ITablePtr templates;
  RETURN_IF_FAILED(tables->get_DiagramTable(qeltNDTTemplates, &templates));
  IFieldsPtr fields;
  RETURN_IF_FAILED(templates->get_Fields(&fields));
  std::vector<int32_t> indexes;
  for (const TextView name : kTemplateFields) {
    int32_t index = -1;
    RETURN_IF_FAILED(fields->FindField(name, &index));
    // Added even when the field was not found, so that positions here still line up with
    // kTemplateFields.
    indexes.push_back(index);
  }
  ICursorPtr rows;
  // No filter is given, so the walk covers all the templates.
  RETURN_IF_FAILED(templates->Search(nullptr, VARIANT_FALSE, &rows));
  // Only the end of the rows ends the walk; a failing fetch is reported.
  return ForEachRow(rows, [&](IRow* row) { return RewriteRow(*row, indexes, replacements); });
}

// Takes the length field name of the first line source and sets it in the field evaluators of all
// shape-length attributes. The changed parts are then handed back level by level: assignments to
// the attribute, attributes to the element, and the element to the network.
HRESULT SwizzleShapeLengthNetworkAttributes(IWorkspace* workspace, IBaseNetwork* network, int16_t) {
  if (!workspace || !network) return E_INVALIDARG;
  const IDatasetDefinitionElementPtr definition(network);
  if (!definition) return E_NOINTERFACE;
  IDataElementPtr element;
  RETURN_IF_FAILED(definition->get_DataElement(&element));
  const IDEBaseNetworkPtr base(element);
  if (!base) return E_NOINTERFACE;

  IArrayPtr sources;
  RETURN_IF_FAILED(base->get_Sources(&sources));
  INetworkSourcePtr line;
  RETURN_IF_FAILED(ForEachIndex(CountOf(sources), [&](int32_t index) -> HRESULT {
    IUnknownPtr item;
    RETURN_IF_FAILED(sources->get_Element(index, &item));
    const INetworkSourcePtr source(item);
    if (!source) return kErrorNetworkSourceNotFound;
    const int32_t geometry = ValueOf(INetworkSourceDefinitionPtr(source),
                                     &INetworkSourceDefinition::get_GeometryType, -1);
    // Sources of other geometries are passed over, as is one whose geometry type cannot be read,
    // which counts as -1.
    if (geometry != qeltGeometryLine && geometry != qeltGeometryPolyline) return S_OK;
    line = source;
    return kStopLoop;
  }));
  // A network without a line source has no length field to take over, and that is a success.
  if (!line) return S_OK;
  const INetworkSourceLookupPtr lookup(network);
  if (!lookup) return E_NOINTERFACE;
  ITablePtr lineClass;
  RETURN_IF_FAILED(lookup->GetSourceTable(ValueOf(line, &INetworkSource::get_ID, -1), &lineClass));
  const String lengthField =
      TextOf(IDEGeometryAttributesPtr(
                 ObjectOf(IDatasetImplPtr(lineClass), &IDatasetImpl::get_CatalogDefinition)),
             &IDEGeometryAttributes::get_LengthFieldName);
  // Without a length field name the evaluators keep what they have, as an empty name would
  // overwrite a usable one.
  if (lengthField.empty()) return S_OK;

  IArrayPtr attributes;
  RETURN_IF_FAILED(base->get_NetworkAttributes(&attributes));
  RETURN_IF_FAILED(ForEachIndex(CountOf(attributes), [&](int32_t index) -> HRESULT {
    IUnknownPtr item;
    RETURN_IF_FAILED(attributes->get_Element(index, &item));
    const IUtilityNetworkAttributePtr attribute(item);
    if (!attribute) return kErrorNotNetworkAttribute;
    if (ValueOf(attribute, &IUtilityNetworkAttribute::get_UsageType) != qeltUNAUTShapeLength)
      return S_OK;
    const IUtilityNetworkAttributeWeightsPtr weights(attribute);
    const IArrayPtr assignments =
        ObjectOf(weights, &IUtilityNetworkAttributeWeights::get_Assignments);
    RETURN_IF_FAILED(ForEachIndex(CountOf(assignments), [&](int32_t at) -> HRESULT {
      IUnknownPtr entry;
      RETURN_IF_FAILED(assignments->get_Element(at, &entry));
      const IUtilityNetworkAssignmentPtr assignment(entry);
      if (!assignment) return kErrorNotAttributeAssignment;
      const auto evaluator = ObjectOf(assignment, &IUtilityNetworkAssignment::get_FieldEvaluator);
      // An assignment without a field evaluator reads no field and is left alone.
      return evaluator ? evaluator->put_FieldName(lengthField) : S_OK;
    }));
    return weights ? weights->putref_Assignments(assignments) : S_OK;
  }));
  RETURN_IF_FAILED(base->putref_NetworkAttributes(attributes));
  // Comes last, so a failure in the loops above returns before the network is given the changed
  // element.
  return lookup->UpdateDataElement(element);
}

}  // namespace morvath::UtilityNetworkUtil
