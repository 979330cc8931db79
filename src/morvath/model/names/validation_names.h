/*
 * Keeps the names used for validation results: the columns of the error tables, the status field
 * of a dataset, and the domains that go with them. Columns that need a display text have a second
 * constant ending in `Alias`, and only the one without that ending is the name of the column. The
 * prefix does not tell the kinds apart, since `c_dn` begins both column names and domain names.
 */
#pragma once

namespace morvath {

// KIV_Validation%sErrors
inline constexpr char16_t c_fnValidationErrorsObjectID[] = u"ObjectID";
inline constexpr char16_t c_fnValidationErrorsShape[] = u"Shape";
// The class id, object id and global id are three separate columns, distinct from `ObjectID`
// above, which belongs to the error row itself.
inline constexpr char16_t c_fnValidationErrorsFeatureClassID[] = u"FeatureClassID";
inline constexpr char16_t c_fnValidationErrorsFeatureObjectID[] = u"FeatureObjectID";
inline constexpr char16_t c_fnValidationErrorsFeatureGlobalID[] = u"FeatureGlobalID";
inline constexpr char16_t c_fnValidationErrorsErrorNumber[] = u"ErrorNumber";
inline constexpr char16_t c_fnValidationErrorsErrorMessage[] = u"ErrorMessage";
inline constexpr char16_t c_fnValidationErrorsRuleType[] = u"RuleType";
inline constexpr char16_t c_fnValidationErrorsRuleName[] = u"RuleName";
inline constexpr char16_t c_fnValidationErrorsRuleID[] = u"RuleID";
inline constexpr char16_t c_fnValidationErrorsRuleDescription[] = u"RuleDescription";
inline constexpr char16_t c_fnValidationErrorsSeverity[] = u"Severity";
inline constexpr char16_t c_fnValidationErrorsIsException[] = u"IsException";
inline constexpr char16_t c_fnValidationErrorsErrorStatus[] = u"ErrorStatus";
inline constexpr char16_t c_fnValidationErrorsErrorPhase[] = u"ErrorPhase";
inline constexpr char16_t c_fnValidationErrorsCorrectionNotes[] = u"CorrectionNotes";
inline constexpr char16_t c_fnValidationErrorsCorrectionTechnician[] = u"CorrectionTechnician";
inline constexpr char16_t c_fnValidationErrorsVerificationNotes[] = u"VerificationNotes";
inline constexpr char16_t c_fnValidationErrorsVerificationTechnician[] = u"VerificationTechnician";
// This name and the next three are written in capitals without separators, unlike the mixed case
// of the columns above. A comparison that heeds case must use exactly this form.
inline constexpr char16_t c_fnValidationErrorsCreationDate[] = u"CREATIONDATE";
inline constexpr char16_t c_fnValidationErrorsCreator[] = u"CREATOR";
inline constexpr char16_t c_fnValidationErrorsLastUpdate[] = u"LASTUPDATE";
inline constexpr char16_t c_fnValidationErrorsUpdatedBy[] = u"UPDATEDBY";

// The validation-status field of a dataset
inline constexpr char16_t c_fnValidationStatus[] = u"VALIDATIONSTATUS";
inline constexpr char16_t c_fnValidationStatusAlias[] = u"Validation status";

// Further columns of the error tables, and their aliases
inline constexpr char16_t c_dnValidationErrorCategory[] = u"Category";
// Equal to the column name here, yet kept as its own constant so that the shown text can change
// without renaming the column.
inline constexpr char16_t c_dnValidationErrorCategoryAlias[] = u"Category";
// The column name has no space, while its alias below does; passing the alias where a column is
// looked up would not match.
inline constexpr char16_t c_dnValidationErrorCorrectionDate[] = u"CorrectionDate";
inline constexpr char16_t c_dnValidationErrorCorrectionDateAlias[] = u"Correction date";
inline constexpr char16_t c_dnValidationErrorVerificationDate[] = u"VerificationDate";
inline constexpr char16_t c_dnValidationErrorVerificationDateAlias[] = u"Verification date";

// The domains of the status field and of the error tables
inline constexpr char16_t c_dnValidationStatusDomain[] = u"Validation Status";
// Domain names contain spaces and differ from the columns they serve: this is not the text of
// `IsException`.
inline constexpr char16_t c_dnValidationErrorExceptionDomain[] = u"Validation Error Exception";
inline constexpr char16_t c_dnAttributeRuleTypeDomain[] = u"Attribute Rule Type";
inline constexpr char16_t c_dnValidationErrorStatusDomain[] = u"Validation Error Status";
inline constexpr char16_t c_dnValidationErrorPhaseDomain[] = u"Validation Error Phase";
inline constexpr char16_t c_dnValidationErrorCategoryDomain[] = u"Validation Error Category";

}  // namespace morvath
