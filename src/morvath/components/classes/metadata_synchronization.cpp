// Writing what a metadata document says of its dataset's schema. All of it lies under the element
// "Schema", which each synchronisation writes anew; the rest of the document is the user's.

#include "morvath/model/workspace/metadata_synchronization.h"

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath {
namespace {

constexpr TextView kSchemaPath = u"Schema";
constexpr TextView kTimePath = u"Schema/SynchronizedAt";
constexpr double kSecondsPerDay = 24 * 60 * 60;

/// One element under "Schema". It keeps its first failure, and leaves empty texts out.
class Section {
 public:
  Section(IPropertySet* document, TextView path)
      : document_(document),
        path_(Format(u"%s/%s", kSchemaPath, path)),
        result_(document_ ? S_OK : E_INVALIDARG) {}

  Section& Set(TextView name, TextView text) {
    if (SUCCEEDED(result_) && !text.empty()) {
      result_ = document_->SetPropertyX(Format(u"%s/%s", path_, name), Variant(text));
    }
    return *this;
  }
  Section& SetNumber(TextView name, double number) { return Set(name, NumberToText(number)); }
  Section& SetFlag(TextView name, bool flag) { return Set(name, flag ? u"true" : u"false"); }

  HRESULT Result() const { return result_; }

 private:
  const IXmlPropertySetPtr document_;
  const String path_;
  HRESULT result_;
};

/// Classes are counted from 0, and positions in a path from 1.
String ClassPath(int32_t ordinal) { return Format(u"Class[%d]", ordinal + 1); }

HRESULT WriteField(IField* field, TextView path, IPropertySet* document) {
  return Section(document, path)
      .Set(u"Name", NameOf(field))
      .Set(u"Alias", TextOf(field, &IField::get_AliasName))
      .SetNumber(u"Type", TypeOf(field))
      .SetNumber(u"Length", ValueOf(field, &IField::get_Length))
      .SetFlag(u"Nullable", FlagOf(field, &IField::get_IsNullable))
      .Set(u"Domain", NameOf(ObjectOf(field, &IField::get_Domain)))
      .Result();
}

HRESULT WriteRelationshipAt(IRelationshipClass* relationship, TextView path,
                            IPropertySet* document) {
  if (!relationship) return E_POINTER;
  const IRelationshipClassImpl2Ptr ends(relationship);
  return Section(document, path)
      .Set(u"Name", NameOf(IDatasetPtr(relationship)))
      .Set(u"Origin", TextOf(ends, &IRelationshipClassImpl2::get_OriginClassName))
      .Set(u"Destination", TextOf(ends, &IRelationshipClassImpl2::get_DestinationClassName))
      .SetNumber(u"Cardinality", ValueOf(relationship, &IRelationshipClass::get_Cardinality))
      .SetFlag(u"Composite", FlagOf(relationship, &IRelationshipClass::get_IsComposite))
      .SetFlag(u"Attributed", FlagOf(relationship, &IRelationshipClass::get_IsAttributed))
      .Set(u"ForwardLabel", TextOf(relationship, &IRelationshipClass::get_ForwardPathLabel))
      .Set(u"BackwardLabel", TextOf(relationship, &IRelationshipClass::get_BackwardPathLabel))
      .Result();
}

class SynchronizationHelper final : public Implements<ISynchronizationHelper> {
 public:
  /// Due when the last synchronisation, if any, was at least `interval` seconds ago.
  HRESULT CanSynchronize(IPropertySet* document, qeltMetadataSyncAction, int32_t interval,
                         VARIANT_BOOL* due) override {
    RETURN_IF_FAILED(ClearOut(due));
    if (!document) return E_POINTER;
    const auto last =
        DatetimeFormat::DateStringToVariantDate(TextOf(PropertyOf(document, kTimePath)));
    return Answer(due,
                  interval <= 0 || !last || (UtcNow() - last->date) * kSecondsPerDay >= interval);
  }

  HRESULT StartSynchronization(IPropertySet* document) override {
    const IXmlPropertySetPtr xml(document);
    return xml ? xml->DeleteProperty(kSchemaPath) : E_INVALIDARG;
  }

  HRESULT FinishSynchronization(IPropertySet* document) override {
    const IXmlPropertySetPtr xml(document);
    if (!xml) return E_INVALIDARG;
    return xml->SetPropertyX(kTimePath,
                             Variant(DatetimeFormat::VariantDateToDateStringISO(UtcNow())));
  }

  HRESULT WriteSpatialSection(IGeoDataset* dataset, IPropertySet* document) override {
    if (!dataset) return E_POINTER;
    Section section(document, u"Spatial");
    const ISpatialReferencePtr reference = ObjectOf(dataset, &IGeoDataset::get_SpatialReference);
    section.Set(u"CoordinateSystem", NameOf(reference));
    if (const int32_t code = ValueOf(reference, &ISpatialReference::get_FactoryCode)) {
      section.SetNumber(u"Code", code);
    }

    IEnvelopePtr envelope;
    RETURN_IF_FAILED(dataset->get_Extent(&envelope));
    const WKSEnvelope extent = ValueOf(envelope, &IEnvelope::QueryWKSEnvelope);
    if (extent.IsEmpty()) return section.Result();
    return section.SetNumber(u"XMin", extent.XMin)
        .SetNumber(u"YMin", extent.YMin)
        .SetNumber(u"XMax", extent.XMax)
        .SetNumber(u"YMax", extent.YMax)
        .Result();
  }

  HRESULT WriteFeatureClassSection(IFeatureClass* features, int32_t ordinal,
                                   IPropertySet* document) override {
    if (!features) return E_POINTER;
    return Section(document, ClassPath(ordinal))
        .SetNumber(u"FeatureType", ValueOf(features, &IFeatureClass::get_FeatureType))
        .SetNumber(u"ShapeType", ValueOf(features, &IFeatureClass::get_ShapeType))
        .Set(u"ShapeField", TextOf(features, &IFeatureClass::get_ShapeFieldName))
        .Result();
  }

  HRESULT WriteAttributeSection(IClass* table, int32_t ordinal, IPropertySet* document) override {
    RETURN_IF_FAILED(WriteMemberClassSection(table, ordinal, document));
    IFieldsPtr fields;
    RETURN_IF_FAILED(table->get_Fields(&fields));
    return ForEachField(fields, [&](int32_t index, IField* field) {
      return WriteField(field, Format(u"%s/Field[%d]", ClassPath(ordinal), index + 1), document);
    });
  }

  HRESULT WriteMemberClassSection(IClass* member, int32_t ordinal,
                                  IPropertySet* document) override {
    if (!member) return E_POINTER;
    return Section(document, ClassPath(ordinal))
        .Set(u"Name", NameOf(IDatasetPtr(member)))
        .Set(u"Alias", TextOf(IObjectClassPtr(member), &IObjectClass::get_AliasName))
        .Result();
  }

  HRESULT WriteRelationshipClassSection(IRelationshipClass* relationshipClass, int32_t ordinal,
                                        IPropertySet* document) override {
    return WriteRelationshipAt(relationshipClass, Format(u"RelationshipClass[%d]", ordinal + 1),
                               document);
  }

  /// Relationships are counted from 1.
  HRESULT WriteRelationship(IRelationshipClass* relationshipClass, int32_t ordinal,
                            IPropertySet* document) override {
    return WriteRelationshipAt(relationshipClass, Format(u"Relationship[%d]", ordinal), document);
  }

  HRESULT WriteDatasetSection(IDataset* dataset, IPropertySet* document) override {
    if (!dataset) return E_POINTER;
    return Section(document, u"Dataset")
        .Set(u"Name", NameOf(dataset))
        .SetNumber(u"Type", ValueOf(dataset, &IDataset::get_Type))
        .Set(u"Category", TextOf(dataset, &IDataset::get_Category))
        .Result();
  }
};

class MetadataSynchronizer final
    : public Implements<IMetadataSynchronizer, IMetadataSynchronizerAction> {
 public:
  /// Elements are written alike under every action.
  HRESULT put_SyncAction(qeltMetadataSyncAction) override { return S_OK; }

  HRESULT SetElement(IXmlPropertySet* document, TextView name, const VARIANT& value) override {
    return document ? document->SetPropertyX(name, value) : E_POINTER;
  }
};

const auto kHelperRegistered = RegisterClass<SynchronizationHelper>(kSynchronizationHelperClass);
const auto kSynchronizerRegistered =
    RegisterClass<MetadataSynchronizer>(kMetadataSynchronizerClass);

}  // namespace
}  // namespace morvath
