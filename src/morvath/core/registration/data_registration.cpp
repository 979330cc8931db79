/*
 * Reads how a table is registered for versioning, boils that down to one of five kinds, and
 * tallies such kinds over many tables. DataRegistrationHelper does its reading in the constructor:
 * it asks the table for its flags, derives the kind from them, and sets the flags again from that
 * kind's row in kKinds. Callers learn of failures through the status and the last error.
 * DataRegistrationTypeAccumulator keeps its counts in a map sorted by kind, and both the tie rule
 * and the summary's order rest on that.
 */
#include "morvath/core/registration/data_registration.h"

#include <iterator>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

using enum enumDataRegistrationType;

struct Kind {
  enumDataRegistrationType type;
  TextView text;
  bool versioned, archived, branched;
};

// A new kind needs a row here; without one its text is "Undefined" and its three flags come out
// false.
constexpr Kind kKinds[] = {
    {NonVersioned, u"NonVersioned", false, false, false},
    {Versioned, u"Versioned", true, false, false},
    {VersionedWithArchiving, u"VersionedWithArchiving", true, true, false},
    {NonVersionedArchiving, u"NonVersionedArchiving", false, true, false},
    {BranchVersioned, u"BranchVersioned", true, true, true},
};

const Kind* KindOf(enumDataRegistrationType type) {
  for (const Kind& kind : kKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

}  // namespace

// The result can be dropped because Fail has already stored it in status_.
DataRegistrationHelper::DataRegistrationHelper(ITable* table) { SetDataRegistrationType(table); }

bool DataRegistrationHelper::IsTraditionalVersioned() const {
  return type_ == Versioned || type_ == VersionedWithArchiving;
}

String DataRegistrationHelper::EnumToString(enumDataRegistrationType type) {
  const Kind* kind = KindOf(type);
  return kind ? String(kind->text) : String(u"Undefined");
}

enumDataRegistrationType DataRegistrationHelper::StringToEnum(TextView text) {
  for (const Kind& kind : kKinds)
    if (EqualsNoCase(kind.text, text)) return kind.type;
  return Undefined;
}

void DataRegistrationHelper::SetDataRegistrationType(enumDataRegistrationType type) {
  type_ = type;
  // The kind's row overwrites the three flags, whatever was read before: BranchVersioned turns
  // versioned_ and archived_ on as well.
  const Kind* kind = KindOf(type);
  versioned_ = kind && kind->versioned;
  archived_ = kind && kind->archived;
  branched_ = kind && kind->branched;
}

HRESULT DataRegistrationHelper::Fail(TextView text, HRESULT result) {
  lastError_ = text;
  status_ = result;
  return result;
}

HRESULT DataRegistrationHelper::SetDataRegistrationType(ITable* table) {
  type_ = Undefined;
  versioned_ = archived_ = branched_ = replicaTracked_ = workspaceBranched_ = false;
  status_ = S_FALSE;
  if (!table) return Fail(u"NULL ITable parameter", E_POINTER);

  // A table without this interface is no failure, and the flag just stays false; the same goes for
  // archiving. The dataset further down is required.
  if (IVersionedObjectPtr versioned(table); versioned) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    status_ = versioned->get_IsRegisteredAsVersioned(&answer);
    if (FAILED(status_))
      return Fail(u"IVersionedObject::get_IsRegisteredAsVersioned(..) failed.", status_);
    versioned_ = answer != VARIANT_FALSE;
  }
  if (IArchivableObjectPtr archivable(table); archivable) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    status_ = archivable->get_IsArchiving(&answer);
    if (FAILED(status_)) return Fail(u"IArchivableObject::get_IsArchiving(..) failed.", status_);
    archived_ = answer != VARIANT_FALSE;
  }

  IDatasetPtr dataset(table);
  if (!dataset) return Fail(u"QI to IDataset failed.", E_POINTER);
  IWorkspacePtr workspace;
  status_ = dataset->get_Workspace(&workspace);
  if (FAILED(status_)) return Fail(u"IWorkspace::get_Workspace(..) failed.", status_);
  workspaceBranched_ = Supports<IBranchImpl>(workspace);

  // This must be read before UpdateDataRegistrationType, which looks at branched_ first. Neither
  // this read nor the next one changes the status or the last error.
  branched_ = FlagOf(IBranchTablePtr(table), &IBranchTable::get_IsBranchVersioned);
  replicaTracked_ =
      FlagOf(IReplicaTrackedTablePtr(table), &IReplicaTrackedTable::get_IsReplicaTracked);
  UpdateDataRegistrationType();
  return S_OK;
}

void DataRegistrationHelper::UpdateDataRegistrationType() {
  // Branching wins over the other flags. Without it, versioned and archived together give
  // VersionedWithArchiving, and archived alone gives NonVersionedArchiving.
  if (branched_) return SetDataRegistrationType(BranchVersioned);
  if (versioned_) return SetDataRegistrationType(archived_ ? VersionedWithArchiving : Versioned);
  SetDataRegistrationType(archived_ ? NonVersionedArchiving : NonVersioned);
}

void DataRegistrationTypeAccumulator::Reset() {
  counts_.clear();
  total_ = 0;
}

void DataRegistrationTypeAccumulator::AddDataRegistrationType(enumDataRegistrationType type) {
  ++counts_[type];
  ++total_;
}

enumDataRegistrationType DataRegistrationTypeAccumulator::GetDataRegistrationType() const {
  // Undefined counts like any other kind once it has been added, and at -1 it comes first, so it
  // wins a tie.
  enumDataRegistrationType prevailing = Undefined;
  uint32_t most = 0;
  // Ascending order, so that only a larger count displaces: a tie keeps the smaller type.
  for (const auto& [type, count] : counts_) {
    if (count > most) prevailing = type, most = count;
  }
  return prevailing;
}

uint32_t DataRegistrationTypeAccumulator::GetCountForDataRegistrationType(
    enumDataRegistrationType type) const {
  // A lookup by find leaves the map alone, whereas indexing would add a zero entry and raise the
  // number of types.
  const auto found = counts_.find(type);
  return found == counts_.end() ? 0 : found->second;
}

String DataRegistrationTypeAccumulator::GetSummary() const {
  String summary;
  TextView separator;
  for (const auto& [type, count] : counts_) {
    AppendFormat(summary, u"%s%s = %d", separator, DataRegistrationHelper::EnumToString(type),
                 count);
    separator = u", ";
  }
  return summary;
}

}  // namespace morvath
