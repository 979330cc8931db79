/*
 * Creates each domain by its class id, sets the name and field type through IDomain, then asks the
 * same object for its narrower interface to set the limits or codes.
 */
#include "support/domains.h"

#include "morvath/model/class_ids/schema.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

IDomainPtr MakeRangeDomain(TextView name, int32_t minimum, int32_t maximum) {
  const auto domain = CreateObject<IDomain>(kRangeDomainClass);
  domain->put_Name(name);
  domain->put_FieldType(qeltFieldTypeInteger);
  const IRangeDomainPtr range(domain);
  range->put_MinValue(Variant(minimum));
  range->put_MaxValue(Variant(maximum));
  return domain;
}

IDomainPtr MakeCodedDomain(TextView name, const std::map<int32_t, String>& codes,
                           qeltFieldType type) {
  const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
  domain->put_Name(name);
  domain->put_FieldType(type);
  const ICodedValueDomainPtr coded(domain);
  // The map yields codes in ascending order, however the test wrote them: {2, Wood}, {1, Steel}
  // adds Steel first.
  for (const auto& [value, label] : codes) coded->AddCode(Variant(value), label);
  return domain;
}

}  // namespace morvath
