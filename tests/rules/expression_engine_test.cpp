/*
 * Runs scripts through the library's own expression engine and checks values, errors, limits,
 * geometry functions and access to rows, tables and domains. The fixture's helpers follow the path
 * of a script: LoadScript, then SetVariable for each name, then Execute, with the text of a
 * failure left in the engine. That order matters, because loading drops the bindings made before.
 * A test keeps one engine throughout, so it can also see what one run leaves behind for the next.
 * Derived fixtures add a workspace with a parcel table, or just group the geometry tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "morvath/components/expression_engine/script_limits.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/platform/services/service_locator.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

// GEOS leaks the noder of a buffer whose work is interrupted, as that of a script is when the
// script's time is up. The leak is in GEOS, and small.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its C name, so it has to stand outside the namespaces.
  // The pattern is matched against the functions on a leak's stack, which keeps the exemption to
  // noders made for buffers.
  return "leak:geos::operation::buffer::BufferBuilder::getNoder\n";
}

namespace morvath {
namespace {

// Reports no failure itself: without a factory it answers null, and the fixture's SetUp then ends
// the test before anything calls through the pointer.
ITamzoScriptEnginePtr NewEngine() {
  const auto factory = MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
  ITamzoScriptEnginePtr engine;
  if (factory) factory->CreateEngine(0, &engine);
  return engine;
}

// Copies the text out, so the answer stays valid after the engine has run something else.
String ErrorOf(ITamzoScriptEngine* engine) {
  BString message;
  engine->GetLastErrorMessage(&message);
  return String(message.View());
}

/// Loads and runs a script; the failure, when there is one, is in the engine's last error.
HRESULT RunScript(ITamzoScriptEngine* engine, TextView script, Variant& result) {
  // A script that fails to load returns here and is not executed, so the result stays as the
  // caller passed it. The option 10 is the one with which the tests run scripts; Execute refuses
  // 0.
  RETURN_IF_FAILED(engine->LoadScript(script));
  return engine->Execute(10, &result);
}

class ExpressionEngine : public testing::Test {
 protected:
  // A fatal failure in SetUp makes the test framework skip the test's body, so the bodies may use
  // the engine without checking it.
  void SetUp() override { ASSERT_TRUE(engine_); }
  // The limits are set through a free function, not on the engine, so they would outlast the test.
  // Without this reset, the 300 milliseconds of one test would hold for those that follow.
  void TearDown() override { SetScriptLimits(ScriptLimits{}); }

  /// Runs a script that must fail with a message.
  void ExpectFailure(TextView script) {
    Variant result;
    // E_FAIL exactly: a call refused as E_INVALIDARG or E_POINTER would be a mistake of the test
    // and must not pass for a failing script.
    EXPECT_EQ(RunScript(engine_, script, result), E_FAIL) << ToUtf8(script);
    EXPECT_FALSE(ErrorOf(engine_).IsEmpty()) << ToUtf8(script);
  }

  Variant Result(TextView script) {
    Variant result;
    const HRESULT hr = RunScript(engine_, script, result);
    // The engine's message is added to the output, since the result code alone would not tell what
    // the script did wrong.
    EXPECT_EQ(hr, S_OK) << ToUtf8(script) << ": " << ToUtf8(ErrorOf(engine_));
    return result;
  }

  /// Loads a script, binds its variables and runs it; each step must succeed.
  Variant ResultWith(TextView script,
                     std::initializer_list<std::pair<TextView, IUnknown*>> variables) {
    // The checks here are EXPECT because an ASSERT macro can't be used in a function that returns
    // a value. After a failed step the remaining ones still run, so the first message reported is
    // the one to read.
    EXPECT_EQ(engine_->LoadScript(script), S_OK) << ToUtf8(script);
    for (const auto& [name, value] : variables) {
      EXPECT_EQ(engine_->SetVariable(name, value), S_OK) << ToUtf8(name);
    }
    Variant result;
    EXPECT_EQ(engine_->Execute(10, &result), S_OK)
        << ToUtf8(script) << ": " << ToUtf8(ErrorOf(engine_));
    return result;
  }

  /// What a script sees of a row, a table, a workspace or a property set.
  IUnknownPtr ValueOf(IUnknown* object) {
    IUnknownPtr value;
    EXPECT_EQ(engine_->CreateValue(object, &value), S_OK);
    return value;
  }

  ITamzoScriptEnginePtr engine_ = NewEngine();
};

// Creates nothing: the test compares the address of the factory that the service finds, and asks
// this one for no engine.
class HostEngineFactory final : public Implements<ITamzoEngineFactory> {
 public:
  HRESULT CreateEngine(int16_t, ITamzoScriptEngine**) override { return E_NOTIMPL; }
};

TEST(ExpressionEngineService, IsTheLibrarysUnlessTheHostOffersItsOwn) {
  const auto ours = MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
  ASSERT_TRUE(ours);
  ITamzoScriptEnginePtr checker;
  // Kinds differ in what they accept: the library's factory takes -1 as well as 0, and refuses 3.
  EXPECT_EQ(ours->CreateEngine(-1, &checker), S_OK);
  ITamzoScriptEnginePtr unknown;
  EXPECT_EQ(ours->CreateEngine(3, &unknown), E_INVALIDARG);
  {
    const auto host = MakeObject<HostEngineFactory>();
    const MivCore::ServiceRegistration offered(kTamzoEngineFactoryService, host);
    EXPECT_EQ(MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService), host);
  }
  // The host's registration ended with the block, and the same library factory as before is found,
  // not a new one.
  EXPECT_EQ(MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService), ours);
}

TEST_F(ExpressionEngine, EndsInReturnOrInABareExpression) {
  // A whole number comes back as an integer even when a fraction took part: 2 * 1.5 gives the
  // int32 3, while 2 * 1.25 stays the double 2.5. 2 ** 40 doesn't fit 32 bits and comes as an
  // int64. The word "return" in a comment or in a string doesn't turn a bare expression into a
  // script that returns.
  const struct {
    const char16_t* script;
    Variant expected;
  } cases[] = {
      {u"return 1 + 2;", Variant(int32_t{3})},
      {u"1 + 2", Variant(int32_t{3})},
      {u"var a = 2\na * 1.25", Variant(2.5)},
      {u"var b = 2\nb * 1.5", Variant(int32_t{3})},
      {u"if (false) return 1;\n'two'", Variant(u"two")},
      {u"if (true) { return 'one' }\n'two'", Variant(u"one")},
      {u"var o = {a: 1}\nfor (var k in o) {}\no.a + 1", Variant(int32_t{2})},
      {u"function twice(x) { return 2 * x }\nreturn twice(4)", Variant(int32_t{8})},
      {u"var f = function () { return 5 }\nf()", Variant(int32_t{5})},
      {u"// a comment with return in it\n'return'", Variant(u"return")},
      {u"return 2 ** 40", Variant(int64_t{1} << 40)},
      {u"return -0.5", Variant(-0.5)},
      {u"return null", Variant::Null()},
      {u"return 1 < 2", Variant(true)},
      {u"try { missing } catch (e) { return e.lineNumber }", Variant(int32_t{1})},
      // A script's own names may be spelled as the engine's functions are.
      {u"const count = Count([1, 2])\nreturn count", Variant(int32_t{2})},
      {u"var filter = 3\nfunction area() { return filter }\nreturn area()", Variant(int32_t{3})},
  };
  for (const auto& [script, expected] : cases) {
    EXPECT_EQ(Result(script), expected) << ToUtf8(script);
  }
}

// A variable is one whatever the case of its name: bound again under another spelling it takes the
// new value, and bound to nothing under any spelling it has none. A script loaded again starts
// without variables, and finds them bound anew under the names that the last one had. The same
// holds of a variable that the rules give every script of a row.
TEST_F(ExpressionEngine, BindsOneVariableUnderEverySpellingOfItsName) {
  const struct {
    const char16_t* variable;
    const char16_t* spellings[4];  // the last is another variable
  } variables[] = {{u"$Depth", {u"$depth", u"$DEPTH", u"$dEpTh", u"$other"}},
                   {u"$Feature", {u"$feature", u"$FEATURE", u"$fEaTuRe", u"$other"}}};
  for (const auto& [variable, spellings] : variables) {
    // Answers the member v of whatever is bound, and -1 when the name is undefined or null, so a
    // single number tells a missing value from an outdated one.
    const String script = u"return typeof " + String(variable) + u" == 'undefined' || " +
                          String(variable) + u" == null ? -1 : " + String(variable) + u".v";
    // The first steps, traced: loading gives -1; $depth bound to 1 gives 1; $other bound to 9
    // leaves 1; $DEPTH bound to 2 gives 2; the script's own spelling bound to 3 gives 3; $dEpTh
    // bound to nothing gives -1. The later steps change the spelling across a reload, where a
    // binding remembered under the old spelling would show.
    const struct {
      int32_t spelling;  // into `spellings`; -1 loads the script again, -2 uses it as written
      int32_t value;     // 0 binds nothing
      int32_t seen;
    } steps[] = {{-1, 0, -1}, {0, 1, 1},   {3, 9, 1},   {1, 2, 2},  {-2, 3, 3}, {2, 0, -1},
                 {0, 4, 4},   {1, 5, 5},   {-1, 0, -1}, {3, 9, -1}, {0, 6, 6},  {1, 7, 7},
                 {0, 8, 8},   {-1, 0, -1}, {1, 1, 1},   {0, 2, 2}};
    for (const auto& [spelling, value, seen] : steps) {
      if (spelling == -1) {
        ASSERT_EQ(engine_->LoadScript(script), S_OK);
      } else {
        const TextView name = spelling == -2 ? variable : spellings[spelling];
        // A value of 0 passes null, which unbinds the variable; other values are wrapped in a
        // property set as its v.
        ASSERT_EQ(engine_->SetVariable(name, value ? MakePropertySet({{u"v", value}}) : nullptr),
                  S_OK);
      }
      Variant result;
      // Runs after each step, mostly without a reload, so the same loaded script has to pick up
      // bindings that changed between two runs.
      ASSERT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(ErrorOf(engine_));
      EXPECT_EQ(result, Variant(seen)) << ToUtf8(variable) << " " << spelling << " " << value;
    }
  }
}

// The variables of a row that a script reaches: those that it names, in any case and in quotes
// too; the workspace's givers when it calls a host function; and all of them when it evaluates
// code or is not a function, whose global object lists them.
// A name bound to nothing is a variable whose value is null, whether or not it was bound before,
// and whether or not the rules give it to every script of a row.
TEST_F(ExpressionEngine, AVariableBoundToNothingReadsAsNull) {
  // Executes without loading, so the binding made just before is the one thing that differs
  // between the three runs of a script.
  const auto run = [&] {
    Variant result;
    EXPECT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(ErrorOf(engine_));
    return result;
  };
  // $nothing is a name of the test's own, while $feature and $DataStore are among those that the
  // rules bind; all three have to behave alike.
  for (const char16_t* name : {u"$nothing", u"$feature", u"$DataStore"}) {
    const String script = u"return " + String(name) + u" == null ? 'null' : 'bound'";
    ASSERT_EQ(engine_->LoadScript(script), S_OK);
    ASSERT_EQ(engine_->SetVariable(name, nullptr), S_OK);
    EXPECT_EQ(run(), Variant(u"null")) << ToUtf8(name);
    ASSERT_EQ(engine_->SetVariable(name, MakePropertySet({{u"v", 1}})), S_OK);
    EXPECT_EQ(run(), Variant(u"bound")) << ToUtf8(name);
    // Going back to null after an object shows that the old value is really replaced, which the
    // first null, set on a fresh script, could not show.
    ASSERT_EQ(engine_->SetVariable(name, nullptr), S_OK);
    EXPECT_EQ(run(), Variant(u"null")) << ToUtf8(name);
  }
}

TEST_F(ExpressionEngine, TellsWhichVariablesOfARowAScriptReaches) {
  const uint32_t feature = BitOf(RowVariable::kFeature);
  // A call to a host function that may need the workspace counts as reaching the three variables
  // that lead to one: the feature, the feature set and the data store.
  const uint32_t workspace =
      feature | BitOf(RowVariable::kFeatureSet) | BitOf(RowVariable::kDataStore);
  // One bit for each entry of the list: with n entries, (1 << n) - 1 sets the n lowest bits, so
  // three entries would give 7.
  const uint32_t all = (1u << std::size(kRowVariables)) - 1;
  // The answer can name more than a run will read: a script that merely returns the text
  // '$datastore' counts as reaching the data store. It must not name less, which is why eval,
  // whose code isn't known beforehand, gives the full set.
  const struct {
    const char16_t* script;
    uint32_t reached;
  } cases[] = {
      {u"return 1", 0},
      {u"return $feature.Depth * 2", feature},
      {u"return $FEATURE.Depth + $originalfeature.Depth",
       feature | BitOf(RowVariable::kOriginalFeature)},
      {u"return $editContext.editType == 'INSERT' && $RuleParameters != null",
       BitOf(RowVariable::kEditContext) | BitOf(RowVariable::kRuleParameters)},
      {u"var name = '$datastore'; return name", BitOf(RowVariable::kDataStore)},
      {u"return Area($feature)", workspace},
      {u"return NextSequenceValue('Ids')", workspace},
      {u"return eval('$feature')", all},
      {u"var unused = 1;", all},
  };
  for (const auto& [script, reached] : cases) {
    ASSERT_EQ(engine_->LoadScript(script), S_OK) << ToUtf8(script);
    // Asked right after loading, without a run, so the answer comes from the script's text alone
    // and a caller can use it to decide what to bind.
    uint32_t answered = 0;
    EXPECT_EQ(engine_->GetRowVariablesReached(&answered), S_OK);
    EXPECT_EQ(answered, reached) << ToUtf8(script);
  }
}

// The engine lets go of the functions that it compiled when it holds too many of them, and when its
// cache is cleared; a script that it still knows is then compiled again when it runs.
TEST_F(ExpressionEngine, RunsAScriptAgainAfterItsCompiledFunctionsWereLetGo) {
  for (int round = 0; round < 2; ++round) {
    // Each round loads 300 different texts and runs the same 'again' script between them, so that
    // script meets the engine both while its compiled function is held and after it was dropped.
    // The second round starts just after ClearCache and repeats the texts of the first.
    for (int32_t i = 0; i < 300; ++i) {
      EXPECT_EQ(Result(u"return " + FromUtf8(std::to_string(i)) + u" + 1"), Variant(i + 1));
      EXPECT_EQ(Result(u"return 'again'"), Variant(u"again"));
    }
    ASSERT_EQ(engine_->ClearCache(), S_OK);
  }
}

TEST_F(ExpressionEngine, ScriptWithoutResultLeavesTheFieldUnchanged) {
  // A lone declaration has no value, so the result is Empty rather than null. The two flags then
  // tell the caller that this Empty means leaving the field as it is.
  EXPECT_TRUE(Result(u"var unused = 1;").IsEmpty());
  VARIANT_BOOL replace = VARIANT_FALSE;
  VARIANT_BOOL unchanged = VARIANT_FALSE;
  ASSERT_EQ(engine_->GetReplaceResult(&replace), S_OK);
  ASSERT_EQ(engine_->GetReplaceWithUnchanged(&unchanged), S_OK);
  EXPECT_EQ(replace, VARIANT_TRUE);
  EXPECT_EQ(unchanged, VARIANT_TRUE);

  // Zero is a real result although it counts as false in a condition, so the flag that the
  // previous run raised has to go down again.
  Result(u"return 0");
  ASSERT_EQ(engine_->GetReplaceResult(&replace), S_OK);
  EXPECT_EQ(replace, VARIANT_FALSE);
}

TEST_F(ExpressionEngine, ArraysAndDictionariesCrossAsSafeArraysAndPropertySets) {
  const Variant array = Result(u"return [1, 'a', [true], {k: 2.5}]");
  // Elements of mixed type need an array of variants; the nested array at index 2 has the same
  // type, so the conversion works the same way at each depth.
  ASSERT_EQ(array.vt, VT_ARRAY | VT_VARIANT);
  const SafeArray elements(array);
  const auto items = elements.Elements<VARIANT>();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(Variant(items[0]), Variant(int32_t{1}));
  EXPECT_EQ(Variant(items[1]), Variant(u"a"));
  EXPECT_EQ(items[2].vt, VT_ARRAY | VT_VARIANT);
  // The script wrote the key as k and it is read as K: the property set finds it without regard to
  // case.
  EXPECT_EQ(PropertyOf(ObjectOf<IPropertySet>(items[3]), u"K"), Variant(2.5));

  const Variant dictionary = Result(u"return {Result: {attributes: {Name: 'x'}}, n: null}");
  const auto set = ObjectOf<IPropertySet>(dictionary);
  ASSERT_TRUE(set);
  const auto inner = ObjectOf<IPropertySet>(PropertyOf(set, u"result"));
  EXPECT_EQ(PropertyOf(ObjectOf<IPropertySet>(PropertyOf(inner, u"attributes")), u"name"),
            Variant(u"x"));
  // A null of the script arrives as a null Variant, and the key is kept; a missing value would be
  // Empty instead.
  EXPECT_TRUE(PropertyOf(set, u"n").IsNull());
}

TEST_F(ExpressionEngine, RefusesWhatCannotCross) {
  // Functions and symbols have no counterpart outside the script. The array has one element but a
  // length of 4,000,000,001, and the object that contains itself would never finish converting.
  // The last case hides its symbol one level down, so the members have to be checked too, not just
  // the outer value.
  const char16_t* scripts[] = {
      u"return function () {}",
      u"var a = []; a[4000000000] = 1; return a",
      u"var o = {}; o.self = o; return o",
      u"return Symbol('x')",
      u"return {tag: Symbol()}",
  };
  for (const char16_t* script : scripts) ExpectFailure(script);
}

TEST_F(ExpressionEngine, DatesCrossWithTheirLocalReading) {
  // Months count from 0 in a script, so the 4 is May and the expected month is 5.
  const Variant date = Result(u"return new Date(2021, 4, 6, 7, 8, 9)");
  const auto timestamp = ObjectOf<ITimestampOffset>(date);
  ASSERT_TRUE(timestamp);
  double local = 0;
  ASSERT_EQ(timestamp->get_DateTime(&local), S_OK);
  SYSTEMTIME parts;
  ASSERT_TRUE(SplitDate(local, &parts));
  EXPECT_EQ(std::vector<int>(
                {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond}),
            std::vector<int>({2021, 5, 6, 7, 8, 9}));

  Variant dateOnly;
  // The same date gives two halves: an OLE date holds the day in its whole part and the time in
  // its fraction. The date-only value is therefore the floor of the local reading.
  ASSERT_EQ(engine_->ConvertValue(TamzoDataType::kDateOnly, date, qeltFieldTypeDateOnly, &dateOnly),
            S_OK);
  DATE day = 0;
  ASSERT_EQ(ObjectOf<ITamzoDateOnly>(dateOnly)->get_DateValue(&day), S_OK);
  EXPECT_EQ(day, std::floor(local));
  // The converted object answers for the day alone, so a caller can tell a date-only value from a
  // time-only one by the interface it offers.
  EXPECT_FALSE(ObjectOf<ITamzoTimeOnly>(dateOnly));

  Variant timeOnly;
  ASSERT_EQ(engine_->ConvertValue(TamzoDataType::kTimeOnly, date, qeltFieldTypeTimeOnly, &timeOnly),
            S_OK);
  DATE time = 0;
  ASSERT_EQ(ObjectOf<ITamzoTimeOnly>(timeOnly)->get_TimeValue(&time), S_OK);
  // The fraction for 7:08:09 is 25689 of 86400 seconds, about 0.2973; the tolerance covers the
  // rounding of the subtraction.
  EXPECT_NEAR(time, local - std::floor(local), 1e-9);

  // A date read from a property set comes back as the same local reading.
  const auto parameters = MakePropertySet({{u"when", Variant::Date(local)}});
  // Hours times 100 plus minutes puts both into one number, 7 * 100 + 8 = 708. A shift by a time
  // zone on the way in would change it.
  EXPECT_EQ(
      ResultWith(u"return $p.when.getHours() * 100 + $p.when.getMinutes()", {{u"$p", parameters}}),
      Variant(int32_t{708}));
}

TEST_F(ExpressionEngine, ConvertsValuesForFields) {
  // The failures differ by cause: text that is no number gives DISP_E_TYPEMISMATCH, an empty value
  // for a boolean and a number for a date give E_FAIL, and a type that names nothing gives
  // E_INVALIDARG. In each of them the output stays Empty.
  const struct {
    TamzoDataType type;
    Variant value;
    HRESULT result;
    Variant expected;
  } cases[] = {
      {TamzoDataType::kInteger, Variant(4.0), S_OK, Variant(int32_t{4})},
      {TamzoDataType::kBigInteger, Variant(int32_t{4}), S_OK, Variant(int64_t{4})},
      {TamzoDataType::kDouble, Variant(int32_t{4}), S_OK, Variant(4.0)},
      {TamzoDataType::kText, Variant(int32_t{4}), S_OK, Variant(u"4")},
      {TamzoDataType::kBoolean, Variant(true), S_OK, Variant(true)},
      {TamzoDataType::kBoolean, Variant(), E_FAIL, Variant()},
      {TamzoDataType::kInteger, Variant(u"many"), DISP_E_TYPEMISMATCH, Variant()},
      {TamzoDataType::kDate, Variant(int32_t{4}), E_FAIL, Variant()},
      {TamzoDataType::kNone, Variant(int32_t{4}), E_INVALIDARG, Variant()},
  };
  for (const auto& [type, value, result, expected] : cases) {
    Variant converted;
    // The field type is the same integer type in all cases, yet the number 4 becomes text for
    // kText and a double for kDouble, so for these types the first argument decides.
    EXPECT_EQ(engine_->ConvertValue(type, value, qeltFieldTypeInteger, &converted), result)
        << static_cast<int>(type);
    EXPECT_EQ(converted, expected) << static_cast<int>(type);
  }
}

TEST_F(ExpressionEngine, FindsVariablesFunctionsAndKeysWithoutRegardToCase) {
  const auto parameters = MakePropertySet({{u"MinimumAngle", u"10"}, {u"unit", u"meter"}});
  // Traced: the parameter "10" is text and becomes the number 10, times 2 is 20, plus the 5
  // letters of "meter" is 25. Adding the text "function" then turns the sum into a string.
  EXPECT_EQ(ResultWith(u"return Number($RuleParameters.minimumangle) * 2 + "
                       u"$ruleparameters['UNIT'].length + (typeof console)",
                       {{u"$ruleparameters", ValueOf(parameters)}}),
            Variant(u"25function"));
}

// A key reaches the script whatever its length and its characters.
TEST_F(ExpressionEngine, KeysOfAnyLengthAndScriptCross) {
  const String longName(70, u'k');
  const auto keys = MakePropertySet({{u"Größe", 1}, {u"名前", 2}, {longName, 3}});
  // The first three numbers are the values under the three keys; the last 3 is the count of keys,
  // which shows that none was dropped or merged.
  EXPECT_EQ(ResultWith(u"return [$x.Größe, $x['名前'], $x." + longName + u", " +
                           u"Object.keys($x).length].join()",
                       {{u"$x", ValueOf(keys)}}),
            Variant(u"1,2,3,3"));
}

TEST_F(ExpressionEngine, LoadingAScriptClearsTheBindings) {
  EXPECT_EQ(ResultWith(u"return typeof $x", {{u"$x", MakePropertySet()}}), Variant(u"object"));
  // The second load binds nothing, and the name is then undefined, which is not the same as a
  // variable bound to nothing, whose value is null.
  EXPECT_EQ(ResultWith(u"return typeof $x", {}), Variant(u"undefined"));
}

TEST_F(ExpressionEngine, NothingThatOneRunDefinesIsSeenByTheNext) {
  // This script has no return, so it runs as a whole program, where var makes a global. That is
  // the form in which a leak into the next run would be easiest.
  Result(u"globalThis.leaked = 1; Array.prototype.extra = 2; Math.max = null; var kept = 3;");
  EXPECT_EQ(Result(u"typeof leaked + typeof [].extra + typeof Math.max + typeof kept"),
            Variant(u"undefinedundefinedfunctionundefined"));

  // The same through a script that returns, and through the functions that the engine offers.
  const char16_t* const changes[] = {
      u"globalThis.leaked = 1",
      u"implicit = 1",
      u"Array.prototype.extra = 2",
      u"Math.max = null",
      u"delete JSON.parse",
      u"Object.prototype.seen = 1",
      u"Count.extra = 1",
      u"Object.setPrototypeOf(Array.prototype, null)",
      u"String.prototype.trim = function () { return 'x' }",
  };
  String attempt;
  for (const char16_t* change : changes) {
    // Each change gets its own try, because some of them throw in a script that returns, and one
    // that throws must not keep the others from being tried.
    attempt += String(u"try { ") + change + u" } catch (e) {}\n";
  }
  ASSERT_EQ(engine_->LoadScript(attempt + u"var kept = 3\nfunction helper() {}\nreturn 1"), S_OK);
  ASSERT_EQ(engine_->SetVariable(u"$x", MakePropertySet()), S_OK);
  Variant result;
  ASSERT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(ErrorOf(engine_));
  EXPECT_EQ(result, Variant(int32_t{1}));
  // Run again without loading: what the first run declared, kept and helper, must not be in the
  // way of the second.
  ASSERT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(ErrorOf(engine_));
  EXPECT_EQ(
      Result(u"return [typeof leaked, typeof implicit, typeof [].extra, typeof Math.max,\n"
             u"  typeof JSON.parse, typeof ({}).seen, typeof Count.extra, [].concat([1]).length,\n"
             u"  ' a '.trim(), typeof kept, typeof helper, typeof $x].join()"),
      Variant(u"undefined,undefined,undefined,function,function,undefined,undefined,1,a,"
              u"undefined,undefined,undefined"));
  // Such a script is strict: a change that can't be made is an error, not a silent no-op.
  ExpectFailure(u"undeclared = 1\nreturn undeclared");
  ExpectFailure(u"Math.max = null\nMath.max(1, 2)");
  ExpectFailure(u"Array.prototype.push = 1\nreturn 1");
  // Whatever the descriptor gives as get, a function or undefined, setting a member on it has to
  // fail. A function that could be marked would carry the mark into later runs.
  ExpectFailure(
      u"var get = Object.getOwnPropertyDescriptor(Array.prototype, 'join').get\n"
      u"get.extra = 1\nreturn 1");
}

TEST_F(ExpressionEngine, AScriptsOwnObjectsMayHaveMembersThatABuiltInPrototypeHas) {
  // By the language's rules, a strict assignment fails when the object inherits a read-only member
  // of that name. Scripts do set toString, valueOf or join on their own objects, so these cases
  // require that the assignment makes a member of the object itself, even while the built-in
  // prototypes refuse changes.
  const struct {
    const char16_t* script;
    Variant expected;
  } cases[] = {
      {u"var o = {}\no.toString = function () { return 'mine' }\nreturn '' + o", Variant(u"mine")},
      {u"function P() {}\nP.prototype.toString = function () { return 'p' }\nreturn '' + new P()",
       Variant(u"p")},
      {u"var o = {}\no.valueOf = function () { return 3 }\nreturn o * 2", Variant(int32_t{6})},
      {u"var e = new Error()\ne.message = 'm'\ne.name = 'Mine'\nreturn String(e)",
       Variant(u"Mine: m")},
      {u"var a = [1, 2]\na.join = function () { return 'x' }\nreturn a.join() + [3, 4].join()",
       Variant(u"x3,4")},
      // The member is the object's own, as an assignment makes it.
      {u"var o = {}\no.hasOwnProperty = 1\nreturn Object.keys(o).join() + o.hasOwnProperty",
       Variant(u"hasOwnProperty1")},
      {u"return [String([1, 2]), JSON.stringify({a: new Date(0)}), (1).toFixed(2)].join(' ')",
       Variant(u"1,2 {\"a\":\"1970-01-01T00:00:00.000Z\"} 1.00")},
  };
  for (const auto& [script, expected] : cases) {
    EXPECT_EQ(Result(script), expected) << ToUtf8(script);
  }
  // A frozen object of the script still refuses it.
  ExpectFailure(u"var o = Object.freeze({})\no.toString = 1\nreturn 1");
  // And what one run gave its own objects is not seen by the next.
  EXPECT_EQ(Result(u"return [typeof ({}).valueOf(), '' + [1, 2], String(new Error('e'))].join()"),
            Variant(u"object,1,2,Error: e"));
}

TEST_F(ExpressionEngine, ErrorsCarryTheirMessageAndLine) {
  const struct {
    const char16_t* script;
    const char16_t* words;
    int32_t line;
  } cases[] = {
      {u"var a = 1;\n\nreturn missing + a;", u"missing", 3},
      {u"var a = 1;\nreturn (a;", u"SyntaxError", 2},
      {u"\nthrow new Error('refused here')", u"refused here", 2},
      {u"var closed = 1;\n}", u"SyntaxError", 2},
      // An error that a host function raises is at the line of its call.
      {u"var a = 1;\n\nreturn Geometry(5)", u"no geometry", 3},
      {u"function f() {\n  return Buffer({x: 0, y: 0}, NaN)\n}\nf()", u"Buffer failed", 2},
  };
  for (const auto& [script, words, line] : cases) {
    Variant result;
    EXPECT_EQ(RunScript(engine_, script, result), E_FAIL) << ToUtf8(script);
    // Looks for a part of the message, so the text around it can change without breaking the test.
    EXPECT_NE(ErrorOf(engine_).Find(words), -1) << ToUtf8(ErrorOf(engine_));
    int32_t reported = 0;
    ASSERT_EQ(engine_->GetLastErrorLine(&reported), S_OK);
    EXPECT_EQ(reported, line) << ToUtf8(script);
  }
}

TEST_F(ExpressionEngine, ScriptsThatRunAwayEndWithinTheLimitsAndTheEngineGoesOn) {
  // 48 << 20 is 48 MiB, or 50,331,648 bytes. Both limits are needed, since some of the scripts use
  // up time and others memory.
  SetScriptLimits({.milliseconds = 300, .bytes = size_t{48} << 20});
  // The second loop would swallow an ordinary exception in its catch and go on from its finally,
  // so the stop must be one that a script can't catch. The recursions go deep through the script's
  // own calls and through the native map, the two string scripts grow by many pieces and by
  // doubling, and the pattern backtracks without end in practice.
  const char16_t* scripts[] = {
      u"while (true) {}",
      u"for (;;) { try { while (true) {} } catch (e) {} finally { continue; } }",
      u"function down(n) { return down(n + 1) + 1 }\nreturn down(0)",
      u"function deep(n) { return [n].map(deep) }\nreturn deep(0)",
      u"var all = []; while (true) all.push(new Array(100000).join('x') + all.length)",
      u"var s = 'x'; while (true) s = s + s",
      u"return /(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!')",
      u"return JSON.parse('['.repeat(100000) + ']'.repeat(100000))",
      // Geometry operations run in native code: a sweep that compares every piece with every
      // other, and a buffer whose pieces all overlap, end with the run's time.
      u"var p = []; for (var i = 0; i < 20000; ++i) p.push([i % 2 ? 0 : 1000, i / 1000]);\n"
      u"return IsSelfIntersecting(Polyline({paths: [p]}))",
      u"var p = []; for (var i = 0; i < 400; ++i) p.push([[0, i], [1000, i]]);\n"
      u"return Area(Buffer(Polyline({paths: p}), 1000))",
      // Lines of a few hundred vertices that cross each other or themselves hundreds of thousands
      // of times would make the kernel node them all, in memory that the limit does not count.
      u"var a = [], b = []; for (var i = 0; i < 700; ++i) {\n"
      u"  a.push([i % 2 ? 0 : 1000, i]); b.push([i, i % 2 ? 0 : 1000]) }\n"
      u"return Union(Polyline({paths: [a]}), Polyline({paths: [b]}))",
      u"var a = []; for (var i = 0; i < 400; ++i) { a.push([i % 2 ? 0 : 1000, i]); "
      u"a.push([i, i % 2 ? 0 : 1000]) }\n"
      u"return Buffer(Polyline({paths: [a]}), 0.01)",
  };
  for (const char16_t* script : scripts) {
    const auto start = std::chrono::steady_clock::now();
    ExpectFailure(script);
    // Allows 2.5 seconds beyond the limit, 2800 milliseconds in all: the test asks that the run
    // ends soon after its time, not at the exact moment.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300 + 2500))
        << ToUtf8(script);
    // The same engine has to work after each failure, so an abort may leave neither a pending stop
    // nor exhausted memory behind.
    EXPECT_EQ(Result(u"return 6 * 7"), Variant(int32_t{42})) << "after " << ToUtf8(script);
  }
}

// The expected length is 3001: a thousand segments of length 2 make 2000, and the line from -1 to
// 1000 adds 1001. The union splits them where they cross, which changes the number of pieces but
// not their length.
TEST_F(ExpressionEngine, GeometriesThatMeetInFewPlacesAreNotRefused) {
  // What is shown is that the size of the work is not refused; the time allowed is generous, so
  // that a checked build on a busy machine still finishes it.
  SetScriptLimits({.milliseconds = 30000, .bytes = size_t{48} << 20});
  // A thousand segments that a line crosses once each, and a buffer of a long line.
  EXPECT_EQ(Result(u"var a = []; for (var i = 0; i < 1000; ++i) a.push([[i, -1], [i, 1]]);\n"
                   u"var x = Union(Polyline({paths: a}), "
                   u"Polyline({paths: [[[-1, 0], [1000, 0]]]}));\n"
                   u"var p = []; for (var j = 0; j < 2000; ++j) p.push([j, j % 2]);\n"
                   u"return [Length(x), Area(Buffer(Polyline({paths: [p]}), 1)) > 0].join()"),
            Variant(u"3001,true"));
}

TEST_F(ExpressionEngine, ReachesNoFileNetworkOrProcess) {
  // typeof answers "undefined" for a name that doesn't exist instead of throwing, so one script
  // can ask for all ten names.
  EXPECT_EQ(Result(u"return [typeof require, typeof process, typeof print, typeof alert, "
                   u"typeof fetch, typeof XMLHttpRequest, typeof module, typeof load, "
                   u"typeof readFile, typeof Duktape].join()"),
            Variant(u"undefined,undefined,undefined,undefined,undefined,undefined,undefined,"
                    u"undefined,undefined,undefined"));
}

// Keeps one entry for each message, so a test sees both the text and how often the engine called
// back.
class ConsoleLines final : public Implements<ITamzoConsoleCallback> {
 public:
  HRESULT OnMessage(TextView message) override {
    lines.emplace_back(message);
    return S_OK;
  }
  std::vector<String> lines;
};

TEST_F(ExpressionEngine, WritesConsoleOutputOnlyWhenAsked) {
  const auto console = MakeObject<ConsoleLines>();
  ASSERT_EQ(engine_->SetConsoleCallback(console), S_OK);
  ASSERT_EQ(engine_->SetConsoleMode(VARIANT_TRUE), S_OK);
  // One call gives one line: the arguments are joined by spaces, and the array is written as a
  // script turns it into text, "1,2".
  Result(u"console('checked', 3, [1, 2]); return 1");
  ASSERT_EQ(engine_->SetConsoleMode(VARIANT_FALSE), S_OK);
  // The callback is still set here, so it is the mode alone that silences the output. The capital
  // letter also shows that the function is found in either spelling.
  Result(u"Console('not shown'); return 1");
  EXPECT_EQ(console->lines, std::vector<String>({u"checked 3 1,2"}));
}

TEST_F(ExpressionEngine, TellsTheLanguageVersionOfTheScript) {
  BString version;
  EXPECT_NE(engine_->GetScriptInfo(1, &version), S_OK);  // nothing loaded yet
  ASSERT_EQ(engine_->LoadScript(u"return 1"), S_OK);
  ASSERT_EQ(engine_->GetScriptInfo(1, &version), S_OK);
  EXPECT_EQ(version.View(), u"1.0.0");
  // A script is loaded at this point, so the refusal is due to the unknown number 2 and not to the
  // missing script that made the first call fail.
  EXPECT_EQ(engine_->GetScriptInfo(2, &version), E_INVALIDARG);
}

TEST_F(ExpressionEngine, ExecuteTakesOnlyItsOwnOptions) {
  ASSERT_EQ(engine_->LoadScript(u"return 1"), S_OK);
  Variant result;
  // The script is loaded and would run, so the failure comes from the option; the next call has a
  // good option and fails on the null result.
  EXPECT_EQ(engine_->Execute(0, &result), E_INVALIDARG);
  EXPECT_EQ(engine_->Execute(10, nullptr), E_POINTER);
}

// Adds a parcel table in a temporary workspace to the engine of the base class. The workspace is
// declared before the table, which is created through it.
class FeatureBinding : public ExpressionEngine {
 protected:
  TempWorkspace workspace_;
  ITablePtr table_ = workspace_.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                   MakeField(u"Area", qeltFieldTypeDouble)});

  /// Inserts a parcel and fetches it back.
  IRowPtr NewParcel(const std::vector<NamedValue>& values) {
    IRowPtr row;
    // Fetched again after the insert, so a test starts from a row as it was stored and can then
    // change it in memory.
    Must(table_->GetRow(InsertRow(table_, values), &row));
    return row;
  }
};

TEST_F(FeatureBinding, AFeatureShowsItsFieldsAndItsOriginalValues) {
  const IRowPtr row = NewParcel({{u"Owner", u"Ann"}, {u"Area", 12.5}});
  // Changed but not stored: the row holds Bob while the table still holds Ann. This is what makes
  // the feature and its original differ below.
  ASSERT_EQ(PutValueNamed(row, u"Owner", Variant(u"Bob")), S_OK);

  const IUnknownPtr feature = ValueOf(row);
  IUnknownPtr original;
  ASSERT_EQ(engine_->CreateOriginalFeature(kOriginalFeatureKind, row, &original), S_OK);
  // The names are spelled differently from the fields, and the variable $originalFeature from its
  // binding, so the result also depends on matching without case. The area shows as 12.5 * 2 = 25.
  EXPECT_EQ(ResultWith(u"return $feature.OWNER + '/' + $originalfeature.owner + '/' + "
                       u"$feature['area'] * 2 + '/' + ($feature.objectid > 0)",
                       {{u"$feature", feature}, {u"$originalFeature", original}}),
            Variant(u"Bob/Ann/25/true"));

  // Whatever way a script reaches a field, it finds it, named or not.
  const struct {
    const char16_t* script;
    const char16_t* expected;
  } reads[] = {
      {u"return $feature.owner + $feature.AREA", u"Bob12.5"},
      // The field's own spelling beside another one: the feature answers to both.
      {u"return $feature.Owner + $feature.OWNER + $feature.Area", u"BobBob12.5"},
      {u"return $feature['Ow' + 'ner'] + $feature.Area", u"Bob12.5"},
      {u"var f = $feature\nreturn f.Owner + f.Area", u"Bob12.5"},
      {u"var names = []\nfor (var k in $feature) names.push(k)\nreturn names.join()",
       u"OBJECTID,Owner,Area"},
      {u"return Object.keys($feature).length + $feature.owner", u"3Bob"},
      {u"return $feature.hasOwnProperty('Area') + ' ' + $feature.Owner", u"true Bob"},
      {u"return ('Area' in $feature) + ' ' + $feature.Owner", u"true Bob"},
      // Names written with escapes, and code that the script evaluates, may read any field.
      {u"return $feature.Own\\u0065r + $feature.Area", u"Bob12.5"},
      {u"return $feature['Own\\x65r'] + $feature.Area", u"Bob12.5"},
      {u"return eval('$feature.Owner') + $feature.Area", u"Bob12.5"},
      {u"return eval('$feature.Owner + Count([1])')", u"Bob1"},
  };
  for (const auto& [script, expected] : reads) {
    // The same feature object is bound for each script, so the fields that one script read or
    // skipped must not limit what the next one finds.
    EXPECT_EQ(ResultWith(script, {{u"$feature", feature}}), Variant(expected)) << ToUtf8(script);
  }

  IUnknownPtr wrong;
  // An empty GUID names no kind of original, and is refused even though the row is good.
  EXPECT_EQ(engine_->CreateOriginalFeature(GUID{}, row, &wrong), E_INVALIDARG);
}

TEST_F(FeatureBinding, NoRunSeesWhatAnEarlierRunDidToItsValues) {
  const IRowPtr first = NewParcel({{u"Owner", u"Ann"}, {u"Area", 1.0}});
  const IRowPtr second = NewParcel({{u"Area", 2.0}});
  const IUnknownPtr store = ValueOf(workspace_.Get());
  const auto context = MakePropertySet({{u"editType", u"INSERT"}});

  // Each run marks every value it is given, and reports the marks that it finds.
  const String script =
      u"var seen = [typeof $feature.mark, typeof $datastore.mark, typeof $editContext.mark,\n"
      u"  $editContext.editType, typeof FeatureSetByName($datastore, 'Parcels').mark,\n"
      u"  typeof Count.mark, $feature.Owner, $feature.Area]\n"
      u"$feature.mark = $datastore.mark = $editContext.mark = 1\n"
      u"$editContext.editType = 'DELETE'\n"
      u"FeatureSetByName($datastore, 'Parcels').mark = 1\n"
      u"try { Object.getPrototypeOf($feature).mark = 1 } catch (e) {}\n"
      u"try { Count.mark = 1 } catch (e) {}\n"
      u"return seen.join()";
  // The second row has no owner, and join writes a null as nothing, hence the two commas before
  // the 2. Both lines begin with the same marks, as neither run may find one.
  const String expected[] = {u"undefined,undefined,undefined,INSERT,undefined,undefined,Ann,1",
                             u"undefined,undefined,undefined,INSERT,undefined,undefined,,2"};
  // Loaded once for both runs. The data store and the edit context are the very same objects in
  // each, so a mark kept on them or on a wrapper that the engine reuses would show in the second
  // run.
  ASSERT_EQ(engine_->LoadScript(script), S_OK);
  for (size_t run = 0; run < 2; ++run) {
    const IUnknownPtr feature = ValueOf(run == 0 ? first : second);
    ASSERT_EQ(engine_->SetVariable(u"$feature", feature), S_OK);
    ASSERT_EQ(engine_->SetVariable(u"$datastore", store), S_OK);
    ASSERT_EQ(engine_->SetVariable(u"$editContext", context), S_OK);
    Variant result;
    ASSERT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(ErrorOf(engine_));
    EXPECT_EQ(result, Variant(expected[run])) << run;
  }
  Variant editType;
  ASSERT_EQ(context->GetProperty(u"editType", &editType), S_OK);
  // The script set editType to 'DELETE' on its own view of the context. The caller's property set
  // must keep 'INSERT', since it serves other scripts as well.
  EXPECT_EQ(editType, Variant(u"INSERT"));
}

TEST_F(FeatureBinding, TellsWhichFieldsTheScriptReads) {
  // Nothing is run here: the fields are found in the script's text. They come back in the table's
  // spelling, Owner for owner and Area for AREA. Missing is left out because the table has no such
  // field, and the reads through $originalFeature and $other belong to other variables.
  ASSERT_EQ(engine_->LoadScript(u"var a = $feature.owner + $feature['AREA'];\n"
                                u"return $feature.Missing + $originalFeature.Owner + $other.Area"),
            S_OK);
  IStringArrayPtr fields;
  ASSERT_EQ(engine_->GetFieldsReadByVariable(table_, u"$feature", &fields), S_OK);
  std::vector<String> names;
  ASSERT_EQ(ReadAll(fields, names), S_OK);
  EXPECT_EQ(names, std::vector<String>({u"Owner", u"Area"}));
}

TEST_F(FeatureBinding, TheDataStoreIsMarkedAsOne) {
  IUnknownPtr store;
  ASSERT_EQ(engine_->CreateValue(workspace_.Get(), &store), S_OK);
  // A data store and a feature set are both values for scripts, and this interface is what tells
  // them apart.
  EXPECT_TRUE(ITamzoDataStorePtr(store));
  EXPECT_TRUE(ITamzoVariableValuePtr(store));
  IUnknownPtr set;
  ASSERT_EQ(engine_->CreateValue(table_, &set), S_OK);
  EXPECT_FALSE(ITamzoDataStorePtr(set));
}

class GeometryFunctions : public ExpressionEngine {};

TEST_F(GeometryFunctions, MeasureRelateAndMakeGeometries) {
  // A square of side 2, with area 4 and outline 8, put in front of each case, whether the case
  // uses it or not.
  const char16_t* box =
      u"var box = Geometry({rings: [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]});\n";
  // The square corner runs from 1 to 3 and shares a unit square with the box of area 4. That gives
  // an intersection of 1, a difference of 4 - 1 = 3 and a symmetric difference of 3 + 3 = 6. The
  // buffer's area is compared with a margin of 3, because its outline is made of straight pieces
  // and falls short of the true circle.
  const struct {
    const char16_t* script;
    Variant expected;
  } cases[] = {
      {u"return Length(Polyline({paths: [[[0, 0], [3, 4]]]}))", Variant(int32_t{5})},
      {u"return Area(box) + ',' + Length(box)", Variant(u"4,8")},
      {u"return Area(Polyline({paths: [[[0, 0], [3, 4]]]}))", Variant(int32_t{0})},
      {u"var far = Geometry({x: 5, y: 5});\n"
       u"return [Intersects(box, far), Disjoint(box, far), Contains(box, {x: 1, y: 1}),\n"
       u"        Within({x: 1, y: 1}, box), Touches(box, {x: 2, y: 1}),\n"
       u"        Relate(box, {x: 1, y: 1}, 'T********'), Intersects(box, null)].join()",
       Variant(u"false,true,true,true,true,true,false")},
      {u"return Distance({x: 0, y: 0}, {x: 3, y: 4})", Variant(int32_t{5})},
      {u"var b = Buffer({x: 0, y: 0}, 10); return Math.abs(Area(b) - Math.PI * 100) < 3",
       Variant(true)},
      {u"var e = Extent(Union(box, Geometry({rings: [[[2, 2], [2, 3], [3, 3], [3, 2], [2, "
       u"2]]]})));\n"
       u"return [e.xmin, e.ymin, e.xmax, e.ymax].join()",
       Variant(u"0,0,3,3")},
      {u"var c = Centroid(box); return c.x + ',' + c.y", Variant(u"1,1")},
      {u"var corner = Geometry({rings: [[[1, 1], [1, 3], [3, 3], [3, 1], [1, 1]]]});\n"
       u"return [Area(Intersection(box, corner)), Area(Clip(corner, Extent(box))),\n"
       u"        Area(Difference(box, corner)), Area(SymmetricDifference(box, corner))].join()",
       Variant(u"1,1,3,6")},
      {u"var line = Polyline({hasZ: true, paths: [[[0, 0, 5], [1, 1, 7]]],\n"
       u"                     spatialReference: {wkid: 3857}});\n"
       u"var v = line.paths[0][1];\n"
       u"return [line.type, line.hasZ, v.x, v.z, v.spatialReference.wkid].join()",
       Variant(u"polyline,true,1,7,3857")},
  };
  for (const auto& [script, expected] : cases) {
    EXPECT_EQ(Result(String(box) + script), expected) << ToUtf8(script);
  }
}

TEST_F(GeometryFunctions, MeasureInAUnitOfTheirArgument) {
  // A 3-4-5 triangle scaled by 1000, so the line measures 5000 US survey feet. One such foot is
  // 1200/3937 of a metre, which gives 1524.003 metres; the international foot would give 1524
  // exactly.
  const char16_t* feet =  // a system of US feet
      u"var l = Polyline({paths: [[[0, 0], [3000, 4000]]], spatialReference: {wkid: 2263}});\n";
  // A square of 100 metres: 10,000 square metres are one hectare or 0.01 square kilometres, and
  // the outline is 400 metres. The cases use these round numbers to check plural, abbreviated and
  // hyphenated unit names, and "milimeter" in that spelling too.
  const char16_t* metres =
      u"var g = Geometry({rings: [[[0, 0], [0, 100], [100, 100], [100, 0], [0, 0]]], "
      u"spatialReference: {wkid: 32633}});\n";
  const struct {
    String script;
    double expected;
    // Relative to the expected value, and absolute below 1. The buffers need 0.01, as their
    // outline only approximates the circle: 33.8 may be off by 0.338.
    double within = 1e-6;
  } cases[] = {
      {String(feet) + u"return Length(l)", 5000},
      {String(feet) + u"return Length(l, 'Meters')", 1524.0030480060962},
      {String(feet) + u"return Length(l, 'us-feet')", 5000},
      {String(feet) + u"return Distance(l, {x: 0, y: 0, spatialReference: {wkid: 2263}}, 'm')", 0},
      // An empty unit names none, as check parameters leave it: the coordinates' unit holds.
      {String(feet) + u"return Length(l, '')", 5000},
      {String(feet) + u"return Distance(l, {x: 6000, y: 8000, spatialReference: {wkid: 2263}}, '')",
       5000},
      {u"return Area(Buffer(Geometry({x: 0, y: 0, spatialReference: {wkid: 2263}}), 1, ''))", 3.14,
       0.01},
      // A buffer of a metre in feet: near a circle of 3.28 feet.
      {u"return Area(Buffer(Geometry({x: 0, y: 0, spatialReference: {wkid: 2263}}), 1, 'meter'))",
       33.8, 0.01},
      {String(metres) + u"return Area(g, 'hectares')", 1},
      {String(metres) + u"return Area(g, 'square-kilometer')", 0.01},
      {String(metres) + u"return Area(g, 'Acres')", 2.4710538146716532},
      {String(metres) + u"return Length(g, 'km')", 0.4},
      {String(metres) + u"return Length(g, 'Yards')", 400 / 0.9144},
      {String(metres) + u"return Length(g, 'milimeter')", 400000},
      {String(metres) + u"return Area(g, 'square yard')", 10000 / (0.9144 * 0.9144)},
      {u"return LengthGeodetic(Polyline({paths: [[[0, 0], [1, 0]]], spatialReference: "
       u"{wkid: 4326}}), 'kilometers')",
       111.31949079327357},
      // In the plane a degree is an arc of the earth's mean sphere.
      {u"return Length(Polyline({paths: [[[0, 0], [1, 0]]], spatialReference: {wkid: 4269}}), "
       u"'meter')",
       111194.87222222223},
  };
  for (const auto& [script, expected, within] : cases) {
    Variant number;
    // Scripts return whole results as integers, such as 5000, so the value is first brought to a
    // double and both kinds can be compared.
    ASSERT_EQ(VariantChangeType(&number, Result(script), VT_R8), S_OK) << ToUtf8(script);
    EXPECT_NEAR(number.dblVal, expected, within * std::max(1.0, expected)) << ToUtf8(script);
  }
  // A unit that isn't known is an error, in contrast to the empty one, so a misspelled unit can't
  // yield a number in the wrong measure.
  ExpectFailure(u"return Length(Polyline({paths: [[[0, 0], [1, 0]]]}), 'parsec')");
}

TEST_F(GeometryFunctions, SplitIntoSingleParts) {
  // The 4 by 4 ring loses its unit hole and measures 15, which shows that the hole stays with its
  // outer ring, while the other outer ring becomes a part of its own with 1. The two paths measure
  // 3 and 4. Points have no length, so each of the three counts as a 0, and a single point gives
  // one part.
  const struct {
    const char16_t* geometry;
    const char16_t* measures;
  } cases[] = {
      {u"Polyline({paths: [[[0, 0], [3, 0]], [[0, 1], [0, 5]]]})", u"3,4"},
      // An outer ring with a hole, then another outer ring.
      {u"Geometry({rings: [[[0, 0], [0, 4], [4, 4], [4, 0], [0, 0]],"
       u"                  [[1, 1], [2, 1], [2, 2], [1, 2], [1, 1]],"
       u"                  [[5, 0], [5, 1], [6, 1], [6, 0], [5, 0]]]})",
       u"15,1"},
      {u"Multipoint({points: [[0, 0], [1, 1], [2, 2]]})", u"0,0,0"},
      {u"Geometry({x: 1, y: 1})", u"0"},
  };
  for (const auto& [geometry, measures] : cases) {
    EXPECT_EQ(Result(u"return MultiPartToSinglePart(" + String(geometry) +
                     u").map(function (g) { return g.type == 'polygon' ? Area(g) : Length(g) "
                     u"}).join()"),
              Variant(measures))
        << ToUtf8(geometry);
  }
}

TEST_F(GeometryFunctions, MeasureGeodeticallyOnTheEllipsoid) {
  // A degree of latitude at the equator, as the WGS 84 ellipsoid gives it.
  const Variant metres = Result(
      u"return DistanceGeodetic({x: 0, y: 0, spatialReference: {wkid: 4326}},\n"
      u"                        {x: 0, y: 1, spatialReference: {wkid: 4326}})");
  // Less than the 111.3 kilometres of a degree of longitude there, since the ellipsoid is
  // flattened. With a margin of one metre, a calculation on a sphere would not pass.
  EXPECT_NEAR(metres.AsDouble(), 110574.4, 1.0);
  const Variant length = Result(
      u"return LengthGeodetic(Polyline({paths: [[[0, 0], [0, 1]]], spatialReference: {wkid: "
      u"4326}}))");
  // The line joins the same two points, so its length has to agree with their distance.
  EXPECT_NEAR(length.AsDouble(), 110574.4, 1.0);
}

TEST_F(GeometryFunctions, AGeometryCrossesAsTheObjectItself) {
  const Variant result = Result(u"return Geometry({x: 1, y: 2})");
  // The result holds the geometry object and not a property set with an x and a y, so a caller can
  // store it as a shape without building it anew.
  const auto point = ObjectOf<IPoint>(result);
  ASSERT_TRUE(point);
  double x = 0;
  double y = 0;
  ASSERT_EQ(point->QueryCoords(&x, &y), S_OK);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
}

TEST_F(GeometryFunctions, RefuseWhatIsNoGeometry) {
  // The refused values are a number, a ring whose coordinate is text, and a point that lacks its
  // y. The last two look like geometries from outside, so the check has to go down to the
  // coordinates.
  for (const char16_t* script :
       {u"return Area(7)", u"return Area({rings: [[['a', 1]]]})", u"return Buffer({x: 1}, 2)"}) {
    ExpectFailure(script);
  }
}

TEST_F(FeatureBinding, FeatureSetsAreFilteredThroughTheTablesOwnSearch) {
  InsertRow(table_, {{u"Owner", u"Ann"}, {u"Area", 10.0}});
  InsertRow(table_, {{u"Owner", u"Bob"}, {u"Area", 20.0}});
  InsertRow(table_, {{u"Owner", u"Cy"}, {u"Area", 30.0}});
  // Traced: of the areas 10, 20 and 30, the first filter keeps Bob and Cy, and the second, applied
  // on top of it, drops Cy, so one row is left. The table has no shape, so the geometry of its
  // feature is null and the text ends in a bare comma.
  EXPECT_EQ(
      ResultWith(u"var all = FeatureSetByName($datastore, 'Parcels', ['*'], true);\n"
                 u"var big = Filter(Filter(all, 'Area > 15'), \"Owner <> 'Cy'\");\n"
                 u"var names = Features(big).map(function (f) { return f.owner });\n"
                 u"return [Count(all), Count(big), names.join(), Count($featureSet),\n"
                 u"        Geometry(Features(big)[0])].join()",
                 {{u"$datastore", ValueOf(workspace_.Get())}, {u"$featureSet", ValueOf(table_)}}),
      Variant(u"3,1,Bob,3,"));

  // An empty object is no data store, and a number is nothing that can be counted; both end in an
  // error rather than in a count of 0.
  ExpectFailure(u"return Count(FeatureSetByName({}, 'Parcels'))");
  ExpectFailure(u"return Count(7)");
}

TEST_F(FeatureBinding, TheStatementsThatAScriptRunsEndWithItsTime) {
  for (int i = 0; i < 5; ++i) InsertRow(table_, {{u"Owner", u"Ann"}, {u"Area", 10.0 * i}});
  SetScriptLimits({.milliseconds = 300});
  // The clause is put between double quotes in the script, so it must not contain one itself. A
  // \\n in a clause reaches the script as an escape and the SQL as a line break, which is what
  // ends the remark after the two dashes.
  const auto countWhere = [](std::u16string_view clause) {
    return u"var all = FeatureSetByName($datastore, 'Parcels', ['*'], true);\n"
           u"return Count(Filter(all, \"" +
           String(clause) + u"\"))";
  };
  // Loads and binds anew each time, since loading clears $datastore. It returns the result of
  // Execute, as most of the scripts here are meant to fail.
  const auto run = [&](TextView script) {
    EXPECT_EQ(engine_->LoadScript(script), S_OK);
    EXPECT_EQ(engine_->SetVariable(u"$datastore", ValueOf(workspace_.Get())), S_OK);
    Variant result;
    return engine_->Execute(10, &result);
  };

  // A recursive query is no condition, and is refused before it runs, wherever it stands.
  const char16_t* recursive[] = {
      u"Area IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)",
      u"Area IN (SELECT x FROM (with recursive c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
      u"SELECT x FROM c))",
      u"Area > 0 /* a remark */ AND Area IN (WITH c(x) AS (SELECT 1) SELECT x FROM c)",
      u"Area > 0 -- a remark\\n OR EXISTS (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
      u"SELECT x + 1 FROM c) SELECT 1 FROM c WHERE x < 0)",
  };
  for (const char16_t* clause : recursive) {
    // The clauses hide the word WITH behind brackets, lower case and both kinds of SQL remark. The
    // third one isn't recursive and is refused all the same.
    EXPECT_EQ(run(countWhere(clause)), E_FAIL) << ToUtf8(clause);
    EXPECT_NE(ErrorOf(engine_).Find(u"one complete clause"), -1) << ToUtf8(ErrorOf(engine_));
  }
  // The word inside a text value is no query, so the clause is accepted, and all five rows differ
  // from it.
  EXPECT_EQ(
      ResultWith(countWhere(u"Owner <> 'WITH'"), {{u"$datastore", ValueOf(workspace_.Get())}}),
      Variant(int32_t{5}));

  // Thirteen copies of five rows make 5^13 combinations, far more than the run has time for.
  String tables = u"Parcels t0";
  // Adds t1 to t12 to the first table, thirteen in all; 5^13 is 1,220,703,125 combinations to
  // count.
  for (int i = 1; i < 13; ++i) tables += u", Parcels t" + FromUtf8(std::to_string(i));
  const String slow = u"Area < (SELECT count(*) FROM " + tables + u")";
  // Each way that a script reads a feature set: the table's count, its features, and a count whose
  // failure the script catches, which must not pass for the script's result.
  const char16_t* reads[] = {
      u"return Count(Filter(all, SLOW))",
      u"return Features(Filter(all, SLOW)).length",
      u"try { return Count(Filter(all, SLOW)) } catch (e) { return -1 }",
  };
  for (const std::u16string_view read : reads) {
    // The mark SLOW is replaced by the slow clause in double quotes; the 4 skips the length of the
    // mark.
    const size_t at = read.find(u"SLOW");
    const String script = u"var all = FeatureSetByName($datastore, 'Parcels', ['*'], true);\n" +
                          String(read.substr(0, at)) + u"\"" + slow + u"\"" +
                          String(read.substr(at + 4));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(script), E_FAIL) << ToUtf8(script);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300 + 2500));
    // The exact message matters for the script with the catch: it would otherwise return -1, and a
    // count that was cut short would pass for an answer.
    EXPECT_EQ(ErrorOf(engine_), u"The script ran longer than 300 milliseconds.") << ToUtf8(script);
  }
  // The interrupted statement must not leave the engine stopped, and the next script gets a time
  // of its own.
  EXPECT_EQ(Result(u"return 6 * 7"), Variant(int32_t{42}));
}

