#pragma once

// The domains of a class's fields. A field's own domain holds for the whole class, and the class's
// validator keeps a phantom rule for it; a subtype's domain for a field is a rule that the
// validator stores.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

class FdbClass;
struct ICodedValueDomain;
struct IField;
struct IWorkspace;

/// Refuses a coded-value domain for a text field that one of its codes would not fit.
HRESULT VerifyCodedValueDomainFitsStringField(FdbClass& table, ICodedValueDomain& domain,
                                              IField& field);
/// Puts the field with its new domain into the catalog definition, and links the class's item to
/// the domains that it now uses and no longer to those that it doesn't.
HRESULT AlterDomainEx(FdbClass& table, IWorkspace* workspace, TextView fieldName, IField* newField);
/// Takes the subtype's domain from the field; E_FAIL when it has none.
HRESULT SetDomainNull(FdbClass& table, int32_t code, TextView fieldName);
/// Deletes every rule that gives the field a domain.
HRESULT DeleteAssociatedDomain(FdbClass& table, TextView fieldName);

}  // namespace morvath
