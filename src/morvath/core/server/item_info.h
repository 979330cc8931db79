#pragma once

// Information about items, which travels between components as plain records. The library gives no
// meaning to single fields. A record owns its texts; the classes make it a value that is copied
// deeply and compared without regard to case, a null text counting as empty.

#include <cstdint>

#include "morvath/platform/com/bstring.h"

namespace morvath {

struct _ItemInfoValue {
  BSTR leadingTexts[14];
  double numbers[6];
  BSTR trailingTexts[12];
  int64_t integer;
  BSTR lastText;
};

/// Frees the texts of a record, which may be null.
void DestroyItemInfoValue(_ItemInfoValue* record);

class CItemInfoValue : public _ItemInfoValue {
 public:
  CItemInfoValue() : _ItemInfoValue{} {}
  CItemInfoValue(const CItemInfoValue& other);
  CItemInfoValue& operator=(CItemInfoValue other);
  ~CItemInfoValue() { DestroyItemInfoValue(this); }

  bool operator==(const CItemInfoValue& other) const;
};

struct _IndexingTargetInfo {
  BSTR text1, text2, text3;
  int32_t number1;
  BSTR text4, text5, text6;
  int32_t number2;
  BSTR text7;
  int32_t number3;
  BSTR text8;
  int32_t number4;
  BSTR text9;
  int16_t values[11];
};

/// Overwrites `target`, whose texts are not freed. Does nothing when either is null.
void CopyIndexingTargetInfoValue(const _IndexingTargetInfo* source, _IndexingTargetInfo* target);

class CIndexingTargetInfo : public _IndexingTargetInfo {
 public:
  CIndexingTargetInfo();
  /// The record stays the caller's. Null gives the defaults.
  explicit CIndexingTargetInfo(const _IndexingTargetInfo* record);
  CIndexingTargetInfo(const CIndexingTargetInfo& other) : CIndexingTargetInfo(&other) {}
  CIndexingTargetInfo& operator=(CIndexingTargetInfo other);
  ~CIndexingTargetInfo() { DestroyIndexingTargetInfo(this); }

  bool operator==(const CIndexingTargetInfo& other) const;

  /// Frees the texts of a record, which may be null.
  static void DestroyIndexingTargetInfo(_IndexingTargetInfo* record);
};

struct CMetadataInfo {
  bool operator==(const CMetadataInfo& other) const {
    return number1 == other.number1 && number2 == other.number2 &&
           text.CompareNoCase(other.text) == 0;
  }

  int16_t number1 = 0;
  int16_t number2 = 0;
  BString text;
};

}  // namespace morvath