TEST_F(GeometryFunctions, TellWhereALineOrPolygonMeetsItself) {
  // Segments that follow each other share an end, and so do the first and last of a closed path;
  // neither counts. A touch anywhere else does: the path that ends at (1, 0) meets the middle of
  // its first segment, and the hole shares the edge from (0, 1) to (0, 2) with the outer ring.
  const struct {
    const char16_t* geometry;
    bool meets;
  } cases[] = {
      {u"{paths: [[[0, 0], [2, 2], [2, 0], [0, 2]]]}", true},  // crosses
      {u"{paths: [[[0, 0], [2, 0], [2, 2], [0, 2]]]}", false},
      {u"{paths: [[[0, 0], [2, 0], [1, 0]]]}", true},           // folds back onto itself
      {u"{paths: [[[0, 0], [2, 0], [2, 2], [0, 0]]]}", false},  // closed, meeting only at its ends
      {u"{paths: [[[0, 0], [2, 0], [2, 2], [1, 0]]]}", true},   // ends on itself
      {u"{paths: [[[0, 0], [1, 0], [1, 0], [2, 0]]]}", false},  // a repeated vertex is no crossing
      {u"{paths: [[[0, 0], [2, 0]], [[1, -1], [1, 1]]]}", true},
      {u"{paths: [[[0, 0], [2, 0]], [[0, 1], [2, 1]]]}", false},
      {u"{rings: [[[0, 0], [0, 2], [2, 0], [2, 2], [0, 0]]]}", true},  // a bow tie
      {u"{rings: [[[0, 0], [0, 4], [4, 4], [4, 0], [0, 0]], [[1, 1], [2, 1], [2, 2], [1, 2], [1, "
       u"1]]]}",
       false},
      {u"{rings: [[[0, 0], [0, 4], [4, 4], [4, 0], [0, 0]], [[0, 1], [2, 1], [2, 2], [0, 2], [0, "
       u"1]]]}",
       true},  // a hole along the outer ring
      {u"{x: 1, y: 1}", false},
  };
  for (const auto& [geometry, meets] : cases) {
    EXPECT_EQ(Result(u"return IsSelfIntersecting(" + String(geometry) + u")"), Variant(meets))
        << ToUtf8(geometry);
  }
}

