/*
 * Tests TfrmSpellCheck against a real Hunspell dictionary found in the default folders, and skips
 * when none is installed. The dialog is never exec()ed: each test calls Start() and the commands
 * directly. A handler collects the messages, and learned words go to a user dictionary in a
 * temporary folder. The expectations assume the dictionary rejects the made-up spellings and
 * suggests the listed corrections.
 */
#include "app/spelling/SpellCheckDialog.h"
#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellingPaths.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

namespace {

// Drives TfrmSpellCheck without showing it; its messages are collected.
class SpellCheckDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    const SpellingPaths::TFilePair files =
        SpellingPaths::FindHunspellDictionary(SpellingPaths::DefaultDictionaryFolders());
    if (!files.IsFound()) GTEST_SKIP() << "no en_US Hunspell dictionary installed";
    FChecker = std::make_unique<TSpellChecker>(
        TSpellCheckerConfig{files.First, files.Second, FTemp.filePath("tester_sp.dic")});
  }

  std::unique_ptr<TfrmSpellCheck> Dialog(int start) {
    auto dialog = std::make_unique<TfrmSpellCheck>(&FDocument, start, FChecker.get());
    dialog->SetMessageHandler([this](QMessageBox::Icon, const QString& text) { FMessages << text; });
    return dialog;
  }

  // Declared before FChecker, so the folder is destroyed after the checker that writes its user
  // dictionary file.
  QTemporaryDir FTemp;
  std::unique_ptr<TSpellChecker> FChecker;
  QTextDocument FDocument;
  QStringList FMessages;
};

// ChangeAll fixes both "Teh" and Change fixes only the first "colr". The second "colr" then starts
// at 23: the first line "The color is nice." has 18 characters plus its separator, and "The " adds
// 4.
TEST_F(SpellCheckDialogTest, ChangeIgnoreAndAddProduceTheExpectedText) {
  FDocument.setPlainText("Teh colr is nice.\nTeh colr, Qillory says.");
  auto dialog = Dialog(0);
  ASSERT_TRUE(dialog->Start());

  EXPECT_EQ(dialog->CurrentWord(), "Teh");
  EXPECT_TRUE(dialog->Suggestions().contains("The"));
  EXPECT_EQ(dialog->ChangeTo(), dialog->Suggestions().value(0));  // first suggestion offered
  dialog->SetChangeTo("The");
  dialog->ChangeAll();  // both "Teh"

  EXPECT_EQ(dialog->CurrentWord(), "colr");
  EXPECT_TRUE(dialog->Suggestions().contains("color"));
  dialog->SetChangeTo("color");
  dialog->Change();  // this one only

  EXPECT_EQ(dialog->CurrentWord(), "colr");
  EXPECT_EQ(dialog->CurrentRange().selectionStart(), 23);  // the second line's
  dialog->Ignore();

  EXPECT_EQ(dialog->CurrentWord(), "Qillory");
  // Add learns "Qillory"; no misspelled word is left, so the walk completes.
  dialog->Add();

  EXPECT_TRUE(dialog->IsComplete());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(FMessages, QStringList({"The spelling check is complete."}));
  EXPECT_EQ(FDocument.toPlainText(), "The color is nice.\nThe colr, Qillory says.");
  EXPECT_TRUE(FChecker->LearnedWords().contains("Qillory"));
  EXPECT_FALSE(FChecker->IsIgnored("colr"));  // Ignore is for one occurrence
}

// Starting at 10 moves the start to "colr" at 9. The walk reaches "blorp", wraps to "wrod" and
// stops before 9. The size check stops an endless walk.
TEST_F(SpellCheckDialogTest, WalkStartsInTheCaretsWordAndWrapsOnce) {
  FDocument.setPlainText("wrod one colr two blorp");
  auto dialog = Dialog(10);  // inside "colr"
  ASSERT_TRUE(dialog->Start());
  QStringList seen;
  while (!dialog->IsComplete()) {
    seen << dialog->CurrentWord();
    ASSERT_LE(seen.size(), 5);
    dialog->Ignore();
  }
  EXPECT_EQ(seen, QStringList({"colr", "blorp", "wrod"}));
  EXPECT_EQ(FMessages.size(), 1);
}

