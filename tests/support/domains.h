/*
 * Declares makers of range and coded-value domains, both of which come back as the general
 * IDomain.
 */
#pragma once

// Domains for tests: `MakeRangeDomain(u"Heights", 0, 100)`,
// `MakeCodedDomain(u"Materials", {{1, u"Steel"}, {2, u"Wood"}})`.

#include <cstdint>
#include <map>

#include "morvath/model/enums/field_types.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

IDomainPtr MakeRangeDomain(TextView name, int32_t minimum, int32_t maximum);
// `type` changes only the field type that the domain states; the codes stay 32-bit integers.
IDomainPtr MakeCodedDomain(TextView name, const std::map<int32_t, String>& codes,
                           qeltFieldType type = qeltFieldTypeInteger);

}  // namespace morvath
