// expand: the dates of a pattern, without a journal.
#include <cmath>

#include "calendar/model/qkRecurrenceText.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/CliTable.h"
#include "tools/quillory-cli/RepeatOptions.h"

namespace qcli {

const char* const ExpandSynopsis =
    "expand --start \"D HH:MM\" REPEAT OPTIONS [--duration MIN] [--from D] [--to D] [--text]";

const char* const ExpandDescription =
    "The dates of a pattern, one per line (in --date-format), without a journal;\n"
    "only those from --from to --to (inclusive) when given. --text also prints\n"
    "the pattern's summary sentence first; --duration gives the occurrences'\n"
    "length in minutes, for the times in that sentence (default 0). With\n"
    "--format csv a header row \"date\" comes first; --format json prints\n"
    "{\"dates\": [...], \"text\": \"...\"}.\n"
    "\n"
    "REPEAT OPTIONS\n"
    "  --repeat daily|weekdays|weekly|monthly|yearly|dates\n"
    "  --every N            interval: days, weeks, months or years (default 1)\n"
    "  --days mo,we,...     weekly: the days of the week (default: the start's day)\n"
    "  --day D              monthly / yearly: day of the month (default: the start's);\n"
    "                       a day beyond a month's end is its last day\n"
    "  --pos first|second|third|fourth|fifth|last --of mo|tu|we|th|fr|sa|su|day|weekday|weekend-day\n"
    "                       monthly / yearly: the positional day instead of --day\n"
    "  --month M            yearly: the month (1-12, default: the start's)\n"
    "  --dates D,D,...      dates: the list itself\n"
    "  --until D | --count N    the end of the series (neither: ten occurrences)\n"
    "  --weekend keep|friday|monday|nearest     what becomes of an occurrence on a Saturday or Sunday\n"
    "  --week-start mo|su   first day of the week (default mo; tu..sa also accepted)\n"
    "\n"
    "An invalid pattern is a usage error (exit 2) with the reason.";

int RunExpand(const TCliContext& context, const std::vector<std::string>& args) {
  // The repeat options are shared with other commands; the ones only expand uses are added to
  // them.
  std::vector<std::string> valueOptions = RepeatValueOptions();
  valueOptions.insert(valueOptions.end(), {"--start", "--duration", "--from", "--to"});
  const TCommandArgs a(args, valueOptions, {"--text"});
  // expand takes no positionals: everything comes from options, and no journal is opened.
  a.ExpectPositionals(0, "");
  const TDateFormat dates = context.Dates();

  // --start is required because it anchors the pattern: it gives the defaults for the weekday, day
  // of month and month.
  if (!a.Has("--start")) throw EUsageError("missing --start");
  const double start = ParseDateTime(a.Value("--start"), dates, "--start");
  // Without --duration the occurrences have zero length, so the end time equals the start time.
  const int duration = a.Has("--duration") ? ParseInteger(a.Value("--duration"), 0, 40320, "--duration") : 0;
  // The start's time of day, a fraction of a day, is turned into whole minutes, rounded to absorb
  // floating-point error.
  const int startMinute = static_cast<int>(std::lround(base::TimeOf(start) * 1440));
  // The end wraps past midnight to a clock time: a 23:00 start (1380) with 120 minutes gives 1500
  // % 1440 = 60, that is 01:00.
  const double endTime = ((startMinute + duration) % 1440) / 1440.0;
  const cal::TqkRecurrencePattern pattern = ReadRepeatOptions(a, dates, start, endTime);

  cal::TqkDay from = cal::FirstCalendarDay, to = cal::LastCalendarDay;
  if (a.Has("--from")) from = dates.Parse(a.Value("--from"), "--from");
  if (a.Has("--to")) to = dates.Parse(a.Value("--to"), "--to");
  // The range check comes before validation, so a reversed range is a usage error even when the
  // pattern is valid.
  if (from > to) throw EUsageError("--from is after --to");
  // csv output has only a date column and no place for the summary sentence, so --text is refused
  // there.
  if (a.Has("--text") && context.Global.Format == TOutputFormat::Csv)
    throw EUsageError("--text is for --format text or json");

  // The pattern is validated before expansion; the reason is printed and the exit code is
  // ExitUsage (2), matching the description.
  const std::string problem = pattern.Validate();
  if (!problem.empty()) {
    context.Err << "quillory-cli: expand: " << problem << "\n";
    return ExitUsage;
  }
  // Only the occurrences inside [from, to] are produced; the defaults leave the range open.
  const cal::TqkDateList list = pattern.ExpandRange(from, to);
  // The summary sentence is only built when asked for, and it uses the same date settings as the
  // printed dates.
  const std::string text = a.Has("--text") ? cal::GetPatternText(pattern, dates.Settings()) : std::string();

  switch (context.Global.Format) {
    case TOutputFormat::Text:
      if (!text.empty()) context.Out << text << "\n";
      for (const cal::TqkDay day : list) context.Out << dates.Print(day) << "\n";
      break;
    case TOutputFormat::Csv:
      context.Out << "date\n";
      for (const cal::TqkDay day : list) context.Out << dates.Print(day) << "\n";
      break;
    case TOutputFormat::Json: {
      context.Out << "{\"dates\": [";
      // The separator is empty before the first date and ", " after it, so the array has no
      // leading or trailing comma.
      const char* separator = "";
      for (const cal::TqkDay day : list) {
        context.Out << separator << JsonText(dates.Print(day));
        separator = ", ";
      }
      context.Out << "]";
      // The "text" key is written only with --text; otherwise the object holds just "dates".
      if (a.Has("--text")) context.Out << ", \"text\": " << JsonText(text);
      context.Out << "}\n";
      break;
    }
  }
  return ExitOk;
}

}  // namespace qcli
