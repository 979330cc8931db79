/*
 * Moves the containment associations of a split line to its pieces. SplitForUtilityNetwork tests
 * whether the line belongs to a utility network, gathers the shared state in a Split and hands it
 * to RunAsOneStep, so that a failure can be taken back. RunSplit then makes two passes, with the
 * line first as container and then as content, and last clears the device terminals at the cut.
 * Each pass reads the associations, deletes old ones and creates new ones by the kind and position
 * of the other end. The visibility flags in the Split are replaced by each read, so the passes
 * must not overlap.
 */
#include "morvath/networks/util/line_splits.h"

#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/networks/associations/association_summaries.h"
#include "morvath/networks/associations/association_table.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using namespace AssociationFields;
using UtilityNetworkAssociationsUtil::AssociationRecord;

constexpr TextView kZeroGuid = u"{00000000-0000-0000-0000-000000000000}";
/// From this schema generation on, associations with an odd STATUS up to 63 are left alone.
constexpr int32_t kFirstGenerationWithStatusFilter = 4;

/// What a source of content or of containers is to the split.
enum class Kind { kLine, kEdgeObject, kJunctionObject, kOther };

/// Everything that the steps of one split share.
struct Split {
  // Queried for the interfaces that create and delete associations and that find the table of a
  // source.
  IUnknownPtr network;
  IDEUtilityNetworkPtr element;
  ITablePtr associations;
  // Handed to the cursors of both passes, so that they leave out the same associations.
  bool statusFilter = false;
  IGeometryPtr splitPoint;
  // The feature that was split. It keeps its global ID, so the associations to be moved are still
  // the ones recorded for it.
  IFeaturePtr splitLine;
  ITablePtr splitTable;
  INetworkSourcePtr splitSource;
  int32_t splitSourceId = -1;
  // The key by which both passes find the association rows of the split line.
  GUID splitGuid{};
  String splitGlobalId;
  // The first member of the caller's set, used for the terminals at the cut. The associations go
  // by `pieces` instead.
  IFeaturePtr newPiece;
  std::vector<IFeaturePtr> pieces;  ///< in the set's order, the split line last
  /// The content-visible flag of the association read for a global ID, of the pass under way.
  std::unordered_map<String, bool> visibility;
};

// Gives -1 for a null table and for a failed search as well, so callers need the one test for a
// negative index.
int32_t FieldIndex(ITable* table, TextView name) {
  int32_t index = -1;
  return table && SUCCEEDED(table->FindField(name, &index)) ? index : -1;
}

ITablePtr TableOf(IRow* row) { return ObjectOf(row, &IRow::get_Table); }

int32_t GlobalIdIndexOf(ITable* table) {
  return ValueOf(IClassImplPtr(table), &IClassImpl::get_GlobalIDFieldIndex, -1);
}

/// The text of the row's global ID; kErrorAssociationGlobalIdInvalid when it is no text.
HRESULT GlobalIdText(IRow* row, int32_t index, String& text) {
  Variant value;
  RETURN_IF_FAILED(row->get_Value(index, &value));
  if (value.vt != VT_BSTR) return kErrorAssociationGlobalIdInvalid;
  text = TextOf(value);
  return S_OK;
}

// Creates a single association. The from side is the container and the to side the content;
// AddPieceAsContainer and AddPieceAsContent differ in the side on which they put the piece.
HRESULT AddContainment(const Split& split, int32_t fromSource, TextView fromGlobalId,
                       int32_t toSource, TextView toGlobalId, bool isContentVisible) {
  const IAssociationCreatorPtr creator(split.network);
  if (!creator) return E_NOINTERFACE;
  const auto longs = [](int32_t value) { return MakeLongArray(std::vector<int32_t>{value}); };
  const auto texts = [](TextView value) { return MakeStringArray(std::vector<TextView>{value}); };
  // The creator takes parallel arrays, so each of them gets one entry for the one association.
  // Both ends are named by source and global ID, and the row arrays hold a null.
  const IArrayPtr noRows = MakeArray(std::vector<IUnknown*>{nullptr});
  const auto percent = CreateObject<IDoubleArray>(kDoubleArrayClass);
  if (!noRows || !percent || FAILED(percent->Add(0))) return E_OUTOFMEMORY;
  return creator->CreateAssociations(1, longs(qeltUNATContainment), texts(kZeroGuid), noRows,
                                     longs(fromSource), texts(fromGlobalId), longs(1), noRows,
                                     longs(toSource), texts(toGlobalId), longs(1),
                                     longs(isContentVisible ? 1 : 0), percent);
}

/// The global ID of one of the pieces, which are features of the split line's class.
HRESULT PieceGlobalId(const Split& split, IFeature* piece, String& text) {
  return GlobalIdText(piece, GlobalIdIndexOf(split.splitTable), text);
}

HRESULT AddPieceAsContainer(const Split& split, IFeature* piece, int32_t contentSource,
                            TextView contentGlobalId, bool visible) {
  String pieceId;
  RETURN_IF_FAILED(PieceGlobalId(split, piece, pieceId));
  return AddContainment(split, split.splitSourceId, pieceId, contentSource, contentGlobalId,
                        visible);
}

HRESULT AddPieceAsContent(const Split& split, IFeature* piece, int32_t containerSource,
                          TextView containerGlobalId, bool visible) {
  String pieceId;
  RETURN_IF_FAILED(PieceGlobalId(split, piece, pieceId));
  return AddContainment(split, containerSource, containerGlobalId, split.splitSourceId, pieceId,
                        visible);
}

