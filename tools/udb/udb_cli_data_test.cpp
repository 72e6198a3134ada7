// Runs the built `udb` data commands (insert, import, dump, count, update,
// delete) on fresh files: round trips, value forms, filters and errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "udb/testsupport/udbDiskTestUtil.h"

namespace {

using udb::testing::TTempDir;

struct TRunResult {
  // Out and Err hold the whole of udb's standard output and standard error.
  int ExitCode = -1;  // -1: did not exit normally (crash)
  std::string Out, Err;
};

// The udb binary is looked up next to the running test executable through /proc/self/exe, a Linux
// path.
std::string UdbPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "udb").string();
}

// The whole file is read in binary mode, so CR bytes in udb's output are kept for the comparisons.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliDataTest : public ::testing::Test {
protected:
  // args are pasted into the shell command as they are, so the shell splits them and tests quote
  // values with spaces or quotes themselves. Each call overwrites out.txt and err.txt.
  TRunResult Run(const std::string& args) {
    std::string out = Dir.File("out.txt"), err = Dir.File("err.txt");
    std::string cmd = "'" + UdbPath() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    TRunResult r;
    // ExitCode stays -1 when std::system returns -1 or when udb did not exit normally, for example
    // when a signal killed it.
    if (status != -1 && WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  // Runs and expects success.
  std::string Ok(const std::string& args) {
    TRunResult r = Run(args);
    // EXPECT rather than ASSERT: a failure is recorded, and the test goes on with the output.
    EXPECT_EQ(r.ExitCode, 0) << args << "\n" << r.Err;
    return r.Out;
  }
  // Wraps a temp-dir path in single quotes for the shell.
  std::string Q(const std::string& name) { return "'" + Dir.File(name) + "'"; }
  void Write(const std::string& name, const std::string& content) {
    // Binary mode writes \r\n exactly as given.
    std::ofstream(Dir.File(name), std::ios::binary) << content;
  }
  // db.qyd with table "t" of the given fields and indexes.
  void CreateTable(const std::string& columns) {
    // Each test has its own TTempDir, so db.qyd is always a new database.
    Ok("create " + Q("db.qyd"));
    Ok("create-table " + Q("db.qyd") + " t " + columns);
  }
  TTempDir Dir;
};

// Fields of every type with values at the edges of their forms.
const char* kAllTypes =
    "--field Id:integer --field S:string:40 --field Sm:smallint --field W:word --field B:boolean"
    " --field F:float --field C:currency --field D:date --field T:time --field DT:datetime"
    " --field By:bytes:3 --field M:memo --field Bl:blob --field G:graphic --index pk:Id";

TEST_F(CliDataTest, ImportThenDumpGivesEveryValueFormBackUnchanged) {
  CreateTable(kAllTypes);
  // Rows are in ascending Id order, from -2147483648 up to 4, so a dump in pk order gives back the
  // input order byte for byte. Quoted fields hold a comma, doubled quotes, and a memo with CRLF
  // and LF line breaks inside.
  const std::string csv =
      "Id,S,Sm,W,B,F,C,D,T,DT,By,M,Bl,G\r\n"
      "-2147483648,tab\there,,,,1.7976931348623157e+308,1e-05,2000-02-29,00:00:00.010,"
      "0100-03-01 00:00:01,0x000000,x,0x0102030405060708090a,0x00\r\n"
      "1,plain,-32768,65535,true,0.1,12.50,0001-01-01,00:00:00,1899-12-29 06:00:00,0x000102,memo,0x00,0xff\r\n"
      "2,\"comma, \"\"quote\"\"\",32767,0,false,1e+20,-0.01,9999-12-31,23:59:59.999,"
      "2024-02-29 13:05:00.001,0xffffff,\"two\r\nlines\nand LF\",0xdeadbeef,\r\n"
      "3,Grüße 日本,0,1,,5e-324,100000.00,1899-12-30,12:00:00,1899-12-30 00:00:00,,,,\r\n"
      "4,,,,,-123456.789,0.0001,1970-01-01,,,,\"\"\"quoted memo\"\"\",,\r\n";
  Write("in.csv", csv);
  TRunResult r = Run("import " + Q("db.qyd") + " t " + Q("in.csv"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "imported 5 rows\n")) << r.Err;
  // The dump must repeat the CRLF row ends, the quoting and the empty fields for nulls exactly.
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t"), csv);
  EXPECT_EQ(Ok("count " + Q("db.qyd") + " t"), "5\n");
}

TEST_F(CliDataTest, HundredThousandRowsRoundTripByteForByteWithProgress) {
  CreateTable("--field Id:integer --field Name:string:24 --field Born:date --field Amount:float"
              " --field Active:boolean --index pk:Id --index ixName:Name");
  std::string csv = "Id,Name,Born,Amount,Active\r\n";
  csv.reserve(6000000);
  char line[160];
  // Ids rise from 1, so pk order is input order. The day is 1 + i % 28, never above 28, so every
  // generated date exists. For i = 4 the line is '4,name 031676,1954-05-05,-49996.25,false'.
  for (int i = 1; i <= 100000; ++i) {
    // Amounts with halves and quarters have short exact forms.
    std::snprintf(line, sizeof line, "%d,name %06d,%04d-%02d-%02d,%d.%s,%s\r\n", i, (i * 7919) % 1000000,
                  1950 + i % 70, 1 + i % 12, 1 + i % 28, i - 50000, (i % 4 == 0 ? "25" : "5"),
                  i % 3 == 0 ? "true" : "false");
    csv += line;
  }
  Write("big.csv", csv);
  TRunResult r = Run("import " + Q("db.qyd") + " t " + Q("big.csv"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Progress lines start with a carriage return, and the test expects one at 10000 rows.
  EXPECT_TRUE(Contains(r.Err, "\rimported 10000 rows")) << "progress while importing";
  EXPECT_TRUE(Contains(r.Err, "imported 100000 rows\n")) << "a final line";
  TRunResult dump = Run("dump " + Q("db.qyd") + " t");
  ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
  // Comparing with == inside EXPECT_TRUE reports only the two sizes on a mismatch, not two texts
  // of about six megabytes.
  EXPECT_TRUE(dump.Out == csv) << "dump differs from the imported CSV (sizes " << dump.Out.size() << " / "
                               << csv.size() << ")";
  EXPECT_EQ(Ok("count " + Q("db.qyd") + " t"), "100000\n");
}

TEST_F(CliDataTest, DumpFollowsTheIndexAndWritesJson) {
  CreateTable("--field Id:integer --field Name:string:20 --field Amount:float --field Note:memo"
              " --index pk:Id --index ixName:Name/ci");
  // The outer single quotes keep the shell from splitting the value; the C++ \n puts a real line
  // break at the end of the note.
  Ok("insert " + Q("db.qyd") + " t Id=2 Name=bob Amount=2.5 'Note=say \"hi\"\n'");
  Ok("insert " + Q("db.qyd") + " t Id=1 Name=Cleo");
  Ok("insert " + Q("db.qyd") + " t Id=3 Name=Ann Amount=-1e-07");
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t"),
            "Id,Name,Amount,Note\r\n1,Cleo,,\r\n2,bob,2.5,\"say \"\"hi\"\"\n\"\r\n3,Ann,-1e-07,\r\n");
  // ixName is case-insensitive, so bob sorts between Ann and Cleo; a case-sensitive order would
  // put bob last.
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t --index ixName --format json"),
            "[\n"
            "{\"Id\":3,\"Name\":\"Ann\",\"Amount\":-1e-07,\"Note\":null},\n"
            "{\"Id\":2,\"Name\":\"bob\",\"Amount\":2.5,\"Note\":\"say \\\"hi\\\"\\n\"},\n"
            "{\"Id\":1,\"Name\":\"Cleo\",\"Amount\":null,\"Note\":null}\n"
            "]\n");
  Ok("delete " + Q("db.qyd") + " t --where Id=1");
  Ok("delete " + Q("db.qyd") + " t --where Id=2");
  Ok("delete " + Q("db.qyd") + " t --where Id=3");
  // An empty table dumps as JSON with only the brackets.
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t --format json"), "[\n]\n");
}

TEST_F(CliDataTest, UpdateAndDeleteChangeEveryRecordTheWhereMatches) {
  CreateTable("--field Id:integer --field Grp:string:10 --field N:integer --index pk:Id --index ixN:N,Id");
  Write("in.csv", "Id,Grp,N\r\n1,a,10\r\n2,b,20\r\n3,a,30\r\n4,,40\r\n5,a,50\r\n");
  Ok("import " + Q("db.qyd") + " t " + Q("in.csv"));
  // N is a key of ixN: the update moves the records within that index.
  EXPECT_EQ(Ok("update " + Q("db.qyd") + " t --where Grp=a N=0 Grp=c"), "updated 3 records\n");
  EXPECT_EQ(Ok("update " + Q("db.qyd") + " t --where Grp=,N=40 Grp=null"), "updated 1 record\n")
      << "an empty value matches null";
  // A --where that matches nothing is no error: exit 0 and 0 records.
  EXPECT_EQ(Ok("update " + Q("db.qyd") + " t --where Grp=zz N=1"), "updated 0 records\n");
  // Record 4 holds the four-letter text 'null' set by the update, not a null, since a null dumps
  // as an empty CSV field.
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t"), "Id,Grp,N\r\n1,c,0\r\n2,b,20\r\n3,c,0\r\n4,null,40\r\n5,c,0\r\n");
  EXPECT_EQ(Ok("delete " + Q("db.qyd") + " t --where N=0,Grp=c"), "deleted 3 records\n");
  // ixN orders by N and then Id, so N 20 comes before N 40.
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t --index ixN"), "Id,Grp,N\r\n2,b,20\r\n4,null,40\r\n");
}

TEST_F(CliDataTest, DateFormatOptionShapesDatesInAndOut) {
  CreateTable("--field Id:integer --field D:date --field DT:datetime --index pk:Id");
  // --date-format stands before the command here and after it at the next dump; both places work.
  // '31/12/2023' is read day first.
  Ok("--date-format dd/mm/yyyy insert " + Q("db.qyd") + " t Id=1 D=31/12/2023 'DT=01/02/2024 10:00:00'");
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t"), "Id,D,DT\r\n1,2023-12-31,2024-02-01 10:00:00\r\n");
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t --date-format dd/mm/yyyy"),
            "Id,D,DT\r\n1,31/12/2023,01/02/2024 10:00:00\r\n");
}

