#include "debugconsole/ProtobufDataPro.h"

namespace NetLog {

void ProtobufDataPro::Handle(DebugMsg&) {}

}  // namespace NetLog
