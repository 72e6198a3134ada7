// REPEAT OPTIONS: the command-line form of a recurrence pattern, shared by
// every command that makes a series (expand, add, task).
//
//   --repeat daily|weekdays|weekly|monthly|yearly|dates
//   --every N            interval: days, weeks, months or years (default 1)
//   --days mo,we,...     weekly: the days of the week (default: the start's day)
//   --day D              monthly / yearly: day of the month (default: the start's)
//   --pos first|second|third|fourth|fifth|last --of mo..su|day|weekday|weekend-day
//                        monthly / yearly: the positional day instead of --day
//   --month M            yearly: the month, 1-12 (default: the start's)
//   --dates D,D,...      dates: the list itself
//   --until D | --count N    the end (neither: ten occurrences)
//   --weekend keep|friday|monday|nearest
//   --week-start mo|tu|we|th|fr|sa|su    (default mo)
#pragma once

#include <string>
#include <vector>

#include "calendar/model/qkRecurrencePattern.h"
#include "tools/quillory-cli/CliOptions.h"

namespace qcli {

// The option names, to add to a command's list of value options.
const std::vector<std::string>& RepeatValueOptions();

// Whether any repeat option was given.
bool HasRepeatOptions(const TCommandArgs& args);

// The pattern of the repeat options for a series starting at `start` (date
// and time of day) whose occurrences end at `endTime` (a fraction of a day).
// Usage errors for options that are missing, malformed or do not fit the
// chosen --repeat. The pattern is not validated here.
cal::TqkRecurrencePattern ReadRepeatOptions(const TCommandArgs& args, const TDateFormat& dates, double start,
                                            double endTime);

}  // namespace qcli