TEST_F(GeometryFunctions, CutIntoTheSidesOfTheCutter) {
  // Each side as its area or length; the cutter runs up x = 1, so its left is where x < 1.
  const char16_t* measures =
      u"function measure(g) { return g.type == 'polygon' ? Area(g) : Length(g) }\n"
      u"function sides(g, cutter) { return Cut(g, cutter).map(measure).join() }\n";
  // Traced: the 4 by 2 rectangle cut at x = 1 leaves 1 * 2 = 2 on the left and 3 * 2 = 6 on the
  // right. At the bend, the right side is the 2 by 2 corner of area 4 and the left the other 12.
  // The cutter that crosses twice has two strips of 2 on its left and 8 between them. With the
  // hole, the right side is 3 * 4 - 1 = 11.
  const struct {
    const char16_t* script;
    const char16_t* sides;
  } cases[] = {
      {u"sides({rings: [[[0, 0], [0, 2], [4, 2], [4, 0], [0, 0]]]},"
       u"      {paths: [[[1, -1], [1, 3]]]})",
       u"2,6"},
      // Running down, the cutter has its sides the other way round.
      {u"sides({rings: [[[0, 0], [0, 2], [4, 2], [4, 0], [0, 0]]]},"
       u"      {paths: [[[1, 3], [1, -1]]]})",
       u"6,2"},
      // A bend: left of the cutter's corner is the inside of its turn.
      {u"sides({rings: [[[0, 0], [0, 4], [4, 4], [4, 0], [0, 0]]]},"
       u"      {paths: [[[2, -1], [2, 2], [5, 2]]]})",
       u"12,4"},
      // Twice across: both outer pieces are on the left, as one polygon of two rings.
      {u"(function (c) { return [Area(c[0]), c[0].rings.length, Area(c[1]), c[1].rings.length] })("
       u"    Cut({rings: [[[0, 0], [0, 2], [6, 2], [6, 0], [0, 0]]]},"
       u"        {paths: [[[1, -1], [1, 3], [5, 3], [5, -1]]]})).join()",
       u"4,2,8,1"},
      {u"sides({paths: [[[0, 0], [4, 0]]]}, {paths: [[[1, -1], [1, 1]]]})", u"1,3"},
      // A hole stays in the piece that holds it.
      {u"sides({rings: [[[0, 0], [0, 4], [4, 4], [4, 0], [0, 0]],"
       u"              [[2.5, 1], [3.5, 1], [3.5, 2], [2.5, 2], [2.5, 1]]]},"
       u"      {paths: [[[1, -1], [1, 5]]]})",
       u"4,11"},
      // What the line does not cut gives nothing.
      {u"sides({rings: [[[0, 0], [0, 2], [4, 2], [4, 0], [0, 0]]]},"
       u"      {paths: [[[9, -1], [9, 3]]]})",
       u""},
      {u"sides({paths: [[[0, 0], [4, 0]]]}, {paths: [[[4, 0], [4, 3]]]})", u""},
  };
  for (const auto& [script, sides] : cases) {
    EXPECT_EQ(Result(String(measures) + u"return " + script), Variant(sides)) << ToUtf8(script);
  }
  // A point can neither be cut nor cut something else; both are errors, unlike a cutter that
  // misses, which gives an empty list.
  ExpectFailure(u"return Cut({x: 1, y: 1}, {paths: [[[0, 0], [2, 2]]]})");
  ExpectFailure(u"return Cut({paths: [[[0, 0], [2, 2]]]}, {x: 1, y: 1})");
}

