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
    kErrorDatabaseError,      kErrorUnderlyingDatabase,
    kErrorTerminalNotFound,   kErrorRuleEvaluationFailed,
    kErrorConstraintViolated, kErrorRuleReturnedError,
    kErrorInvalidSelection,   kErrorRuleMustBeExcludedFromClient,

    AsResult(0x80040A53),     AsResult(0x80041121),
    AsResult(0x80041123),     AsResult(0x8004151C),
    AsResult(0x80043119),     AsResult(0x80043258),
    AsResult(0x80043263),     AsResult(0x80043266),
    AsResult(0x80043272),     AsResult(0x80043278),
    AsResult(0x8004328F),     AsResult(0x80043290),
    AsResult(0x80043291),     AsResult(0x80043292),
    AsResult(0x80043293),     AsResult(0x80043294),
    AsResult(0x8004329C),     AsResult(0x800432A1),
    AsResult(0x800432A4),     AsResult(0x800432B6),
    AsResult(0x800432C0),     AsResult(0x800432C1),
    AsResult(0x800432D1),     AsResult(0x800432DC),
    AsResult(0x800432DD),     AsResult(0x800432DE),
    AsResult(0x800432E8),     AsResult(0x80043806),
    AsResult(0x80043807),     AsResult(0x80046247),
    AsResult(0x8004628A),     AsResult(0x8004628B)};

}  // namespace morvath
