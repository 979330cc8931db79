#pragma once

#include "morvath/model/rows/cursor.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// The base of a cursor that writes only the operations of `ICursor` and also serves as an
/// `IFeatureCursor`.
class FeatureCursorAdapter : public Implements<ICursor, IFeatureCursor> {
 public:
  HRESULT FindField(TextView name, int32_t* index) override;
  HRESULT get_Fields(IFields** fields) override = 0;
  HRESULT Flush() override = 0;

  HRESULT NextFeature(IFeature** feature) override;
  HRESULT UpdateFeature(IFeature* feature) override;
  HRESULT DeleteFeature() override;
  HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* id) override;

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;

 protected:
  /// False withholds `IFeatureCursor`.
  virtual bool HasFeatures() const { return true; }
};

}  // namespace morvath
