// TqkPersistent: what a data action (qkDataAction.h) can be asked about:
// events, recurrences, resources, time blocks and whole collections.
#pragma once

namespace cal {

class TqkPersistent {
public:
  virtual ~TqkPersistent() = default;
};

}  // namespace cal
