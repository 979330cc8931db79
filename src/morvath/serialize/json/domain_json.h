#pragma once

#include "morvath/model/enums/domain_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/string.h"

namespace morvath {

struct IDomain;
struct IJSONObject;

/// Reads the JSON forms of record sets, fields and domains, and writes those of domains.
class JSONDeserializerKivImpl {
 public:
  /// Fills `target` with the domain's "type", "name" (after `prefix`), "description", its range
  /// or codes, "fieldType" when asked, and its policies. S_FALSE for a null domain.
  static HRESULT QueryJSONDomain2(IDomain* domain, VARIANT_BOOL writeFieldType, IJSONObject* target,
                                  TextView prefix);
  static HRESULT QueryJSONDomain(IDomain* domain, IJSONObject* target, TextView prefix);

  /// E_NOTIMPL, and `text` unchanged, for a policy outside the three known ones.
  static HRESULT DomainMergePolicyToString(qeltMergePolicyType policy, String& text);
  static HRESULT DomainSplitPolicyToString(qeltSplitPolicyType policy, String& text);
};

}  // namespace morvath
