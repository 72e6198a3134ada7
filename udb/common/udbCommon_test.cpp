/*
 * Checks the raise path and the logger end to end. It covers the fields and two-line message of
 * raised exceptions, the log line each raise appends to the process logger, and the assertion
 * macro. On private instances it checks TDBLogger's layout, its bound, its counters, its thread
 * safety and its save on destruction. It also checks the shape, order and exact contents of the
 * error table. The raise tests clear the shared logger before and after each case because every
 * raise appends to it.
 */
#include "udb/common/udbCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "base/FormatSettings.h"

namespace udb {
namespace {

// The banner plus CR LF forms the first line of every what() that the raise path builds.
const std::string kBanner = "The Vessora database engine raised an error\r\n";

// The raise helpers write to the process-wide logger: start each test empty.
class UdbRaiseTest : public ::testing::Test {
protected:
  void SetUp() override { TDBLogger::Instance().Clear(); }
  void TearDown() override { TDBLogger::Instance().Clear(); }

  // Runs the callable and returns the caught exception by value. If nothing is thrown, it records
  // a failure and returns a dummy so the test can go on.
  template <class F>
  static EUdbDatabaseError Catch(F&& raise) {
    try {
      raise();
    } catch (const EUdbDatabaseError& e) {
      return e;
    }
    ADD_FAILURE() << "no EUdbDatabaseError raised";
    return EUdbDatabaseError(0, "", "", "", "", "");
  }