TEST_F(FeatureBinding, SetGeometryChangesTheFeatureInTheScriptAlone) {
  const IRowPtr row = NewParcel({{u"Owner", u"Ann"}});
  // The parcel has no shape, so the first and third readings are null and show as nothing between
  // the commas. The point put in place between them is read back with x = 3, and the owner is
  // untouched by either change.
  EXPECT_EQ(ResultWith(u"var before = Geometry($feature);\n"
                       u"SetGeometry($feature, {x: 3, y: 4});\n"
                       u"var moved = Geometry($feature);\n"
                       u"SetGeometry($feature, null);\n"
                       u"return [before, moved.x, Geometry($feature), $feature.owner].join()",
                       {{u"$feature", ValueOf(row)}}),
            Variant(u",3,,Ann"));
  // A plain object is no feature, so there is nothing whose geometry could be set.
  ExpectFailure(u"SetGeometry({}, {x: 1, y: 1})");
}

TEST_F(FeatureBinding, DrawsSequenceValuesOfTheWorkspace) {
  // The sequence starts at 100 and goes up by 5. Its values are used up for good, so the order of
  // the two bindings below fixes the numbers that each one sees.
  ASSERT_EQ(workspace_.As<IDatabaseSequences>()->CreateSequence(u"ParcelIDs", 100, 5), S_OK);
  const IRowPtr row = NewParcel({{u"Owner", u"Ann"}});
  // Through the data store, or else through the feature's workspace.
  for (IUnknown* bound :
       {static_cast<IUnknown*>(workspace_.Get()), static_cast<IUnknown*>(row.Get())}) {
    // The cast to a row tells which of the two is bound, and so picks both the variable's name and
    // the expected numbers: the data store draws 100 and 105, and the feature goes on with 110 and
    // 115. The second call spells function and sequence in lower case.
    EXPECT_EQ(ResultWith(u"return [NextSequenceValue('ParcelIDs'), "
                         u"nextsequencevalue('parcelids')].join()",
                         {{IRowPtr(bound) ? u"$feature" : u"$datastore", ValueOf(bound)}}),
              Variant(IRowPtr(bound) ? u"110,115" : u"100,105"));
  }
  ASSERT_EQ(engine_->LoadScript(u"return NextSequenceValue('Missing')"), S_OK);
  const IUnknownPtr store = ValueOf(workspace_.Get());
  ASSERT_EQ(engine_->SetVariable(u"$datastore", store), S_OK);
  Variant result;
  EXPECT_EQ(engine_->Execute(10, &result), E_FAIL);
  // The message names the function that failed, so the author of a rule can find the call.
  EXPECT_NE(ErrorOf(engine_).find(u"NextSequenceValue"), String::npos) << ToUtf8(ErrorOf(engine_));
  // With nothing bound there is no workspace to draw from.
  ExpectFailure(u"return NextSequenceValue('ParcelIDs')");
}

