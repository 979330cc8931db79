/*
 * Checks field and table names against the rules of a workspace and offers mended ones. NameRules
 * reads the rules from the workspace to validate against, and its Check mends a single name while
 * collecting error flags. FieldChecker strips qualifiers with the syntax of the input workspace,
 * runs Check on the names, numbers those that collide and puts the results on clones, so the
 * caller's fields stay as they are. Set both workspaces before validating: without them names are
 * not split and the strict built-in rules apply.
 */
#include <optional>
#include <utility>
#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

enum class NameKind { kField, kTable };

// The mended name, with the flags of the errors found on the way to it, combined by OR.
struct CheckedName {
  String name;
  int32_t errors = qeltNameErrorNone;
};

/// What a workspace accepts as a name.
class NameRules {
 public:
  HRESULT Read(IWorkspace* workspace) {
    *this = {};
    const ISQLSyntaxPtr syntax(workspace);
    if (!syntax) return S_OK;

    // A dialect that does not say what it refuses gets the strict rules.
    BString characters;
    if (SUCCEEDED(syntax->GetInvalidCharacters(&characters))) invalid_ = characters;
    if (SUCCEEDED(syntax->GetInvalidStartingCharacters(&characters))) invalidAtStart_ = characters;
    limits_ = ISQLSyntax3Ptr(syntax);
    IEnumBSTRPtr keywords;
    // A dialect that cannot list its keywords is not an error; no name is then treated as
    // reserved.
    if (FAILED(syntax->GetKeywords(&keywords))) return S_OK;
    return ForEach(keywords, [&](TextView keyword) { keywords_.emplace(keyword); });
  }

  // The steps build on each other. By the strict rules the field name "2nd name" becomes
  // "2nd_name", then "F2nd_name", and carries both character errors. The length is tested after
  // the prefix, which may push a name over the limit, and keywords come last, as cutting can
  // produce one.
  CheckedName Check(TextView name, NameKind kind) const {
    const char16_t* prefix = kind == NameKind::kField ? u"F" : u"T";
    if (name.empty()) return {prefix, qeltNameErrorEmpty};

    CheckedName checked{name};
    for (char16_t& c : checked.name) {
      if (!IsInvalid(c)) continue;
      c = u'_';
      checked.errors |= qeltNameErrorInvalidCharacter;
    }
    // Sees the replacement made above: by the strict rules "#x" has become "_x" and now turns into
    // "F_x".
    if (IsInvalidAtStart(checked.name.front())) {
      checked.name.insert(0, prefix);
      checked.errors |= qeltNameErrorInvalidStartingCharacter;
    }
    if (const size_t length = FittingLength(checked.name);
        kind == NameKind::kField && length < checked.name.size()) {
      // Table names are not cut, since FittingLength knows the limit for fields only.
      checked.name.resize(length);
      checked.errors |= qeltNameErrorTooLong;
    }
    if (keywords_.contains(checked.name)) {
      checked.name =
          kind == NameKind::kField ? WithSuffix(checked.name, u"_") : checked.name + u'_';
      checked.errors |= qeltNameErrorReservedWord;
    }
    return checked;
  }

  /// A field name with the suffix, shortened before it as far as the limit asks.
  String WithSuffix(String name, TextView suffix) const {
    // With a limit of 10 characters, "Population" and "_1" give "Populati_1". The whole name is
    // tested each time, so the limit need not be counted in characters. At least one character of
    // the name stays, even if the result is then too long.
    while (name.size() > 1 && FittingLength(name + suffix) < name.size() + suffix.size()) {
      name.pop_back();
    }
    return name + suffix;
  }

 private:
  bool IsInvalid(char16_t c) const {
    // Control characters are refused whatever the dialect says. A list from the dialect, even an
    // empty one, otherwise replaces the strict rule of letters, digits and underscore.
    if (c < u' ') return true;
    return invalid_ ? Contains(*invalid_, c) : c != u'_' && !IsLetterOrDigit(c);
  }

  bool IsInvalidAtStart(char16_t c) const {
    return invalidAtStart_ ? Contains(*invalidAtStart_, c) : !IsLetter(c);
  }

  size_t FittingLength(TextView name) const {
    BString cut;
    if (limits_) limits_->TruncateToLimit(qeltIdentifierField, name, &cut);
    // An empty answer means that no limit is known, and the name counts as fitting.
    return cut.empty() ? name.size() : cut.size();
  }

  std::optional<String> invalid_;
  std::optional<String> invalidAtStart_;
  NameSet keywords_;
  ISQLSyntax3Ptr limits_;
};

class FieldError final : public Implements<IFieldError> {
 public:
  FieldError(int32_t index, int32_t errors) : index_(index), errors_(errors) {}

  HRESULT get_FieldIndex(int32_t* index) override { return Answer(index, index_); }
  HRESULT get_FieldError(int32_t* errors) override { return Answer(errors, errors_); }

 private:
  const int32_t index_;
  const int32_t errors_;
};

