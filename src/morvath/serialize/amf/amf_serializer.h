#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "morvath/model/amf/amf_writer.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/serialize/json/write_options.h"

namespace morvath {

struct ICursor;
struct IFields;
struct IGeometry;
struct IGeometryResultOptions;
struct IPointCollection;
struct IPoint;
struct IPropertySet;
struct IRecordSet;
struct IRow;
struct IStringArray;

/// Writes spatial references, geometries, rows as features, record sets as feature sets and
/// error objects as AMF3 values into an AMF writer, and frames AMF0 packets around them. Class
/// traits are written once and referred to afterwards, and so is each spatial reference that the
/// geometries and feature sets share. The caches belong to the writer given to `Init`: one
/// serializer serves one writer. The names that the operations take are not used.
class AMFSerializerKivImpl {
 public:
  static const BString gSRObjName;
  static const BString gWkidName;
  static const BString gWktName;
  static const BString gPointObjName;
  static const BString gPointXName;
  static const BString gPointYName;
  static const BString gZName;
  static const BString gMName;
  static const BString gMultiPointObjName;
  static const BString gPointsName;
  static const BString gPolylineObjName;
  static const BString gPathsName;
  static const BString gPolygonObjName;
  static const BString gRingsName;
  static const BString gSRName;
  static const BString gHasZName;
  static const BString gHasMName;
  static const BString gFeatureObjName;
  static const BString gAttributesName;
  static const BString gGeometryName;
  static const BString gFeatureSetObjName;
  static const BString gDisplayFieldName;
  static const BString gFieldAliasesName;
  static const BString gGeometryTypeName;
  static const BString gFieldsName;
  static const BString gFeaturesName;
  static const BString gExceededTransferLimitName;
  static const BString gFieldObjName;
  static const BString gFieldName;
  static const BString gFieldAlias;
  static const BString gFieldType;
  static const BString gFieldLength;
  static const BString gErrorObjName;
  static const BString gErrorCodeName;
  static const BString gErrorMessageName;
  static const BString gErrorDetailsName;

  AMFSerializerKivImpl();
  virtual ~AMFSerializerKivImpl() = default;
  AMFSerializerKivImpl(const AMFSerializerKivImpl&) = default;
  AMFSerializerKivImpl& operator=(const AMFSerializerKivImpl&) = default;

  /// Takes `writer` in place of the one held and reads "WriteGeometry", "SkipSpatialRef",
  /// "SkipOID", "returnGeometryZ" and "returnGeometryM" from `options`, which may be null. The
  /// caches are kept.
  HRESULT Init(IAMFWriter* writer, IPropertySet* options);
  /// Null before `Init`.
  IAMFWriterPtr get_Writer() const { return writer_; }
  const recordset_params& Options() const { return params_; }

  /// Always the whole object, never a reference.
  HRESULT WriteSpatialReference(TextView name, ISpatialReference* reference);
  /// Null when geometries are not written or there is none.
  HRESULT WriteGeometry(TextView name, IGeometry* geometry);
  HRESULT WriteRow(TextView name, IRow* row, IFields* fields, const std::vector<int32_t>* positions,
                   IGeometryResultOptions* options);
  HRESULT WriteRecordSet(TextView name, IRecordSet* records, IGeometryResultOptions* options) {
    return WriteRecordSetEx(name, records, options, nullptr);
  }
  /// A feature set. Z, M and the object id follow the record set for that record set alone. A
  /// failing cursor ends the write with its failure; the writer is back on its own stream.
  HRESULT WriteRecordSetEx(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                           int32_t* rowCount);
  HRESULT WriteErrorObject(TextView name, int32_t code, TextView message, IStringArray* details);
  /// The error object's bytes, written by a writer of their own, in a byte array.
  HRESULT GetErrorObject(TextView name, int32_t code, TextView message, IStringArray* details,
                         VARIANT* bytes);

