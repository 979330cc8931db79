#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"

namespace morvath {

enum qeltGeometryType : int32_t;
struct IFields;
struct IGeometry;
struct IGeometryResultOptions;
struct IJSONObject;
struct IRecordSet;
struct IRow;
struct ISpatialReference;
struct IStringArray;

/// Writes the values of the object model into the writer that the serializer was given.
struct IExternalSerializerKiv : IUnknown {
  static constexpr GUID kId = "{3F5C2B1E-8D47-4E0A-9B6C-2A7E51D04C93}"_guid;

  virtual HRESULT WriteSpatialReference(TextView name, ISpatialReference* reference) = 0;
  virtual HRESULT WriteGeometry(TextView name, IGeometry* geometry) = 0;
  /// `positions`, which may be null, give the position of each field's value in the row.
  virtual HRESULT WriteRow(TextView name, IRow* row, IFields* fields,
                           const std::vector<int32_t>* positions,
                           IGeometryResultOptions* options) = 0;
  virtual HRESULT WriteRecordSet(TextView name, IRecordSet* records,
                                 IGeometryResultOptions* options) = 0;
  /// `details` may be null.
  virtual HRESULT WriteErrorObject(TextView name, int32_t code, TextView message,
                                   IStringArray* details) = 0;
  /// The same error object as the bytes of its text, in a byte array.
  virtual HRESULT GetErrorObject(TextView name, int32_t code, TextView message,
                                 IStringArray* details, VARIANT* bytes) = 0;
};
using IExternalSerializerKivPtr = ComPtr<IExternalSerializerKiv>;

/// Record sets with their row count, an output spatial reference and a quantization transform.
struct IExternalSerializerKiv2 : IUnknown {
  static constexpr GUID kId = "{9A0E4D7B-61C3-4F28-8E15-B3D72C6A0F41}"_guid;

  virtual HRESULT WriteRecordSetEx(TextView name, IRecordSet* records,
                                   IGeometryResultOptions* options, int32_t* rowCount) = 0;
  virtual HRESULT WriteRecordSetEx2(TextView name, IRecordSet* records,
                                    IGeometryResultOptions* options,
                                    ISpatialReference* outputReference, int32_t* rowCount) = 0;
  /// The "transform" object of a quantized output, once; null afterwards and without one.
  virtual HRESULT GetQuantizationTransform(IJSONObject** transform) = 0;
  virtual HRESULT WriteRecordSetEx3(TextView name, IRecordSet* records,
                                    IGeometryResultOptions* options,
                                    ISpatialReference* outputReference, IJSONObject* transform,
                                    int32_t* rowCount) = 0;
  /// The same as `WriteRecordSetEx3`.
  virtual HRESULT WriteRecordSetEx4(TextView name, IRecordSet* records,
                                    IGeometryResultOptions* options,
                                    ISpatialReference* outputReference, IJSONObject* transform,
                                    int32_t* rowCount) = 0;
};
using IExternalSerializerKiv2Ptr = ComPtr<IExternalSerializerKiv2>;

/// Reads values of the object model from the reader that the deserializer was given.
struct IExternalDeserializerKiv : IUnknown {
  static constexpr GUID kId = "{E76F30CA-DF65-47E8-8197-1C95D0CEEFB6}"_guid;

  /// The spatial reference at which the reader stands.
  virtual HRESULT ReadSpatialReference(ISpatialReference** reference) = 0;
  /// The geometry of `type` at which the reader stands.
  virtual HRESULT ReadGeometry(qeltGeometryType type, IGeometry** geometry) = 0;
};
using IExternalDeserializerKivPtr = ComPtr<IExternalDeserializerKiv>;

}  // namespace morvath
