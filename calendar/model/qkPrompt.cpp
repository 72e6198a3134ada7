#include "calendar/model/qkPrompt.h"

TqkSilentPrompt& TqkSilentPrompt::Instance() {
  static TqkSilentPrompt prompt;
  return prompt;
}
