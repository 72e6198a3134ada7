// libFuzzer target: a sound database damaged where the engine trusts it, then
// used as `udb` uses it.
//
// Random bytes rarely get past the checksums and the parsers to the values
// the engine builds on, so the input here is not the file: it drives a short
// list of edits of a sound database made once at start-up (two user tables,
// "people" with fields of every kind, two indexes, records with memos of one
// and several blocks, and "other"):
//   - the stored definition text of "people": a property line of the table,
//     a field, a key field or an index given a boundary value (0, -1, near
//     2^31, the record size, a page size, another field's name ...), or
//     dropped;
//   - items of its table header (free-list heads of records and blobs, index
//     roots and depths, counters), of the global header (map, free-list heads
//     of the header and index stores) and the slots of both table-header
//     directories, set to addresses of every kind (fixed area, map page,
//     pages of each owner, just past a block, past the end, misaligned) or
//     to boundary numbers;
//   - the free-run header (next, count) of a block a free-list head names;
//   - a few raw bytes of the table's pages.
// The damaged file is then used through the database and table components:
// every record read with every field (dump), a record added with a memo
// (insert), the first record changed and the last deleted, a filter, and an
// integrity check. Engine refusals are expected (FuzzSupport.h); crashes,
// undefined behaviour, leaks and hangs are the faults looked for, and so is a
// write that lands where no table operation may write: the database and
// security headers and both directories are compared before and after.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "udb/common/udbEndian.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbDatabase.h"
#include "udb/database/udbIntegrity.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbCatalogueTestSupport.h"

