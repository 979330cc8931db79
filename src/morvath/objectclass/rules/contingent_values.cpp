#include "morvath/objectclass/rules/contingent_values.h"

#include "morvath/model/class_ids/schema.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"contingent values";

}  // namespace

ClassContingentValues::ClassContingentValues(FdbClass& owner)
    : groups(CreateObject<IFieldGroupList>(kFieldGroupsClass)), owner_(owner) {}

HRESULT ClassContingentValues::ReadContingentValues() { return NotBuiltYet(kArea); }
HRESULT ClassContingentValues::WriteContingentValues() { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_ContingentValues(IEnumContingentValue**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterContingentValues(ISet*, ILongArray*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FieldGroupAltered(TextView, IFieldGroup*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ReadFromCollection(int32_t, void*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteToCollection(int32_t, void*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetContingentValueSet(IContingentValueSet**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SetContingentValueSet(IContingentValueSet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ExportFieldGroupValues(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ExportContingentValues(TextView, IStringArray**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ImportContingentValues(TextView, TextView, IEnumFieldGroup**,
                                         IContingentValueSet**, IStringArray**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ImportContingentValuesWithoutDuplicates(TextView, TextView, IEnumFieldGroup**,
                                                          IContingentValueSet**, IStringArray**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ImportContingentValuesAndUnionExisting(TextView, TextView, IEnumFieldGroup**,
                                                         IContingentValueSet**, IStringArray**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ImportContingentValuesAndReplaceExisting(TextView, TextView, IEnumFieldGroup**,
                                                           IContingentValueSet**, IStringArray**) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
