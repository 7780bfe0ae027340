/*
 * Polls an output queue until it is empty, giving up when it stops shrinking or its length can no
 * longer be read.
 */
#include "platform/serial/output_drain.h"

namespace beacons {

bool drainOutput(const std::function<std::optional<int>()>& queued,
                 const std::function<void(int wait_ms)>& wait, int stall_ms, int poll_ms) {
    std::optional<int> left = queued();
    int stalled_ms = 0;
    while (left && *left > 0) {
        if (stalled_ms >= stall_ms) {
            return false;
        }
        wait(poll_ms);
        const std::optional<int> now = queued();
        if (!now) {
            return false;
        }
        // Any shrinking restarts the count; with stall_ms 100 and poll_ms 20, five polls without
        // progress end the wait.
        stalled_ms = *now < *left ? 0 : stalled_ms + poll_ms;
        left = now;
    }
    return true;
}

}  // namespace beacons
