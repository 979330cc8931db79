// The annotation classes of an in-memory workspace and the symbol collections that they keep in
// their extension's properties. What annotation is lies with their extension; the workspace
// prepares the fields and the properties, makes the class and edits its symbols.

#include <limits>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/annotation/symbol_collection.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/values/uid.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

// AnnotationProperties writes the collection under this key and MergeSymbols later looks it up
// again, so both must use the same text.
constexpr TextView kSymbolCollection = u"SymbolCollection";

/// The properties of an annotation class's extension, in the order that it reads them.
HRESULT AnnotationProperties(TextView sourceName, IUnknown* layerProperties,
                             IUnknown* referenceScale, IUnknown* symbols, VARIANT_BOOL autoCreate,
                             IPropertySetPtr& properties) {
  // The set is built afresh and assigned straight to the out parameter. A setter that fails part
  // way therefore leaves a partly filled set behind, and the caller must go by the result and not
  // by the pointer.
  properties = CreateObject<IPropertySet>(kPropertySetClass);
  if (!properties) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(properties->SetProperty(u"SourceFeatureClass", Variant(sourceName)));
  RETURN_IF_FAILED(properties->SetProperty(u"AnnoProperties", Variant(layerProperties)));
  RETURN_IF_FAILED(properties->SetProperty(u"Version", Variant(int16_t{2})));
  // VARIANT_BOOL is a 16-bit integer type, the same as the version number above, so passing it on
  // directly would store a number. The comparison yields a real bool. Only VARIANT_TRUE, which is
  // -1, counts as true; a 1 is stored as false.
  RETURN_IF_FAILED(properties->SetProperty(u"AutoCreate", Variant(autoCreate == VARIANT_TRUE)));
  RETURN_IF_FAILED(properties->SetProperty(u"ReferenceScale", Variant(referenceScale)));
  return properties->SetProperty(kSymbolCollection, Variant(symbols));
}

}  // namespace

HRESULT InMemoryWorkspaceBase::CreateAnnotationClass(
    TextView name, IFields* fields, IUID* classId, IUID* extensionClassId, TextView shapeFieldName,
    TextView configKeyword, IFeatureDataset* dataset, IFeatureClass* sourceClass,
    IUnknown* layerProperties, IUnknown* referenceScale, IUnknown* symbolCollection,
    VARIANT_BOOL autoCreate, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (!fields) return E_POINTER;
  // Annotation text has no limit of its own.
  RETURN_IF_FAILED(ForEachField(fields, [](int32_t, IField* field) -> HRESULT {
    // Only string fields whose length is 0 are widened, to 2147483647; a text field of length 50
    // keeps its 50. The change is made in the caller's own field objects and has to come before
    // the class is created from them.
    if (TypeOf(field) != qeltFieldTypeString || ValueOf(field, &IField::get_Length) != 0) {
      return S_OK;
    }
    const IFieldEditPtr edit(field);
    return edit ? edit->put_Length(std::numeric_limits<int32_t>::max()) : S_OK;
  }));
  IFeatureDatasetPtr container(dataset);
  // The feature dataset of the source class takes precedence over the one passed in, so that
  // linked annotation lands beside its source. The argument counts only when there is no source
  // class or the source stands alone.
  if (sourceClass) {
    if (const IFeatureDatasetPtr own = ObjectOf(sourceClass, &IFeatureClass::get_FeatureDataset)) {
      container = own;
    }
  }
  const String sourceName = sourceClass ? NameOf(IDatasetPtr(sourceClass)) : String();
  IPropertySetPtr properties;
  RETURN_IF_FAILED(AnnotationProperties(sourceName, layerProperties, referenceScale,
                                        symbolCollection, autoCreate, properties));

  IFeatureClassPtr made;
  // The extension's class id is passed as null here on purpose. The extension is attached below,
  // together with its properties, once the class exists.
  const HRESULT created =
      container ? container->CreateFeatureClass(name, fields, classId, nullptr, qeltFTAnnotation,
                                                shapeFieldName, configKeyword, &made)
                : CreateFeatureClass(name, fields, classId, nullptr, qeltFTAnnotation,
                                     shapeFieldName, configKeyword, &made);
  // The particular error is dropped: a name that is taken and a missing shape field both reach the
  // caller as E_FAIL.
  if (FAILED(created) || !made) return E_FAIL;
  const IClassSchemaEditPtr schema(made);
  // A class without its extension would be an ordinary feature class under an annotation name, so
  // it is deleted again when the extension cannot be attached.
  if (!schema || FAILED(schema->AlterClassExtensionCLSID(extensionClassId, properties))) {
    IDatasetPtr(made)->Delete();
    return E_FAIL;
  }
  // A class of another's annotation is left made, with its extension, for that class to take.
  if (sourceClass) return E_NOTIMPL;

  if (editing_) {
    const IDatasetEditImplPtr session(made);
    if (!session || FAILED(session->StartEditing(ToVariantBool(undo_)))) return E_FAIL;
    if (operationCount_ > 0 && FAILED(session->StartEditOperation())) return E_FAIL;
  }
  RETURN_IF_FAILED(Answer(featureClass, made));
  // Several bases of this class derive from IUnknown, so a plain `this` would be ambiguous; the
  // cast picks one of them for the interface query.
  const IWorkspaceEventsImplPtr events(static_cast<IWorkspace*>(this));
  return events ? events->BroadcastDatasetCreated(IDatasetPtr(made)) : S_OK;
}

