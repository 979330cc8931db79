// What a class holds of its rules, put back when the transaction that changed them rolls back.

#include "morvath/objectclass/rules/rules_rollback.h"

#include <utility>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/contingent_values.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/rules/subtypes.h"
#include "morvath/objectclass/schema/schema_edit.h"

namespace morvath {
namespace {

/// A field's own default and domain, as the class holds them.
struct FieldRules {
  String name;
  Variant defaultValue;
  IDomainPtr domain;  ///< a domain knows its workspace without holding it
};

/// What the class holds of its rules besides its catalog definition, which the shared put-back
/// keeps itself.
struct RulesSnapshot {
  SpecialField subtypeField;
  std::vector<FieldInfoDefault> fieldInfoDefaults;
  std::vector<FieldRules> fields;
};

RulesSnapshot SnapshotOf(FdbClass& table) {
  RulesSnapshot snapshot{.subtypeField = table.Fields().subtype,
                         .fieldInfoDefaults = table.Metadata().fieldInfoDefaults};
  ForEachField(table.Fields().all, [&](int32_t, IField* field) {
    Variant value;
    field->get_DefaultValue(&value);
    snapshot.fields.push_back(
        {NameOf(field), std::move(value), ObjectOf(field, &IField::get_Domain)});
  });
  return snapshot;
}

/// Runs once the catalog definition is back.
void PutBack(FdbClass& table, const RulesSnapshot& snapshot) {
  CacheFieldGroupsFromDataElement(table);
  table.Fields().subtype = snapshot.subtypeField;
  table.Metadata().fieldInfoDefaults = snapshot.fieldInfoDefaults;
  for (const FieldRules& rules : snapshot.fields) {
    if (const IFieldEditPtr field{FieldNamed(table.Fields().all, rules.name)}) {
      field->put_DefaultValue(rules.defaultValue);
      field->putref_Domain(rules.domain);
    }
  }
  table.SubtypeList().ReleaseSubtypes();
  table.DefaultValues().ReleaseDefaultValues();
  table.ContingentValues().values = nullptr;
  table.ResetValidationRules();
}

}  // namespace

void KeepRulesUntilRollback(FdbClass& table) {
  PutBackOnRollback(table, [&table, snapshot = SnapshotOf(table)] { PutBack(table, snapshot); });
}

}  // namespace morvath
