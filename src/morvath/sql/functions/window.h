#pragma once

#include <cstdint>
#include <memory>

#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

enum WindowFrameBoundType : int32_t {
  eBoundUnboundedPreceding = 0,
  eBoundPreceding = 1,
  eBoundCurrentRow = 2,
  eBoundUnboundedFollowing = 3,
  eBoundFollowing = 4,
};

namespace KivCoreUtil {

/// The bound as SQL, after a blank; empty for an unknown type.
String ConvertWindowFrameBoundTypeToString(WindowFrameBoundType type, int32_t offset);

}  // namespace KivCoreUtil

class SqlNodeWindowFrame final : public SqlNode {
 public:
  enum class Unit : int32_t { kRows = 1, kRange = 2 };
  struct Bound {
    WindowFrameBoundType type = eBoundUnboundedPreceding;
    int32_t offset = 0;
  };

  SqlNodeWindowFrame() : SqlNode(eNodeWindowFrame, eDataUnknown) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  Unit unit = Unit::kRows;
  bool between = false;
  Bound start;
  Bound end;  ///< Only with `between`.
};

/// An OVER clause. Each of its parts may be null.
class SqlNodeOver final : public SqlNode {
 public:
  SqlNodeOver() : SqlNode(eNodeOver, eDataUnknown) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeColumns> partition;
  std::unique_ptr<SqlNodeOrderBy> orderBy;
  std::unique_ptr<SqlNodeWindowFrame> frame;
};

}  // namespace morvath