// Takes the global ID of the association itself, not that of either end; ReadSide collects these
// in `globalIds`.
HRESULT DeleteAssociation(const Split& split, TextView globalId) {
  const IAssociationDeleterByGlobalIDPtr deleter(split.network);
  if (!deleter) return E_NOINTERFACE;
  return deleter->DeleteAssociationsByGlobalID(MakeStringArray(std::vector<TextView>{globalId}));
}

// ---- Geometry ---------------------------------------------------------------------------------

bool Coincide(IGeometry* a, IGeometry* b) {
  VARIANT_BOOL equal = VARIANT_FALSE;
  const IRelationalOperatorPtr relation(a);
  return relation && b && SUCCEEDED(relation->Equals(b, &equal)) && equal;
}

// Null when the feature has no curve for a shape or the end cannot be read; Coincide then answers
// false.
IPointPtr EndOf(IFeature* feature, bool from) {
  const ICurvePtr curve(ObjectOf(feature, &IFeature::get_Shape));
  IPointPtr point;
  if (curve) from ? curve->get_FromPoint(&point) : curve->get_ToPoint(&point);
  return point;
}

/// Whether the line must be split at the point: unless the point on the line nearest to it is a
/// vertex that is one of the line's ends.
HRESULT FindSplitPointOnLine(IGeometry* splitPoint, IFeature* line, bool* splitNeeded,
                             IPointPtr& onLine) {
  const ICurvePtr curve(ObjectOf(line, &IFeature::get_Shape));
  const IPointPtr point(splitPoint);
  const IPointCollectionPtr vertices(curve);
  if (!curve || !point || !vertices) return E_UNEXPECTED;
  onLine = CreateObject<IPoint>(kPointClass);
  if (!onLine) return E_OUTOFMEMORY;
  // The call writes into an existing point, which is why `onLine` is created first. The split
  // point need not lie on this line: its nearest place on the line is what counts from here on.
  RETURN_IF_FAILED(
      curve->QueryPointAndDistance(point, VARIANT_FALSE, onLine, nullptr, nullptr, nullptr));
  IPointPtr nearestVertex;
  double nearest = std::numeric_limits<double>::max();
  const int32_t count = ValueOf(vertices, &IPointCollection::get_PointCount);
  for (int32_t index = 0; index < count; ++index) {
    IPointPtr vertex;
    RETURN_IF_FAILED(vertices->get_Point(index, &vertex));
    double distance = 0;
    RETURN_IF_FAILED(IProximityOperatorPtr(vertex)->ReturnDistance(point, &distance));
    // The strict comparison keeps the first of several equally near vertices. Distances are
    // measured from the split point itself, not from its place on the line.
    if (distance < nearest) {
      nearest = distance;
      nearestVertex = vertex;
    }
  }
  // Reached with no vertex when the line is empty.
  if (!nearestVertex) return E_UNEXPECTED;
  // Take a line with vertices (0,0), (10,0) and (20,0). A split point at (20,0) falls on the last
  // vertex, so no split is needed. At (10,0) it falls on a vertex that is no end, and at (12,0) on
  // no vertex, so both need one. At (-3,0) the nearest place is the start (0,0), and again no
  // split is needed.
  const bool atEnd =
      Coincide(onLine, nearestVertex) &&
      (Coincide(nearestVertex, EndOf(line, true)) || Coincide(nearestVertex, EndOf(line, false)));
  *splitNeeded = !atEnd;
  return S_OK;
}

/// The piece whose shape is nearest to the middle of the line; the first of equal ones.
HRESULT NearestPiece(const Split& split, IFeature* line, IFeaturePtr& piece) {
  const ICurvePtr curve(ObjectOf(line, &IFeature::get_Shape));
  const IPointPtr middle = CreateObject<IPoint>(kPointClass);
  if (!curve || !middle) return E_UNEXPECTED;
  // The 0.5 is a ratio of the length, as VARIANT_TRUE says, so the point lies halfway along the
  // line and not at its middle vertex.
  RETURN_IF_FAILED(curve->QueryPoint(qeltNoExtension, 0.5, VARIANT_TRUE, middle));
  double nearest = std::numeric_limits<double>::max();
  for (const IFeaturePtr& each : split.pieces) {
    const IProximityOperatorPtr proximity(ObjectOf(each, &IFeature::get_Shape));
    double distance = 0;
    if (!proximity) return E_UNEXPECTED;
    RETURN_IF_FAILED(proximity->ReturnDistance(middle, &distance));
    // A piece that runs through the middle has distance 0. With pieces from 0 to 5 and from 5 to
    // 10 and a line from 5 to 9, the middle is 7: the distances are 2 and 0, and the second piece
    // is taken.
    if (distance < nearest) {
      nearest = distance;
      piece = each;
    }
  }
  return piece ? S_OK : E_UNEXPECTED;
}

