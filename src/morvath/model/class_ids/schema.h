/*
 * Lists the class ids for the schema of tables and classes: fields, indexes, domains, rules, field
 * groups, contingent values and class extensions, with the objects that check or synchronize them.
 * Singular and plural forms, such as kIndexClass and kIndexesClass, are separate ids.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

// Three ids run in sequence with equal later groups: kRowClass in rows.h starts with F94F7533,
// this one with F94F7534 and kFieldsClass with F94F7535. A mistyped last digit therefore names
// another real class.
inline constexpr GUID kFieldClass = "{F94F7534-9FDF-11D0-BEC7-00805F7C4268}"_guid;
inline constexpr GUID kFieldsClass = "{F94F7535-9FDF-11D0-BEC7-00805F7C4268}"_guid;
inline constexpr GUID kGeometryDefClass = "{439A0D52-3915-11D1-9CA7-0000F8780619}"_guid;
inline constexpr GUID kIndexClass = "{826E2701-4DA6-11D1-8824-0000F877762D}"_guid;
inline constexpr GUID kIndexesClass = "{03859813-4DA5-11D1-8824-0000F877762D}"_guid;
inline constexpr GUID kFieldCheckerClass = "{84CF806B-3E95-11D2-AAE0-00C04FA33C20}"_guid;
inline constexpr GUID kSQLCheckClass = "{7A236D41-AE55-462F-8D50-C1411DF68E5F}"_guid;
inline constexpr GUID kStatisticDescriptionClass = "{8609D04A-CB26-4EEE-8A58-0289D16D0517}"_guid;
inline constexpr GUID kStatisticDescriptionsClass = "{B6F21CC5-20AE-4EFA-8288-65FA4E8C6FB7}"_guid;
inline constexpr GUID kStatisticsRequestDescriptionClass =
    "{EFF150C5-8953-42AD-BCF3-CF1A83E8A997}"_guid;
// The range domain, coded value domain, relationship rule and validator share every group but the
// first, which ends in 1A, 1B, 1E and 21.
inline constexpr GUID kRangeDomainClass = "{F84C6C1A-47FF-11D2-9933-0000F80372B4}"_guid;
inline constexpr GUID kCodedValueDomainClass = "{F84C6C1B-47FF-11D2-9933-0000F80372B4}"_guid;
inline constexpr GUID kRelationshipRuleClass = "{F84C6C1E-47FF-11D2-9933-0000F80372B4}"_guid;
/// The validation rule that ties a field to a domain; scripted rules are kGPAttributeRuleClass.
inline constexpr GUID kAttributeRuleClass = "{54C085D0-84EB-11D2-AB61-000000000000}"_guid;
inline constexpr GUID kValidatorClass = "{F84C6C21-47FF-11D2-9933-0000F80372B4}"_guid;
inline constexpr GUID kSubtypeEnumeratorClass = "{A90CA64F-EDDA-4280-9A11-C802AF403A3E}"_guid;
// The data element form of a field group is kGPFieldGroupClass.
inline constexpr GUID kFieldGroupClass = "{189B4C13-FD52-4A9D-8D7B-7ED5D9385E90}"_guid;
inline constexpr GUID kFieldGroupsClass = "{71A81F01-9C8E-475F-988D-0E65748C3E6B}"_guid;
inline constexpr GUID kContingentValueClass = "{F17B0034-4D0F-4621-BAF6-AC583B545269}"_guid;
// A set, a single contingent value and a query over them are three separate classes.
inline constexpr GUID kContingentValueSetClass = "{6AD33ABE-1E80-4732-9B27-AA0A54BC92DA}"_guid;
inline constexpr GUID kContingentValueQueryClass = "{78FE63C2-6AA7-40A4-81CA-D8153EFA2FC1}"_guid;
inline constexpr GUID kAttachmentManagerClass = "{431A70D7-5F78-4574-82E4-C2CE96356D79}"_guid;
inline constexpr GUID kClassExtensionHostClass = "{9AAAC925-A14E-11D3-9F97-00C04F6BDF0C}"_guid;
/// The class extension from which messages about related objects can be withheld.
inline constexpr GUID kUnnotifiedExtensionClass = "{24429589-D711-11D2-9F41-00C04F6BC6A5}"_guid;
/// The class extension that a feature cache leaves off its copy of a class.
inline constexpr GUID kUncachedExtensionClass = "{5CDA102A-3E8C-4E54-AA5D-023C247F28F3}"_guid;
inline constexpr GUID kSymbolCollectionClass = "{0E5D8C66-8D91-11D3-9FCA-00C04F6BC6A5}"_guid;
inline constexpr GUID kMetadataSynchronizerClass = "{C10124EE-3648-445E-A16B-9D2755FBD690}"_guid;
inline constexpr GUID kSynchronizationHelperClass = "{7002C8B6-1D00-11D3-A63B-0008C7D3AE50}"_guid;

}  // namespace morvath
