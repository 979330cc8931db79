/*
 * Lists the class ids of relationships, of changes to them, and of the enumerators, matchers and
 * keyset objects used in reading them.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

/// A row of the table of an attributed relationship class.
inline constexpr GUID kAttributedRelationshipClass = "{A07E9CB1-9A95-11D2-891A-0000F877762D}"_guid;
// Differs from kAttributedRelationshipClass in one digit, CB2 against CB1 at the end of the first
// group.
inline constexpr GUID kSimpleRelationshipClass = "{A07E9CB2-9A95-11D2-891A-0000F877762D}"_guid;
inline constexpr GUID kRelationshipChangeClass = "{E9FCCF8C-5D08-4991-8D6C-641B9C02CB0B}"_guid;
inline constexpr GUID kRelationshipClassEnumeratorClass =
    "{23F31BF5-763B-4B4E-9418-7E573BB5E658}"_guid;
// Enumerates relationships, whereas kRelationshipClassEnumeratorClass above enumerates the classes
// they belong to.
inline constexpr GUID kRelationshipEnumeratorClass = "{4AA3A561-4992-4429-83DA-947A8BCE6811}"_guid;
inline constexpr GUID kAttributedRowPairEnumeratorClass =
    "{23F3146C-FBEF-45F8-AED9-ABE78BC49DD5}"_guid;
inline constexpr GUID kRowPairMatcherClass = "{33E316B9-471F-40C9-9AA0-308F5B8DEBB0}"_guid;
inline constexpr GUID kKeysetReferenceClass = "{59693725-8EB5-49EA-BE35-77B11182EA70}"_guid;
inline constexpr GUID kKeysetJoinClass = "{D77143FC-44E6-4B42-8F13-EC149E671917}"_guid;
inline constexpr GUID kRelatedSelectionsReportClass = "{CBC12DEC-F71E-435F-9B75-1BE8C1F2ADBA}"_guid;

}  // namespace morvath