// Sets the terminal fields to 0 on the two ends that meet at the cut; the outer ends keep their
// terminals. The pieces are stored one after the other, so a failure on the second leaves the
// first stored until the surrounding edit is taken back.
HRESULT ClearDeviceTerminalsAtSplit(ITable* table, IFeature* earlier, IFeature* later) {
  if (!earlier || !later) return E_POINTER;
  const int32_t fromTerminal = FieldIndex(table, u"FROMDEVICETERMINAL");
  const int32_t toTerminal = FieldIndex(table, u"TODEVICETERMINAL");
  // A class without both fields has no terminals to clear, which is no failure.
  if (fromTerminal < 0 || toTerminal < 0) return S_OK;
  const auto clear = [](IFeature* piece, int32_t index) -> HRESULT {
    RETURN_IF_FAILED(piece->put_Value(index, Variant(int16_t{0})));
    return piece->Store();
  };
  // The usual order: with `earlier` from 0 to 5 and `later` from 5 to 10, the to terminal of the
  // first and the from terminal of the second are cleared.
  if (Coincide(EndOf(earlier, false), EndOf(later, true))) {
    RETURN_IF_FAILED(clear(earlier, toTerminal));
    return clear(later, fromTerminal);
  }
  // The same cut with the pieces in the other order along the line. It is tried second, so for
  // pieces that meet at both ends the first case decides.
  if (Coincide(EndOf(earlier, true), EndOf(later, false))) {
    RETURN_IF_FAILED(clear(earlier, fromTerminal));
    return clear(later, toTerminal);
  }
  return S_OK;
}

/// Every field of the class onto itself, but the object ID and the global ID, which a copy gets
/// anew.
HRESULT CopyMap(ITable* table, int32_t globalIdIndex, std::vector<int32_t>& map) {
  RETURN_IF_FAILED(KivCopyUtil::BuildFieldMappings(map, table, table));
  const int32_t oidIndex = ValueOf(IClassImplPtr(table), &IClassImpl::get_OIDFieldIndex, -1);
  // A class without one of these columns gives -1, and an index past the end of the map has no
  // entry; both are passed over.
  for (const int32_t cleared : {oidIndex, globalIdIndex}) {
    if (cleared >= 0 && cleared < static_cast<int32_t>(map.size())) map[cleared] = -1;
  }
  return S_OK;
}

/// A direction in the plane.
struct Direction {
  double dx = 0;
  double dy = 0;
};

/// The direction of the line's start, of unit length, turned round when the line does not start
/// at the point: for a straight piece, the way from the split point into the piece.
HRESULT GetDirectionFromPoint(IGeometry* point, IFeature* line, Direction& direction) {
  if (!point || !line) return E_POINTER;
  const IPointCollectionPtr vertices(ObjectOf(line, &IFeature::get_Shape));
  const int32_t count = ValueOf(vertices, &IPointCollection::get_PointCount);
  // A direction needs two vertices. A missing shape is expected to give a count of 0 and fails
  // here too.
  if (count < 2) return E_UNEXPECTED;
  IPointPtr start;
  RETURN_IF_FAILED(vertices->get_Point(0, &start));
  double x0 = 0, y0 = 0;
  RETURN_IF_FAILED(start->QueryCoords(&x0, &y0));
  for (int32_t index = 1; index < count; ++index) {
    IPointPtr next;
    RETURN_IF_FAILED(vertices->get_Point(index, &next));
    double x = 0, y = 0;
    RETURN_IF_FAILED(next->QueryCoords(&x, &y));
    const double length = std::hypot(x - x0, y - y0);
    // Vertices that repeat the start give no direction, and dividing by their length of 0 would
    // spoil the result, so the search goes on to the first vertex that differs.
    if (length == 0) continue;
    direction = {(x - x0) / length, (y - y0) / length};
    // For the point (5,0), a piece from (0,0) to (5,0) first gives (1,0) and is turned to (-1,0),
    // as it starts elsewhere. A piece from (5,0) to (10,0) starts at the point and keeps (1,0).
    if (!Coincide(start, point)) direction = {-direction.dx, -direction.dy};
    return S_OK;
  }
  // All vertices lie on one spot, so the line has no direction.
  return E_UNEXPECTED;
}

// For unit vectors this is the cosine of the angle between them: above 0 for less than a right
// angle, 0 at a right angle, below 0 beyond it. (1,0) and (0.6,0.8) give 0.6.
double DirectionDotProduct(const Direction& a, const Direction& b) {
  return a.dx * b.dx + a.dy * b.dy;
}

/// Splits a line feature at a point on it, as a feature splits itself: the feature keeps the part
/// before the point, and a new feature of its class, with its other values, takes the part after.
/// Nothing is split at an end.
HRESULT SplitFeatureAtPoint(IFeature* line, IPoint* point, std::vector<IFeaturePtr>& newPieces) {
  // Works on a copy of the shape, so the feature's own shape stays whole until its shortened part
  // is put back below.
  const ICurvePtr curve(ObjectOf(line, &IFeature::get_ShapeCopy));
  if (!curve) return E_UNEXPECTED;
  double position = 0, length = 0;
  // Asks for the position as a length along the curve and not as a ratio, so that it can be
  // compared with the curve's length and used as the limit of both subcurves.
  RETURN_IF_FAILED(
      curve->QueryPointAndDistance(point, VARIANT_FALSE, nullptr, &position, nullptr, nullptr));
  RETURN_IF_FAILED(curve->get_Length(&length));
  // At an end one of the parts would be empty. `newPieces` then stays as it was, and the caller
  // goes on with the line alone.
  if (position <= 0 || position >= length) return S_OK;
  ICurvePtr before, after;
  // With a length of 10 and a position of 4, the line keeps 0 to 4 and the new feature gets 4 to
  // 10. Both parts run in the direction of the old line, so the end of the first meets the start
  // of the second.
  RETURN_IF_FAILED(curve->GetSubcurve(0, position, VARIANT_FALSE, &before));
  RETURN_IF_FAILED(curve->GetSubcurve(position, length, VARIANT_FALSE, &after));
  const ITablePtr table = ObjectOf(line, &IRow::get_Table);
  std::vector<int32_t> map;
  RETURN_IF_FAILED(CopyMap(table, GlobalIdIndexOf(table), map));
  IRowPtr row;
  RETURN_IF_FAILED(table->CreateRow(&row));
  const IFeaturePtr piece(row);
  if (!piece) return E_NOINTERFACE;
  // The map leaves out just the object ID and the global ID, so the values must be copied before
  // the new shape is set; a later copy could put the shape of the whole line back.
  RETURN_IF_FAILED(KivCopyUtil::CopyRow(row, line, map, -1, -1, false));
  RETURN_IF_FAILED(piece->putref_Shape(after));
  RETURN_IF_FAILED(piece->Store());
  // The line is shortened last, once the feature with the other part is stored.
  RETURN_IF_FAILED(line->putref_Shape(before));
  RETURN_IF_FAILED(line->Store());
  // Added after both stores have succeeded, so the list never names a piece whose split failed.
  newPieces.push_back(piece);
  return S_OK;
}

