#pragma once

namespace morvath {

// Any table
inline constexpr char16_t c_fnGlobalID[] = u"GlobalID";

// Historical markers (KIV_HistoricalMarkers)
inline constexpr char16_t c_fnHistoricalMarkerName[] = u"HM_NAME";
inline constexpr char16_t c_fnHistoricalMarkerTimestamp[] = u"HM_TIMESTAMP";

// Archive (history) tables
inline constexpr char16_t c_fnKivArchiveFromField[] = u"KIV_FROM_DATE";
inline constexpr char16_t c_fnKivArchiveToField[] = u"KIV_TO_DATE";
inline constexpr char16_t c_fnKivArchiveOIDField[] = u"KIV_ARCHIVE_OID";

// Lock-table columns
inline constexpr char16_t c_fnRltLockID[] = u"LOCK_ID";
inline constexpr char16_t c_fnRltObjectClassID[] = u"OC_ID";
inline constexpr char16_t c_fnRltRowID[] = u"ROW_ID";

// Lock-table dates
inline constexpr char16_t c_fnRtlIssueDate[] = u"ISSUE_DATE";
inline constexpr char16_t c_fnRtlExpirationDate[] = u"EXP_DATE";

// Attachment tables
inline constexpr char16_t c_fnAttachmentTableID[] = u"ATTACHMENTID";
inline constexpr char16_t c_fnAttachmentTableParentObjectId[] = u"REL_OBJECTID";
inline constexpr char16_t c_fnAttachmentTableParentGlobalId[] = u"REL_GLOBALID";
inline constexpr char16_t c_fnAttachmentTableContentType[] = u"CONTENT_TYPE";
inline constexpr char16_t c_fnAttachmentTableName[] = u"ATT_NAME";
inline constexpr char16_t c_fnAttachmentTableData[] = u"DATA";
inline constexpr char16_t c_fnAttachmentTablePreview[] = u"PREVIEW";
inline constexpr char16_t c_fnAttachmentTableSize[] = u"DATA_SIZE";
inline constexpr char16_t c_fnAttachmentTableGlobalId[] = u"GLOBALID";
inline constexpr char16_t c_fnAttachmentTableKeywords[] = u"KEYWORDS";
inline constexpr char16_t c_fnAttachmentTableExifInfo[] = u"EXIFINFO";

// Keyset tables
inline constexpr char16_t c_keysetID[] = u"KEYSET_ID";
inline constexpr char16_t c_keysetInegerKey[] = u"LONG_VAL";
inline constexpr char16_t c_keysetDoubleKey[] = u"DBL_VAL";
inline constexpr char16_t c_keysetStringKey[] = u"STR_VAL";
inline constexpr char16_t c_keysetDateKey[] = u"DATE_VAL";

}  // namespace morvath
