#pragma once

// What the checks of an imported data-quality rule know of the rule and of the class it is meant
// for.

#include <cstdint>
#include <optional>

#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDETableInfo;
struct IField;

namespace AttributeRuleUtil {

/// One imported rule, with its class. The checks read its parameters, may rewrite some, and log
/// what they refuse.
class ImportCheck {
 public:
  ImportCheck(ITable& table, IPropertySet& parameters, int64_t start)
      : table_(&table), parameters_(&parameters), start_(start) {}

  /// Reads the class's kind, shape and workspace; S_FALSE for a class that no data-quality rule
  /// can check: neither a table nor a feature class of points, multipoints, lines or polygons.
  HRESULT Open();

  ITable& Table() const { return *table_; }
  IPropertySet& Parameters() const { return *parameters_; }
  /// Null for a table.
  IFeatureClass* FeatureClass() const { return featureClass_; }
  /// qeltGeometryNull for a table.
  qeltGeometryType Geometry() const { return geometry_; }
  bool Is(qeltGeometryType type) const { return featureClass_ && geometry_ == type; }
  IWorkspace& Workspace() const { return *workspace_; }
  bool IsEnterprise() const { return enterprise_; }
  bool IsMobile() const { return mobile_; }

  /// A parameter that holds text; none when it is missing or holds something else.
  std::optional<String> Text(TextView key) const;
  /// The same for a non-empty text.
  std::optional<String> NonEmptyText(TextView key) const;
  /// A parameter that holds a Boolean.
  std::optional<bool> Boolean(TextView key) const;
  bool Has(TextView key) const;
  void Put(TextView key, TextView value) const;

  /// Writes to the log, with the time since the check began.
  void Log(TextView message) const;
  /// Logs why the rule is refused, and answers false.
  bool Refuse(TextView message) const;

  /// The class's field of that name; null when there is none.
  ComPtr<IField> FieldNamed(TextView name) const;
  bool HasZ() const;
  bool HasM() const;
  /// Whether the class's spatial reference has a vertical coordinate system.
  bool HasVerticalSystem() const;

 private:
  ITable* table_;
  IPropertySet* parameters_;
  int64_t start_;
  IFeatureClassPtr featureClass_;
  qeltGeometryType geometry_ = qeltGeometryNull;
  IWorkspacePtr workspace_;
  bool enterprise_ = false;
  bool mobile_ = false;
};

/// A definition of the table that lists all its fields by name and type, as the checks that
/// compare the fields of two tables read it.
HRESULT MakeFieldListDefinition(ITable& table, ComPtr<IDETableInfo>& definition);

}  // namespace AttributeRuleUtil
}  // namespace morvath
