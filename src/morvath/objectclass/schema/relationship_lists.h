#pragma once

#include <span>
#include <vector>

#include "morvath/model/relationships/relationship_class.h"

namespace morvath {

class FdbClass;

/// The relationship classes that a class takes part in. It holds them; they point back to it
/// without holding it, until they are told to forget it.
class RelationshipLists {
 public:
  RelationshipLists() = default;
  RelationshipLists(const RelationshipLists&) = delete;
  RelationshipLists& operator=(const RelationshipLists&) = delete;
  ~RelationshipLists() { ReleaseRelationshipClasses(); }

  /// In any role, those with the class as origin come first. Empty for an unknown role.
  std::span<const IRelationshipClassPtr> InRole(qeltRelRole role) const;
  /// Those that still exist, each once even when it relates the class to itself.
  std::vector<IRelationshipClassPtr> Existing() const;
  bool IsEmpty() const { return all_.empty(); }

  /// Does nothing unless `role` is origin or destination.
  void Append(qeltRelRole role, IRelationshipClass* relationshipClass);
  /// Takes the latest entry of `relationshipClass` in `role` out, and tells it to forget the class.
  void Remove(qeltRelRole role, IRelationshipClass* relationshipClass);
  void ReleaseRelationshipClasses();
  /// Has each relationship class look up again where its keys stand in the class, whose fields
  /// moved.
  void ForgetKeyPositions() const;
  /// Inside a transaction still open, the lists of `table`, which these are, take back on rollback
  /// each of their present entries that is open and registered under its name again by then. They
  /// hold none of them meanwhile, so that nothing in the workspace keeps them alive.
  void TakeBackOnRollback(FdbClass& table);

 private:
  std::vector<IRelationshipClassPtr> all_;
  size_t originCount_ = 0;
};

/// Opens the relationship classes that the system tables or the catalog list for the class.
HRESULT LoadRelationshipClasses(FdbClass& table);

/// Removes the records of the class's relationship classes.
HRESULT DeleteMetadataForRelationshipClasses(FdbClass& table);
/// Removes their storage too, and lets go of them. It is for a storage module's `DeleteSelf`.
HRESULT DeleteSelfForRelationshipClasses(FdbClass& table, bool force);

/// Tells the class's relationship classes its new name.
void AnnounceRenameToRelationshipClasses(FdbClass& table, TextView oldName, TextView newName);

}  // namespace morvath