namespace {

using namespace udb;

std::string ScratchDir() {
  std::error_code ec;
  std::filesystem::path dir = "/dev/shm";
  if (!std::filesystem::is_directory(dir, ec) || access(dir.c_str(), W_OK) != 0)
    dir = std::filesystem::temp_directory_path();
  return (dir / ("quillory_dbstruct_" + std::to_string(getpid()))).string();
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void AddField(TTableDef& def, const char* name, TFieldType type, int size = 0) {
  def.InternalFields.Add(name, type, size);
}

void AddIndex(TTableDef& def, const char* name, const char* field, bool caseInsensitive) {
  TInternalIndexDef index;
  index.IndexName = name;
  def.InternalIndexDefs.push_back(index);
  TKeyFieldItem key;
  key.FieldName = field;
  key.IndexName = name;
  key.CaseInsensitive = caseInsensitive;
  def.KeyFields.push_back(key);
}

// The sound database and what the edits aim at.
struct TSeed {
  std::string Dir;
  std::string Path;       // the working copy
  std::string Text;       // stored definition text of "people"
  std::vector<std::uint8_t> Bytes;            // the file with the definition as stored
  std::vector<std::int64_t> Addresses;        // interesting values for addresses
  TUdbAddress PeopleHeader = 0;
  std::vector<std::string> Lines;             // lines of Text

  void Build() {
    Dir = ScratchDir();
    std::filesystem::create_directories(Dir);
    Path = Dir + "/work.qyd";
    const std::string seed = Dir + "/seed.qyd";
    std::filesystem::remove(seed);
    UdbCreateDatabase(seed, {});
    {
      TUdbStorage storage;
      storage.Open(seed, {});
      TTableDef people;
      people.TableName = "people";
      AddField(people, "Id", ftInteger);
      AddField(people, "Name", ftString, 21);
      AddField(people, "Born", ftDate);
      AddField(people, "At", ftTime);
      AddField(people, "Stamp", ftDateTime);
      AddField(people, "Amount", ftCurrency);
      AddField(people, "Flag", ftBoolean);
      AddField(people, "Small", ftSmallint);
      AddField(people, "Count", ftWord);
      AddField(people, "Raw", ftBytes, 6);
      AddField(people, "Auto", ftAutoInc);
      AddField(people, "Notes", ftMemo);
      AddIndex(people, "ixId", "Id", false);
      AddIndex(people, "ixName", "Name", true);
      people.DefaultBlobSize = 64;
      UdbAddTable(storage, people);
      TTableDef other;
      other.TableName = "other";
      AddField(other, "Code", ftInteger);
      AddField(other, "Text", ftMemo);
      AddIndex(other, "ixCode", "Code", false);
      UdbAddTable(storage, other);
      Text = testing::StoredDefinitionText(storage, "people");
      PeopleHeader = storage.UserDefs().HeaderMgr()->HeaderAddressOf(1);
    }
    {
      TUdbDataBase db;
      db.SetDataBaseName(seed);
      db.Open();
      TUdbTable people;
      people.SetDataBase(&db);
      people.SetTableName("people");
      people.Open();
      for (int id = 1; id <= 60; ++id) {
        people.Append();
        people.FieldByName("Id")->SetAsInteger(id * 7 % 61);
        people.FieldByName("Name")->SetAsString("person " + std::to_string(id));
        people.FieldByName("Born")->SetAsFloat(30000 + id);
        people.FieldByName("At")->SetAsFloat(id / 100.0);
        people.FieldByName("Amount")->SetAsFloat(id * 1.25);
        people.FieldByName("Flag")->SetAsBoolean(id % 2 == 0);
        people.FieldByName("Small")->SetAsInteger(-id);
        people.FieldByName("Count")->SetAsInteger(id);
        if (id % 3 == 0) people.FieldByName("Notes")->SetAsString(std::string(static_cast<std::size_t>(id * 5), 'n'));
        people.Post();
      }
      // A few holes: free runs in the record and blob stores.
      people.First();
      for (int i = 0; i < 5 && !people.Eof(); ++i) {
        people.Delete();
        people.Next();
      }
      TUdbTable other;
      other.SetDataBase(&db);
      other.SetTableName("other");
      other.Open();
      for (int code = 1; code <= 5; ++code) {
        other.Append();
        other.FieldByName("Code")->SetAsInteger(code);
        other.FieldByName("Text")->SetAsString(std::string(100, 'o'));
        other.Post();
      }
    }
    Bytes = ReadFile(seed);
    for (std::size_t start = 0, end; start < Text.size(); start = end + 1) {
      end = Text.find('\n', start);
      if (end == std::string::npos) end = Text.size();
      Lines.push_back(Text.substr(start, end - start));
    }

    // Addresses of every kind: the first and last page of each owner in the
    // map, a block inside them, the fixed structures, the ends of the file.
    std::map<std::uint16_t, std::vector<TUdbAddress>> pagesByOwner;
    const std::size_t pages = Bytes.size() / UdbPageSize;
    const std::uint8_t* map = Bytes.data() + 20480;
    for (std::size_t n = 0; n < pages && n < 2038; ++n) {
      const std::uint16_t entry = GetLE16(map + 20 + 2 * n);
      if (entry != 0) pagesByOwner[entry].push_back(static_cast<TUdbAddress>(n * UdbPageSize));
    }
    Addresses = {0, 1, -1, 16, 254, 768, 1024, 1040, 4096, 4100, 12288, 12296, 20480, 20488,
                 static_cast<std::int64_t>(Bytes.size()), static_cast<std::int64_t>(Bytes.size()) - 16,
                 static_cast<std::int64_t>(Bytes.size()) + 4096, 0x7FFFFFFF, 0x7FFFFFB0, 0x80000000LL,
                 0xFFFFFFF0LL};
    for (const auto& [owner, list] : pagesByOwner) {
      for (TUdbAddress a : {list.front(), list.back()}) {
        Addresses.push_back(a);
        Addresses.push_back(a + 64);
        Addresses.push_back(a + 63);
        Addresses.push_back(a + 4096 - 16);
      }
    }
    Addresses.push_back(PeopleHeader);
    Addresses.push_back(PeopleHeader + 256);
  }
};

TSeed& Seed() {
  static TSeed* seed = [] {
    auto* s = new TSeed;
    s->Build();
    return s;
  }();
  return *seed;
}

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchDir(), ec);
}

std::int64_t BoundaryNumber(FuzzedDataProvider& in) {
  static const std::int64_t kNumbers[] = {0, 1, -1, 2, 7, 8, 9, 13, 14, 15, 16, 17, 255, 256, 257,
                                          500, 501, 4095, 4096, 4097, 65535, 65536, 1048576, 1048577,
                                          0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x7FFFFFB0, -0x80000000LL,
                                          1431655765};
  if (in.ConsumeBool()) return kNumbers[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNumbers) - 1)];
  return in.ConsumeIntegral<std::int32_t>();
}

