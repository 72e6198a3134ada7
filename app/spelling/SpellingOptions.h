#pragma once
// The user's spelling preferences, kept in the program's settings (group
// "Spelling") rather than in the journal file: they belong to the person at
// this computer, like the learned words.
//
//   key                        type  default  meaning
//   Spelling/IgnoreUppercase   bool  true     words written all in capitals
//                                             ("NASA") are not checked
//   Spelling/IgnoreWithNumbers bool  true     words holding a digit ("mp3")
//                                             are not checked
//   Spelling/LiveChecking      bool  true     misspellings are underlined as
//                                             the user types
class QSettings;

struct TSpellingOptions {
  bool IgnoreUppercase = true;
  bool IgnoreWithNumbers = true;
  bool LiveChecking = true;

  // Reads the three keys; a missing key keeps its default.
  static TSpellingOptions Load(QSettings& settings);
  // Writes the three keys (the caller syncs when it wants them on disk now).
  void Save(QSettings& settings) const;

  bool operator==(const TSpellingOptions&) const = default;
};
