#pragma once
// A request from outside (Ctrl-C, a hangup, SIGTERM) to end long work early,
// so that the work can keep what it has done instead of being killed.

#include <string>

namespace beacons {

class StopRequest {
  public:
    virtual ~StopRequest() = default;
    // While listening, a stop signal becomes a request the work polls;
    // otherwise it ends the program as it always would.
    virtual void listen(bool on) = 0;
    // Empty while the work may go on; otherwise what asked it to stop.
    virtual std::string requested() const = 0;
};

}  // namespace beacons
