#pragma once

#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// One equality join between two tables of the local store: each pair names a column of the
/// primary table that must equal a column of the secondary table.
struct VettorAttributeComparisonHelper {
  using FieldPairs = std::vector<std::pair<String, String>>;

  VettorAttributeComparisonHelper() = default;
  /// The aliases come each after its table, unlike the fields.
  VettorAttributeComparisonHelper(String primaryTable, String primaryAlias, String secondaryTable,
                                  String secondaryAlias, FieldPairs fieldPairs)
      : primaryTable(std::move(primaryTable)),
        secondaryTable(std::move(secondaryTable)),
        primaryAlias(std::move(primaryAlias)),
        secondaryAlias(std::move(secondaryAlias)),
        fieldPairs(std::move(fieldPairs)) {}
  /// Without aliases.
  VettorAttributeComparisonHelper(String primaryTable, String secondaryTable, FieldPairs fieldPairs)
      : primaryTable(std::move(primaryTable)),
        secondaryTable(std::move(secondaryTable)),
        fieldPairs(std::move(fieldPairs)) {}

  String primaryTable;
  String secondaryTable;
  /// The name under which a statement refers to the primary table; may be empty.
  String primaryAlias;
  String secondaryAlias;
  FieldPairs fieldPairs;

  friend bool operator==(const VettorAttributeComparisonHelper&,
                         const VettorAttributeComparisonHelper&) = default;
};

}  // namespace morvath