// One edit of a definition line "  Name = value".
std::string EditLine(FuzzedDataProvider& in, const std::string& line) {
  const std::size_t eq = line.find(" = ");
  if (eq == std::string::npos) return line;
  const std::string head = line.substr(0, eq + 3);
  const std::string value = line.substr(eq + 3);
  static const char* kWords[] = {"True", "False", "ftString", "ftInteger", "ftBlob", "ftMemo", "ftBytes",
                                 "ftBoolean", "ftFloat", "ftDate", "ftTime", "ftAutoInc", "ftUnknown",
                                 "soASCII", "encWeak", "encStrong", "ikMinStringLen", "dcZLib"};
  static const char* kStrings[] = {"''", "'Id'", "'Name'", "'Notes'", "'Raw'", "'ixId'", "'ixName'", "'people'",
                                   "'other'", "'$MSTRTBLUSER'", "'Nobody'"};
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: {  // a number, near the value or a boundary
      std::int64_t n = 0;
      try {
        n = std::stoll(value);
      } catch (...) {
      }
      const std::int64_t v = in.ConsumeBool() ? n + in.ConsumeIntegralInRange<std::int64_t>(-20, 20) : BoundaryNumber(in);
      return head + std::to_string(v);
    }
    case 1:
      return head + kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
    case 2:
      return head + kStrings[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kStrings) - 1)];
    default:
      return "";  // the line is dropped
  }
}

void Put32(std::vector<std::uint8_t>& bytes, std::int64_t at, std::uint32_t v) {
  if (at >= 0 && static_cast<std::size_t>(at) + 4 <= bytes.size()) PutLE32(bytes.data() + at, v);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::int64_t at) {
  return at >= 0 && static_cast<std::size_t>(at) + 4 <= bytes.size() ? GetLE32(bytes.data() + at) : 0;
}

std::uint32_t AnyAddress(FuzzedDataProvider& in, const TSeed& seed) {
  if (in.ConsumeProbability<float>() < 0.8f) {
    const std::int64_t a = seed.Addresses[in.ConsumeIntegralInRange<std::size_t>(0, seed.Addresses.size() - 1)];
    return static_cast<std::uint32_t>(a + (in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<std::int64_t>(-8, 8)));
  }
  return static_cast<std::uint32_t>(BoundaryNumber(in));
}

// Edits of the file's bytes: headers, directories, free runs, raw bytes.
void EditBytes(FuzzedDataProvider& in, const TSeed& seed, std::vector<std::uint8_t>& bytes) {
  const int edits = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < edits && in.remaining_bytes() > 0; ++i) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
      case 0: {  // an item of the table header of "people"
        static const int kItems[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 48, 52, 54, 58};
        const int item = kItems[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kItems) - 1)];
        if (item == 52 || item == 58) {
          const auto depth = static_cast<std::uint16_t>(in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 40) : BoundaryNumber(in));
          if (static_cast<std::size_t>(seed.PeopleHeader) + item + 2 <= bytes.size())
            PutLE16(bytes.data() + seed.PeopleHeader + item, depth);
        } else {
          Put32(bytes, seed.PeopleHeader + item, AnyAddress(in, seed));
        }
        break;
      }
      case 1: {  // an item of the global header
        static const int kItems[] = {16, 20, 24, 28, 32, 36};
        Put32(bytes, 1024 + kItems[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kItems) - 1)],
              in.ConsumeBool() ? AnyAddress(in, seed) : static_cast<std::uint32_t>(BoundaryNumber(in)));
        break;
      }
      case 2: {  // a directory slot (identifier or header address)
        const std::int64_t directory = in.ConsumeBool() ? 4096 : 12288;
        const std::int64_t slot = directory + 8 * in.ConsumeIntegralInRange(0, 4) + (in.ConsumeBool() ? 4 : 0);
        Put32(bytes, slot, in.ConsumeBool() ? AnyAddress(in, seed) : static_cast<std::uint32_t>(BoundaryNumber(in)));
        break;
      }
      case 3: {  // the free run a free-list head names: next and count
        static const std::int64_t kHeads[] = {12, 24};
        const std::int64_t head = in.ConsumeBool()
                                      ? Get32(bytes, seed.PeopleHeader + kHeads[in.ConsumeIntegralInRange(0, 1)])
                                      : Get32(bytes, 1024 + 36);
        Put32(bytes, head + (in.ConsumeBool() ? 8 : 12),
              in.ConsumeBool() ? AnyAddress(in, seed) : static_cast<std::uint32_t>(BoundaryNumber(in)));
        break;
      }
      case 4: {  // a map entry of a page past the fixed area
        const std::size_t pages = bytes.size() / UdbPageSize;
        if (pages <= 6) break;
        const std::size_t page = in.ConsumeIntegralInRange<std::size_t>(5, std::min<std::size_t>(pages - 1, 2037));
        static const std::uint16_t kEntries[] = {0, 1, 2, 0x8000, 0x19, 0x18, 0x1A, 0x29, 0x28, 0x4009, 0xFFFF};
        if (20480 + 20 + 2 * page + 2 <= bytes.size())
          PutLE16(bytes.data() + 20480 + 20 + 2 * page,
                  kEntries[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEntries) - 1)]);
        break;
      }
      default: {  // raw bytes somewhere past the fixed area
        if (bytes.size() <= 20480) break;
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(20480, bytes.size() - 1);
        bytes[at] = in.ConsumeIntegral<std::uint8_t>();
        break;
      }
    }
  }
}

