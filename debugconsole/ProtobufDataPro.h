#pragma once
// The console's encoded requests from the tool (inspection and edits). Not handled yet: every
// message is ignored.
#include "debugconsole/link/DebugMsg.h"

namespace NetLog {

class ProtobufDataPro {
 public:
  static void Handle(DebugMsg& msg);
};

}  // namespace NetLog
