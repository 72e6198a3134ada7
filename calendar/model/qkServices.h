// TqkServices: what a collection is given from outside: the prompt for
// messages and questions, the clock, the sound sink and the dialogs. Each
// may be left null; the accessors then give a harmless default (silent
// prompt that answers No/Cancel, system clock, a sink that only counts,
// dialogs that cancel).
#pragma once

#include "calendar/model/qkClock.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkPrompt.h"

namespace cal {

struct TqkServices {
  TqkPrompt* Prompt = nullptr;
  const TqkClock* Clock = nullptr;
  TqkSoundSink* Sound = nullptr;
  IqkEventDialogs* Dialogs = nullptr;

  TqkPrompt& GetPrompt() const { return Prompt ? *Prompt : TqkSilentPrompt::Instance(); }
  const TqkClock& GetClock() const { return Clock ? *Clock : TqkSystemClock::Instance(); }
  TqkSoundSink& GetSound() const;
  IqkEventDialogs& GetDialogs() const { return Dialogs ? *Dialogs : TqkNoDialogs::Instance(); }
};

}  // namespace cal