// ---- Sources and rows -------------------------------------------------------------------------

HRESULT Classify(const Split& split, int32_t sourceId, bool junctionObjects, ITablePtr& table,
                 Kind& kind) {
  const INetworkSourceLookupPtr lookup(split.network);
  if (!lookup) return E_NOINTERFACE;
  RETURN_IF_FAILED(lookup->GetSourceTable(sourceId, &table));
  // The table is handed back for a source of any kind, also for one that stays kOther.
  kind = Kind::kOther;
  if (const IFeatureClassPtr features{table}) {
    if (ValueOf(features, &IFeatureClass::get_ShapeType, qeltGeometryNull) ==
        qeltGeometryPolyline) {
      kind = Kind::kLine;
    }
    // A feature class is judged by its geometry alone: points and polygons stay kOther, and the
    // usage type below matters for tables without shapes.
    return S_OK;
  }
  INetworkSourcePtr source;
  // A source that the definition does not know is kOther and no failure, whereas a source whose
  // table cannot be found has already failed above.
  if (FAILED(GetNetworkSourceFromID(split.element, sourceId, &source))) return S_OK;
  switch (ValueOf(IUtilityNetworkSourcePtr(source), &IUtilityNetworkSource::get_UsageType,
                  qeltUNFCUTUnknown)) {
    case qeltUNFCUTEdgeObject:
    case qeltUNFCUTStructureEdgeObject:
      kind = Kind::kEdgeObject;
      break;
    case qeltUNFCUTJunctionObject:
    case qeltUNFCUTStructureJunctionObject:
      // The content pass asks for junction objects, as it treats them in a way of their own. The
      // container pass does not, and there they fall under kOther, whose rows hold all the pieces.
      if (junctionObjects) kind = Kind::kJunctionObject;
      break;
    default:
      break;
  }
  return S_OK;
}

/// Calls `visit(row)` for the rows of the class with those global IDs.
template <class Visit>
HRESULT ForEachRowOf(ITable* table, const std::vector<GUID>& ids, Visit visit) {
  const String field = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
  if (field.empty() || GlobalIdIndexOf(table) < 0) return kErrorFieldNotFound;
  BString clause;
  // An empty clause is refused here, so that the cursor is never opened without a restriction to
  // the wanted rows.
  if (FAILED(UtilityNetworkAssociationsUtil::GetInClause(field, ids, &clause)) ||
      clause.View().empty()) {
    return E_UNEXPECTED;
  }
  ICursorPtr cursor;
  RETURN_IF_FAILED(UtilityNetworkAssociationsUtil::GetCursor(table, clause.View(), &cursor));
  return ForEachRow(cursor, visit);
}

/// The flag recorded for the row's global ID in this pass.
HRESULT VisibilityOf(const Split& split, IRow* row, String& globalId, bool& visible) {
  RETURN_IF_FAILED(GlobalIdText(row, GlobalIdIndexOf(TableOf(row)), globalId));
  // The lookup goes by the text and not by the parsed GUID, so the association table and the row's
  // class have to spell the ID alike.
  const auto found = split.visibility.find(globalId);
  // The content pass treats this as a failure; the container pass lets it go for a container that
  // the cut does not divide.
  if (found == split.visibility.end()) return E_UNEXPECTED;
  visible = found->second;
  return S_OK;
}

/// Whether the asset type of the split line asks that its content be split or copied with it.
bool AssetTypeSplitsContent(INetworkSource* source, IRow* row, int32_t groupIndex,
                            int32_t typeIndex) {
  // Values that cannot be read count as no wish to split, as does a group or type that the
  // definition does not list.
  Variant group, type;
  if (FAILED(row->get_Value(groupIndex, &group)) || FAILED(row->get_Value(typeIndex, &type))) {
    return false;
  }
  bool splits = false;
  ForEachElement<IAssetGroup>(
      ObjectOf(IUtilityNetworkSourcePtr(source), &IUtilityNetworkSource::get_AssetGroups),
      [&](IAssetGroup* each) -> HRESULT {
        // The type is sought within the group of the same code, so both codes have to match.
        if (ValueOf(each, &IAssetGroup::get_Code, -1) != group.AsInt32(-1)) return S_OK;
        ForEachElement<IAssetType>(
            ObjectOf(each, &IAssetGroup::get_AssetTypes), [&](IAssetType* assetType) -> HRESULT {
              if (ValueOf(assetType, &IAssetType::get_Code, -1) != type.AsInt32(-1)) {
                return S_OK;
              }
              splits = FlagOf(assetType, &IAssetType::get_SplitContent);
              return kStopLoop;
            });
        // The group was found, so the search ends here even if it held no matching type; `splits`
        // is then still false.
        return kStopLoop;
      });
  return splits;
}

