/*
 * Passes errors on depending on MacroDefinition; LogType's default, -1, has bit 0 set.
 */
#include "framework/core/CLog.h"

#include "engine/core/Log.h"
#include "framework/core/MacroDefinition.h"

bool CLog::Enabled() { return MacroDefinition::IsDebug || (MacroDefinition::LogType & 1) != 0; }

void CLog::LogError(std::string_view message) {
  if (Enabled()) engine::Log::Error(message);
}
