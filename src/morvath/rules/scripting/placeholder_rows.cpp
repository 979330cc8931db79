/*
 * Makes a row in memory that a script can be tried on, without storing anything.
 * CreatePlaceHolderRow takes a row buffer from the table, gives it a shape if one is needed,
 * empties the fields that are not needed, and then writes the default subtype. The shape comes
 * from MakePlaceholderShape, which centres it in the extent found by DomainOf so that its
 * coordinates are valid for the spatial reference. A failure in one of these steps ends the work,
 * and the caller gets no row.
 */
#include "morvath/rules/scripting/placeholder_rows.h"

#include <algorithm>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/variant.h"

namespace morvath::TamzoKivUtils {
namespace {

/// The placeholder's spatial reference when the class has none: web mercator.
constexpr int32_t kDefaultProjection = 3857;
/// Of a geographic system, in radians: x from -400 to 400 degrees, y from -90 to 90.
constexpr double kGeographicXRadians = 6.98131700797732;
constexpr double kGeographicYRadians = 1.570796326794897;

// Names match without regard to case. An empty list needs nothing, so every field is then emptied
// and no shape is made.
bool IsNeeded(const FieldNames& needed, TextView name) {
  return std::ranges::any_of(
      needed, [&](const std::u16string& each) { return CompareNoCase(each, name) == 0; });
}

// Tries the sources of an extent in turn: the reference's horizon, fixed limits for a geographic
// system, and the stored domain for a projected one. A reference that is none of these gives
// E_UNEXPECTED.
HRESULT DomainOf(ISpatialReference& reference, WKSEnvelope& domain) {
  if (const IHorizonPtr horizon{&reference}) return horizon->QueryHorizon(&domain);
  if (const IGeographicCoordinateSystemPtr geographic{&reference}) {
    // The limits are kept in radians and divided by the size of the system's unit. For degrees,
    // 6.98131700797732 / 0.0174532925 gives 400 for x, and y comes to 90. If the unit can't be
    // read, 1.0 leaves the limits in radians.
    const double perUnit =
        ValueOf(ObjectOf(geographic, &IGeographicCoordinateSystem::get_CoordinateUnit),
                &IAngularUnit::get_RadiansPerUnit, 1.0);
    domain = {-kGeographicXRadians / perUnit, -kGeographicYRadians / perUnit,
              kGeographicXRadians / perUnit, kGeographicYRadians / perUnit};
    return S_OK;
  }
  if (IProjectedCoordinateSystemPtr(&reference)) {
    // GetDomain takes both x bounds before both y bounds, while the envelope filled in above lists
    // the two minimums first. Keep the arguments in this order.
    return reference.GetDomain(&domain.XMin, &domain.XMax, &domain.YMin, &domain.YMax);
  }
  return E_UNEXPECTED;
}

HRESULT AddPoints(IGeometry& geometry, ISpatialReference* reference,
                  std::initializer_list<std::pair<double, double>> points) {
  const IPointCollectionPtr collection(&geometry);
  if (!collection) return E_FAIL;
  for (const auto& [x, y] : points)
    RETURN_IF_FAILED(collection->AddPoint(MakePoint(x, y, reference)));
  return S_OK;
}

/// A point, a segment or a triangle at the middle of the reference's domain.
HRESULT MakePlaceholderShape(IFeatureClass& features, IGeometry** shape) {
  ISpatialReferencePtr reference =
      ObjectOf(IGeoDatasetPtr(&features), &IGeoDataset::get_SpatialReference);
  if (!reference) reference = MakeSpatialReference(kDefaultProjection);
  if (!reference) return E_POINTER;
  WKSEnvelope domain{};
  RETURN_IF_FAILED(DomainOf(*reference, domain));
  // Limits that are symmetric about zero, as the geographic ones are, give the point (0, 0).
  const double x = (domain.XMin + domain.XMax) / 2;
  const double y = (domain.YMin + domain.YMax) / 2;

  const qeltGeometryType type = ValueOf(&features, &IFeatureClass::get_ShapeType);
  IGeometryPtr made;
  switch (type) {
    case qeltGeometryPoint:
      made = IGeometryPtr(MakePoint(x, y, reference));
      break;
    case qeltGeometryMultipoint:
      RETURN_IF_FAILED(CreateGeometry(type, reference, &made));
      RETURN_IF_FAILED(AddPoints(*made, reference, {{x, y}}));
      break;
    case qeltGeometryPolyline:
      RETURN_IF_FAILED(CreateGeometry(type, reference, &made));
      // The second vertex lies one unit of the reference away on both axes, so the segment has a
      // length. From (0, 0) it runs to (1, 1).
      RETURN_IF_FAILED(AddPoints(*made, reference, {{x, y}, {x + 1, y + 1}}));
      break;
    case qeltGeometryPolygon:
      RETURN_IF_FAILED(CreateGeometry(type, reference, &made));
      // The first point is repeated at the end to close the ring: (0, 0), (1, 0), (0, 1), (0, 0).
      RETURN_IF_FAILED(AddPoints(*made, reference, {{x, y}, {x + 1, y}, {x, y + 1}, {x, y}}));
      break;
    default:
      // Other shape types have no placeholder, so a script that needs such a shape gets no row at
      // all.
      return E_FAIL;
  }
  if (!made) return E_FAIL;

  const IFieldsPtr fields = ObjectOf(ITablePtr(&features), &ITable::get_Fields);
  const IFieldPtr shapeField =
      FieldNamed(fields, TextOf(&features, &IFeatureClass::get_ShapeFieldName));
  // The field's geometry definition decides whether z is needed. The shape made above has to agree
  // with it to fit the field.
  const bool hasZ = FlagOf(ObjectOf(shapeField, &IField::get_GeometryDef), &IGeometryDef::get_HasZ);
  if (hasZ) {
    // Z awareness is switched on before any z is written. A lone point then takes its z directly,
    // while the other shapes take theirs vertex by vertex, each changed vertex being put back with
    // UpdatePoint.
    if (const IZAwarePtr aware{made}) RETURN_IF_FAILED(aware->put_ZAware(VARIANT_TRUE));
    if (const IPointPtr point{made}) RETURN_IF_FAILED(point->put_Z(0));
    if (const IPointCollectionPtr points{made}) {
      const int32_t count = ValueOf(points, &IPointCollection::get_PointCount);
      for (int32_t i = 0; i < count; ++i) {
        IPointPtr vertex;
        RETURN_IF_FAILED(points->get_Point(i, &vertex));
        RETURN_IF_FAILED(vertex->put_Z(0));
        RETURN_IF_FAILED(points->UpdatePoint(i, vertex));
      }
    }
  }
  return Answer(shape, made);
}

}  // namespace

HRESULT CreatePlaceHolderRow(ITable* table, const FieldNames& neededFields, IRow** row) {
  if (!table || !row) return E_POINTER;
  *row = nullptr;
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));

  const IFeatureClassPtr features(table);
  const IFeatureBufferPtr featureBuffer(buffer);
  if (features && featureBuffer &&
      IsNeeded(neededFields, TextOf(features, &IFeatureClass::get_ShapeFieldName))) {
    IGeometryPtr shape;
    RETURN_IF_FAILED(MakePlaceholderShape(*features, &shape));
    RETURN_IF_FAILED(featureBuffer->putref_Shape(shape));
  }

  const IRowBufferImplPtr values(buffer);
  if (!values) return E_FAIL;
  IFieldsPtr fields;
  RETURN_IF_FAILED(buffer->get_Fields(&fields));
  // This visits every field of the buffer, so the object id and the shape are emptied too unless
  // they are named as needed.
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t index, IField* field) {
    return IsNeeded(neededFields, NameOf(field)) ? S_OK
                                                 : values->put_InternalValue(index, Variant());
  }));
  // This has to follow the loop above, which may just have emptied the subtype field. The default
  // code is written whether or not the field is needed, and an index of -1 means there is no field
  // to write to.
  const ISubtypesPtr subtypes(table);
  if (FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
    const int32_t index = ValueOf(subtypes, &ISubtypes::get_SubtypeFieldIndex, -1);
    if (index >= 0) {
      RETURN_IF_FAILED(values->put_InternalValue(
          index, Variant(ValueOf(subtypes, &ISubtypes::get_DefaultSubtypeCode))));
    }
  }
  // The row is the buffer itself, asked for its row interface; nothing is inserted into the table.
  return Answer(row, IRowPtr(buffer));
}

}  // namespace morvath::TamzoKivUtils