/// A copy of the row in its class, with a new object ID and global ID.
HRESULT InsertRowCopy(ITable* table, int32_t globalIdIndex, IRow* row, IRowPtr& copy) {
  if (!table || !row) return E_INVALIDARG;
  std::vector<int32_t> map;
  RETURN_IF_FAILED(CopyMap(table, globalIdIndex, map));
  // The callers read the new global ID from the copy, which they do after it has been stored.
  RETURN_IF_FAILED(table->CreateRow(&copy));
  RETURN_IF_FAILED(KivCopyUtil::CopyRow(copy, row, map, -1, -1, false));
  return copy->Store();
}

// Null when the split line is the only piece. With more than two pieces, the objects that are
// split or shared go to the split line and to this first other one.
IFeaturePtr FirstOtherPiece(const Split& split) {
  for (const IFeaturePtr& piece : split.pieces) {
    if (piece != split.splitLine) return piece;
  }
  return nullptr;
}

// A junction object stays with the split line. If the asset type splits content, a copy of it also
// goes to the first other piece: object A on line L with new piece N ends as A in L and a copy of
// A in N. Otherwise N gets nothing.
HRESULT ReassociateJunctionObject(const Split& split, ITable* table, int32_t sourceId, IRow* row,
                                  TextView globalId, bool visible, bool splitsContent) {
  if (splitsContent) {
    IRowPtr copy;
    RETURN_IF_FAILED(InsertRowCopy(table, GlobalIdIndexOf(table), row, copy));
    if (const IFeaturePtr other = FirstOtherPiece(split)) {
      String copyId;
      RETURN_IF_FAILED(GlobalIdText(copy, GlobalIdIndexOf(table), copyId));
      RETURN_IF_FAILED(AddPieceAsContainer(split, other, sourceId, copyId, visible));
    }
  }
  return AddPieceAsContainer(split, split.splitLine, sourceId, globalId, visible);
}

// Unlike a junction object, an edge object reaches the other piece in either case: as a copy if
// the asset type splits content, or else as the same object, which both pieces then hold.
HRESULT ReassociateEdgeObject(const Split& split, ITable* table, int32_t sourceId, IRow* row,
                              TextView globalId, bool visible, bool splitsContent) {
  const IFeaturePtr other = FirstOtherPiece(split);
  // Starts as the object's own ID and is replaced when a copy is made.
  String contentOfOther(globalId);
  if (splitsContent) {
    IRowPtr copy;
    RETURN_IF_FAILED(InsertRowCopy(table, GlobalIdIndexOf(table), row, copy));
    RETURN_IF_FAILED(GlobalIdText(copy, GlobalIdIndexOf(table), contentOfOther));
  }
  if (other) RETURN_IF_FAILED(AddPieceAsContainer(split, other, sourceId, contentOfOther, visible));
  return AddPieceAsContainer(split, split.splitLine, sourceId, globalId, visible);
}

/// The association rows of the split line on one side, kept with their own global IDs and the
/// visibility of the other end.
struct ReadAssociations {
  // Rows and IDs are added in the order of the cursor. SplitContentAssociations pairs record i
  // with ID i, so the two must not be sorted or filtered apart.
  ISetPtr rows = MakeSet();
  std::vector<String> globalIds;
};

// Reads one side of the containment associations: as container the split line is the from end and
// the other end the to end, as content the reverse. It writes nothing to the tables, so a pass has
// all it needs in memory before it deletes.
HRESULT ReadSide(Split& split, bool asContainer, ReadAssociations& read) {
  const String globalIdField =
      TextOf(IClassExPtr(split.associations), &IClassEx::get_GlobalIDFieldName);
  const int32_t ownIndex =
      globalIdField.empty() ? -1 : FieldIndex(split.associations, globalIdField);
  const int32_t otherIndex =
      FieldIndex(split.associations, asContainer ? kToGlobalId : kFromGlobalId);
  const int32_t visibleIndex = FieldIndex(split.associations, kIsContentVisible);
  if (ownIndex < 0 || otherIndex < 0 || visibleIndex < 0) return kErrorFieldNotFound;
  ICursorPtr cursor;
  RETURN_IF_FAILED(asContainer
                       ? UtilityNetworkAssociationsUtil::GetAssociationsTableCursor(
                             split.associations, split.splitGuid, true, qeltUNATContainment,
                             &cursor, split.statusFilter)
                       : UtilityNetworkAssociationsUtil::GetAssociationsTableCursorForAChild(
                             split.associations, split.splitGuid, qeltUNATContainment, &cursor,
                             split.statusFilter));
  if (!read.rows) return E_OUTOFMEMORY;
  // Flags of an earlier pass must not answer for rows of this one.
  split.visibility.clear();
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    // The set holds the rows after the cursor has moved on, so the cursor must hand out a row
    // object of its own for each association.
    RETURN_IF_FAILED(read.rows->Add(row));
    Variant own, other, visible;
    RETURN_IF_FAILED(row->get_Value(ownIndex, &own));
    RETURN_IF_FAILED(row->get_Value(otherIndex, &other));
    RETURN_IF_FAILED(row->get_Value(visibleIndex, &visible));
    if (other.vt != VT_BSTR) return kErrorAssociationGlobalIdInvalid;
    read.globalIds.emplace_back(TextOf(own));
    // Keyed by the other end. Should two associations name the same one, the flag read last stands
    // for both.
    split.visibility[String(TextOf(other))] = visible.AsInt32() != 0;
    return S_OK;
  });
}

