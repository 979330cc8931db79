#pragma once

#include <cstdint>

namespace morvath {

/// The type of a field's values.
enum qeltFieldType : int32_t {
  qeltFieldTypeUnknown = -1,
  qeltFieldTypeSmallInteger = 0,  ///< 16 bits
  qeltFieldTypeInteger = 1,       ///< 32 bits
  qeltFieldTypeSingle = 2,
  qeltFieldTypeDouble = 3,
  qeltFieldTypeString = 4,
  qeltFieldTypeDate = 5,  ///< a date with a time of day
  qeltFieldTypeOID = 6,
  qeltFieldTypeGeometry = 7,
  qeltFieldTypeBlob = 8,
  qeltFieldTypeRaster = 9,
  qeltFieldTypeGUID = 10,
  qeltFieldTypeGlobalID = 11,
  qeltFieldTypeXML = 12,
  qeltFieldTypeBigInteger = 13,  ///< 64 bits
  qeltFieldTypeDateOnly = 14,
  qeltFieldTypeTimeOnly = 15,
  qeltFieldTypeTimestampOffset = 16,  ///< a date and time with its offset from UTC
};

/// One of a class's editor-tracking settings.
enum qeltEditorTrackingProperty : int32_t {
  qeltETPCreatorFieldName = 0,
  qeltETPCreatedAtFieldName = 1,
  qeltETPEditorFieldName = 2,
  qeltETPEditedAtFieldName = 3,
  qeltETPIsTimeInUTC = 4,
};

/// The layout of a time that is stored as text.
enum qeltTimeStringFormat : int32_t {
  qeltTSFSlashedDateTimeFraction = 0,   ///< YYYY/MM/DD hh:mm:ss.s
  qeltTSFSlashedDateTime = 1,           ///< YYYY/MM/DD hh:mm:ss
  qeltTSFSlashedDate = 4,               ///< YYYY/MM/DD
  qeltTSFSlashedMonth = 5,              ///< YYYY/MM
  qeltTSFDashedDateTimeFraction = 6,    ///< YYYY-MM-DD hh:mm:ss.s
  qeltTSFDashedDateTime = 7,            ///< YYYY-MM-DD hh:mm:ss
  qeltTSFDashedDate = 10,               ///< YYYY-MM-DD
  qeltTSFDashedMonth = 11,              ///< YYYY-MM
  qeltTSFCompactDateTimeFraction = 12,  ///< YYYYMMDDhhmmss.s
  qeltTSFCompactDateTime = 13,          ///< YYYYMMDDhhmmss
  qeltTSFCompactDate = 16,              ///< YYYYMMDD
  qeltTSFCompactMonth = 17,             ///< YYYYMM
  qeltTSFYear = 18,                     ///< YYYY
  qeltTSFIsoDateTimeFractionUtc = 19,   ///< YYYY-MM-DDThh:mm:ss.sZ
  qeltTSFIsoDateTimeFraction = 20,      ///< YYYY-MM-DDThh:mm:ss.s
  qeltTSFIsoDateTime = 21,              ///< YYYY-MM-DDThh:mm:ss
};

}  // namespace morvath
