#pragma once

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {

class ShapeTest;

/// A table whose shapes are stored as compressed streams on the grids of its spatial reference,
/// with an R*Tree of their extents that each write keeps in step in the same transaction.
///
/// A spatial filter finds its candidates in the tree. The relation itself is then tested on each
/// candidate's shape, so that every kind of filter selects the same rows for reading, counting,
/// updating and deleting.
class SqliteFeatureClass final : public SqliteTable {
 public:
  SqliteFeatureClass(SqliteWorkspace& workspace, TableSchema schema, ShapeColumn shapes,
                     ISpatialReference* spatialReference);

  HRESULT RenameStoredTable(TextView oldName, TextView newName) override;
  HRESULT StoreExtent(IEnvelope* extent) override;
  HRESULT ComputeExtent(IEnvelope** extent) override;
  /// The base keeps the new extent in the item catalog; the module's record keeps it in any form.
  /// Either way, an extent that can't be stored leaves the class with the one that it had.
  HRESULT UpdateExtent() override;
  HRESULT AlterExtent(IEnvelope* extent) override;
  HRESULT DeleteSearchedRowsBasic(IQueryFilter* filter) override;
  using SqliteTable::get_Extent;
  HRESULT get_Extent(IEnvelope* extent) override;
  /// The shapes read from now on carry the new reference too.
  HRESULT AlterSpatialReferenceVars(ISpatialReference* spatialReference) override;

 protected:
  HRESULT PutFieldsInPlace() override;
  HRESULT AdaptColumns() override;
  HRESULT Plan(IQueryFilter* filter, Request& request) override;
  std::unique_ptr<RowWriter> MakeWriter() override;

 private:
  int32_t ShapeColumnIndex() const { return IndexOfColumn(schema_.columns, shapes_.field); }
  /// Makes the stored extent hold `extent` too.
  HRESULT WidenExtent(const WKSEnvelope& extent);
  /// After a rollback, the extent in memory may hold shapes that are gone, and one that it holds
  /// would not widen the stored extent, which went back with them: it is read again.
  HRESULT ForgetRolledBackExtent();
  /// The ids of the rows whose extents in the tree meet a box given as four parameters: the
  /// largest x, the smallest x, the largest y and the smallest y.
  const std::string& IdsByIndex();
  /// The condition that a row is among them.
  const std::string& CandidatesByIndex();
  /// Has the request choose the rows of its source whose shapes pass the test.
  HRESULT SelectPassing(const ShapeTest& test, Request& request);

  ShapeColumn shapes_;
  ISpatialReferencePtr spatialReference_;
  /// The connection's count of rollbacks when `shapes_.extent` was last known to be stored.
  int64_t extentRollbacks_;
  /// `IdsByIndex`, the same ids gathered, and `CandidatesByIndex` as made for the table named
  /// `candidatesOf_`, which every search by the tree asks for.
  std::string idsByIndex_;
  std::string idsGathered_;
  std::string candidates_;
  String candidatesOf_;
};

}  // namespace morvath::sqlite
