#include "morvath/core/settings/user_settings.h"

#include <cstdint>
#include <utility>

#include "morvath/platform/os/settings_key.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr struct {
  const char16_t* name;
  int32_t number;
} kDefaults[] = {
    {u"EnumSystemTables", 0},
    {u"SelectionThreshold", 100},
    {u"UndoRedoSize", 30},
    {u"KeysetTableBasedSelection", 1},
    {u"InQueryBatchSize", -1},
    {u"GenerateRelatedSelectionsReport", 0},
    {u"GenerateTableDifferenecsReport", 0},
    {u"GeneratePushedIdsAtReconcileReport", 0},
    {u"EnumHiddenConfigKeywords", 0},
    {u"EnableMultiBranch", 0},
    {u"XMLOutputEnabled", 0},
    {u"UNReleaseToCreate", 0},
    {u"NumberOfVariableLengthPagesCached", 0},
    {u"NumberOfFixedLengthPagesCached", 0},
    {u"CreateBigOID", 0},
    {u"UNCreateBigOID", 0},
};

constexpr size_t kLongestText = 127;

HRESULT Query(const CRegKey& key, TextView name, VARIANT& value) {
  const std::optional<SettingValue> stored = key.QueryValue(name);
  if (!stored) return E_FAIL;
  if (const auto* number = std::get_if<uint32_t>(&*stored)) {
    return VariantCopy(&value, Variant(static_cast<int32_t>(*number)));
  }
  if (const auto* text = std::get_if<String>(&*stored)) {
    return text->size() <= kLongestText ? VariantCopy(&value, Variant(*text)) : E_FAIL;
  }
  return S_OK;
}

}  // namespace

HRESULT QueryVornastRegistry(TextView name, VARIANT& value) {
  CRegKey key;
  return key.Open(kVornastSettingsKey) ? Query(key, name, value) : E_FAIL;
}

HRESULT ReadVornastRegistry(NameMap<Variant>& settings) {
  CRegKey key;
  key.Open(kVornastSettingsKey);
  for (const auto& [name, number] : kDefaults) {
    Variant value;
    if (FAILED(Query(key, name, value))) value = number;
    settings.try_emplace(name, std::move(value));
  }
  return S_OK;
}

void ReleaseVornastRegistry(NameMap<Variant>& settings) { settings.clear(); }

HRESULT WriteDefaultVornastRegistry() {
  CRegKey key;
  if (!key.Create(kVornastSettingsKey)) return E_FAIL;
  for (const auto& [name, number] : kDefaults) {
    if (!key.QueryDWORDValue(name) && !key.SetDWORDValue(name, number)) return E_FAIL;
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