TEST_F(FeatureBinding, FindsAClassByItsIdAndSaysWhatRelatedRowsStillNeed) {
  InsertRow(table_, {{u"Owner", u"Ann"}});
  // Only a registered class has an id.
  IFeatureClassPtr wells;
  // The wells are created as a feature class for the sake of their id. The parcels of the fixture
  // are a plain table, and serve below as the class that takes part in nothing.
  ASSERT_EQ(
      workspace_.Features()->CreateFeatureClass(
          u"Wells",
          MakeFields({MakeOIDField(u"OBJECTID"),
                      MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(32633))}),
          nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells),
      S_OK);
  // Two wells against one parcel, so a count of 2 shows that the id led to the right class.
  InsertRow(ITablePtr(wells), {});
  InsertRow(ITablePtr(wells), {});
  int32_t classId = 0;
  ASSERT_EQ(IObjectClassPtr(wells)->get_ObjectClassID(&classId), S_OK);
  IRowPtr row;
  ASSERT_EQ(table_->GetRow(1, &row), S_OK);
  const IUnknownPtr store = ValueOf(workspace_.Get());
  const IUnknownPtr feature = ValueOf(row);
  const auto run = [&](TextView script, Variant& result) {
    // The two variables are bound again after each load, as loading clears them, and each script
    // gets both, whether it uses them or not.
    EXPECT_EQ(engine_->LoadScript(script), S_OK);
    engine_->SetVariable(u"$datastore", store);
    engine_->SetVariable(u"$feature", feature);
    return engine_->Execute(10, &result);
  };
  // The id is given once as a number and once as text, and both have to find the class.
  const String id = FromUtf8(std::to_string(classId));
  Variant result;
  ASSERT_EQ(run(u"return [Count(FeatureSetByID($datastore, " + id +
                    u")), Count(FeatureSetByID($datastore, '" + id + u"'))].join()",
                result),
            S_OK)
      << ToUtf8(ErrorOf(engine_));
  EXPECT_EQ(result, Variant(u"2,2"));
  // An id that no class has, and a name where an id belongs: FeatureSetByID doesn't fall back on
  // looking up names.
  for (const TextView script : {u"return FeatureSetByID($datastore, 9999)",
                                u"return FeatureSetByID($datastore, 'Parcels')"}) {
    EXPECT_EQ(run(script, result), E_FAIL) << ToUtf8(script);
  }

  EXPECT_EQ(run(u"return FeatureSetByAssociation($feature, 'connected')", result), E_FAIL);
  EXPECT_NE(ErrorOf(engine_).find(u"The class Parcels does not take part in a utility network."),
            String::npos)
      << ToUtf8(ErrorOf(engine_));
  // A class without relationships knows no relationship by any name.
  EXPECT_EQ(run(u"return FeatureSetByRelationshipName($feature, 'Owners')", result), E_FAIL);
  EXPECT_NE(ErrorOf(engine_).find(u"Owners"), String::npos) << ToUtf8(ErrorOf(engine_));
}

