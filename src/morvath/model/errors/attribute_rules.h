#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The name of the rule is too long.
inline constexpr HRESULT kErrorRuleNameTooLong = AsResult(0x80040670);
/// The description of the rule is too long.
inline constexpr HRESULT kErrorRuleDescriptionTooLong = AsResult(0x80040671);
/// The type of the attribute rule is not known.
inline constexpr HRESULT kErrorRuleTypeUnknown = AsResult(0x80043701);
/// A field or class that the rule names was not found.
inline constexpr HRESULT kErrorRuleReferenceNotFound = AsResult(0x80043702);
/// The subtype that the rule names was not found.
inline constexpr HRESULT kErrorRuleSubtypeNotFound = AsResult(0x80043703);
/// A rule cannot calculate a field of that type.
inline constexpr HRESULT kErrorRuleFieldTypeNotSupported = AsResult(0x80043704);
/// The script of the attribute rule failed.
inline constexpr HRESULT kErrorRuleEvaluationFailed = AsResult(0x80043705);
/// The edit violates a constraint rule.
inline constexpr HRESULT kErrorConstraintViolated = AsResult(0x80043706);
/// The attribute rule was not found.
inline constexpr HRESULT kErrorAttributeRuleNotFound = AsResult(0x80043707);
/// An attribute rule of that name already exists.
inline constexpr HRESULT kErrorAttributeRuleAlreadyExists = AsResult(0x80043708);
/// Only a calculation rule may name a field.
inline constexpr HRESULT kErrorRuleFieldNotAllowed = AsResult(0x8004370B);
/// A batch or validation rule cannot have triggering events.
inline constexpr HRESULT kErrorRuleTriggerNotAllowed = AsResult(0x8004370C);
/// Rules of that type cannot be evaluated here.
inline constexpr HRESULT kErrorRuleTypeNotAllowed = AsResult(0x8004370E);
/// The rule needs an error number and an error message.
inline constexpr HRESULT kErrorRuleErrorInfoRequired = AsResult(0x80043711);
/// The severity of the rule must lie between 1 and 5.
inline constexpr HRESULT kErrorRuleSeverityOutOfRange = AsResult(0x80043714);
/// A class needs a global-id field to have attribute rules.
inline constexpr HRESULT kErrorRuleNeedsGlobalIds = AsResult(0x80043715);
/// The rule needs a triggering event.
inline constexpr HRESULT kErrorRuleTriggerRequired = AsResult(0x80043716);
/// The rule has no script.
inline constexpr HRESULT kErrorRuleScriptEmpty = AsResult(0x80043717);
/// The batch setting does not suit the type of the rule.
inline constexpr HRESULT kErrorRuleBatchFlagInvalid = AsResult(0x80043718);
/// Only a calculation rule can be marked as not editable.
inline constexpr HRESULT kErrorRuleMustBeEditable = AsResult(0x80043719);
/// That property of the rule cannot be changed.
inline constexpr HRESULT kErrorRulePropertyNotAlterable = AsResult(0x8004371A);
/// A rule cannot calculate a field that the system maintains.
inline constexpr HRESULT kErrorRuleFieldSystemMaintained = AsResult(0x8004371B);
/// The evaluation order of the rule is not valid.
inline constexpr HRESULT kErrorRuleOrderInvalid = AsResult(0x8004371D);
/// The script returned infinity or a value that is not a number.
inline constexpr HRESULT kErrorRuleResultNotFinite = AsResult(0x8004371E);
/// The error number and error message of the rule cannot be removed.
inline constexpr HRESULT kErrorRuleErrorInfoRemoved = AsResult(0x80043720);
/// A script's error message cannot be returned with other keywords.
inline constexpr HRESULT kErrorRuleErrorMessageNotAlone = AsResult(0x80043721);
/// The error message that the script returned is not text.
inline constexpr HRESULT kErrorRuleErrorMessageNotText = AsResult(0x80043722);
/// The script of the attribute rule reported an error.
inline constexpr HRESULT kErrorRuleReturnedError = AsResult(0x80043723);
/// Only a calculation rule may use that keyword.
inline constexpr HRESULT kErrorRuleKeywordNotAllowed = AsResult(0x80043724);
/// The script returned an unknown keyword.
inline constexpr HRESULT kErrorRuleKeywordUnknown = AsResult(0x80043725);
/// The result of the script lacks a required keyword.
inline constexpr HRESULT kErrorRuleKeywordMissing = AsResult(0x80043726);
/// A rule that marks other features must be excluded from client evaluation.
inline constexpr HRESULT kErrorRuleKeywordNeedsExclusion = AsResult(0x8004372A);
/// The script of the rule is too long.
inline constexpr HRESULT kErrorRuleScriptTooLong = AsResult(0x8004372B);
/// A rule of that type cannot have a severity.
inline constexpr HRESULT kErrorRuleSeverityNotAllowed = AsResult(0x8004372C);
/// A validation-error table cannot have attribute rules.
inline constexpr HRESULT kErrorRuleOnErrorTable = AsResult(0x8004372D);
/// The workspace does not support batch and validation rules.
inline constexpr HRESULT kErrorRuleWorkspaceNotSupported = AsResult(0x8004372E);
/// The selection is not valid.
inline constexpr HRESULT kErrorInvalidSelection = AsResult(0x80043730);
/// The rule must be excluded from client evaluation.
inline constexpr HRESULT kErrorRuleMustBeExcludedFromClient = AsResult(0x80043731);
/// A batch or validation rule cannot use the original feature.
inline constexpr HRESULT kErrorRuleOriginalFeatureNotAllowed = AsResult(0x80043732);
/// A multipoint class cannot have batch or validation rules.
inline constexpr HRESULT kErrorRuleMultipointNotSupported = AsResult(0x80043733);
/// A multipatch class cannot have batch or validation rules.
inline constexpr HRESULT kErrorRuleMultipatchNotSupported = AsResult(0x80043734);
/// Attribute rules trigger each other too deeply.
inline constexpr HRESULT kErrorRuleRecursionTooDeep = AsResult(0x80043735);
/// The result of the script has an unexpected format.
inline constexpr HRESULT kErrorRuleResultFormat = AsResult(0x80043736);
/// The field of the rule is not in the class.
inline constexpr HRESULT kErrorRuleFieldNotFound = AsResult(0x80043738);
/// The value of a keyword is not one of those allowed.
inline constexpr HRESULT kErrorRuleKeywordValueInvalid = AsResult(0x80043739);
/// Data that a rule refers to could not be read.
inline constexpr HRESULT kErrorRuleDataUnreadable = AsResult(0x8004373A);
/// The rule file has the wrong number of columns.
inline constexpr HRESULT kErrorRuleFileColumnCount = AsResult(0x8004373B);
/// The check parameters in the rule file could not be read.
inline constexpr HRESULT kErrorRuleFileCheckParameters = AsResult(0x8004373D);
/// The rule file does not have the expected columns.
inline constexpr HRESULT kErrorRuleFileColumnsInvalid = AsResult(0x8004373F);
/// No rule file was named.
inline constexpr HRESULT kErrorRuleFilePathEmpty = AsResult(0x80043740);
/// The rule file could not be opened.
inline constexpr HRESULT kErrorRuleFileOpenFailed = AsResult(0x80043741);
/// A row of the rule file could not be processed.
inline constexpr HRESULT kErrorRuleFileRowInvalid = AsResult(0x80043742);
/// An error that was found acceptable cannot be marked as an exception.
inline constexpr HRESULT kErrorAcceptedErrorCannotBeException = AsResult(0x80043743);
/// The result of the script does not suit the type of the field.
inline constexpr HRESULT kErrorRuleResultTypeMismatch = AsResult(0x80043744);

}  // namespace morvath
