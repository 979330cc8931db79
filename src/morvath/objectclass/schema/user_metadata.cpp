// The document in which users describe a class.

#include "morvath/catalog/documents/dataset_metadata.h"
#include "morvath/core/values/for_each.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {
namespace {

// Fills the document section by section and stops at the first failure, which leaves the sections
// written so far in it. A plain table gets no spatial or feature class section.
HRESULT WriteSections(FdbClass& table, ISynchronizationHelper& writer, IPropertySet* document) {
  if (table.Identity().isFeatureClass) {
    RETURN_IF_FAILED(writer.WriteSpatialSection(&table, document));
    RETURN_IF_FAILED(writer.WriteFeatureClassSection(&table, 0, document));
  }
  RETURN_IF_FAILED(writer.WriteAttributeSection(static_cast<ITable*>(&table), 0, document));

  IEnumRelationshipClassPtr relationshipClasses;
  RETURN_IF_FAILED(table.get_RelationshipClasses(qeltRelRoleAny, &relationshipClasses));
  int32_t ordinal = 0;
  RETURN_IF_FAILED(ForEach(relationshipClasses, [&](IRelationshipClass* relationshipClass) {
    // Ordinals start at 1, as the count is raised before it is used: three relationship classes
    // get 1, 2 and 3.
    return writer.WriteRelationship(relationshipClass, ++ordinal, document);
  }));
  return writer.WriteDatasetSection(&table, document);
}

}  // namespace

// Each of these accessors makes a DatasetMetadata for the one call, so the class keeps no metadata
// state between them.
HRESULT FdbClass::get_Metadata(IPropertySet** metadata) {
  return DatasetMetadata(*this).Read(metadata);
}

HRESULT FdbClass::put_Metadata(IPropertySet* metadata) {
  return DatasetMetadata(*this).Write(metadata);
}

HRESULT FdbClass::get_CanEditMetadata(VARIANT_BOOL* can) {
  return DatasetMetadata(*this).CanEdit(can);
}

HRESULT FdbClass::get_NativeType(INativeType** type) {
  return DatasetMetadata(*this).GetNativeType(type);
}

// DatasetMetadata runs the synchronization and calls back into WriteSections with the writer and
// the document to fill. The lambda holds references to this call's scope, so it must not be kept
// beyond it.
HRESULT FdbClass::Synchronize(qeltMetadataSyncAction action, int32_t interval) {
  const DatasetMetadata metadata(*this);
  const HRESULT written =
      metadata.Synchronize(action, interval, identity_.isFeatureClass ? kVectorData : kTabularData,
                           [&](ISynchronizationHelper& writer, IPropertySet* document) {
                             return WriteSections(*this, writer, document);
                           });
  // Compares with S_OK and not just for success: another success code, such as S_FALSE, is
  // returned as it is and the workspace is not told.
  return written == S_OK ? metadata.TellWorkspaceOfSynchronization(action, interval) : written;
}

}  // namespace morvath
