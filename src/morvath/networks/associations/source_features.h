#pragma once

// Network features read from their rows, and the asset types of a network source with their part
// in containment and attachment.

#include <cstdint>
#include <map>
#include <utility>

#include "morvath/model/enums/utility_network_types.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IRow;
struct IUtilityNetworkCore;

namespace UtilityNetworkAssociationsUtil {

/// A network feature: its row, source, asset group and type, and global ID.
class SourceFeature {
 public:
  SourceFeature() = default;
  SourceFeature(const SourceFeature&) = default;
  SourceFeature& operator=(const SourceFeature&) = default;
  /// Not virtual: a feature is a value, never deleted through this base.
  ~SourceFeature() = default;

  /// E_INVALIDARG for a null row, a row without subtypes or the source -1; E_FAIL for a row
  /// whose global ID is not text. Fields read before a failing step keep their new values.
  virtual HRESULT InitFromRow(IRow* row, int32_t networkSourceId);

  /// The text of a field's value, S_FALSE for the subtype field, E_UNEXPECTED for no value.
  HRESULT GetDisplayLabelIfNotSubtypeField(IRow* row, TextView fieldName, BSTR* label) const;

  const GUID& GetGUID() const { return globalId_; }
  int32_t GetAssetGroupID() const { return assetGroupCode_; }
  int32_t GetAssetTypeID() const { return assetTypeCode_; }
  int32_t GetNetworkSourceID() const { return networkSourceId_; }
  int64_t GetObjectID() const { return objectId_; }

 protected:
  int64_t objectId_ = -1;
  int32_t networkSourceId_ = -1;
  int32_t assetGroupCode_ = -1;
  int32_t assetTypeCode_ = -1;
  GUID globalId_{};
};

/// A device, with its terminal configuration and tier.
class DeviceSourceFeature final : public SourceFeature {
 public:
  HRESULT InitFromRow(IRow* row, int32_t networkSourceId) override;
  /// Writes the name into the row's field; the row is not stored.
  HRESULT UpdateTerminalConfigurationAttribute(IRow* row, TextView name);

  String GetTerminalConfiguration() const { return terminalConfiguration_; }
  int32_t GetTierName() const { return tier_; }

 private:
  String terminalConfiguration_;
  int32_t tier_ = -1;
};

/// A feature with its association status: 1 container, 2 structure, 4 content, 8 attachment,
/// 16 visible content, 32 connectivity.
class AssociationSourceFeature final : public SourceFeature {
 public:
  HRESULT InitFromRow(IRow* row, int32_t networkSourceId) override;

  int32_t GetAssociationStatus() const { return status_; }
  bool IsVisible() const { return status_ == 0 || (status_ & 16) != 0; }
  bool IsContent() const { return (status_ & (4 | 16)) != 0; }

 private:
  int32_t status_ = 0;
};

/// One asset type of a source.
struct AssetAssociationInfo {
  double containerViewScale = 0;
  qeltAssociationRoleType roleType = qeltARTNone;
  int32_t assetGroupCode = 0;
  int32_t assetTypeCode = 0;
  String assetGroupName;
};

/// The asset types of one network source, by (asset group, asset type).
struct SourceAssociationInfo {
  int32_t networkSourceId = -1;
  int32_t objectClassId = -1;
  int32_t layerId = -1;
  std::map<std::pair<int32_t, int32_t>, AssetAssociationInfo> assets;

  /// None for a pair that is not there.
  qeltAssociationRoleType GetRoleType(int32_t group, int32_t type) const;
  /// 0 for a pair that is not there.
  double GetViewScale(int32_t group, int32_t type) const;
};

/// The default value when the network has no such source, or it has no asset types.
SourceAssociationInfo GetNetworkSourceAssociationInfo(IUtilityNetworkCore* network,
                                                      int32_t networkSourceId);

}  // namespace UtilityNetworkAssociationsUtil
}  // namespace morvath
