/*
 * Gives the process-wide fallback dialogs and sound sink used when TqkServices leaves them null.
 */
#include "calendar/model/qkServices.h"

namespace cal {

TqkNoDialogs& TqkNoDialogs::Instance() {
  static TqkNoDialogs dialogs;
  return dialogs;
}

TqkSoundSink& TqkServices::GetSound() const {
  static TqkCountingSound nowhere;
  return Sound ? *Sound : nowhere;
}

}  // namespace cal