// Everything the tool does with a table.
void UseDatabase(const std::string& path) {
  quillory_fuzz::RunGuarded([&] {
    TUdbDataBase db;
    db.SetDataBaseName(path);
    db.SetLockRetryMaximum(1);
    db.SetLockRetryInterval(1);
    db.Open();
    TUdbTable people;
    people.SetDataBase(&db);
    people.SetTableName("people");
    people.Open();
    quillory_fuzz::RunGuarded([&] {  // dump
      int n = 0;
      for (people.First(); !people.Eof() && n < 200; people.Next(), ++n)
        for (int f = 0; f < people.FieldCount(); ++f)
          quillory_fuzz::RunGuarded([&] { (void)people.Fields()[f]->AsString(); });
    });
    quillory_fuzz::RunGuarded([&] {  // insert
      people.Append();
      quillory_fuzz::RunGuarded([&] {
        people.FieldByName("Id")->SetAsInteger(1000);
        people.FieldByName("Name")->SetAsString("inserted");
        people.FieldByName("Notes")->SetAsString(std::string(300, 'i'));
        people.Post();
      });
      if (people.State() != dsBrowse) people.Cancel();
    });
    quillory_fuzz::RunGuarded([&] {  // update
      people.First();
      people.Edit();
      quillory_fuzz::RunGuarded([&] {
        people.FieldByName("Name")->SetAsString("changed");
        people.FieldByName("Notes")->SetAsString(std::string(200, 'c'));
        people.Post();
      });
      if (people.State() != dsBrowse) people.Cancel();
    });
    quillory_fuzz::RunGuarded([&] {  // delete
      people.Last();
      people.Delete();
    });
    quillory_fuzz::RunGuarded([&] {  // filter
      people.SetFilter("Id > 3 AND Name LIKE 'person 1%' OR At = '00:14:24'");
      people.SetFiltered(true);
      (void)people.RecordCount();
    });
  });
  quillory_fuzz::RunGuarded([&] { (void)UdbCheckIntegrity(path); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(RemoveScratch);
  (void)Seed();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSeed& seed = Seed();
  FuzzedDataProvider in(data, size);
  TDBLogger::Instance().Clear();

  // 1. The definition text, stored through the engine as it is.
  std::vector<std::uint8_t> bytes = seed.Bytes;
  const int lineEdits = in.ConsumeIntegralInRange(0, 3);
  if (lineEdits > 0) {
    std::vector<std::string> lines = seed.Lines;
    for (int i = 0; i < lineEdits; ++i) {
      std::string& line = lines[in.ConsumeIntegralInRange<std::size_t>(0, lines.size() - 1)];
      line = EditLine(in, line);
    }
    std::string text;
    for (const std::string& line : lines)
      if (!line.empty()) text += line + "\n";
    WriteFile(seed.Path, bytes);
    const bool stored = quillory_fuzz::RunGuarded([&] {
      TUdbStorage storage;
      storage.Open(seed.Path, {});
      testing::RewriteStoredDefinitionText(storage, "people", text);
    });
    if (!stored) return 0;
    bytes = ReadFile(seed.Path);
  }

  // 2. Headers, directories, free runs, raw bytes.
  EditBytes(in, seed, bytes);
  if (bytes.size() >= UdbDatabaseHeaderSize) PutLE32(bytes.data() + 250, ComputeDatabaseHeaderCrc(bytes.data()));
  WriteFile(seed.Path, bytes);

  // 3. Use it; the database and security headers and the directories are
  //    no table operation's to write.
  UseDatabase(seed.Path);
  const std::vector<std::uint8_t> after = ReadFile(seed.Path);
  for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, 1024}, {4096, 20480}}) {
    if (after.size() < to || bytes.size() < to) continue;
    if (!std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to),
                    after.begin() + static_cast<std::ptrdiff_t>(from))) {
      std::fprintf(stderr, "a table operation wrote into bytes %zu-%zu\n", from, to - 1);
      std::abort();
    }
  }
  std::remove((seed.Path.substr(0, seed.Path.size() - 4) + "_qyd.lck").c_str());
  return 0;
}
