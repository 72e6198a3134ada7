#pragma once
// Icons for the program's actions and windows. Action icons come from the
// desktop's icon theme by freedesktop name; when the theme lacks a name the
// style's standard pixmap or a drawn glyph stands in, so every toolbar button
// has a picture on any desktop.
// REQUIRES: a QApplication exists.
#include <QIcon>
#include <QString>
#include <QStyle>

namespace AppIcons {

// Picks a usable icon theme when the platform set none (plain X servers and
// the offscreen platform report "hicolor", which holds no action icons):
// the first installed of "Adwaita", "breeze", "oxygen", "Tango". Idempotent.
void EnsureIconTheme();

// The theme icon `themeName`; if the theme has none, the style's `fallback`
// pixmap (when given), else a null icon.
QIcon ThemeIcon(const QString& themeName);
QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback);

// How a glyph icon's text is drawn.
enum class TGlyphStyle { Plain, Bold, Italic, Underline, StrikeOut, Subscript, Superscript };

// The theme icon `themeName` if present, else a drawn icon showing `glyph`
// (one to three characters) in `style`.
QIcon GlyphIcon(const QString& themeName, const QString& glyph, TGlyphStyle style = TGlyphStyle::Plain);

// Pictures of a small 3 x 3 table for the table commands: the whole table,
// a row or column added (green), removed (red) or selected (blue), cells
// joined or split, and which cell borders a border command draws.
enum class TCellGlyph {
  Table, InsertRow, DeleteRow, InsertColumn, DeleteColumn, SelectRow, SelectColumn,
  CombineCells, SplitCell,
  BordersBottom, BordersTop, BordersLeft, BordersRight, BordersOff, BordersOn, BordersInner, BordersOuter,
};
QIcon CellIcon(TCellGlyph glyph);

// Pictures of the journal's trees: a history day node by its Type bits, a
// history year or month node as a closed or open folder, and the three levels
// of the collections tree.
enum class TTreeImage {
  DayAppointment,  // Type 1: the day has an appointment
  DayJournal,      // Type 2: the day has a journal entry
  DayBoth,         // Type 3: both
  FolderClosed,    // year or month, collapsed
  FolderOpen,      // year or month, expanded
  Collection,      // level 0
  Drawer,          // level 1
  Marker,          // level 2: a bookmark into an entry
};
QIcon TreeIcon(TTreeImage image);

// The program's own icon (window, tray, about box), drawn at 16-256 pixels.
QIcon ApplicationIcon();

} // namespace AppIcons