  // Lines are kept oldest first, so the back is the newest; returns an empty string when the log
  // is empty.
  static std::string LastLogLine() {
    auto lines = TDBLogger::Instance().Lines();
    return lines.empty() ? std::string() : lines.back();
  }

  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
};

TEST_F(UdbRaiseTest, KnownCodeWithTextCarriesCodeContextTextAndTwoLineMessage) {
  // The text "x" selects the "message (error code) - text" form of what().
  auto e = Catch([] { UdbRaise(UdbErr::FileSizeLimit, "TDiskMgr.AllocPage", "x", "dbMain"); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::FileSizeLimit);
  EXPECT_EQ(e.ErrorMessage(), "The database file size limit has been reached");
  EXPECT_EQ(e.Context(), "TDiskMgr.AllocPage");
  EXPECT_EQ(e.CustomText(), "x");
  EXPECT_EQ(e.Caller(), "dbMain");
  EXPECT_EQ(std::string(e.what()),
            kBanner + " The database file size limit has been reached (error code #9600) - x");

  std::string line = LastLogLine();
  // The name column is 30 wide, right-aligned.
  EXPECT_NE(line.find("; " + std::string(12, ' ') + "TDiskMgr.AllocPage : "), std::string::npos)
      << line;
  // "dbMain" has 6 characters, so %20s pads it with 14 blanks. %5d prints 9600 with one leading
  // blank.
  EXPECT_TRUE(EndsWith(line,
                       " : Exception:  Caller               dbMain ErrCode  9600 [ErrContext The "
                       "database file size limit has been reached]. CustomMsg x"))
      << line;
}

TEST_F(UdbRaiseTest, UnknownCodeWithoutTextFallsBackToEntryZero) {
  // 0x1234 is 4660 in decimal, hence "#4660". With no text, the message follows the code.
  auto e = Catch([] { UdbRaise(0x1234, "TTest.Op"); });
  EXPECT_EQ(e.ErrorCode(), 0x1234);  // the raised code, not the fallback's
  EXPECT_EQ(e.ErrorMessage(), "Error code unknown");
  EXPECT_EQ(e.CustomText(), "");
  EXPECT_EQ(e.Caller(), "");
  EXPECT_EQ(std::string(e.what()), kBanner + " (error code #4660). Error code unknown");

  std::string line = LastLogLine();
  // The log prints the fallback entry's code 0xFFFF as 65535, and an empty caller becomes 20
  // blanks.
  EXPECT_TRUE(EndsWith(line, " : Exception:  Caller                      ErrCode 65535 "
                             "[ErrContext Error code unknown]. CustomMsg "))
      << line;
}

TEST_F(UdbRaiseTest, MessageKeepsTrailingBlanksAndEmptyTableTexts) {
  struct Case {
    int Code;
    const char* Text;
    std::string Expected;
  };
  // Table messages are used verbatim, so trailing blanks survive. Code 0x2801 has an empty
  // message, so its text form opens with two blanks: the format's leading blank, then the blank
  // after the empty message.
  const Case cases[] = {
      {0x2501, "", " (error code #9473). Not enough Memory for this op "},
      {0x2501, "t", " Not enough Memory for this op  (error code #9473) - t"},
      {0x2801, "", " (error code #10241). "},
      {0x2801, "busy", "  (error code #10241) - busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    auto e = Catch([&] { UdbRaise(c.Code, "ctx", c.Text); });
    EXPECT_EQ(std::string(e.what()), kBanner + c.Expected);
    // The formatter called directly yields the same string, so what() is exactly its output.
    EXPECT_EQ(UdbFormatErrorMessage(c.Code, UdbFindErrorEntry(c.Code).Message, c.Text),
              kBanner + c.Expected);
  }
}

TEST_F(UdbRaiseTest, FormattedFormsFormatTheTextAndCarryTheCaller) {
  // Only the formatted string becomes CustomText; the table message stays separate in
  // ErrorMessage().
  auto e = Catch([] { UdbRaiseFmt(UdbErr::NameOutOfRange, "TSecurityManager.AddUser",
                                   "%s is not a valid value (min. length %d, max. length %d)",
                                   "ab", 3, 30); });
  EXPECT_EQ(e.CustomText(), "ab is not a valid value (min. length 3, max. length 30)");
  EXPECT_EQ(e.Context(), "TSecurityManager.AddUser");

  auto e2 = Catch([] { UdbRaiseFmtBy(UdbErr::ObjectNotFound, "TTable.Find", "tblUsers", "no %d", 7); });
  EXPECT_EQ(e2.Caller(), "tblUsers");
  EXPECT_EQ(e2.CustomText(), "no 7");
  // "tblUsers" has 8 characters and gets 12 blanks of padding; the code prints as 8579.
  EXPECT_NE(LastLogLine().find("Caller             tblUsers ErrCode  8579"), std::string::npos)
      << LastLogLine();
}

TEST_F(UdbRaiseTest, EveryRaiseIsLogged) {
  // Three identical raises add three lines, because logging does not de-duplicate.
  for (int i = 0; i < 3; ++i) Catch([] { UdbRaise(UdbErr::CannotOpenFile, "TDiskMgr.Open"); });
  EXPECT_EQ(TDBLogger::Instance().LineCount(), 3u);
}

TEST(UdbAssertTest, AssertionCarriesUnitAndLine) {
// The macro reads UDB_UNIT where it is expanded, so defining it just before the use sets the unit
// the assertion carries.
#define UDB_UNIT "udbTestUnit"
  try {
    UDB_ASSERT(1 + 1 == 3, "arithmetic broke");
    // Reached only when the macro did not throw.
    FAIL() << "no assertion raised";
  } catch (const EUdbAssertion& e) {
    EXPECT_EQ(e.Unit(), "udbTestUnit");
    EXPECT_GT(e.Line(), 0);
    EXPECT_NE(std::string(e.what()).find("arithmetic broke"), std::string::npos);
  }
#undef UDB_UNIT
}

// ---------------------------------------------------------------------------
// TDBLogger (a private instance: these tests don't touch the process logger)

TEST(TDBLoggerTest, LineLayoutIsStampNameMessage) {
  TDBLogger log;
  log.Log("Ctx", "hello");
  ASSERT_EQ(log.LineCount(), 1u);
  std::string line = log.Lines()[0];
  // "%10s; %30s : %s"
  std::string tail = std::string(27, ' ') + "Ctx : hello";
  ASSERT_GT(line.size(), tail.size() + 2);
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  EXPECT_EQ(line.substr(line.size() - tail.size() - 2, 2), "; ");
  // The stamp is the current local date and time in the locale's formats.
  std::string stamp = line.substr(0, line.size() - tail.size() - 2);
  EXPECT_GE(stamp.size(), 10u);
  base::TDateTime logged = 0;
  ASSERT_TRUE(base::TryStrToDateTime(stamp, logged)) << stamp;
  EXPECT_LT(std::abs(base::Now() - logged), 2.0 / 1440) << stamp;
}

TEST(TDBLoggerTest, KeepsAtMost501LinesDroppingTheOldest) {
  TDBLogger log;
  for (int i = 0; i < 500; ++i) log.Log("n", std::to_string(i));
  EXPECT_EQ(log.LineCount(), 500u);
  // Lines are trimmed only while more than 500 are present, so at exactly 500 nothing goes and the
  // count reaches 501.
  log.Log("n", "500");  // 500 present: nothing dropped
  EXPECT_EQ(log.LineCount(), 501u);
  // With 501 present, line "0" is dropped before "501" is added, so the front becomes "1".
  log.Log("n", "501");  // 501 present: the oldest goes
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 501u);
  EXPECT_TRUE(lines.front().ends_with(" : 1"));
  EXPECT_TRUE(lines.back().ends_with(" : 501"));
}

TEST(TDBLoggerTest, CountersStartAtZeroAndAccumulate) {
  TDBLogger log;
  EXPECT_EQ(log.Counter("reads"), 0);
  log.Count("reads");
  log.Count("reads", 4);
  // A negative increment is accepted, and the first Count of a name sets it to that increment.
  log.Count("writes", -2);
  EXPECT_EQ(log.Counter("reads"), 5);
  EXPECT_EQ(log.Counter("writes"), -2);
  // Clear empties both the lines and the counters.
  log.Clear();
  EXPECT_EQ(log.Counter("reads"), 0);
  EXPECT_EQ(log.LineCount(), 0u);
}

TEST(TDBLoggerTest, ConcurrentLoggingAndCountingLosesNothing) {
  TDBLogger log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log] {
      for (int i = 0; i < 100; ++i) {
        log.Log("thread", "line");
        log.Count("hits");
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(log.Counter("hits"), 400);
  EXPECT_EQ(log.LineCount(), 400u);
}

TEST(TDBLoggerTest, SavesLinesToTheLogFileWhenDestroyed) {
  std::random_device rd;
  // A random suffix keeps concurrent runs from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("q_udblog_" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  auto file = dir / "engine.log";
  {
    TDBLogger log;
    log.SetLogFileName(file.string());
    log.Log("A", "first");
    log.Log("B", "second");
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  in.close();
  // The directory is removed before the assertions, so a failing ASSERT does not leave it behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("A : first"));
  EXPECT_TRUE(lines[1].ends_with("B : second"));
}

// ---------------------------------------------------------------------------
// Error table

TEST(UdbErrorTableTest, Has318EntriesWithFallbacksAtBothEnds) {
  // 316 real codes, with the fallback at index 0 and again at index 317.
  ASSERT_EQ(UdbErrorTableSize(), 318);
  for (int index : {0, 317}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(UdbErrorTableEntry(index).Code, 0xFFFF);
    EXPECT_STREQ(UdbErrorTableEntry(index).Message, "Error code unknown");
  }
  std::set<int> codes;
  for (int i = 1; i <= 316; ++i) codes.insert(UdbErrorTableEntry(i).Code);
  // 316 distinct values in the set prove that no real code repeats.
  EXPECT_EQ(codes.size(), 316u) << "a code appears twice";
  EXPECT_EQ(codes.count(0xFFFF), 0u);
}

TEST(UdbErrorTableTest, GroupsComeInTheirOrderEachAscending) {
  struct Group {
    int HighByte;
    int Count;
    int First;
    int Last;
  };
  // Rows follow table order, giving the high byte, entry count, first code and last code; the
  // counts sum to 316. The last row returns to high byte 0x25, so codes ascend only within a
  // group, not across the table.
  const Group groups[] = {
      {0x21, 14, 0x2101, 0x2186}, {0x22, 11, 0x2201, 0x220B}, {0x23, 9, 0x2301, 0x2309},
      {0x24, 7, 0x2401, 0x2480},  {0x25, 37, 0x2501, 0x2586}, {0x26, 23, 0x2601, 0x2617},
      {0x27, 96, 0x2701, 0x278D}, {0x28, 21, 0x2801, 0x2817}, {0x29, 9, 0x2901, 0x2980},
      {0x2A, 21, 0x2A01, 0x2A80}, {0x2B, 36, 0x2B01, 0x2B6A}, {0x2C, 14, 0x2C01, 0x2C0E},
      {0x2F, 9, 0x2F01, 0x2F09},  {0x33, 6, 0x3301, 0x3306},  {0x25, 3, 0x25AD, 0x25B8},
  };
  // Index 0 holds the fallback, so the real entries begin at 1.
  int index = 1;
  for (const auto& g : groups) {
    SCOPED_TRACE(testing::Message() << "group starting 0x" << std::hex << g.First);
    ASSERT_LE(index + g.Count - 1, 316);
    EXPECT_EQ(UdbErrorTableEntry(index).Code, g.First);
    EXPECT_EQ(UdbErrorTableEntry(index + g.Count - 1).Code, g.Last);
    for (int i = index; i < index + g.Count; ++i) {
      // Shifting right by 8 keeps the high byte; for example, 0x2586 >> 8 = 0x25.
      EXPECT_EQ(UdbErrorTableEntry(i).Code >> 8, g.HighByte) << "entry " << i;
      if (i > index) {
        EXPECT_GT(UdbErrorTableEntry(i).Code, UdbErrorTableEntry(i - 1).Code);
      }
    }
    index += g.Count;
  }
  // 1 + 316 = 317, so the groups cover every real entry and end just before the trailing fallback.
  EXPECT_EQ(index, 317);
}

TEST(UdbErrorTableTest, CodesMapToTheirExactMessages) {
  struct Case {
    int Code;
    const char* Message;
  };
  // Messages are compared byte for byte, so misspellings, doubled blanks, trailing blanks and
  // empty texts are all part of the expected output.
  const Case cases[] = {
      {0x2101, "Cannot open the requested file"},
      {0x2103, "Data structure corruption"},
      {0x2185, "There was an unexpected internal error in the database engine"},
      {0x220B, "Language driver not found"},
      {0x2309, "Index is in a foreign format - import first"},
      {0x2480, "File copy failed"},
      {0x2501, "Not enough Memory for this op "},
      {0x251B, "Pathname is too long for a Paradox 5.0 or less table "},
      {0x251E, "Not enough shared Memory for this operation "},
      {0x2580, "The database file size limit has been reached"},
      {0x2586, "The field length is invalid"},
      {0x260F, "Detail Tables exist ( cannot delete, rename ... ) "},
      {0x2613, "Cannot make a master a detail of another table if its details are not empty. "},
      {0x2617, "Expr val check failed "},
      {0x2716, "Invalid array of  val. check descriptors"},
      {0x273C, "Requested alias in not open"},
      {0x2734, "Bad user name or password"},
      {0x278D, "The generator name is invalid"},
      {0x2801, ""},
      {0x2809, "The requested lock could not be obtained. The request timed out"},
      {0x2817, ""},
      {0x2901, "Not sufficient field  rights for operation"},
      {0x2980, "You do not have the privilege/s required to perform this function"},
      {0x2A12, "Invalid use of keyword."},
      {0x2B27, "Unkown | illegal error from rtl"},
      {0x2B32, "Share viol, ext. err 0x20"},
      {0x2C05, ""},
      {0x2C0E, "0x0e SQL Server not found"},
      {0x2F09, "Higher database level required"},
      {0x3301, "File already exsits"},
      {0x25AD, "SQL Error"},
      {0x25B8, "Subquery result set returned multiple columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.Code);
    const TUdbErrorEntry& e = UdbFindErrorEntry(c.Code);
    EXPECT_EQ(e.Code, c.Code);
    EXPECT_STREQ(e.Message, c.Message);
  }
}

TEST(UdbErrorTableTest, UnknownCodesFindEntryZero) {
  // 0xFFFF is the fallback's own code, and 0x12101 shares its low 16 bits with 0x2101 yet must not
  // match it.
  for (int code : {0x1234, 0xFFFF, 0, -1, 0x12101}) {
    SCOPED_TRACE(code);
    // Comparing addresses requires entry 0 itself, not the equal fallback at index 317.
    EXPECT_EQ(&UdbFindErrorEntry(code), &UdbErrorTableEntry(0));
  }
}

}  // namespace
}  // namespace udb
