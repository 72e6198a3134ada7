// The summary sentence of a recurrence pattern, as the editors show it:
//
//   Occurs every Monday and Wednesday effective 1/6/2025 until 2/5/2025 from 9:00 AM to 10:00 AM.
//   Due day 31 of every 2 months effective 12/31/2024.
//
// Day and month names and the date and time formats come from the settings
// passed in, so the text follows the user's locale (and tests are exact).
#pragma once

#include <string>
#include <vector>

#include "base/FormatSettings.h"
#include "calendar/model/qkRecurrencePattern.h"

namespace cal {

// The whole sentence; empty when the pattern yields no dates. "Due ..." when
// EndDate has no time of day (tasks), else "Occurs ... from <start time> to
// <end time>". The "until" date is EndDate's day for a pattern ended by date,
// else the day of its last date.
std::string GetPatternText(const TqkRecurrencePattern& pattern, const base::TFormatSettings& settings);

// The pattern part alone ("every 2 weeks on Monday and Wednesday", "the last
// weekend day of every 1 month"); empty for custom dates, rrNone and an
// invalid pattern.
std::string GetPatternRuleText(const TqkRecurrencePattern& pattern, const base::TFormatSettings& settings);

// "A"; "A and B"; "A, B, and C".
std::string JoinWithAnd(const std::vector<std::string>& items);

}  // namespace cal
