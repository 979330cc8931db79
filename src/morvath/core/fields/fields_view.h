#pragma once

#include <cstdint>
#include <memory>

#include "morvath/model/schema/fields.h"

namespace morvath::QELT {

/// Finds the fields of a collection by hash, and gathers additions and deletions to write them
/// back in one step.
///
/// The view reads the collection once, on first need. Should that fail, or a field object occur
/// twice, it gives up its copy and passes every operation on to the collection.
class FieldsView {
 public:
  /// Null gives a null view, on which the operations fail with E_UNEXPECTED.
  explicit FieldsView(IFields* fields = nullptr);
  /// Changes that were not written back are lost.
  ~FieldsView();

  bool IsNull() const { return !impl_; }
  void reset(IFields* fields);
  /// Turns to a new, empty collection.
  HRESULT reset();

  /// The searches disregard the case of ASCII letters and give the first match, or -1.
  HRESULT FindField(TextView name, int32_t* index);
  HRESULT FindFieldByAliasName(TextView alias, int32_t* index);
  /// Fast with the syntax given to `putref_SQLSyntax`; another one walks the fields.
  HRESULT FindFieldIgnoreQualification(ISQLSyntax* syntax, TextView name, int32_t* index);
  void putref_SQLSyntax(ISQLSyntax* syntax);

  HRESULT get_FieldCount(int32_t* count);
  HRESULT get_Field(int32_t index, IField** field);

  /// Fields are added and deleted only between these two, which nest.
  HRESULT StartEditting();
  HRESULT EndEditting();
  HRESULT AddField(IField* field);
  /// E_FAIL unless the view holds this very object.
  HRESULT DeleteField(IField* field);
  /// Empties the collection too, at once.
  HRESULT DeleteAllFields();

  /// Writes the changes back and hands out the collection. E_FAIL while editing.
  HRESULT GetParentFields(IFields** fields);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvath::QELT