// ---- The two passes ---------------------------------------------------------------------------

/// The piece nearest to the middle of the content line holds it.
HRESULT AssociateContentWithNearestPiece(const Split& split, IRow* content, int32_t sourceId,
                                         TextView globalId, bool visible) {
  IFeaturePtr nearest;
  RETURN_IF_FAILED(NearestPiece(split, IFeaturePtr(content), nearest));
  return AddPieceAsContainer(split, nearest, sourceId, globalId, visible);
}

/// The container line holds the piece nearest to its middle.
HRESULT AssociateNearestPieceWithContainer(const Split& split, IRow* container, int32_t sourceId,
                                           TextView globalId, bool visible) {
  IFeaturePtr nearest;
  RETURN_IF_FAILED(NearestPiece(split, IFeaturePtr(container), nearest));
  return AddPieceAsContent(split, nearest, sourceId, globalId, visible);
}

/// The container holds every piece, in the set's order.
HRESULT AssociateContainerWithAllPieces(const Split& split, int32_t sourceId, TextView globalId,
                                        bool visible) {
  for (const IFeaturePtr& piece : split.pieces) {
    RETURN_IF_FAILED(AddPieceAsContent(split, piece, sourceId, globalId, visible));
  }
  return S_OK;
}

/// Each piece of the split line holds each piece of the content line that leaves its split point
/// the same way (a positive dot product of their directions).
HRESULT AssociatePiecesByDirection(const Split& split,
                                   const std::vector<IFeaturePtr>& contentPieces,
                                   IGeometry* contentSplitPoint, int32_t contentSourceId,
                                   bool visible) {
  // Needs at least one piece; SplitContentOfLine puts the content line itself first. The pieces
  // share its class, so one index serves them all.
  const int32_t contentGlobalIdIndex = GlobalIdIndexOf(TableOf(contentPieces.front()));
  for (const IFeaturePtr& container : split.pieces) {
    Direction containerWay;
    // The two lines are measured from different points, the split line from its own split point
    // and the content from its nearest place to it, as the content may run beside the line.
    RETURN_IF_FAILED(GetDirectionFromPoint(split.splitPoint, container, containerWay));
    for (const IFeaturePtr& content : contentPieces) {
      Direction contentWay;
      RETURN_IF_FAILED(GetDirectionFromPoint(contentSplitPoint, content, contentWay));
      // For two parallel lines cut in the middle, the ways are (-1,0) and (1,0) on both. Of the
      // four pairs two give 1 and two give -1, so each piece holds the content on its own side.
      // Content at a right angle gives 0 and is held by neither.
      if (DirectionDotProduct(containerWay, contentWay) <= 0.0) continue;
      String contentId;
      RETURN_IF_FAILED(GlobalIdText(content, contentGlobalIdIndex, contentId));
      RETURN_IF_FAILED(AddPieceAsContainer(split, container, contentSourceId, contentId, visible));
    }
  }
  return S_OK;
}

// Chooses among three outcomes: a line that the split point does not divide goes whole to the
// nearest piece; a divided one is shared whole by all pieces if the asset type does not split
// content; else it is cut too and its parts are matched by direction.
HRESULT SplitContentOfLine(const Split& split, IRow* content, TextView globalId, int32_t sourceId,
                           bool visible, bool splitsContent) {
  bool splitNeeded = false;
  IPointPtr onLine;
  RETURN_IF_FAILED(
      FindSplitPointOnLine(split.splitPoint, IFeaturePtr(content), &splitNeeded, onLine));
  if (!splitNeeded) {
    return AssociateContentWithNearestPiece(split, content, sourceId, globalId, visible);
  }
  if (!splitsContent) {
    for (const IFeaturePtr& piece : split.pieces) {
      RETURN_IF_FAILED(AddPieceAsContainer(split, piece, sourceId, globalId, visible));
    }
    return S_OK;
  }
  const IFeaturePtr contentLine(content);
  // The content line comes first and SplitFeatureAtPoint adds the new feature behind it, so the
  // loop over the terminals starts at 1.
  std::vector<IFeaturePtr> contentPieces = {contentLine};
  RETURN_IF_FAILED(SplitFeatureAtPoint(contentLine, onLine, contentPieces));
  const ITablePtr contentTable = TableOf(content);
  for (size_t i = 1; i < contentPieces.size(); ++i) {
    RETURN_IF_FAILED(ClearDeviceTerminalsAtSplit(contentTable, contentLine, contentPieces[i]));
  }
  return AssociatePiecesByDirection(split, contentPieces, onLine, sourceId, visible);
}

