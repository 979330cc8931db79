#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// What the data element of a location-referencing dataset tells of the system that it holds.
struct ILocationReferencingMetadata : IUnknown {
  static constexpr GUID kId = "{B22A7299-9ACD-41E1-A93D-C3650C5D1FEC}"_guid;

  /// Below 3, the system's definition is kept in a metadata table of the workspace instead.
  virtual HRESULT get_MetadataVersion(int32_t* version) = 0;
  /// The definition as XML.
  virtual HRESULT get_MetadataXml(BSTR* xml) = 0;
};
using ILocationReferencingMetadataPtr = ComPtr<ILocationReferencingMetadata>;

/// Marks a workspace whose table names carry their database and owner, so that a system's
/// metadata tables are looked for under each qualification rather than by their bare name.
struct IQualifiedTableNames : IUnknown {
  static constexpr GUID kId = "{AB4A2D79-055B-11D2-AA97-00C04FA33A15}"_guid;
};
using IQualifiedTableNamesPtr = ComPtr<IQualifiedTableNames>;

}  // namespace morvath