class FieldChecker final : public Implements<IFieldChecker2> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kFieldCheckerClass); }

  HRESULT putref_InputWorkspace(IWorkspace* workspace) override {
    inputSyntax_ = ISQLSyntaxPtr(workspace);
    return S_OK;
  }

  HRESULT putref_ValidateWorkspace(IWorkspace* workspace) override {
    return rules_.Read(workspace);
  }

  // Both results are optional. `names` and `copies` run parallel to the fields, so an index in
  // either is the field index that an error reports.
  HRESULT Validate(IFields* fields, IEnumFieldError** errors, IFields** fixed) override {
    ClearOut(errors, fixed);
    if (!fields) return E_POINTER;

    std::vector<IFieldPtr> copies;
    std::vector<CheckedName> names;
    RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) {
      names.push_back(rules_.Check(ColumnPart(NameOf(field)), NameKind::kField));
      return CloneObject(field, &copies.emplace_back());
    }));
    // Has to wait for all names and come before the loop below, because it can still change names
    // and add errors.
    MakeDistinct(names);

    std::vector<IFieldErrorPtr> found;
    for (size_t i = 0; i < names.size(); ++i) {
      const IFieldEditPtr copy(copies[i]);
      RETURN_IF_FAILED(copy ? copy->put_Name(names[i].name) : E_NOINTERFACE);
      if (names[i].errors == qeltNameErrorNone) continue;
      found.push_back(MakeObject<FieldError>(static_cast<int32_t>(i), names[i].errors));
    }
    if (fixed) RETURN_IF_FAILED(Answer(fixed, MakeFields(copies)));
    if (!errors) return S_OK;
    return Answer(errors, MakeObject<SimpleEnumerator2<IEnumFieldError, IFieldError>>(found));
  }

  // `fixed` may be null, but `errors` is written directly and so is required.
  HRESULT ValidateTableName(TextView name, BSTR* fixed, int32_t* errors) override {
    ClearOut(fixed);
    RETURN_IF_FAILED(ClearOut(errors));
    const CheckedName checked = rules_.Check(TablePart(name), NameKind::kTable);
    *errors = checked.errors;
    return fixed ? Answer(fixed, checked.name) : S_OK;
  }

  HRESULT ValidateFieldName(TextView name) override {
    // The name is not split first, so a qualified name is judged as a whole, separators included.
    if (rules_.Check(name, NameKind::kField).errors == qeltNameErrorNone) return S_OK;
    return FdaCoreUtil::ChainError(kErrorFieldInvalidName, IFieldChecker2::kId, name);
  }

  HRESULT ValidateNewFieldName(TextView name, int32_t index, IFields* fields) override {
    RETURN_IF_FAILED(ValidateFieldName(name));
    const int32_t holder = IndexOfField(fields, name);
    // `index` is the place of the field that is to bear the name, so a field may keep its own: a
    // name found at 3 passes for index 3 and fails for index 5.
    if (holder < 0 || holder == index) return S_OK;
    return FdaCoreUtil::ChainError(kErrorFieldAlreadyExists, IFieldChecker2::kId, name);
  }

 private:
  String ColumnPart(TextView name) const {
    BString database, owner, table, column;
    if (inputSyntax_) inputSyntax_->ParseColumnName(name, &database, &owner, &table, &column);
    // If there is no syntax or the parser yields no column, the whole name is used. The result is
    // a String because `column` is gone once the method returns.
    return column.empty() ? name : column.View();
  }

  String TablePart(TextView name) const {
    BString database, owner, table;
    if (inputSyntax_) inputSyntax_->ParseTableName(name, &database, &owner, &table);
    return table.empty() ? name : table.View();
  }

  /// Numbers the names that collide. A name that was fine as it stood goes before a mended one.
  void MakeDistinct(std::vector<CheckedName>& names) const {
    NameSet taken;
    // Points into `names`, which must not grow or shrink before the second loop is done.
    std::vector<CheckedName*> waiting;
    for (CheckedName& checked : names) {
      // Given "A B" and "A_B", the first was mended to "A_B" and waits, so the second keeps its
      // name and the first becomes "A_B_1".
      if (checked.errors || !taken.insert(checked.name).second) waiting.push_back(&checked);
    }
    for (CheckedName* checked : waiting) {
      // Numbers are added to the stem, not to the last attempt, giving "ID_1" and "ID_2" rather
      // than "ID_1_2". A mended name that collides with nothing passes at once and gets no
      // duplicate error.
      const String stem = checked->name;
      for (int32_t number = 1; !taken.insert(checked->name).second; ++number) {
        checked->name = rules_.WithSuffix(stem, Format(u"_%d", number));
        checked->errors |= qeltNameErrorDuplicate;
      }
    }
  }

  ISQLSyntaxPtr inputSyntax_;
  NameRules rules_;
};

const auto kRegistered = RegisterClass<FieldChecker>(kFieldCheckerClass);

}  // namespace
}  // namespace morvath
