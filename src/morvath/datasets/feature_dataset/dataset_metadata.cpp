// The document in which users describe a feature dataset.

#include "morvath/catalog/documents/dataset_metadata.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/xml/xml_property_set.h"

namespace morvath {

// Without a workspace the three metadata accessors answer E_FAIL before a DatasetMetadata is
// built.
HRESULT FdbDataset::get_Metadata(IPropertySet** metadata) {
  RETURN_IF_FAILED(ClearOut(metadata));
  return identity_.workspace ? DatasetMetadata(*this).Read(metadata) : E_FAIL;
}

HRESULT FdbDataset::put_Metadata(IPropertySet* metadata) {
  return identity_.workspace ? DatasetMetadata(*this).Write(metadata) : E_FAIL;
}

HRESULT FdbDataset::get_CanEditMetadata(VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  return identity_.workspace ? DatasetMetadata(*this).CanEdit(can) : E_FAIL;
}

// Fills the document in a fixed order: spatial section, member classes, relationship classes, then
// the dataset itself. The first failure ends the work, and the sections written until then stay in
// the document.
HRESULT FdbDataset::WriteMetadataSections(ISynchronizationHelper& writer, IPropertySet* document) {
  RETURN_IF_FAILED(writer.WriteSpatialSection(this, document));
  // The members describe their attributes themselves.
  if (const IXmlPropertySetPtr xml{document}) RETURN_IF_FAILED(xml->DeleteProperty(u"eainfo"));

  int32_t count = 0;
  RETURN_IF_FAILED(get_ClassCount(&count));
  for (int32_t position = 0; position < count; ++position) {
    IFeatureClassPtr member;
    RETURN_IF_FAILED(get_Class(position, &member));
    RETURN_IF_FAILED(writer.WriteFeatureClassSection(member, position, document));
    RETURN_IF_FAILED(writer.WriteMemberClassSection(member, position, document));
  }
  IEnumRelationshipClassPtr relationships;
  RETURN_IF_FAILED(get_RelationshipClasses(&relationships));
  // Relationship classes continue the numbering of the member classes. With three classes at 0, 1
  // and 2, the first relationship class gets 3, so no two sections share a position.
  int32_t ordinal = count;
  IRelationshipClassPtr relationship;
  // A null enumerator means no relationship classes. A result other than S_OK ends the loop
  // without being reported as an error.
  while (relationships && relationships->Next(&relationship) == S_OK) {
    RETURN_IF_FAILED(writer.WriteRelationshipClassSection(relationship, ordinal++, document));
  }
  return writer.WriteDatasetSection(this, document);
}

HRESULT FdbDataset::Synchronize(qeltMetadataSyncAction action, int32_t interval) {
  // Unlike a class, the dataset does not hand the synchronisation on to its workspace.
  return DatasetMetadata(*this).Synchronize(
      action, interval, kVectorData,
      [this](ISynchronizationHelper& writer, IPropertySet* document) {
        return WriteMetadataSections(writer, document);
      });
}

}  // namespace morvath
