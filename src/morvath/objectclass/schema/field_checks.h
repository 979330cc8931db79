#pragma once

// Whether anything depends on a field being as it is.

#include "morvath/model/schema/field.h"

namespace morvath {

class FdbClass;

/// Refuses a field that has a role in its class, in a network, in a relationship or in a rule, and
/// every field of a class outside the item catalog.
HRESULT CheckCanChange(FdbClass& table, int32_t index, IField* field);
/// Refuses when the object ids can't be widened.
HRESULT CheckCanChangeObjectID(FdbClass& table, IField* field);
/// Refuses a field that an attribute rule reads or writes.
HRESULT CheckFieldNotInRules(FdbClass& table, TextView name);

/// S_OK when an index of the catalog definition holds the field, S_FALSE when none does.
HRESULT IsFieldAssociatedWithIndex(FdbClass& table, TextView name);
HRESULT IsSubtypeField(FdbClass& table, IField* field, VARIANT_BOOL* isSubtypeField);
HRESULT IsWeightField(FdbClass& table, IField* field, VARIANT_BOOL* isWeightField);

}  // namespace morvath
