/*
 * Keeps the same parcels twice, as the constant kParcels and as stored features, so that a query's
 * answer can be compared with plain arithmetic. SetUp writes the features anew for each test, the
 * Query overloads run a request over them and read the rows back, and Pops, Mean and
 * SampleVariance work out the expected numbers. A change to kParcels moves both sides together,
 * but not numbers that a test spells out itself.
 */
#pragma once

// Eight parcels in a feature class of a new workspace, and what statistics over them are expected
// to answer, computed from the rows themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {

struct Parcel {
  String zone;
  // No value here means a null in the table: SetUp stores an empty Variant, and Pops leaves the
  // row out.
  std::optional<int32_t> pop;
  double value;
  double x;
  double y;
};

// Rows 3 and 6 have no population; rows 1 and 5 are in the box (0, 0) to (4, 4).
inline const std::vector<Parcel> kParcels = {
    {u"A", 10, 1.5, 1, 1}, {u"B", 20, 2.5, 6, 6}, {u"A", std::nullopt, 4.0, 7, 1},
    {u"C", 40, 8.0, 9, 9}, {u"B", 20, 3.5, 2, 3}, {u"A", std::nullopt, 7.0, 8, 8},
    {u"B", 70, 9.5, 5, 9}, {u"C", 5, 0.5, 9, 5},
};

inline const StatisticsValidator kAnyColumn = [](const char16_t*) { return true; };

// A value that does not convert becomes NaN, which equals nothing, so a comparison fails instead
// of passing on a made-up zero.
inline double AsDouble(const Variant& value) { return ToDouble(value).value_or(NAN); }

class Statistics : public testing::Test {
 protected:
  void SetUp() override {
    parcels_ = workspace_.CreatePointClass(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"Zone", qeltFieldTypeString),
         MakeField(u"Pop", qeltFieldTypeInteger), MakeField(u"Val", qeltFieldTypeDouble)},
        reference_);
    for (const Parcel& parcel : kParcels) {
      IFeaturePtr feature;
      ASSERT_OK(parcels_->CreateFeature(&feature));
      ASSERT_OK(PutValueNamed(feature, u"Zone", Variant(parcel.zone)));
      ASSERT_OK(PutValueNamed(feature, u"Pop", parcel.pop ? Variant(*parcel.pop) : Variant()));
      ASSERT_OK(PutValueNamed(feature, u"Val", Variant(parcel.value)));
      ASSERT_OK(feature->putref_Shape(MakePoint(parcel.x, parcel.y, reference_)));
      // Store comes last, once the attributes and the shape are set on the feature.
      ASSERT_OK(feature->Store());
    }
  }

  ITablePtr Table() const { return ITablePtr(parcels_); }

  static ValueRows Rows(IRecordSet* records) {
    ICursorPtr cursor;
    EXPECT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
    return ReadRows(cursor);
  }

  static std::vector<String> FieldNames(IRecordSet* records) {
    IFieldsPtr fields;
    EXPECT_OK(records->get_Fields(&fields));
    std::vector<String> names;
    int32_t count = 0;
    fields->get_FieldCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      IFieldPtr field;
      fields->get_Field(i, &field);
      names.push_back(TextOf(field, &IField::get_Name));
    }
    return names;
  }

  // Hands a failure back to the caller and leaves rows untouched, for tests that expect an error
  // or bring their own session.
  HRESULT Query(const StatisticsRequest& request, IQueryFilter* filter, ValueRows& rows,
                StatisticsSession session = StatisticsSession()) const {
    IRecordSetPtr records;
    RETURN_IF_FAILED(session.QueryStatistics(Table(), request, filter, kAnyColumn, &records));
    rows = Rows(records);
    return S_OK;
  }

  // For queries that must succeed: a failure is reported to the test and the rows come back empty.
  ValueRows Query(const StatisticsRequest& request, IQueryFilter* filter = nullptr) const {
    ValueRows rows;
    EXPECT_OK(Query(request, filter, rows));
    return rows;
  }

  // Members are destroyed in reverse order, so parcels_ lets go of its class before the workspace
  // is torn down.
  TempWorkspace workspace_;
  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  IFeatureClassPtr parcels_;
};

// Six of the eight rows count: 10, 20, 40, 20, 70 and 5, with a sum of 165 and a mean of 27.5.
inline std::vector<double> Pops() {
  std::vector<double> pops;
  for (const Parcel& parcel : kParcels) {
    if (parcel.pop) pops.push_back(*parcel.pop);
  }
  return pops;
}

inline double Mean(const std::vector<double>& values) {
  // The start value 0.0 makes the sum a double; an integer 0 would cut off fractions at each step.
  return std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Divides by one less than the count, so it needs at least two values. For Pops the squares add up
// to 2887.5, and 2887.5 / 5 gives 577.5.
inline double SampleVariance(const std::vector<double>& values) {
  const double mean = Mean(values);
  double squares = 0;
  for (const double value : values) squares += (value - mean) * (value - mean);
  return squares / (values.size() - 1);
}

}  // namespace morvath
