#pragma once
// Printing a journal entry: the editor's document on the editor's own page
// set-up (paper size and margins), independent of the view the user works in.
//
// The document is printed from a copy laid out for the printer's resolution,
// so the zoom, the page layout of the screen and the live-spelling
// underlines (layout formats, not text formats) never reach the paper. Pages
// follow the document's own flow; a table row or a paragraph that does not fit
// continues on the next page, as the text layout breaks it.
//
// The printer is prepared (paper, orientation, margins) from the editor's
// TPageSetup; its output format and file are the caller's (a PDF file with
// QPrinter::PdfFormat works without a display or a printer).
// With a title (the entry's date) the first page starts with it as a bold
// heading, and every page carries a footer with the title and the page
// number ("Sunday, 13 December 2026  ·  Page 1 of 2").
#include <QString>

#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QTextDocument;
class QWidget;
class TRichEditor;

namespace JournalPrint {

// The document as it goes to paper: a copy of `editor`'s, with `title` (when
// not empty) as a bold heading paragraph and an empty line before the text.
std::unique_ptr<QTextDocument> PrintedDocument(const TRichEditor& editor, const QString& title);

// The footer of page `page` (from 1) of `pages`.
QString FooterText(const QString& title, int page, int pages);

// Gives `printer` the paper size, orientation and margins of `editor`'s page
// set-up.
void ApplyPageSetup(const TRichEditor& editor, QPrinter& printer);

// Prints `editor`'s document to `printer` as the printer is set up (the
// dialogs below let the user change paper and margins before this runs).
// Returns the number of pages printed; 0 when the printer could not be started
// (nothing is printed then).
int PrintDocument(const TRichEditor& editor, QPrinter& printer, const QString& title = QString());

// ApplyPageSetup, then PrintDocument.
int PrintEditor(const TRichEditor& editor, QPrinter& printer, const QString& title = QString());

// The print dialog over `parent`; on OK prints. Returns whether it printed.
bool PrintWithDialog(const TRichEditor& editor, QWidget* parent, const QString& title = QString());

// A print preview dialog over `parent` showing `editor`'s document on
// `printer` (page set-up applied); the caller shows it (exec() or show()) and
// owns it. `editor` and `printer` must outlive the dialog.
QPrintPreviewDialog* CreatePreviewDialog(const TRichEditor& editor, QPrinter& printer, QWidget* parent,
                                         const QString& title = QString());

// Runs the preview modally on a high-resolution printer of its own.
void ShowPreview(const TRichEditor& editor, QWidget* parent, const QString& title = QString());

} // namespace JournalPrint
