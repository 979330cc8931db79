#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbClass;
struct IFeatureWorkspace;

namespace TamzoKivUtils {
class TamzoEnginePool;
}

/// The workspace's validation-error tables that a class's error writers use, open while some rule
/// of the class produces validation errors. A kind the workspace lacks stays null.
struct ValidationErrorHandles {
  static constexpr size_t kFieldCount = 17;

  ComPtr<ITable> objects;
  std::array<ComPtr<IFeatureClass>, 3> features;  ///< points, lines, polygons
  ComPtr<IRowBuffer> objectBuffer;
  std::array<ComPtr<IFeatureBuffer>, 3> featureBuffers;
  /// Of the object table, in the order of kValidationErrorFieldNames; -1 until read.
  std::array<int32_t, kFieldCount> fieldIndexes;

  ValidationErrorHandles() { fieldIndexes.fill(-1); }
};

/// The attribute rules of a class, in the order of their evaluation, loaded from the class's
/// catalog definition when first needed. Each rule is held once, with one reference.
class AttributeRuleSet {
 public:
  using Rules = std::vector<IGPAttributeRulePtr>;

  explicit AttributeRuleSet(FdbClass& owner) : owner_(owner) {}

  /// Whether the catalog definition lists no rule; reads no rule.
  bool HasNoRules() const;

  /// Fills the set from the catalog definition unless it is filled.
  HRESULT EnsureLoaded();
  /// Refills the set, the composite ids and the error-table handles from the catalog definition.
  /// Without an item catalog or a definition nothing is loaded and S_OK is the answer, so the next
  /// use asks again.
  HRESULT InstantiateAttributeRules(IFeatureWorkspace* workspace);

  /// In rule order. Load first.
  const Rules& All() const { return *rules_; }
  /// The rules as they are now, which a later change of the set leaves as they are.
  std::shared_ptr<const Rules> Snapshot() const { return rules_; }
  /// The rules of type `type` and batch flag `batch`: for calculation rules, those whose flag is
  /// `batch` exactly; for the other types all of them.
  Rules OfType(qeltAttributeRuleType type, VARIANT_BOOL batch, bool enabledOnly) const;
  /// Whether OfType would give any rule.
  bool HasOfType(qeltAttributeRuleType type, VARIANT_BOOL batch, bool enabledOnly) const;
  /// The first in rule order whose name is `name`, compared without regard to case; null for none.
  IGPAttributeRulePtr Find(TextView name) const;

  /// False, keeping the set as it was, when an equivalent rule is held.
  bool Insert(IGPAttributeRule* rule);
  /// Removes every rule equivalent to `rule`.
  void Erase(IGPAttributeRule* rule);

  /// Writes the rules in rule order, followed by `added` when given, into the catalog definition
  /// and stores that.
  HRESULT Persist(IGPAttributeRule* added = nullptr);

  bool enabled = false;  ///< whether the rules are evaluated on edits
  bool read = false;     ///< whether the set holds what the definition lists
  /// The ids of the composite data-quality rules by their composite names.
  std::unordered_map<String, int32_t> compositeRuleIds;
  ValidationErrorHandles errorTables;
  /// The edit context of each triggering event, made when first needed; scripts only read it.
  IPropertySetPtr editContexts[3];
  /// The workspace's pool of engines, which the set keeps once asked: the workspace keeps one
  /// pool for good. Only a workspace of the library has one.
  HRESULT EnginePool(std::shared_ptr<TamzoKivUtils::TamzoEnginePool>& pool);

 private:
  HRESULT OpenErrorTables(IFeatureWorkspace* workspace);
  /// The rules to change, copied first while a snapshot holds them.
  Rules& Writable();

  FdbClass& owner_;
  std::shared_ptr<Rules> rules_ = std::make_shared<Rules>();
  std::shared_ptr<TamzoKivUtils::TamzoEnginePool> enginePool_;
};

/// Reads the keys of rule order once, so that a search of the set costs no calls per comparison.
struct AttributeRuleKey {
  qeltAttributeRuleType type{};
  int16_t batch = 0;
  int32_t evaluationOrder = 0;
  String name;
  int32_t id = 0;

  explicit AttributeRuleKey(IGPAttributeRule* rule);
};

/// Rule order: type, immediate before batch, evaluation order, name without regard to case, id.
bool operator<(const AttributeRuleKey& a, const AttributeRuleKey& b);

}  // namespace morvath