// Classes don't keep subtypes yet, so classes in memory stand in: one without subtypes, and one
// whose subtypes are told by a double.
TEST_F(ExpressionEngine, ReadsTheDomainsOfTheFeaturesClass) {
  const auto statuses = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
  ASSERT_TRUE(statuses);
  ASSERT_EQ(IDomainPtr(statuses)->put_Name(u"Statuses"), S_OK);
  ASSERT_EQ(IDomainPtr(statuses)->put_FieldType(qeltFieldTypeString), S_OK);
  ASSERT_EQ(statuses->AddCode(Variant(u"A"), u"Active"), S_OK);
  ASSERT_EQ(statuses->AddCode(Variant(u"R"), u"Retired"), S_OK);
  const IFieldEditPtr status = MakeField(u"Status", qeltFieldTypeString);
  ASSERT_EQ(status->putref_Domain(IDomainPtr(statuses)), S_OK);
  const auto parcels = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeInteger), status}));
  // The row comes from the class in memory, so the functions reach the class and its fields
  // through the feature itself, and no workspace is bound.
  const IRowPtr row = parcels->Fetch(1);
  ASSERT_EQ(PutValueNamed(row, u"Status", Variant(u"R")), S_OK);

  // Traced: the class has no subtypes, so the first three answers are null and show as nothing.
  // The row's R reads as Retired, and a given code takes the place of the row's value, so A reads
  // as Active. The code X isn't in the domain and comes back as it is, and Kind has no domain,
  // which leaves the end empty.
  EXPECT_EQ(
      ResultWith(u"var d = Domain($feature, 'status');\n"
                 u"return [SubtypeCode($feature), SubtypeName($feature), Subtypes($feature),\n"
                 u"        d.name, d.type, d.codedValues.length, DomainName($feature, 'Status'),\n"
                 u"        DomainName($feature, 'Status', 'A'), DomainCode($feature, 'Status', "
                 u"'Active'),\n"
                 u"        DomainName($feature, 'Status', 'X'), Domain($feature, 'Kind')].join()",
                 {{u"$feature", ValueOf(row)}}),
      Variant(u",,,Statuses,codedValue,2,Retired,Active,A,X,"));
}

