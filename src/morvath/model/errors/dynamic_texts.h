#pragma once

#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/sql.h"

namespace morvath {

/// The failures whose message must be taken from the thread's error information, because their
/// default description leaves out what the user needs. Those given by number come only from
/// storage modules and network services.
inline constexpr HRESULT kErrorsWithDynamicText[] = {
    kErrorDatabaseError,        kErrorUnderlyingDatabase,
    kErrorTerminalNotFound,     kErrorRuleEvaluationFailed,
    kErrorConstraintViolated,   kErrorRuleReturnedError,
    kErrorInvalidSelection,     kErrorRuleMustBeExcludedFromClient,

    AsResult(0x80040A53),       AsResult(0x80041121),
    AsResult(0x80041123),       AsResult(0x8004151C),
    AsResult(0x80043119),       AsResult(0x80043258),
    AsResult(0x80043263),       kErrorSubnetworkUpdate3266,
    kErrorSubnetworkUpdate3272, AsResult(0x80043278),
    kErrorSubnetworkUpdate328F, AsResult(0x80043290),
    kErrorSubnetworkUpdate3291, AsResult(0x80043292),
    kErrorSubnetworkUpdate3293, kErrorSubnetworkUpdate3294,
    AsResult(0x8004329C),       kErrorSubnetworkUpdate32A1,
    AsResult(0x800432A4),       AsResult(0x800432B6),
    kErrorSubnetworkUpdate32C0, kErrorSubnetworkUpdate32C1,
    kErrorSubnetworkUpdate32D1, kErrorSubnetworkUpdate32DC,
    kErrorSubnetworkUpdate32DD, kErrorSubnetworkUpdate32DE,
    AsResult(0x800432E8),       AsResult(0x80043806),
    AsResult(0x80043807),       AsResult(0x80046247),
    AsResult(0x8004628A),       AsResult(0x8004628B)};

}  // namespace morvath
