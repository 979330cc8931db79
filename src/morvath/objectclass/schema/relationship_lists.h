#pragma once

#include <span>
#include <vector>

#include "morvath/model/relationships/relationship_class.h"

namespace morvath {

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
  bool IsEmpty() const { return all_.empty(); }

  /// Does nothing unless `role` is origin or destination.
  void Append(qeltRelRole role, IRelationshipClass* relationshipClass);
  void ReleaseRelationshipClasses();

 private:
  std::vector<IRelationshipClassPtr> all_;
  size_t originCount_ = 0;
};

}  // namespace morvath