HRESULT InMemoryWorkspaceBase::AddSymbolCollection(TextView className, IUnknown* symbols) {
  return MergeSymbols(className, symbols, false);
}

HRESULT InMemoryWorkspaceBase::ReplaceSymbolCollection(TextView className, IUnknown* symbols) {
  return MergeSymbols(className, symbols, true);
}

// Merges by id into the collection that the class already keeps. With ids 0 and 1 kept and 1 and 2
// given, adding leaves 0, 1 and 2, with 1 taken from the given symbols, while replacing leaves 1
// and 2.
HRESULT InMemoryWorkspaceBase::MergeSymbols(TextView className, IUnknown* symbols, bool replace) {
  if (!symbols) return E_POINTER;
  const ISymbolCollectionPtr given(symbols);
  if (!given) return E_INVALIDARG;
  IFeatureClassPtr target;
  RETURN_IF_FAILED(OpenFeatureClass(className, &target));
  IPropertySetPtr properties;
  RETURN_IF_FAILED(target->get_ExtensionProperties(&properties));
  Variant stored;
  // The type is checked before punkVal is read, because that union member means something only for
  // VT_UNKNOWN. A class without this property is not treated as annotation and ends in E_FAIL.
  if (!properties || FAILED(properties->GetProperty(kSymbolCollection, &stored)) ||
      stored.vt != VT_UNKNOWN) {
    return E_FAIL;
  }
  ISymbolCollectionPtr own(stored.punkVal);
  // The property may exist and yet hold no usable collection, as when the class was created
  // without symbols. An empty collection then takes its place.
  if (!own) {
    own = CreateObject<ISymbolCollection>(kSymbolCollectionClass);
    if (!own) return REGDB_E_CLASSNOTREG;
  }
  if (replace) RETURN_IF_FAILED(own->RemoveAll());
  // The caller may have walked the collection already, and without the reset the loop would begin
  // wherever that walk ended.
  RETURN_IF_FAILED(given->Reset());
  ISymbolIdentifierPtr item;
  while (given->Next(&item) == S_OK && item) {
    int32_t id = 0;
    IUnknownPtr symbol;
    item->get_ID(&id);
    item->get_Symbol(&symbol);
    own->putref_Symbol(id, symbol);  // a symbol that is refused does not end the walk
  }
  // Writing back matters most when the collection was made just above, since the property set does
  // not know it yet. Wrapping it as IUnknown keeps the stored type at VT_UNKNOWN, which the check
  // above expects on the next call.
  RETURN_IF_FAILED(properties->SetProperty(kSymbolCollection, Variant(IUnknownPtr(own))));
  // The extension reads its properties again.
  IUIDPtr extension;
  RETURN_IF_FAILED(target->get_EXTCLSID(&extension));
  const IClassSchemaEditPtr schema(target);
  const HRESULT altered =
      schema ? schema->AlterClassExtensionCLSID(extension, properties) : E_NOINTERFACE;
  return FAILED(altered) ? FdaCoreUtil::ChainError(altered, IFeatureWorkspaceSchemaEdit::kId)
                         : S_OK;
}

}  // namespace morvath