/// The split line as container: its content moves to the pieces.
HRESULT SplitContentAssociations(Split& split) {
  ReadAssociations read;
  RETURN_IF_FAILED(ReadSide(split, true, read));
  const std::vector<AssociationRecord> records =
      UtilityNetworkAssociationsUtil::BuildAssociationsArray(read.rows);
  UtilityNetworkAssociationsUtil::ChildrenBySource content;
  for (const AssociationRecord& record : records) content(record);

  // Content that is no line, edge object or junction object does not follow the pieces, so its
  // associations stay on the split line.
  struct Source {
    ITablePtr table;
    Kind kind = Kind::kOther;
  };
  std::map<int32_t, Source> sources;
  // The kinds are settled before the first deletion, as they decide which associations may be
  // deleted at all.
  for (const auto& [sourceId, ids] : content.Children()) {
    RETURN_IF_FAILED(
        Classify(split, sourceId, true, sources[sourceId].table, sources[sourceId].kind));
  }
  for (size_t i = 0; i < records.size() && i < read.globalIds.size(); ++i) {
    if (sources[records[i].toFeature.networkSourceID].kind == Kind::kOther) continue;
    // Old associations go first because the split line is often given the same content again
    // below. The IDs and flags needed for that were read beforehand.
    RETURN_IF_FAILED(DeleteAssociation(split, read.globalIds[i]));
  }

  const int32_t groupIndex = FieldIndex(split.splitTable, u"ASSETGROUP");
  const int32_t typeIndex = FieldIndex(split.splitTable, u"ASSETTYPE");
  // This comes after the deletions, so a failure here relies on the surrounding edit being taken
  // back.
  if (groupIndex < 0 || typeIndex < 0) return kErrorFieldNotFound;
  // Decided once from the split line's own asset group and type; it holds for all its content,
  // whatever the type of that content.
  const bool splitsContent =
      AssetTypeSplitsContent(split.splitSource, split.splitLine, groupIndex, typeIndex);
  for (const auto& [sourceId, ids] : content.Children()) {
    const Source& source = sources[sourceId];
    if (source.kind == Kind::kOther) continue;
    if (FieldIndex(source.table, u"ASSETGROUP") < 0 || FieldIndex(source.table, u"ASSETTYPE") < 0) {
      return kErrorFieldNotFound;
    }
    RETURN_IF_FAILED(ForEachRowOf(source.table, ids, [&](IRow* row) -> HRESULT {
      String globalId;
      bool visible = false;
      RETURN_IF_FAILED(VisibilityOf(split, row, globalId, visible));
      switch (source.kind) {
        case Kind::kLine:
          return SplitContentOfLine(split, row, globalId, sourceId, visible, splitsContent);
        case Kind::kJunctionObject:
          return ReassociateJunctionObject(split, source.table, sourceId, row, globalId, visible,
                                           splitsContent);
        // Edge objects: rows of kind kOther were passed over before the loop.
        default:
          return ReassociateEdgeObject(split, source.table, sourceId, row, globalId, visible,
                                       splitsContent);
      }
    }));
  }
  return S_OK;
}

/// The split line as content: each of its containers holds the pieces that it should.
HRESULT SplitContainerAssociations(Split& split) {
  ReadAssociations read;
  RETURN_IF_FAILED(ReadSide(split, false, read));
  std::map<int32_t, std::vector<GUID>> containers;
  for (const AssociationRecord& record :
       UtilityNetworkAssociationsUtil::BuildAssociationsArray(read.rows)) {
    std::vector<GUID>& ids = containers[record.fromFeature.networkSourceID];
    // A container named by several associations is listed once, which keeps the clause built from
    // the IDs free of repeats.
    if (std::find(ids.begin(), ids.end(), record.fromFeature.globalID) == ids.end()) {
      ids.push_back(record.fromFeature.globalID);
    }
  }
  // Here all the associations read are deleted, whatever the kind of the container, since even a
  // kOther container gets the pieces anew.
  for (const String& globalId : read.globalIds) {
    RETURN_IF_FAILED(DeleteAssociation(split, globalId));
  }
  for (const auto& [sourceId, ids] : containers) {
    ITablePtr table;
    Kind kind = Kind::kOther;
    RETURN_IF_FAILED(Classify(split, sourceId, false, table, kind));
    RETURN_IF_FAILED(ForEachRowOf(table, ids, [&](IRow* row) -> HRESULT {
      // An edge object has no shape to test against the split point, so it counts as divided and
      // holds all the pieces.
      bool splitNeeded = kind == Kind::kEdgeObject;
      if (kind == Kind::kLine) {
        IPointPtr onLine;
        // The answer alone is used: a container line is never cut itself, it just holds all the
        // pieces when the split point divides it.
        RETURN_IF_FAILED(
            FindSplitPointOnLine(split.splitPoint, IFeaturePtr(row), &splitNeeded, onLine));
      }
      String globalId;
      bool visible = false;
      // Kept instead of returned at once, because a failed lookup is an error for a divided
      // container and is passed over for others.
      const HRESULT known = VisibilityOf(split, row, globalId, visible);
      if (splitNeeded) {
        RETURN_IF_FAILED(known);
        return AssociateContainerWithAllPieces(split, sourceId, globalId, visible);
      }
      // A container whose global ID is no text, or was not read, gets no piece.
      if (FAILED(known)) return S_OK;
      // The split point does not divide this line, so just the piece beside its middle belongs in
      // it.
      if (kind == Kind::kLine) {
        return AssociateNearestPieceWithContainer(split, row, sourceId, globalId, visible);
      }
      // Containers of other kinds, junction objects among them, hold all the pieces.
      return AssociateContainerWithAllPieces(split, sourceId, globalId, visible);
    }));
  }
  return S_OK;
}

// The passes share the visibility map, so the first has to finish before the second reads. The
// terminals come last, and their stores are part of the same step.
HRESULT RunSplit(Split& split) {
  RETURN_IF_FAILED(SplitContentAssociations(split));
  RETURN_IF_FAILED(SplitContainerAssociations(split));
  return ClearDeviceTerminalsAtSplit(split.splitTable, split.splitLine, split.newPiece);
}

