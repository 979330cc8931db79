#include "morvath/replication/replica_clock.h"

#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/time/clock.h"

namespace morvath::KIVReplicationUtil {

HRESULT GetCurrentSystemTimeInUtc(int64_t* milliseconds) {
  const int64_t now = ConvertToJStime(UtcNow());
  return Answer(milliseconds, now - now % kMillisecondsPerSecond);
}

}  // namespace morvath::KIVReplicationUtil
