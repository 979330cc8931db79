#include "morvath/core/server/item_info.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

namespace {

using Texts = std::vector<BSTR*>;

Texts TextsOf(_ItemInfoValue& record) {
  Texts texts{&record.lastText};
  for (BSTR& text : record.leadingTexts) texts.push_back(&text);
  for (BSTR& text : record.trailingTexts) texts.push_back(&text);
  return texts;
}

Texts TextsOf(_IndexingTargetInfo& record) {
  return {&record.text1, &record.text2, &record.text3, &record.text4, &record.text5,
          &record.text6, &record.text7, &record.text8, &record.text9};
}

template <class Record>
Record DeepCopy(Record record) {
  for (BSTR* text : TextsOf(record)) *text = BString(*text).Detach();
  return record;
}

template <class Record>
void FreeTexts(Record* record) {
  if (!record) return;
  for (BSTR* text : TextsOf(*record)) BString::Adopt(std::exchange(*text, nullptr));
}

template <class Record>
bool HaveSameTexts(Record a, Record b) {
  return std::ranges::equal(TextsOf(a), TextsOf(b),
                            [](BSTR* x, BSTR* y) { return EqualsNoCase(*x, *y); });
}

}  // namespace

void DestroyItemInfoValue(_ItemInfoValue* record) { FreeTexts(record); }

CItemInfoValue::CItemInfoValue(const CItemInfoValue& other)
    : _ItemInfoValue(DeepCopy<_ItemInfoValue>(other)) {}

CItemInfoValue& CItemInfoValue::operator=(CItemInfoValue other) {
  std::swap<_ItemInfoValue>(*this, other);
  return *this;
}

bool CItemInfoValue::operator==(const CItemInfoValue& other) const {
  return integer == other.integer && std::ranges::equal(numbers, other.numbers) &&
         HaveSameTexts<_ItemInfoValue>(*this, other);
}

void CopyIndexingTargetInfoValue(const _IndexingTargetInfo* source, _IndexingTargetInfo* target) {
  if (source && target) *target = DeepCopy(*source);
}

CIndexingTargetInfo::CIndexingTargetInfo() : _IndexingTargetInfo{} {
  number3 = 1;
  number4 = 2;
  values[3] = -1;
}

CIndexingTargetInfo::CIndexingTargetInfo(const _IndexingTargetInfo* record)
    : CIndexingTargetInfo() {
  CopyIndexingTargetInfoValue(record, this);
}

CIndexingTargetInfo& CIndexingTargetInfo::operator=(CIndexingTargetInfo other) {
  std::swap<_IndexingTargetInfo>(*this, other);
  return *this;
}

bool CIndexingTargetInfo::operator==(const CIndexingTargetInfo& other) const {
  return std::tie(number1, number2, number3, number4) ==
             std::tie(other.number1, other.number2, other.number3, other.number4) &&
         std::ranges::equal(values, other.values) &&
         HaveSameTexts<_IndexingTargetInfo>(*this, other);
}

void CIndexingTargetInfo::DestroyIndexingTargetInfo(_IndexingTargetInfo* record) {
  FreeTexts(record);
}

}  // namespace morvath
