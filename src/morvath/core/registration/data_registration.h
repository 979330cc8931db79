#pragma once

// How tables are registered for versioning, one at a time and over many.

#include <cstdint>
#include <map>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ITable;

enum class enumDataRegistrationType : int32_t {
  Undefined = -1,
  NonVersioned = 0,
  Versioned = 1,
  VersionedWithArchiving = 2,
  NonVersionedArchiving = 3,
  BranchVersioned = 4,
};

/// The registration of one table, read when the helper is made. Nothing is thrown: what failed
/// is kept in the last error and the status, and the type stays Undefined.
class DataRegistrationHelper {
 public:
  explicit DataRegistrationHelper(ITable* table);

  bool IsVersioned() const { return versioned_; }
  bool IsArchived() const { return archived_; }
  bool IsBranched() const { return branched_; }
  bool IsReplicaTracked() const { return replicaTracked_; }
  bool IsWorkspaceBranched() const { return workspaceBranched_; }
  VARIANT_BOOL GetIsVersioned() const { return ToVariantBool(versioned_); }
  VARIANT_BOOL GetIsArchived() const { return ToVariantBool(archived_); }
  VARIANT_BOOL GetIsBranched() const { return ToVariantBool(branched_); }
  VARIANT_BOOL GetIsReplicaTracked() const { return ToVariantBool(replicaTracked_); }
  VARIANT_BOOL GetIsWorkspaceBranched() const { return ToVariantBool(workspaceBranched_); }
  /// Registered in the traditional way, with or without archiving.
  bool IsTraditionalVersioned() const;

  enumDataRegistrationType GetRegistrationType() const { return type_; }
  /// What failed while the state was read; empty when nothing did.
  const String& GetLastError() const { return lastError_; }
  /// The answer of the last step of the reading.
  HRESULT GetStatus() const { return status_; }

  /// "Undefined" for a value outside the kinds.
  static String EnumToString(enumDataRegistrationType type);
  /// The kind whose text this is without regard to case; Undefined otherwise.
  static enumDataRegistrationType StringToEnum(TextView text);

 private:
  void SetDataRegistrationType(enumDataRegistrationType type);
  HRESULT SetDataRegistrationType(ITable* table);
  void UpdateDataRegistrationType();
  HRESULT Fail(TextView text, HRESULT result);

  enumDataRegistrationType type_ = enumDataRegistrationType::Undefined;
  bool versioned_ = false;
  bool archived_ = false;
  bool branched_ = false;
  bool replicaTracked_ = false;
  bool workspaceBranched_ = false;
  String lastError_;
  HRESULT status_ = S_FALSE;
};

/// Counts the registration types of many tables.
class DataRegistrationTypeAccumulator {
 public:
  void Reset();
  void AddDataRegistrationType(enumDataRegistrationType type);
  /// The most frequent type, the smaller one on a tie; Undefined when none was added.
  enumDataRegistrationType GetDataRegistrationType() const;
  /// Whether fewer than two distinct types were added.
  bool IsDataRegistrationTypeConsistent() const { return counts_.size() < 2; }
  size_t GetTypesCount() const { return counts_.size(); }
  uint32_t GetCountForDataRegistrationType(enumDataRegistrationType type) const;
  /// "Versioned = 2, BranchVersioned = 1", in ascending order of the types.
  String GetSummary() const;

 private:
  std::map<enumDataRegistrationType, uint32_t> counts_;
  uint64_t total_ = 0;
};

}  // namespace morvath