TEST_F(CliDataTest, BadInputIsRefusedWithTheRightExitStatus) {
  // Name is string:5, so the seven-letter 'toolong' does not fit. Exit 2 marks usage errors and 1
  // engine or content errors; an empty Message matches any standard error.
  CreateTable("--field Id:integer --field Name:string:5 --field B:boolean --index pk:Id");
  Ok("insert " + Q("db.qyd") + " t Id=1 Name=a");
  struct TCase {
    std::string Args;
    int Exit;
    std::string Message;  // expected in standard error
  };
  Write("badvalue.csv", "Id,B\r\n2,true\r\n3,yes\r\n");
  // badcount has a row of 3 fields under a header of 2, badquote opens a quote it never closes,
  // and dupkey's second row repeats Id 1, which already exists.
  Write("badcount.csv", "Id,Name\r\n2,x,y\r\n");
  Write("badname.csv", "Id,Nope\r\n2,x\r\n");
  Write("badquote.csv", "Id,Name\r\n2,\"open\r\n");
  Write("dupkey.csv", "Id\r\n5\r\n1\r\n");
  const TCase cases[] = {
      {"insert " + Q("db.qyd") + " t Id=abc", 2, "'abc' is not an integer"},
      {"insert " + Q("db.qyd") + " t Id=99999999999", 2, "out of range"},
      {"insert " + Q("db.qyd") + " t Nope=1", 2, "no field 'Nope'"},
      {"insert " + Q("db.qyd") + " t Id", 2, "FIELD=VALUE"},
      {"insert " + Q("db.qyd") + " t Id=7 B=yes", 2, "true or false"},
      {"insert " + Q("db.qyd") + " t Id=1", 1, "Key violation"},
      {"insert " + Q("db.qyd") + " t Id=8 Name=toolong", 1, ""},
      {"insert " + Q("db.qyd") + " nosuch Id=1", 1, ""},
      {"insert " + Q("missing.qyd") + " t Id=1", 1, ""},
      {"update " + Q("db.qyd") + " t Id=3", 2, "--where"},
      {"delete " + Q("db.qyd") + " t", 2, "--where"},
      {"delete " + Q("db.qyd") + " t --where Id=1 --filter 'Id=1'", 2, ""},
      {"count " + Q("db.qyd") + " t --ci", 2, "needs --filter"},
      {"dump " + Q("db.qyd") + " t --format xml", 2, "csv or json"},
      {"dump " + Q("db.qyd") + " t --index nosuch", 1, ""},
      {"import " + Q("db.qyd") + " t " + Q("nofile.csv"), 2, "cannot open"},
      {"import " + Q("db.qyd") + " t " + Q("badvalue.csv"), 1, "badvalue.csv:3: field 'B'"},
      {"import " + Q("db.qyd") + " t " + Q("badcount.csv"), 1, ":2: 3 fields, the header has 2"},
      {"import " + Q("db.qyd") + " t " + Q("badname.csv"), 1, "no field 'Nope'"},
      {"import " + Q("db.qyd") + " t " + Q("badquote.csv"), 1, "not closed"},
      {"import " + Q("db.qyd") + " t " + Q("dupkey.csv"), 1, "Key violation"},
  };
  for (const TCase& c : cases) {
    // SCOPED_TRACE labels each failure with the arguments of its case.
    SCOPED_TRACE(c.Args);
    TRunResult r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
    EXPECT_TRUE(Contains(r.Err, c.Message)) << r.Err;
  }
  // An import is all or nothing: the good rows before a bad one are not
  // kept either; nothing changed.
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " t"), "Id,Name,B\r\n1,a,\r\n");
}

}  // namespace
