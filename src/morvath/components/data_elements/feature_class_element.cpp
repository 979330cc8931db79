/*
 * Describes feature classes and raster catalogs as table elements with geometry. Both kinds share
 * one state and one layer of accessors, which sits on the geographic mix-in, which in turn sits on
 * the table layer. The final classes hold no data and no methods of their own; they supply the
 * identifiers and names that the layers and the registration work with. Values go in and out one
 * property at a time, with no check of one against another.
 */
#include "morvath/components/data_elements/table_element.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/raster_elements.h"

namespace morvath {
namespace {

// Starts as a simple feature class with no geometry type, no shape field and all flags off, so
// whoever fills in an element has to set each property that differs. TableState and GeoState both
// bring a Members, which the one below joins explicitly.
struct FeatureClassState : TableState, GeoState {
  qeltFeatureType featureType = qeltFTSimple;
  qeltGeometryType shapeType = qeltGeometryNull;
  String shapeFieldName;
  bool hasZ = false;
  bool hasM = false;
  bool hasSpatialIndex = false;
  String areaFieldName;
  String lengthFieldName;
  qeltSplitModel splitModel = qeltSMUpdateInsert;

  static constexpr auto Members() {
    using S = FeatureClassState;
    return std::tuple_cat(
        TableState::Members(), GeoState::Members(),
        std::tuple{Member{u"FeatureType", &S::featureType}, Member{u"ShapeType", &S::shapeType},
                   Member{u"ShapeFieldName", &S::shapeFieldName}, Member{u"HasZ", &S::hasZ},
                   Member{u"HasM", &S::hasM}, Member{u"HasSpatialIndex", &S::hasSpatialIndex},
                   Member{u"AreaFieldName", &S::areaFieldName},
                   Member{u"LengthFieldName", &S::lengthFieldName},
                   Member{u"SplitModel", &S::splitModel}});
  }
};

// The interfaces are handed down to TableElement and not added at this level. A method overrides
// an interface's virtual function only if its own class derives from that interface, so a layer
// below can implement an extra interface only when it receives it. Both final classes get
// FeatureClassState, so a new field there appears in both.
template <class Class, class... Interfaces>
class FeatureClassElement
    : public GeoElement<TableElement<Class, FeatureClassState, IDEFeatureClass,
                                     IDEGeometryAttributes, IDESplitModel, Interfaces...>> {
 public:
  // IDEFeatureClass
  HRESULT get_FeatureType(qeltFeatureType* type) override {
    return Answer(type, state_.featureType);
  }
  HRESULT put_FeatureType(qeltFeatureType type) override { return Keep(state_.featureType, type); }
  HRESULT get_ShapeType(qeltGeometryType* type) override { return Answer(type, state_.shapeType); }
  // Leaves the shape field name and the Z and M flags as they are; a caller that changes the
  // geometry type sets those separately.
  HRESULT put_ShapeType(qeltGeometryType type) override { return Keep(state_.shapeType, type); }
  HRESULT get_ShapeFieldName(BSTR* name) override { return Answer(name, state_.shapeFieldName); }
  HRESULT put_ShapeFieldName(TextView name) override { return Keep(state_.shapeFieldName, name); }
  HRESULT get_HasZ(VARIANT_BOOL* hasZ) override { return Answer(hasZ, state_.hasZ); }
  HRESULT put_HasZ(VARIANT_BOOL hasZ) override { return Keep(state_.hasZ, hasZ); }
  HRESULT get_HasM(VARIANT_BOOL* hasM) override { return Answer(hasM, state_.hasM); }
  HRESULT put_HasM(VARIANT_BOOL hasM) override { return Keep(state_.hasM, hasM); }
  HRESULT get_HasSpatialIndex(VARIANT_BOOL* hasIndex) override {
    return Answer(hasIndex, state_.hasSpatialIndex);
  }
  HRESULT put_HasSpatialIndex(VARIANT_BOOL hasIndex) override {
    return Keep(state_.hasSpatialIndex, hasIndex);
  }

  // IDEGeometryAttributes
  HRESULT get_AreaFieldName(BSTR* name) override { return Answer(name, state_.areaFieldName); }
  HRESULT put_AreaFieldName(TextView name) override { return Keep(state_.areaFieldName, name); }
  HRESULT get_LengthFieldName(BSTR* name) override { return Answer(name, state_.lengthFieldName); }
  HRESULT put_LengthFieldName(TextView name) override { return Keep(state_.lengthFieldName, name); }

  // IDESplitModel
  HRESULT get_SplitModel(qeltSplitModel* model) override {
    return Answer(model, state_.splitModel);
  }
  HRESULT put_SplitModel(qeltSplitModel model) override { return Keep(state_.splitModel, model); }

 protected:
  using FeatureClassElement::GeoElement::state_;
};

class DEFeatureClass final : public FeatureClassElement<DEFeatureClass> {
 public:
  static constexpr GUID kClassId = kDEFeatureClassClass;
  static constexpr TextView kTypeName = u"DEFeatureClass";
  static constexpr TextView kKind = u"Feature Class";
  static constexpr qeltDatasetType kDatasetType = qeltDTFeatureClass;
  // A table element names a second class beside its own, by id and by type name. The two constants
  // belong together and must differ between the final classes, as they do here.
  static constexpr GUID kInfoClassId = kFeatureClassInfoClass;
  static constexpr TextView kInfoTypeName = u"DEFeatureClassInfo";
};

/// The name of its raster field is the one that every table element has.
class DERasterCatalog final : public FeatureClassElement<DERasterCatalog, IDERasterCatalog> {
 public:
  static constexpr GUID kClassId = kDERasterCatalogClass;
  static constexpr TextView kTypeName = u"DERasterCatalog";
  static constexpr TextView kKind = u"Raster Catalog";
  static constexpr qeltDatasetType kDatasetType = qeltDTRasterCatalog;
  static constexpr GUID kInfoClassId = kRasterCatalogInfoClass;
  static constexpr TextView kInfoTypeName = u"DERasterCatalogInfo";
};

// The classes have internal linkage, so other code cannot name them. These objects are constructed
// during static initialization and need no call.
const TableElementRegistration<DEFeatureClass> kFeatureClassRegistered;
const TableElementRegistration<DERasterCatalog> kRasterCatalogRegistered;

}  // namespace
}  // namespace morvath
