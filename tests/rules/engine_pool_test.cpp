/*
 * Checks the pool of script engines, and the helpers that make single engines, against a stub
 * factory registered in place of the engine service. The registration has to stand before a pool
 * is built, since the pool asks for its engines while it is constructed. What the pool or a helper
 * does to an engine shows in the stub's counters, which the tests read through the factory's list
 * of made engines. That list also holds a reference to each stub, so an engine can still be
 * compared by address after its lease has ended.
 */
#include "morvath/rules/scripting/engine_pool.h"

#include <string>

#include <gtest/gtest.h>

#include "morvath/model/class_ids/services.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/rules/scripting/script_engines.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using TamzoKivUtils::TamzoEnginePool;

/// Remembers what it was told to do; runs nothing.
class StubEngine final : public Implements<ITamzoScriptEngine> {
 public:
  HRESULT SetCreationOption(int32_t option) override {
    creationOption = option;
    return S_OK;
  }
  HRESULT ClearCache() override {
    ++cacheClears;
    return S_OK;
  }

  HRESULT LoadScript(TextView) override { return E_NOTIMPL; }
  HRESULT Execute(int32_t, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetReplaceResult(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetReplaceWithUnchanged(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetFieldsReadByVariable(ITable*, TextView, IStringArray**) override { return E_NOTIMPL; }
  HRESULT GetScriptInfo(int32_t, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetLastErrorMessage(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetLastErrorLine(int32_t*) override { return E_NOTIMPL; }
  HRESULT SetVariable(TextView, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetRowVariablesReached(uint32_t*) override { return E_NOTIMPL; }
  HRESULT CreateValue(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT CreateOriginalFeature(const GUID&, IRow*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT ConvertValue(TamzoDataType, const VARIANT&, qeltFieldType, VARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT SetConsoleMode(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT SetConsoleCallback(ITamzoConsoleCallback*) override { return E_NOTIMPL; }

  // The -1 tells an engine that nobody configured from one that the pool or the rule helper
  // prepared, which holds 1.
  int32_t creationOption = -1;
  int cacheClears = 0;
};

class StubEngineFactory final : public Implements<ITamzoEngineFactory> {
 public:
  HRESULT CreateEngine(int16_t kind, ITamzoScriptEngine** engine) override {
    // Kind 3 fails here with E_INVALIDARG, which lets a test see that the helper answers E_FAIL
    // instead of passing the code on.
    if (kind != 0) return E_INVALIDARG;
    // A refused request records nothing, so the size of the list counts the engines made and its
    // back is the newest.
    made.push_back(MakeObject<StubEngine>());
    return Answer(engine, made.back());
  }

  std::vector<ComPtr<StubEngine>> made;
};

class EnginePool : public testing::Test {
 protected:
  // Must stay above the registration: members are built in this order, and the registration is
  // given this factory.
  const ComPtr<StubEngineFactory> factory_ = MakeObject<StubEngineFactory>();
  const MivCore::ServiceRegistration registration_{kTamzoEngineFactoryService, factory_};
};

TEST_F(EnginePool, LendsItsEnginesLastReturnedFirst) {
  TamzoEnginePool pool(5);
  ASSERT_EQ(factory_->made.size(), 5u);
  EXPECT_EQ(factory_->made[0]->creationOption, 1);
  {
    // The vector keeps the five leases alive, so the pool stays empty until the block closes and
    // they return together.
    std::vector<TamzoEnginePool::ScriptEngine> leases;
    for (int i = 0; i < 5; ++i) leases.push_back(pool.GetEngine());
    EXPECT_EQ(static_cast<ITamzoScriptEngine*>(leases[0]), factory_->made[4]);
    EXPECT_EQ(static_cast<ITamzoScriptEngine*>(pool.GetEngine()), nullptr) << "all are lent";
  }
  // A plain pointer is enough for the comparison, because the factory's list keeps the engine
  // alive.
  ITamzoScriptEngine* returnedLast = nullptr;
  {
    // The inner block returns b first and the outer one then returns a, so a is the engine the
    // next request gets.
    const auto a = pool.GetEngine();
    {
      const auto b = pool.GetEngine();
      EXPECT_NE(static_cast<ITamzoScriptEngine*>(a), static_cast<ITamzoScriptEngine*>(b));
    }
    returnedLast = a;
  }
  EXPECT_EQ(static_cast<ITamzoScriptEngine*>(pool.GetEngine()), returnedLast);
}

TEST_F(EnginePool, ClearsTheCachesOfTheEnginesAtHomeOnly) {
  TamzoEnginePool pool(3);
  const auto lent = pool.GetEngine();
  pool.ClearCache();
  int cleared = 0;
  for (const auto& engine : factory_->made) {
    cleared += engine->cacheClears;
    if (engine == static_cast<ITamzoScriptEngine*>(lent)) {
      EXPECT_EQ(engine->cacheClears, 0);
    }
  }
  // Three engines less the lent one leave two, each cleared once.
  EXPECT_EQ(cleared, 2);
}

TEST(EnginePoolWithoutEngines, LendsNothing) {
  // Registering null hides the service, so the pool finds no factory and lends null instead of
  // failing.
  const MivCore::ServiceRegistration absent(kTamzoEngineFactoryService, nullptr);
  TamzoEnginePool pool(5);
  EXPECT_EQ(static_cast<ITamzoScriptEngine*>(pool.GetEngine()), nullptr);
  TamzoEnginePool none(-1);
  EXPECT_EQ(static_cast<ITamzoScriptEngine*>(none.GetEngine()), nullptr);
}

TEST_F(EnginePool, BelongsToItsWorkspaceAndToWhoeverHoldsIt) {
  // Held by pointer so that the test can destroy the workspace while it still holds the pool.
  auto temp = std::make_unique<TempWorkspace>(SchemaForm::kNone);
  auto& workspace = static_cast<FdbWorkspace&>(*temp->Get());
  EXPECT_FALSE(workspace.IsTamzoEnginePoolInitialized());
  const auto pool = workspace.GetTamzoEnginePool();
  EXPECT_TRUE(workspace.IsTamzoEnginePoolInitialized());
  EXPECT_EQ(workspace.GetTamzoEnginePool(), pool);
  EXPECT_EQ(factory_->made.size(), 5u);

  temp.reset();
  // The workspace has dropped its share, so the test's own is the last, and the pool still lends.
  EXPECT_EQ(pool.use_count(), 1);
  EXPECT_NE(static_cast<ITamzoScriptEngine*>(pool->GetEngine()), nullptr);
}

TEST_F(EnginePool, SingleEnginesAreMadeOutsideThePool) {
  ITamzoScriptEnginePtr engine;
  ASSERT_EQ(AttributeRuleUtil::CreateTamzoScriptEngine(0, &engine), S_OK);
  EXPECT_EQ(factory_->made.back()->creationOption, 1);
  EXPECT_EQ(AttributeRuleUtil::CreateTamzoScriptEngine(3, &engine), E_FAIL);
  // The engine from the first call was still in the pointer, so the failed call has cleared it.
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(AttributeRuleUtil::CreateTamzoScriptEngine(0, nullptr), E_POINTER);
  EXPECT_EQ(factory_->made.size(), 1u) << "a null out pointer looks for no factory";

  ASSERT_EQ(TamzoKivUtils::CreateTamzoScriptEngine(&engine), S_OK);
  EXPECT_EQ(factory_->made.back()->creationOption, -1) << "as the service makes it";

  // Takes precedence over the fixture's registration for the rest of the test.
  const MivCore::ServiceRegistration absent(kTamzoEngineFactoryService, nullptr);
  EXPECT_EQ(TamzoKivUtils::CreateTamzoScriptEngine(&engine), E_FAIL);
  EXPECT_EQ(AttributeRuleUtil::CreateTamzoScriptEngine(0, &engine), E_FAIL);
}

TEST(ConsoleCallback, WritesWhatScriptsPrintToTheLog) {
  std::u16string logged;
  const EventLog::Listener listener(EventLog::kDebug, [&](const EventLog::Event& event) {
    if (event.category == u"Vornast.AttributeRule" && event.operation == u"TamzoConsole") {
      logged = event.message;
    }
  });
  const auto callback = MakeObject<AttributeRuleUtil::AttributeRuleTamzoConsoleCallback>();
  EXPECT_EQ(callback->OnMessage(u"area 12.5"), S_OK);
  EXPECT_EQ(logged, u"area 12.5");
}

}  // namespace
}  // namespace morvath
