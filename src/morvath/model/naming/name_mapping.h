#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumNameMapping;
struct IName;

/// The name that a dataset or domain gets when it is copied to another workspace.
struct INameMapping : IUnknown {
  static constexpr GUID kId = "{107359AA-A140-4496-90C0-30228E506DDB}"_guid;

  /// A dataset name, a data element or a domain.
  virtual HRESULT get_SourceObject(IUnknown** source) = 0;
  virtual HRESULT putref_SourceObject(IUnknown* source) = 0;
  virtual HRESULT get_TargetName(BSTR* name) = 0;
  virtual HRESULT put_TargetName(TextView name) = 0;
  /// The mappings of what the source contains; null when there are none.
  virtual HRESULT get_Children(IEnumNameMapping** children) = 0;
  virtual HRESULT putref_Children(IEnumNameMapping* children) = 0;
};
using INameMappingPtr = ComPtr<INameMapping>;

/// What a replica keeps of a mapped dataset: three settings that pass to its replica dataset.
struct INameMappingReplicaSettings : IUnknown {
  static constexpr GUID kId = "{59A8E57E-F974-44D3-A3C2-4EA5BC6798C1}"_guid;

  virtual HRESULT GetReplicaSettings(int32_t* first, int16_t* second, int16_t* third) = 0;
  /// For a cadastral fabric: the value from which the mappings of its parts are generated.
  virtual HRESULT get_FabricPartsSetting(int32_t* value) = 0;
};
using INameMappingReplicaSettingsPtr = ComPtr<INameMappingReplicaSettings>;

struct IEnumNameMapping : IUnknown {
  static constexpr GUID kId = "{36A4D970-F5D5-11D3-8120-00C04F686238}"_guid;

  /// S_FALSE and null after the last mapping.
  virtual HRESULT Next(INameMapping** mapping) = 0;
  virtual HRESULT Reset() = 0;
  /// The first mapping, children included, whose source has this name in any case; S_FALSE and null
  /// when there is none. Does not disturb a walk over this list.
  virtual HRESULT FindNameMapping(TextView sourceName, INameMapping** mapping) = 0;
};
using IEnumNameMappingPtr = ComPtr<IEnumNameMapping>;

/// Maps the parts of a cadastral fabric. The object is itself the `IEnumNameMapping` of the
/// mappings it generated, each part's source named as the fabric's name followed by a suffix.
struct IFabricNameMappingGenerator : IUnknown {
  static constexpr GUID kId = "{9C2BE7C6-84C9-4AFD-9915-2C674A8A8FD5}"_guid;

  /// `option` -1 takes every part of the fabric.
  virtual HRESULT Initialize(IName* fabric, int32_t option) = 0;
  virtual HRESULT GenerateNameMappings(int32_t setting, qeltDatasetType type) = 0;
};
using IFabricNameMappingGeneratorPtr = ComPtr<IFabricNameMappingGenerator>;

}  // namespace morvath