/// A class in memory whose "Kind" field tells two subtypes apart, subtype 2 with its own domain of
/// "Status".
class ClassWithSubtypes final : public StubClass {
 public:
  ClassWithSubtypes(IFields* fields, IDomainPtr retiredOnly)
      : StubClass(fields), retiredOnly_(std::move(retiredOnly)) {}

  HRESULT get_HasSubtype(VARIANT_BOOL* has) override { return Answer(has, VARIANT_TRUE); }
  // Position 1 has to match the field list that the test passes in, where Kind follows the object
  // id; moving the field would make the index and the name below disagree.
  HRESULT get_SubtypeFieldIndex(int32_t* index) override { return Answer(index, 1); }
  HRESULT get_SubtypeFieldName(BSTR* name) override { return Answer(name, u"Kind"); }
  HRESULT get_SubtypeName(int32_t code, BSTR* name) override {
    if (code != 1 && code != 2) return E_INVALIDARG;
    return Answer(name, code == 1 ? u"Open" : u"Closed");
  }
  HRESULT get_Subtypes(IEnumSubtype** subtypes) override {
    // A new enumerator for each call, so each caller starts at the first subtype, wherever another
    // one stopped.
    return Answer(subtypes, IEnumSubtypePtr(MakeObject<TwoSubtypes>()));
  }
  HRESULT get_Domain(int32_t code, TextView field, IDomain** domain) override {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    // Only this pair of subtype and field has a domain of its own. Other requests fall through to
    // the domain set on the field, which is how subtype 1 gets "Statuses".
    if (code == 2 && EqualsNoCase(field, u"Status")) return Answer(domain, retiredOnly_);
    IFieldsPtr fields;
    int32_t index = -1;
    IFieldPtr found;
    RETURN_IF_FAILED(get_Fields(&fields));
    RETURN_IF_FAILED(fields->FindField(field, &index));
    RETURN_IF_FAILED(fields->get_Field(index, &found));
    return found->get_Domain(domain);
  }

