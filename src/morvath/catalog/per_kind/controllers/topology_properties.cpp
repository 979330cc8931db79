#include "morvath/catalog/per_kind/controllers/topology_properties.h"

#include <optional>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/platform/com/stream.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr TextView kClusterTolerance = u"Cluster tolerance";
constexpr TextView kZClusterTolerance = u"Z cluster tolerance";
constexpr TextView kMaxErrorCount = u"Max error count";
constexpr TextView kNothingTrusted = u"Nothing trusted";
constexpr TextView kTrustedArea = u"Trusted area";
constexpr TextView kConfigKeyword = u"Configuration keyword";

HRESULT Save(IPropertySet* properties, IMemoryBlobStream** blob) {
  const IStreamPtr stream(NewBlob());
  if (!stream) return REGDB_E_CLASSNOTREG;
  const IPersistStreamPtr persistent(properties);
  if (!persistent) return E_FAIL;
  RETURN_IF_FAILED(persistent->Save(stream, true));
  RETURN_IF_FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr));
  return Answer(blob, stream);
}

/// Reads a copy, since a schema cache hands the same blob to every caller.
HRESULT Load(IMemoryBlobStream* blob, IPropertySet* properties) {
  const IStreamPtr stream(NewBlob(BlobBytes(blob)));
  const IPersistStreamPtr persistent(properties);
  return stream && persistent ? persistent->Load(stream) : E_FAIL;
}

template <class T>
HRESULT ReadRequired(IPropertySet& properties, TextView name,
                     std::optional<T> (*convert)(const VARIANT&), T& result) {
  Variant value;
  RETURN_IF_FAILED(properties.GetProperty(name, &value));
  const std::optional<T> converted = convert(value);
  if (!converted) return E_FAIL;
  result = *converted;
  return S_OK;
}

}  // namespace

HRESULT EncodeTopologyPropertiesInfo(IPolygon* trustedArea, double clusterTolerance,
                                     double zClusterTolerance, int32_t maxErrorCount,
                                     VARIANT_BOOL nothingTrusted, TextView configKeyword,
                                     IMemoryBlobStream** blob) {
  RETURN_IF_FAILED(ClearOut(blob));
  const IPropertySetPtr properties =
      MakePropertySet({{kClusterTolerance, clusterTolerance},
                       {kZClusterTolerance, zClusterTolerance},
                       {kMaxErrorCount, maxErrorCount},
                       {kNothingTrusted, nothingTrusted != VARIANT_FALSE}});
  if (!properties) return REGDB_E_CLASSNOTREG;
  if (trustedArea) RETURN_IF_FAILED(properties->SetProperty(kTrustedArea, Variant(trustedArea)));
  const Variant keyword = configKeyword.IsNull() ? BString() : BString(configKeyword);
  RETURN_IF_FAILED(properties->SetProperty(kConfigKeyword, keyword));
  return Save(properties, blob);
}

HRESULT DecodeTopologyPropertiesInfo(const VARIANT& stored, IPolygon** trustedArea,
                                     VARIANT_BOOL* nothingTrusted, double* clusterTolerance,
                                     double* zClusterTolerance, int32_t* maxErrorCount,
                                     BSTR* configKeyword) {
  RETURN_IF_FAILED(ClearOut(trustedArea));
  const IPropertySetPtr properties = MakePropertySet();
  if (!properties) return REGDB_E_CLASSNOTREG;
  const auto blob = ObjectOf<IMemoryBlobStream>(stored);
  if (!blob) return S_OK;
  RETURN_IF_FAILED(Load(blob, properties));

  double tolerance = 0;
  int32_t errorCount = 0;
  bool untrusted = false;
  RETURN_IF_FAILED(ReadRequired(*properties, kClusterTolerance, ToDouble, tolerance));
  RETURN_IF_FAILED(ReadRequired(*properties, kMaxErrorCount, ToInt32, errorCount));
  RETURN_IF_FAILED(ReadRequired(*properties, kNothingTrusted, ToBool, untrusted));
  const Variant zTolerance = PropertyOf(properties, kZClusterTolerance);
  const Variant keyword = PropertyOf(properties, kConfigKeyword);

  if (configKeyword && keyword.vt == VT_BSTR && keyword.bstrVal) {
    RETURN_IF_FAILED(Answer(configKeyword, TextOf(keyword)));
  }
  if (clusterTolerance) *clusterTolerance = tolerance;
  if (zClusterTolerance) *zClusterTolerance = zTolerance.IsEmpty() ? -1 : zTolerance.AsDouble(-1);
  if (maxErrorCount) *maxErrorCount = errorCount;
  if (nothingTrusted) *nothingTrusted = untrusted ? VARIANT_TRUE : VARIANT_FALSE;
  *trustedArea = ObjectOf<IPolygon>(PropertyOf(properties, kTrustedArea)).Detach();
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
