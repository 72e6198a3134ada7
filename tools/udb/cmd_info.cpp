// udb info FILE: header fields, security level, page count, map pages,
// pages by owner and usage, free pages. Reads everything through TDiskMgr;
// every structure is validated before use, so a damaged file ends in an
// engine error.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

#include "tools/udb/UdbCli.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbDisk.h"

namespace udbcli {

namespace {

// Eight upper-case hexadecimal digits after "0x", e.g. 255 gives "0x000000FF"; the buffer holds
// those ten characters and the terminator.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// The stored creator text ("NT:  2.10.0.19045 Service Pack 1", "XX:  0.6.1.0
// Linux") in words: "Windows NT 10.0 (build 19045) Service Pack 1",
// "Linux 6.1.0". A text of another shape is shown as stored.
std::string ReadableCreatorOS(const std::string& stored) {
  const std::size_t colon = stored.find(':');
  if (colon == std::string::npos) return stored;
  const std::string prefix = stored.substr(0, colon);
  int platform = 0, major = 0, minor = 0, build = 0, used = 0;
  // %n records how many characters the four numbers and their blanks took and does not count
  // toward the result, so 4 means all numbers were read; for "NT:  2.10.0.19045 Service Pack 1"
  // that is platform 2, major 10, minor 0, build 19045.
  if (std::sscanf(stored.c_str() + colon + 1, " %d.%d.%d.%d%n", &platform, &major, &minor, &build, &used) != 4)
    return stored;
  std::string rest = stored.substr(colon + 1 + static_cast<std::size_t>(used));
  const std::size_t first = rest.find_first_not_of(' ');
  // A remainder of only blanks becomes empty.
  rest = first == std::string::npos ? std::string() : rest.substr(first);
  std::ostringstream out;
  if (prefix == "NT" || prefix == "Win") {
    // The first number is read but not shown; the example above gives "Windows NT 10.0 (build
    // 19045) Service Pack 1".
    out << (prefix == "NT" ? "Windows NT " : "Windows ") << major << "." << minor << " (build " << build << ")";
    if (!rest.empty()) out << " " << rest;
  } else {
    out << (rest.empty() ? std::string("unknown system") : rest) << " " << major << "." << minor << "." << build;
  }
  return out.str();
}

}  // namespace

int RunInfo(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {});
  a.ExpectPositionals(1, "FILE");
  const std::string& path = a.Positionals()[0];

  udb::TDiskMgr disk;
  // Set before Open, so the report never needs write access to the file.
  disk.SetReadOnly(true);
  disk.Open(path);
  udb::TDatabaseHeader header = disk.ReadDatabaseHeader();

  // Printed only once everything was read: a damaged file gives an error, not half a report.
  std::ostringstream out;
  const std::int64_t fileSize = disk.FileSize();
  const std::int64_t pageSize = disk.PageSize();
  // Rounded up, so a partial last page counts: 10000 bytes with 4096-byte pages gives 3 pages.
  const std::int64_t filePages = (fileSize + pageSize - 1) / pageSize;

  out << "File: " << path << "\n";
  out << "File size: " << fileSize << " bytes (" << filePages << " pages of " << pageSize << ")\n";
  out << "Database name: " << header.DatabaseName << "\n";
  out << "Format version: " << header.FormatVersion << "\n";
  out << "Creator OS: " << ReadableCreatorOS(header.CreatorOS);
  // The stored text is added only when ReadableCreatorOS rewrote it, so a text of another shape
  // appears once.
  if (ReadableCreatorOS(header.CreatorOS) != header.CreatorOS) out << " (stored as \"" << header.CreatorOS << "\")";
  out << "\n";
  out << "Creator user: " << header.CreatorUser << "\n";
  out << "Creation date: " << FormatDayCount(header.CreationDate) << "\n";
  out << "Default sort order: "
      << (header.DefaultSortOrder == udb::soANSI    ? "ansi"
          : header.DefaultSortOrder == udb::soASCII ? "ascii"
                                                    : "unknown")
      << " (" << static_cast<int>(header.DefaultSortOrder) << ")\n";
  out << "Security level: " << header.SecurityLevel
      << (header.SecurityLevel == 0   ? " (plain)"
          : header.SecurityLevel == 1 ? " (encrypted)"
                                      : " (encrypted, users and privileges)")
      << "\n";
  out << "Header CRC: " << Hex(header.HeaderCRC) << " (ok)\n";
  if (header.SecurityLevel > 0) {
    udb::TSecurityHeader security = disk.ReadSecurityHeader();
    out << "Security header CRC: " << Hex(security.SecurityCRC) << " (ok)\n";
    // Compared only when a key was supplied; a wrong key is reported, not treated as an error.
    if (global.HasKey)
      out << "Master key: "
          << (security.MasterKeyDigest == udb::MasterKeyDigest(global.Key) ? "correct" : "incorrect")
          << "\n";
  }

