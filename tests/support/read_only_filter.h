#pragma once

#include "morvath/model/queries/query_filter.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A query filter of a caller's own, on every field, whose where clause is the one it was made
/// with: it refuses every change and can't be copied.
class ReadOnlyFilter final : public Implements<IQueryFilter> {
 public:
  explicit ReadOnlyFilter(TextView whereClause) : whereClause_(whereClause) {}

  HRESULT get_SubFields(BSTR* subFields) override { return Answer(subFields, u"*"); }
  HRESULT put_SubFields(TextView) override { return E_ACCESSDENIED; }
  HRESULT AddField(TextView) override { return E_ACCESSDENIED; }
  HRESULT get_WhereClause(BSTR* clause) override { return Answer(clause, whereClause_); }
  HRESULT put_WhereClause(TextView) override { return E_ACCESSDENIED; }
  HRESULT get_OutputSpatialReference(TextView, ISpatialReference** reference) override {
    return ClearOut(reference);
  }
  HRESULT putref_OutputSpatialReference(TextView, ISpatialReference*) override {
    return E_ACCESSDENIED;
  }

 private:
  String whereClause_;
};

}  // namespace morvath
