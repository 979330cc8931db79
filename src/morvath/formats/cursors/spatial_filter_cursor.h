#pragma once

#include <cstdint>
#include <vector>

#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/row.h"

namespace morvath {

/// Serves the exact spatial relations over storage that can only search by envelope. It reads the
/// candidates a thousand at a time, tests each batch in one call, and keeps their order.
///
/// `PrepareFilter` comes first. Storage is searched with its filter, without recycling, and the
/// cursor that gives goes to `BindToCursor`.
class SpatialFilterCursor final : public Implements<FeatureCursorAdapter, ICursorStats> {
 public:
  /// True for an exact relation between an area and a class of lines or polygons.
  static HRESULT NeedToFilter(IFeatureClass* featureClass, ISpatialFilter* filter,
                              VARIANT_BOOL* needed);

  HRESULT PrepareFilter(IFeatureClass* featureClass, ISpatialFilter* filter,
                        ISpatialFilter** storageFilter);
  HRESULT BindToCursor(ICursor* candidates);

  HRESULT get_Fields(IFields** fields) override;
  HRESULT NextRow(IRow** row) override;
  HRESULT UpdateRow(IRow* row) override;
  HRESULT DeleteRow() override;
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override;
  HRESULT Flush() override;
  HRESULT GetCursorStat(int32_t statistic, VARIANT* value) override;

  const char16_t* GetClassNameW() const override { return u"SpatialFilterCursor"; }
  HRESULT GetCLSID(GUID* classId) override;

 private:
  struct Candidate {
    IRowPtr row;
    size_t position;  // among the rows read with it
  };

  HRESULT MakeBag(IGeometryCollection** bag) const;
  HRESULT PrepareQuery(IGeometry* geometry);
  /// Fills the batch with passing rows, unless the candidates are at their end.
  HRESULT GetNextRows();
  HRESULT ReadCandidates(std::vector<Candidate>& candidates, IGeometryCollection& shapes);
  HRESULT KeepPassing(const std::vector<Candidate>& candidates, IGeometryCollection* shapes);
  void ReleaseRows();

  IFeatureClassPtr class_;
  ICursorPtr inner_;
  qeltSpatialRelEnum relation_ = qeltSpatialRelUndefined;
  ISpatialReferencePtr reference_;
  IManyToManyRelationPtr query_;
  std::vector<IRowPtr> batch_;
  size_t next_ = 0;
  bool moreRows_ = true;
  int32_t rowsRead_ = 0;
  int32_t rowsMoved_ = 0;
};

}  // namespace morvath
