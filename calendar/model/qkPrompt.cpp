/*
 * Serves one shared silent prompt, created on first use.
 */
#include "calendar/model/qkPrompt.h"

namespace cal {

TqkSilentPrompt& TqkSilentPrompt::Instance() {
  static TqkSilentPrompt prompt;
  return prompt;
}

}  // namespace cal