 private:
  class TwoSubtypes final : public Implements<IEnumSubtype> {
   public:
    HRESULT Next(int32_t* code, BSTR* name) override {
      // Hands out the codes 1 and 2, then S_FALSE from there on until Reset.
      if (next_ > 2) return S_FALSE;
      *code = next_;
      // The code was written out above, before the increment; the comparison uses the old value,
      // so code and name belong to the same subtype.
      return Answer(name, next_++ == 1 ? u"Open" : u"Closed");
    }
    HRESULT Reset() override {
      next_ = 1;
      return S_OK;
    }

   private:
    int32_t next_ = 1;
  };

  IDomainPtr retiredOnly_;
};

TEST_F(ExpressionEngine, ReadsTheDomainOfTheFeaturesSubtype) {
  const auto codes = [](TextView name,
                        std::vector<std::pair<const char16_t*, const char16_t*>> all) {
    const auto domain = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
    IDomainPtr(domain)->put_Name(name);
    IDomainPtr(domain)->put_FieldType(qeltFieldTypeString);
    for (const auto& [code, meaning] : all) domain->AddCode(Variant(code), meaning);
    return IDomainPtr(domain);
  };
  const IFieldEditPtr status = MakeField(u"Status", qeltFieldTypeString);
  ASSERT_EQ(status->putref_Domain(codes(u"Statuses", {{u"A", u"Active"}, {u"R", u"Retired"}})),
            S_OK);
  const auto parcels = MakeObject<ClassWithSubtypes>(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeInteger), status}),
      codes(u"Closings", {{u"R", u"Closed for good"}}));

  // The number serves twice, as the id of the row to fetch and as the value of its Kind field. The
  // status is R in both runs, so any difference in the domain answers comes from the subtype.
  const auto run = [&](int32_t kind) {
    const IRowPtr row = parcels->Fetch(kind);
    EXPECT_EQ(PutValueNamed(row, u"Kind", Variant(kind)), S_OK);
    EXPECT_EQ(PutValueNamed(row, u"Status", Variant(u"R")), S_OK);
    return ResultWith(
        u"var s = Subtypes($feature);\n"
        u"return [SubtypeCode($feature), SubtypeName($feature), s.subtypeField,\n"
        u"        s.subtypes.map(function (t) { return t.code + '=' + t.name }).join('/'),\n"
        u"        Domain($feature, 'Status').name, DomainName($feature, 'status'),\n"
        u"        DomainCode($feature, 'Status', 'Active')].join()",
        {{u"$feature", ValueOf(row)}});
  };
  // Subtype 1 uses the field's own domain, where R means Retired and "Active" leads back to the
  // code A.
  EXPECT_EQ(run(1), Variant(u"1,Open,Kind,1=Open/2=Closed,Statuses,Retired,A"));
  // Subtype 2 has a domain of its own, which lacks the code A.
  EXPECT_EQ(run(2), Variant(u"2,Closed,Kind,1=Open/2=Closed,Closings,Closed for good,"));
}

}  // namespace
}  // namespace morvath
