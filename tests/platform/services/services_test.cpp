/*
 * Checks services whose effect depends on scope and thread: registrations, event listeners with
 * their timers, and cancellation. Objects on the stack switch them on and their destructors switch
 * them off or write the closing event, so the inner blocks and the order of declarations decide
 * the expected results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/process.h"
#include "morvath/platform/services/event_log_timer.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/platform/services/thread_services.h"

namespace morvath {
namespace {

struct Service final : Implements<IPersist> {
  HRESULT GetClassID(GUID*) override { return E_NOTIMPL; }
};

TEST(ServiceLocator, TheLatestRegistrationHoldsWhileItLives) {
  EXPECT_FALSE(MivCore::FindService<IPersist>());
  const IPersistPtr first = MakeObject<Service>(), second = MakeObject<Service>();
  const MivCore::ServiceRegistration outer(IPersist::kId, first);
  {
    const MivCore::ServiceRegistration inner(IPersist::kId, second);
    EXPECT_EQ(MivCore::FindService<IPersist>().Get(), second.Get());
  }
  EXPECT_EQ(MivCore::FindService<IPersist>().Get(), first.Get());
  // The registered object does not offer IStream, so the search under its id comes back empty.
  EXPECT_FALSE(MivCore::FindService<IStream>(IPersist::kId));
}

TEST(EventLog, TimersWriteOnlyWhatIsWantedAndDescribeLate) {
  EXPECT_FALSE(EventLog::IsEnabled());
  std::vector<String> events;
  const EventLog::Listener listener(EventLog::kInformation, [&](const EventLog::Event& event) {
    events.push_back(Format(u"%s %s: %s", event.category, event.operation, event.message));
  });
  String name = u"old";
  {
    // The listener does not want debug events, so the text must not even be built.
    const EventLogTimer unwanted({.type = EventLog::kDebug, .label = u"x"}, [] {
      ADD_FAILURE();
      return String();
    });
    const EventLogTimer late({.type = 2, .category = u"C", .label = u"Done"}, [&] { return name; });
    // This timer takes its text now and writes B at once. End writes E with the old name and the
    // added content; late calls its function only when destroyed, after the change, and so reports
    // new.
    EventLogTimer paired({.type = 1, .category = u"C", .beginLabel = u"B", .label = u"E"}, name);
    name = u"new";
    paired.AppendContent(u"3 rows");
    paired.End();
  }
  EXPECT_THAT(events, testing::ElementsAre(u"C B: old", u"C E: old 3 rows", u"C Done: new"));
}

TEST(ThreadServices, BelongToOneThread) {
  std::stop_source source;
  const MivThreading::CancellationScope outer(source.get_token());
  // The empty token does not hide the outer scope: once a stop is requested, this thread reports
  // it with both scopes in place.
  const MivThreading::CancellationScope inner({});
  EXPECT_FALSE(MivThreading::IsCanceled());

  uint32_t workerId = 0;
  std::jthread([&] {
    workerId = GetCurrentThreadId();
    MivThreading::SetThreadName("worker");
    MivThreading::SetTLSValue(u"key", 5);
    source.request_stop();
    // The stop has been requested, but the scopes belong to the thread that opened them.
    EXPECT_FALSE(MivThreading::IsCanceled());
    EXPECT_EQ(MivThreading::GetTLSValue(u"key"), 5);
    std::jthread([&] { EXPECT_EQ(MivThreading::GetThreadName(workerId), "worker"); }).join();
  }).join();

  EXPECT_TRUE(MivThreading::IsCanceled());
  EXPECT_EQ(MivThreading::GetTLSValue(u"key"), 0);
  // A thread's name can be read from other threads by its id, but only while the thread runs.
  EXPECT_EQ(MivThreading::GetThreadName(workerId), "");
}

}  // namespace
}  // namespace morvath