/// Runs the writes as one step that a failure takes back, unless the caller's edit operation is
/// open, which the caller aborts.
HRESULT RunAsOneStep(IWorkspace* workspace, Split& split) {
  const IWorkspaceEdit2Ptr edit(workspace);
  if (FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) {
    // Within an open operation the caller's abort covers these writes, so none is started or ended
    // here.
    if (FlagOf(edit, &IWorkspaceEdit2::get_IsInEditOperation)) return RunSplit(split);
    RETURN_IF_FAILED(edit->StartEditOperation());
    const HRESULT done = RunSplit(split);
    if (FAILED(done)) {
      // The failure of the split is what the caller gets; the result of the abort is not looked
      // at.
      edit->AbortEditOperation();
      return done;
    }
    // If the operation cannot be closed, that failure is returned even though the split itself
    // succeeded.
    RETURN_IF_FAILED(edit->StopEditOperation());
    return done;
  }
  return AsOneStep(workspace, [&] { return RunSplit(split); });
}

bool IsSplitWorkspace(IWorkspace* workspace) {
  // Tested first, so a feature service is left out whatever the tests below would say of it.
  if (KivCoreUtil::IsFeatureServiceWorkspace(workspace)) return false;
  return KivCoreUtil::IsEnterpriseVornast(workspace) ||
         KivCoreUtil::IsFileKIVWorkspace(workspace) || KivCoreUtil::IsMobileVornast(workspace) ||
         KivCoreUtil::IsSqliteKIVWorkspace(workspace);
}

}  // namespace

// Returns S_OK without any change for a class that is no polyline class, for a workspace of
// another kind and for a table that no utility network controls, so it can be called for any split
// line. Once the class is known to belong to a network, a missing part of that network is an
// error.
HRESULT SplitForUtilityNetwork(IGeometry* splitPoint, IFeature* splitLine, ISet* pieces) {
  if (!splitPoint || !splitLine || !pieces) return E_INVALIDARG;
  Split split;
  split.splitPoint = splitPoint;
  split.splitLine = splitLine;
  split.splitTable = TableOf(splitLine);
  const IFeatureClassPtr lineClass(split.splitTable);
  if (ValueOf(lineClass, &IFeatureClass::get_ShapeType, qeltGeometryNull) != qeltGeometryPolyline) {
    return S_OK;
  }
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(lineClass)->get_Workspace(&workspace));
  if (!IsSplitWorkspace(workspace)) return S_OK;
  const ITableImplPtr controlled(split.splitTable);
  if (!controlled) return S_OK;
  qeltDatasetType controller = qeltDTAny;
  RETURN_IF_FAILED(controlled->get_ControllerDatasetType(&controller));
  if (controller != qeltDTUtilityNetwork) return S_OK;

  if (KivCoreUtil::UtilityNetworkNameOf(split.splitTable).empty()) return E_INVALIDARG;
  IUtilityNetworkCorePtr network;
  RETURN_IF_FAILED(KivCoreUtil::GetUtilityNetworkForSource(split.splitTable, &network));
  if (!network) return E_INVALIDARG;
  split.network = network;
  split.element = IDEUtilityNetworkPtr(
      ObjectOf(IDatasetImplPtr(network), &IDatasetImpl::get_CatalogDefinition));
  if (!split.element) return E_NOINTERFACE;
  RETURN_IF_FAILED(GetNetworkSourceFromString(split.element, NameOf(IDatasetPtr(lineClass)),
                                              &split.splitSource));
  split.splitSourceId = ValueOf(split.splitSource, &INetworkSource::get_ID, -1);
  const int32_t generation =
      ValueOf(IDEBaseNetworkPtr(split.element), &IDEBaseNetwork::get_SchemaGeneration, -1);
  // A generation that cannot be read is -1 and leaves the filter off, as does 3; 4 is the first to
  // turn it on.
  split.statusFilter = generation >= kFirstGenerationWithStatusFilter;

  // The set may have been walked before, so it is wound back before the first member is taken.
  RETURN_IF_FAILED(pieces->Reset());
  IUnknownPtr first;
  RETURN_IF_FAILED(pieces->Next(&first));
  split.newPiece = IFeaturePtr(first);
  // An empty set ends here too, before the split line is added to it.
  if (!split.newPiece) return E_UNEXPECTED;
  // This changes the caller's set, which holds the split line afterwards. It comes after
  // `newPiece` has been taken, so that the new feature and not the split line is read as the first
  // member.
  RETURN_IF_FAILED(pieces->Add(splitLine));
  // Next has moved the set's position on, so it is wound back again for the walk over all the
  // pieces.
  RETURN_IF_FAILED(pieces->Reset());
  RETURN_IF_FAILED(
      ForEachMember<IFeature>(pieces, [&](IFeature* piece) { split.pieces.emplace_back(piece); }));

  RETURN_IF_FAILED(IBaseNetworkPtr(network)->get_AssociationsTable(&split.associations));
  const int32_t globalIdIndex = GlobalIdIndexOf(split.splitTable);
  if (globalIdIndex < 0) return kErrorFieldNotFound;
  Variant globalId;
  RETURN_IF_FAILED(splitLine->get_Value(globalIdIndex, &globalId));
  split.splitGlobalId = TextOf(globalId);
  split.splitGuid = ParseGuid(split.splitGlobalId).value_or(GUID{});
  // Everything up to here only reads the data; the first writes to the tables happen inside this
  // call.
  return RunAsOneStep(workspace, split);
}

}  // namespace morvath::UtilityNetworkUtil
