#include "morvath/replication/texts/name_mapping_json.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/texts/replication_texts.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// Calls `visit` for each item from the start, passing over null ones, until the list answers
/// anything but S_OK.
template <class List, class Item, class Visit>
HRESULT EachFromTheStart(List& list, Visit visit) {
  list.Reset();
  ComPtr<Item> item;
  while (list.Next(&item) == S_OK) {
    if (item) RETURN_IF_FAILED(visit(item.Get()));
  }
  return S_OK;
}

HRESULT NewObject(IJSONObjectPtr& object) {
  object = CreateObject<IJSONObject>(kJSONObjectClass);
  return object ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT NewArray(IJSONArrayPtr& array) {
  array = CreateObject<IJSONArray>(kJSONArrayClass);
  return array ? S_OK : REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT GetJSONForName(IName* name, IJSONObject** json) {
  if (!name || !json) return E_POINTER;
  *json = nullptr;
  IJSONObjectPtr object;
  RETURN_IF_FAILED(NewObject(object));
  if (const String text = TextOf(name, &IName::get_NameString); !text.empty()) {
    RETURN_IF_FAILED(object->AddString(u"nameString", text));
  } else if (const IWorkspaceNamePtr path{name}) {
    RETURN_IF_FAILED(object->AddString(u"pathName", TextOf(path, &IWorkspaceName::get_PathName)));
  }
  return Answer(json, object);
}

HRESULT GetJSONForEnumName(IEnumName* names, IJSONObject** json) {
  if (!names || !json) return E_POINTER;
  *json = nullptr;
  IJSONObjectPtr object;
  IJSONArrayPtr array;
  RETURN_IF_FAILED(NewObject(object));
  RETURN_IF_FAILED(NewArray(array));
  RETURN_IF_FAILED((EachFromTheStart<IEnumName, IName>(*names, [&](IName* name) -> HRESULT {
    IJSONObjectPtr entry;
    RETURN_IF_FAILED(GetJSONForName(name, &entry));
    return array->AddJSONObject(entry);
  })));
  RETURN_IF_FAILED(object->AddJSONArray(u"names", array));
  return Answer(json, object);
}

HRESULT GetJSONForNameMapping(INameMapping* mapping, bool includeDomains, IJSONObject** json) {
  if (!mapping || !json) return E_POINTER;
  *json = nullptr;
  IUnknownPtr source;
  RETURN_IF_FAILED(mapping->get_SourceObject(&source));
  const String target = TextOf(mapping, &INameMapping::get_TargetName);
  const IDatasetNamePtr datasetName(source);
  const IDataElementPtr element(source);
  const IDomainPtr domain(source);
  if (!datasetName && !element && domain && !includeDomains) return S_FALSE;

  IJSONObjectPtr object;
  RETURN_IF_FAILED(NewObject(object));
  if (datasetName) {
    RETURN_IF_FAILED(object->AddString(u"sourceName", NameOf(datasetName)));
    if (const char16_t* type =
            DatasetTypeToString(ValueOf(datasetName, &IDatasetName::get_Type, qeltDTAny)))
      RETURN_IF_FAILED(object->AddString(u"type", type));
  } else if (element) {
    RETURN_IF_FAILED(object->AddString(u"sourceName", NameOf(element)));
    RETURN_IF_FAILED(object->AddString(u"type", TextOf(element, &IDataElement::get_Type)));
  } else if (domain) {
    RETURN_IF_FAILED(object->AddString(u"sourceName", NameOf(domain)));
    RETURN_IF_FAILED(object->AddString(u"type", u"Domain"));
  }
  RETURN_IF_FAILED(object->AddString(u"targetName", target));

  IEnumNameMappingPtr children;
  mapping->get_Children(&children);
  if (children) {
    IJSONArrayPtr array;
    RETURN_IF_FAILED(NewArray(array));
    RETURN_IF_FAILED((EachFromTheStart<IEnumNameMapping, INameMapping>(
        *children, [&](INameMapping* child) -> HRESULT {
          IJSONObjectPtr entry;
          RETURN_IF_FAILED(GetJSONForNameMapping(child, includeDomains, &entry));
          return entry ? array->AddJSONObject(entry) : S_OK;
        })));
    RETURN_IF_FAILED(object->AddJSONArray(u"children", array));
  }
  return Answer(json, object);
}

HRESULT GetJSONForEnumNameMapping(IEnumNameMapping* mappings, bool includeDomains,
                                  IJSONArray** json) {
  if (!mappings || !json) return E_POINTER;
  *json = nullptr;
  IJSONArrayPtr array;
  RETURN_IF_FAILED(NewArray(array));
  RETURN_IF_FAILED((EachFromTheStart<IEnumNameMapping, INameMapping>(
      *mappings, [&](INameMapping* mapping) -> HRESULT {
        IJSONObjectPtr entry;
        RETURN_IF_FAILED(GetJSONForNameMapping(mapping, includeDomains, &entry));
        return entry ? array->AddJSONObject(entry) : S_OK;
      })));
  return Answer(json, array);
}

String GetEnumNameMappingDebugDescriptor(IEnumNameMapping* mappings) {
  String text;
  if (!mappings) return text;
  EachFromTheStart<IEnumNameMapping, INameMapping>(*mappings, [&](INameMapping* mapping) {
    const IUnknownPtr source = ObjectOf(mapping, &INameMapping::get_SourceObject);
    TextView kind = u"Unknown";
    String name;
    if (const IDatasetNamePtr datasetName{source}) {
      kind = u"Dataset";
      name = NameOf(datasetName);
    } else if (IDEDatasetPtr(source)) {
      kind = u"DataElementDataset";
    } else if (const IDomainPtr domain{source}) {
      kind = u"Domain";
      name = NameOf(domain);
    }
    if (!text.empty()) text += u",";
    text += Format(u"%s(%s,%s)", kind, name, TextOf(mapping, &INameMapping::get_TargetName));
    return S_OK;
  });
  return text;
}

}  // namespace morvath::KIVReplicationUtil
