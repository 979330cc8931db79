// The description of a recursive walk over a table's rows, which a query filter carries to the
// storage module that runs it.

#include "morvath/components/values/value_object.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/values/value_arrays.h"

namespace morvath {
namespace {

// Describes the walk by three field names, the values or condition it starts from, and conditions
// for the recursion and the result. Nothing here checks that the parts fit together.
struct RecursiveQueryState {
  String startField;
  String nextField;
  String joinField;
  // A new definition begins with an array of its own, so a caller can ask for the start values
  // before setting them.
  IStringArrayPtr startValues = MakeStringArray();
  String startWhere;
  String recursiveWhere;
  String resultWhere;
  bool evenStatusOnly = false;

  static constexpr auto Members() {
    using S = RecursiveQueryState;
    // Only the three field names are marked caseless. The clauses and start values are not, since
    // they can hold data in which case matters.
    return std::tuple{Member{u"StartFieldName", &S::startField, kCaseless},
                      Member{u"NextFieldName", &S::nextField, kCaseless},
                      Member{u"JoinFieldName", &S::joinField, kCaseless},
                      Member{u"StartValues", &S::startValues},
                      Member{u"StartWhereClause", &S::startWhere},
                      Member{u"RecursiveWhereClause", &S::recursiveWhere},
                      Member{u"ResultWhereClause", &S::resultWhere},
                      Member{u"EvenStatusOnly", &S::evenStatusOnly}};
  }
};

// It is also an IFilterDef, which is what FilterDefs::Add takes; that list is how the definition
// gets into a filter. The setters can be called in any order, as none reads what another has
// stored.
class RecursiveQueryDef final
    : public ValueObject<RecursiveQueryDef, RecursiveQueryState, IRecursiveQueryDef, IFilterDef> {
 public:
  static constexpr GUID kClassId = kRecursiveQueryDefClass;
  static constexpr TextView kTypeName = u"RecursiveQueryDef";

  HRESULT get_StartFieldName(BSTR* name) override { return Answer(name, state_.startField); }
  HRESULT put_StartFieldName(TextView name) override { return Keep(state_.startField, name); }
  HRESULT get_NextFieldName(BSTR* name) override { return Answer(name, state_.nextField); }
  HRESULT put_NextFieldName(TextView name) override { return Keep(state_.nextField, name); }
  HRESULT get_JoinFieldName(BSTR* name) override { return Answer(name, state_.joinField); }
  HRESULT put_JoinFieldName(TextView name) override { return Keep(state_.joinField, name); }
  HRESULT get_StartValues(IStringArray** values) override {
    return Answer(values, state_.startValues);
  }
  /// The count must be the array's: a walk that started from fewer values than its caller meant
  /// would return less than it should.
  HRESULT putref_StartValues(int32_t count, IStringArray* values) override {
    // Null does not clear the values; an empty array with a count of 0 does.
    if (!values) return E_POINTER;
    int32_t held = 0;
    RETURN_IF_FAILED(values->get_Count(&held));
    // A count of 3 with an array of 2 is refused, and the earlier values stay. The check is made
    // once, so it says nothing of items added to the array later.
    if (held != count) return E_INVALIDARG;
    return Keep(state_.startValues, values);
  }
  HRESULT get_StartWhereClause(BSTR* clause) override { return Answer(clause, state_.startWhere); }
  HRESULT put_StartWhereClause(TextView clause) override { return Keep(state_.startWhere, clause); }
  HRESULT get_RecursiveWhereClause(BSTR* clause) override {
    return Answer(clause, state_.recursiveWhere);
  }
  HRESULT put_RecursiveWhereClause(TextView clause) override {
    // The clause is stored as text, without parsing, so a mistake in it does not show up in this
    // call.
    return Keep(state_.recursiveWhere, clause);
  }
  HRESULT get_ResultWhereClause(BSTR* clause) override {
    return Answer(clause, state_.resultWhere);
  }
  HRESULT put_ResultWhereClause(TextView clause) override {
    return Keep(state_.resultWhere, clause);
  }
  HRESULT get_EvenStatusOnly(VARIANT_BOOL* evenOnly) override {
    return Answer(evenOnly, state_.evenStatusOnly);
  }
  HRESULT put_EvenStatusOnly(VARIANT_BOOL evenOnly) override {
    // VARIANT_TRUE is -1, but callers may pass 1; comparing with VARIANT_FALSE takes any nonzero
    // value as true.
    return Keep(state_.evenStatusOnly, evenOnly != VARIANT_FALSE);
  }
};

const ValueClassRegistration<RecursiveQueryDef> kRecursiveQueryRegistered;

}  // namespace
}  // namespace morvath