// "wrod" becomes "word", then the walk goes on to "colr" at 10 and wraps to "colr" at 0.
// "colourful" is five characters longer, so FStart moves from 5 to 10 and the search after the
// wrap stops before "word".
TEST_F(SpellCheckDialogTest, ChangesBeforeTheStartAfterWrappingStopAtTheStart) {
  FDocument.setPlainText("colr wrod colr");
  auto dialog = Dialog(5);  // at "wrod"
  ASSERT_TRUE(dialog->Start());
  EXPECT_EQ(dialog->CurrentWord(), "wrod");
  dialog->SetChangeTo("word");
  dialog->Change();
  EXPECT_EQ(dialog->CurrentRange().selectionStart(), 10);
  dialog->Ignore();  // last "colr", then wrap
  EXPECT_EQ(dialog->CurrentRange().selectionStart(), 0);
  dialog->SetChangeTo("colourful");  // longer: the start moves with the text
  dialog->Change();
  EXPECT_TRUE(dialog->IsComplete());  // "word" at the start is not visited again
  EXPECT_EQ(FDocument.toPlainText(), "colourful word colr");
}

// After IgnoreAll("colr") only the two "wrod" stop the walk, at 5 and 15, and the text is
// unchanged.
TEST_F(SpellCheckDialogTest, IgnoreAllSkipsLaterOccurrences) {
  FDocument.setPlainText("colr wrod colr wrod");
  auto dialog = Dialog(0);
  ASSERT_TRUE(dialog->Start());
  dialog->IgnoreAll();  // colr
  EXPECT_EQ(dialog->CurrentWord(), "wrod");
  dialog->Ignore();
  EXPECT_EQ(dialog->CurrentWord(), "wrod");
  EXPECT_EQ(dialog->CurrentRange().selectionStart(), 15);
  dialog->Ignore();
  EXPECT_TRUE(dialog->IsComplete());
  EXPECT_EQ(FDocument.toPlainText(), "colr wrod colr wrod");
}

TEST_F(SpellCheckDialogTest, ChangeAllIsOneUndoStepAndKeepsFormats) {
  QTextCursor cursor(&FDocument);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.insertText("colr", bold);
  cursor.insertText(" and colr", QTextCharFormat());
  auto dialog = Dialog(0);
  ASSERT_TRUE(dialog->Start());
  dialog->SetChangeTo("color");
  dialog->ChangeAll();
  EXPECT_TRUE(dialog->IsComplete());
  EXPECT_EQ(FDocument.toPlainText(), "color and color");
  QTextCursor probe(&FDocument);
  // charFormat() gives the format of the character before the cursor. Position 3 reads the bold
  // "l", and position 13 reads an "o" of the plain second word.
  probe.setPosition(3);
  EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
  probe.setPosition(13);
  EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
  // One undo reverts both replacements.
  FDocument.undo();
  EXPECT_EQ(FDocument.toPlainText(), "colr and colr");
}

// With no misspelled word, Start() returns false after the completion message.
TEST_F(SpellCheckDialogTest, CleanTextCompletesAtOnce) {
  FDocument.setPlainText("All of these words are fine.");
  auto dialog = Dialog(7);
  EXPECT_FALSE(dialog->Start());
  EXPECT_TRUE(dialog->IsComplete());
  EXPECT_EQ(FMessages, QStringList({"The spelling check is complete."}));
}

TEST_F(SpellCheckDialogTest, ButtonsDriveTheEditorAndSelectTheCurrentWord) {
  QTextEdit edit;
  edit.setPlainText("a colr b");
  QTextCursor caret = edit.textCursor();
  caret.setPosition(0);
  edit.setTextCursor(caret);
  TfrmSpellCheck dialog(&edit, FChecker.get());
  dialog.SetMessageHandler([this](QMessageBox::Icon, const QString& text) { FMessages << text; });
  ASSERT_TRUE(dialog.Start());
  // The dialog selects the word through the editor's own text cursor.
  EXPECT_EQ(edit.textCursor().selectedText(), "colr");
  dialog.SetChangeTo("cool");
  dialog.findChild<QPushButton*>("btnChange")->click();
  EXPECT_EQ(edit.toPlainText(), "a cool b");
  EXPECT_TRUE(dialog.IsComplete());
}

} // namespace