  // Map first (it validates the chain under the header lock), then the
  // global header items as read by that lock.
  std::map<std::uint16_t, std::int64_t> owned;  // owner code -> pages
  std::vector<udb::TUdbAddress> mapAddresses;
  std::int64_t freePages = 0, unusedPages = 0, beyondEnd = 0;
  disk.ForEachMapPage([&](const udb::TMapPageView& map) {
    mapAddresses.push_back(map.Address);
    for (int i = 0; i < udb::TMapPageMgr::EntriesPerMap; ++i) {
      // Map pages hold consecutive runs of entries: entry i of the map page with sequence s
      // describes page s * EntriesPerMap + i.
      std::int64_t pageNo = static_cast<std::int64_t>(map.Sequence) * udb::TMapPageMgr::EntriesPerMap + i;
      std::uint16_t v = udb::TMapPageMgr::Entry(map.Page, i);
      // Entries for pages beyond the file's size are counted only when set, since such a page
      // cannot exist.
      if (pageNo >= filePages) {
        if (v != 0) ++beyondEnd;
        continue;
      }
      // Zero marks a page never handed out; any other non-free code is an owner code, tallied per
      // code.
      if (v == 0) ++unusedPages;
      else if (udb::TMapPageMgr::IsFreeEntry(v)) ++freePages;
      else ++owned[v];
    }
  });
  std::int64_t mapped = static_cast<std::int64_t>(mapAddresses.size()) * udb::TMapPageMgr::EntriesPerMap;
  // The file can outgrow what the map pages cover; the difference is reported, clamped to zero
  // when the map covers more.
  std::int64_t unmapped = filePages > mapped ? filePages - mapped : 0;

  out << "Global header:\n";
  out << "  FreeMapHint: " << disk.GetHdrItem(udb::ghFreeMapHint) << "\n";
  out << "  FirstMapPage: " << disk.GetHdrItem(udb::ghFirstMapPage) << "\n";
  out << "  MapPageCount: " << disk.GetHdrItem(udb::ghMapPageCount) << "\n";
  out << "  UserHeaderFirstFree: " << disk.GetHdrItem(udb::ghUserHeaderFirstFree) << "\n";
  out << "  SystemHeaderFirstFree: " << disk.GetHdrItem(udb::ghSystemHeaderFirstFree) << "\n";
  out << "  IndexFirstFree: " << disk.GetHdrItem(udb::ghIndexFirstFree) << "\n";
  out << "Map pages: " << mapAddresses.size() << " (at";
  for (udb::TUdbAddress m : mapAddresses) out << " " << m;
  out << ")\n";
  out << "Pages by owner:\n";
  // std::map keeps owner codes in ascending order, so the lines come out sorted by code.
  for (const auto& [code, count] : owned) {
    const udb::TTableId table = udb::TMapPageMgr::EntryTable(code);
    const udb::TPageUsage usage = udb::TMapPageMgr::EntryUsage(code);
    const char* name = udb::PageUsageContents(usage);
    // A usage with no known name is shown by its number, e.g. "table 3, usage 9: 12".
    out << "  table " << table << ", " << (name ? name : "usage");
    if (!name) out << " " << static_cast<unsigned>(usage);
    out << ": " << count << "\n";
  }
  out << "Free pages: " << freePages << "\n";
  out << "Never handed out: " << unusedPages << "\n";
  if (unmapped > 0) out << "Pages past the map: " << unmapped << "\n";
  if (beyondEnd > 0) out << "Map entries past the end of the file: " << beyondEnd << "\n";
  // Closed before anything is written, so a failure while closing also leaves the report
  // unprinted.
  disk.Close();
  std::cout << out.str();
  return ExitOk;
}

}  // namespace udbcli
