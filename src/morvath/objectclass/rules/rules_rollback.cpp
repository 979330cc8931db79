// What a class holds of its rules, put back when the transaction that changed them rolls back.

#include "morvath/objectclass/rules/rules_rollback.h"

#include <utility>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/contingent_values.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/rules/subtypes.h"

namespace morvath {
namespace {

/// A field's own default and domain, as the class holds them.
struct FieldRules {
  String name;
  Variant defaultValue;
  IDomainPtr domain;  ///< a domain knows its workspace without holding it
};

struct RulesSnapshot {
  IDataElementPtr definition;  ///< the object that the class and its records share
  IDataElementPtr definitionCopy;
  SpecialField subtypeField;
  std::vector<FieldInfoDefault> fieldInfoDefaults;
  std::vector<FieldRules> fields;
};

RulesSnapshot SnapshotOf(FdbClass& table) {
  RulesSnapshot snapshot{.definition = table.Identity().catalogDefinition,
                         .subtypeField = table.Fields().subtype,
                         .fieldInfoDefaults = table.Metadata().fieldInfoDefaults};
  CloneObject(snapshot.definition, &snapshot.definitionCopy);
  ForEachField(table.Fields().all, [&](int32_t, IField* field) {
    Variant value;
    field->get_DefaultValue(&value);
    snapshot.fields.push_back(
        {NameOf(field), std::move(value), ObjectOf(field, &IField::get_Domain)});
  });
  return snapshot;
}

void PutBack(FdbClass& table, const RulesSnapshot& snapshot) {
  if (snapshot.definition && snapshot.definitionCopy) {
    IClonePtr(snapshot.definition)->Assign(IClonePtr(snapshot.definitionCopy));
  }
  table.Identity().catalogDefinition = snapshot.definition;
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
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  if (!FlagOf(ITransactionsPtr(rollback), &ITransactions::get_InTransaction)) return;
  // The class forgets its put-backs before it goes.
  rollback->PutBackOnRollback(table.AsUnknown(),
                              [&table, snapshot = SnapshotOf(table)] { PutBack(table, snapshot); });
}

}  // namespace morvath
