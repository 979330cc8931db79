#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kArrayClass = "{8F2B6061-AB00-11D2-87F4-0000F8751720}"_guid;
inline constexpr GUID kSetClass = "{33848E03-983B-11D1-8463-0000F875B9C6}"_guid;
inline constexpr GUID kStringArrayClass = "{A7F92065-36CE-47B6-A463-4763DA947CC2}"_guid;
/// A second id for a string array; data elements hold their lists of names in it.
inline constexpr GUID kNameArrayClass = "{E141C7AF-1C30-4B67-99A1-2DDD2FF2C04D}"_guid;
inline constexpr GUID kLongArrayClass = "{98BFB808-E91F-11D2-9F81-00C04F8ECE27}"_guid;
inline constexpr GUID kLongLongArrayClass = "{18A3AE3A-11A8-4C27-BAC9-7411312AD6E0}"_guid;
inline constexpr GUID kDoubleArrayClass = "{1AA40307-0A96-4D52-A46B-22D450E2F4E8}"_guid;
inline constexpr GUID kVariantArrayClass = "{762F0474-ECA2-475B-99F4-26678D79436E}"_guid;
inline constexpr GUID kPropertySetClass = "{588E5A11-D09B-11D1-AA7C-00C04FA33A15}"_guid;
/// The property set that holds a dataset's metadata document.
inline constexpr GUID kXmlPropertySetClass = "{99F50761-C137-11D2-9F83-00C04F8ED211}"_guid;
inline constexpr GUID kUIDClass = "{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}"_guid;
inline constexpr GUID kFIDSetClass = "{D79BDAF0-CAA8-11D2-B2BE-0000F878229E}"_guid;
inline constexpr GUID kGUIDSetClass = "{737BDAF0-CAA8-11D2-B2BE-0000F878229E}"_guid;
/// GUID sets, each kept under an integer.
inline constexpr GUID kIndexedGUIDSetsClass = "{7275E180-F056-4AB7-ABF9-1B0286B38774}"_guid;
/// Objects kept by object id.
inline constexpr GUID kObjectDictionaryClass = "{6C02D1D1-EB63-11D1-889C-0000F877762D}"_guid;
inline constexpr GUID kTimestampOffsetClass = "{6EE80AAC-AA85-4A29-BF7A-CB6702D648F7}"_guid;
inline constexpr GUID kCancelTrackerClass = "{DDBA31F5-D3D9-40EC-97F8-7ADD283B437D}"_guid;
inline constexpr GUID kInvalidObjectInfoClass = "{23A73296-AB83-11D4-A64C-0008C711C8C1}"_guid;

inline constexpr GUID kTimeReferenceClass = "{135E1C57-AAB6-47CE-9F86-807C9E3A9978}"_guid;
inline constexpr GUID kTimeValueTransformerClass = "{6D6C1232-8CEA-4892-9897-2757D425915F}"_guid;

}  // namespace morvath