  // The words of an AMF0 packet: the version, the header count, each header, the message count,
  // and each message's header followed by its body.
  virtual HRESULT WriteAMF0MessageVersion(int16_t version);
  virtual HRESULT WriteAMF0HeaderCount(int16_t count);
  /// Any `mustUnderstand` but 0 is written as 1. The value follows as AMF3.
  virtual HRESULT WriteAMF0Header(TextView name, int16_t mustUnderstand, const VARIANT& value);
  virtual HRESULT WriteAMF0MessageCount(int16_t count);
  /// The body, as AMF3, comes from the next call.
  virtual HRESULT WriteAMF0MessageHeader(TextView target, TextView response, int32_t length);

 protected:
  enum class ObjectKind {
    kSpatialReference,
    kPoint,
    kMultipoint,
    kPolyline,
    kPolygon,
    kFeature,
    kFeatureSet,
    kFieldAliases,
    kField,
    kCount
  };

  /// What the geometries and feature sets of one write take from the options.
  struct Flags {
    bool writeGeometry;
    bool skipSpatialReference;
    bool skipObjectId;
    bool returnZ;
    bool returnM;
  };
  Flags OwnFlags() const;

  /// Opens an object of `kind`, with its traits the first time. `index` receives its place.
  HRESULT Start(ObjectKind kind, int32_t* index);
  HRESULT StartSpatialReference(int32_t* index) {
    return Start(ObjectKind::kSpatialReference, index);
  }
  HRESULT StartPoint(int32_t* index) { return Start(ObjectKind::kPoint, index); }
  HRESULT StartMultiPoint(int32_t* index) { return Start(ObjectKind::kMultipoint, index); }
  HRESULT StartPolyline(int32_t* index) { return Start(ObjectKind::kPolyline, index); }
  HRESULT StartPolygon(int32_t* index) { return Start(ObjectKind::kPolygon, index); }
  HRESULT StartFeature(int32_t* index) { return Start(ObjectKind::kFeature, index); }
  HRESULT StartFeatureSet(int32_t* index) { return Start(ObjectKind::kFeatureSet, index); }
  HRESULT StartField(int32_t* index) { return Start(ObjectKind::kField, index); }

  /// A reference when `index` is 0 or more, else null or the whole object, whose place goes to
  /// `index`.
  HRESULT WriteSpatialReferenceInternal(ISpatialReference* reference, int32_t& index);
  /// The "spatialReference" of a geometry or feature set: a reference to the one written before
  /// when `reference` is none or equal to it, else the whole object, which later values then
  /// refer to.
  HRESULT WriteSharedSpatialReference(ISpatialReference* reference);
  HRESULT WritePoint(const Flags& flags, IPoint* point, ISpatialReference* reference,
                     bool nullReference);
  HRESULT WritePointArray(const Flags& flags, IPointCollection* points);
  HRESULT WriteZMFlags(const Flags& flags, IGeometry* geometry);
  HRESULT WriteZMFlags(bool hasZ, bool hasM);
  HRESULT WriteGeometryInternal(const Flags& flags, IGeometry* geometry, bool skipSpatialReference,
                                bool skipZM);
  HRESULT WriteFieldAliases(const Flags& flags, IFields* fields, IPropertySet* aliases);
  /// "geometryType" and "spatialReference" of the last geometry field.
  HRESULT WriteGeomInfo(IFields* fields);
  HRESULT WriteFieldInfos(const Flags& flags, IFields* fields, IPropertySet* aliases);
  HRESULT WriteRowInternal(const Flags& flags, IRow* row, IFields* fields,
                           const std::vector<int32_t>* positions, const geometry_options* options);
  /// The rows of `cursor` as features, counted.
  HRESULT WriteFeatures(const Flags& flags, ICursor* cursor, IFields* fields,
                        const std::vector<int32_t>* positions, const geometry_options& options,
                        int32_t& count);
  HRESULT WriteFeatureSetBody(const Flags& flags, IRecordSet* records,
                              const geometry_options& options, int32_t* rowCount);

 private:
  recordset_params params_;
  IAMFWriterPtr writer_;
  std::array<int32_t, static_cast<size_t>(ObjectKind::kCount)> traits_;
  int32_t sharedReferenceIndex_ = -1;
  ISpatialReferencePtr sharedReference_;
};

}  // namespace morvath
