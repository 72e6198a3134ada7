#include "app/AppIcons.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AppIcons {
namespace {

// Answers whether a folder called `name` with an index.theme file exists under any of Qt's theme
// search paths. The first hit ends the search, and an empty list of search paths gives false.
bool ThemeInstalled(const QString& name) {
  for (const QString& root : QIcon::themeSearchPaths())
    if (QFileInfo::exists(root + QLatin1Char('/') + name + QStringLiteral("/index.theme"))) return true;
  return false;
}

// Paints `glyph` centred in a size x size square in a serif font. One character is 3/4 of the size
// high and longer text 11/20, so two or three letters still fit: at 16 pixels that is 12 and 8
// pixels after integer division.
QPixmap DrawGlyph(int size, const QString& glyph, TGlyphStyle style) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("Serif"));
  font.setPixelSize(glyph.size() > 1 ? size * 11 / 20 : size * 3 / 4);
  // At most one of these four flags is on, because each compares against a single style; Plain,
  // Subscript and Superscript leave all four off.
  font.setBold(style == TGlyphStyle::Bold);
  font.setItalic(style == TGlyphStyle::Italic);
  font.setUnderline(style == TGlyphStyle::Underline);
  font.setStrikeOut(style == TGlyphStyle::StrikeOut);
  painter.setFont(font);
  painter.setPen(QApplication::palette().color(QPalette::WindowText));
  QRect box(0, 0, size, size);
  // At 16 pixels the glyph is 10 pixels high in a box 10 wide, and the "2" is 6 pixels high in a
  // box at x 9, 6 wide and 8 high, with y 0 for Superscript or 8 for Subscript.
  if (style == TGlyphStyle::Subscript || style == TGlyphStyle::Superscript) {
    // A full-size "x" with a small "2" below or above it.
    font.setPixelSize(size * 5 / 8);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, size * 2 / 3, size), Qt::AlignCenter, glyph);
    font.setPixelSize(size * 3 / 8);
    painter.setFont(font);
    const QRect small(size * 3 / 5, style == TGlyphStyle::Superscript ? 0 : size / 2, size * 2 / 5, size / 2);
    painter.drawText(small, Qt::AlignCenter, QStringLiteral("2"));
    return pixmap;
  }
  painter.drawText(box, Qt::AlignCenter, glyph);
  return pixmap;
}

// Draws the table pictures on a 3 x 3 grid inset by a margin of size/8. The cell side is (size - 2
// * margin) / 3, rounded down: at 16 pixels the margin is 2, the cell 4 and the grid 12; at 24
// they are 3, 6 and 18; at 32 they are 4, 8 and 24. hLine and vLine place lines by grid index
// 0..3, and cellRect places cells by column and row.
QPixmap DrawCells(int size, TCellGlyph glyph) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const int margin = size / 8;
  const int cell = (size - 2 * margin) / 3;
  const int left = margin, top = margin, span = 3 * cell;
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  const QColor faint(150, 150, 150);
  auto cellRect = [&](int col, int row, int cols = 1, int rows = 1) {
    return QRect(left + col * cell, top + row * cell, cols * cell, rows * cell);
  };
  auto hLine = [&](int row) { painter.drawLine(left, top + row * cell, left + span, top + row * cell); };
  auto vLine = [&](int col) { painter.drawLine(left + col * cell, top, left + col * cell, top + span); };

  // This test depends on the order of the enumerators: every border command is declared from
  // BordersBottom on, after all the fill commands. A new border kind must be added after
  // BordersBottom, and a new fill kind before it.
  const bool borders = glyph >= TCellGlyph::BordersBottom;
  if (borders) {
    // Dotted guides for every line, solid ink for the lines the command draws.
    painter.setPen(QPen(faint, 1, Qt::DotLine));
    for (int i = 0; i <= 3; ++i) { hLine(i); vLine(i); }
    // The solid pen is size/12 wide but never under 1: 1 pixel at 16, and 2 at 24 and 32. It is
    // drawn over the dotted guides.
    painter.setPen(QPen(ink, qMax(1, size / 12)));
    switch (glyph) {
      case TCellGlyph::BordersBottom: hLine(3); break;
      case TCellGlyph::BordersTop: hLine(0); break;
      case TCellGlyph::BordersLeft: vLine(0); break;
      case TCellGlyph::BordersRight: vLine(3); break;
      // BordersOff shows only the dotted guides.
      case TCellGlyph::BordersOff: break;
      case TCellGlyph::BordersOn: for (int i = 0; i <= 3; ++i) { hLine(i); vLine(i); } break;
      case TCellGlyph::BordersInner: hLine(1); hLine(2); vLine(1); vLine(2); break;
      case TCellGlyph::BordersOuter: hLine(0); hLine(3); vLine(0); vLine(3); break;
      default: break;
    }
    return pixmap;
  }

  const QColor added(0x3c, 0xa0, 0x3c), removed(0xc8, 0x3c, 0x3c), selected(0x3c, 0x78, 0xd0);
  // The fill is painted before the grid, so the lines drawn after it stay on top. Row commands
  // fill the middle row and column commands the middle column. Any other value here, such as
  // Table, shades the top row in faint grey.
  switch (glyph) {
    case TCellGlyph::InsertRow: painter.fillRect(cellRect(0, 1, 3, 1), added); break;
    case TCellGlyph::DeleteRow: painter.fillRect(cellRect(0, 1, 3, 1), removed); break;
    case TCellGlyph::InsertColumn: painter.fillRect(cellRect(1, 0, 1, 3), added); break;
    case TCellGlyph::DeleteColumn: painter.fillRect(cellRect(1, 0, 1, 3), removed); break;
    case TCellGlyph::SelectRow: painter.fillRect(cellRect(0, 1, 3, 1), selected); break;
    case TCellGlyph::SelectColumn: painter.fillRect(cellRect(1, 0, 1, 3), selected); break;
    case TCellGlyph::CombineCells: painter.fillRect(cellRect(0, 0, 2, 1), selected); break;
    case TCellGlyph::SplitCell: painter.fillRect(cellRect(1, 1), selected); break;
    default: painter.fillRect(cellRect(0, 0, 3, 1), faint); break;
  }
  painter.setPen(QPen(ink, 1));
  painter.drawRect(left, top, span, span);
  // Draws the inner lines at indices 1 and 2. For CombineCells the loop leaves out the vertical
  // line at index 1, and the step below draws it again from row 1 down only, so the first two
  // cells of the top row read as one cell.
  for (int i = 1; i <= 2; ++i) {
    if (!(glyph == TCellGlyph::CombineCells && i == 1)) vLine(i);
    hLine(i);
  }
  if (glyph == TCellGlyph::CombineCells) {
    // The joined cell has no inner line in its row.
    painter.drawLine(left + cell, top + cell, left + cell, top + span);
  }
  // A white dashed line down the middle of the centre cell marks the split. At 16 pixels that cell
  // is only 4 pixels wide.
  if (glyph == TCellGlyph::SplitCell) {
    const QRect split = cellRect(1, 1);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawLine(split.center().x(), split.top(), split.center().x(), split.bottom());
  }
  return pixmap;
}

// Every shape is placed in proportions of the size, so the same picture scales from 16 to 256
// pixels. Cover, pages, ruled lines, ribbon and quill are painted in that order, each one over the
// last.
QPixmap DrawApplicationIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // A bound journal: dark cover, light pages, a ribbon bookmark.
  const QRectF cover(s * 0.12, s * 0.06, s * 0.76, s * 0.88);
  QLinearGradient coverFill(cover.topLeft(), cover.bottomRight());
  coverFill.setColorAt(0, QColor(0x2f, 0x5d, 0x8a));
  coverFill.setColorAt(1, QColor(0x1b, 0x37, 0x56));
  painter.setPen(Qt::NoPen);
  painter.setBrush(coverFill);
  painter.drawRoundedRect(cover, s * 0.08, s * 0.08);
  const QRectF pages(s * 0.24, s * 0.12, s * 0.58, s * 0.76);
  painter.setBrush(QColor(0xfb, 0xf7, 0xee));
  painter.drawRoundedRect(pages, s * 0.04, s * 0.04);
  // Below 24 pixels the five ruled lines are left out. From 24 up they sit at 0.30, 0.41 … 0.74 of
  // the height (at 24 pixels, y 7.2 to 17.76). The pen is s/48 wide but at least 1, which gives
  // 5.3 at 256.
  if (size >= 24) {
    painter.setPen(QPen(QColor(0xb8, 0xc4, 0xd0), qMax(1.0, s / 48)));
    for (int line = 0; line < 5; ++line) {
      const qreal y = s * (0.30 + 0.11 * line);
      painter.drawLine(QPointF(s * 0.32, y), QPointF(s * 0.74, y));
    }
  }
  // Ribbon.
  QPainterPath ribbon;
  // The ribbon hangs from the top edge of the pages at 0.12 and ends in a notch: its middle point
  // rises to 0.34 while its two corners reach down to 0.40.
  ribbon.moveTo(s * 0.62, s * 0.12);
  ribbon.lineTo(s * 0.74, s * 0.12);
  ribbon.lineTo(s * 0.74, s * 0.40);
  ribbon.lineTo(s * 0.68, s * 0.34);
  ribbon.lineTo(s * 0.62, s * 0.40);
  ribbon.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xc0, 0x39, 0x2b));
  painter.drawPath(ribbon);
  // Quill.
  QPainterPath quill;
  quill.moveTo(s * 0.30, s * 0.86);
  // The two cubic curves share the end point (0.30, 0.86) and the tip (0.90, 0.30) but bend
  // differently, so they enclose a narrow area that the brush fills.
  quill.cubicTo(s * 0.40, s * 0.62, s * 0.58, s * 0.44, s * 0.90, s * 0.30);
  quill.cubicTo(s * 0.74, s * 0.52, s * 0.56, s * 0.70, s * 0.30, s * 0.86);
  painter.setBrush(QColor(0xe0, 0xa8, 0x30));
  painter.setPen(QPen(QColor(0x7a, 0x55, 0x10), qMax(1.0, s / 64)));
  painter.drawPath(quill);
  return pixmap;
}

// A calendar leaf (red binding strip) with, for the day kinds, a clock face
// (appointment), ruled lines (journal entry) or both.
QPixmap DrawDay(int size, TTreeImage image) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QRectF leaf(s * 0.12, s * 0.10, s * 0.76, s * 0.80);
  painter.setPen(QPen(QColor(0x60, 0x60, 0x60), qMax(1.0, s / 20)));
  painter.setBrush(QColor(0xfd, 0xfd, 0xfa));
  painter.drawRect(leaf);
  // The red strip covers the top 0.18 of the size across the leaf. It is filled after the leaf is
  // drawn, so it paints over the top edge of the outline.
  painter.fillRect(QRectF(leaf.left(), leaf.top(), leaf.width(), s * 0.18), QColor(0xc0, 0x39, 0x2b));
  // DayBoth sets both flags. Any other image gives a bare leaf with only the strip.
  const bool journal = image == TTreeImage::DayJournal || image == TTreeImage::DayBoth;
  const bool appointment = image == TTreeImage::DayAppointment || image == TTreeImage::DayBoth;
  if (journal) {
    painter.setPen(QPen(QColor(0x4a, 0x6f, 0x9a), qMax(1.0, s / 16)));
    // When a clock shares the leaf, the lines stop at 0.50, where the smaller clock face begins,
    // instead of running to 0.78.
    const qreal right = appointment ? s * 0.50 : s * 0.78;
    for (int line = 0; line < 3; ++line) {
      const qreal y = s * (0.42 + 0.15 * line);
      painter.drawLine(QPointF(s * 0.22, y), QPointF(right, y));
    }
  }
  if (appointment) {
    // When lines share the leaf, the clock moves to the lower right (0.50 to 0.92) and shrinks
    // from 0.46 to 0.42 of the size.
    const QRectF face = journal ? QRectF(s * 0.50, s * 0.46, s * 0.42, s * 0.42)
                                : QRectF(s * 0.28, s * 0.34, s * 0.46, s * 0.46);
    painter.setPen(QPen(QColor(0x1b, 0x5e, 0x20), qMax(1.0, s / 18)));
    painter.setBrush(QColor(0xe8, 0xf5, 0xe9));
    painter.drawEllipse(face);
    const QPointF centre = face.center();
    // Both hands start at the centre. One rises to 0.2 of the face height below its top, and the
    // other runs right to a quarter of the width short of its right edge.
    painter.drawLine(centre, QPointF(centre.x(), face.top() + face.height() * 0.2));
    painter.drawLine(centre, QPointF(face.right() - face.width() * 0.25, centre.y()));
  }
  return pixmap;
}

// Collections: a row of book spines, a drawer front with its handle, and a
// ribbon bookmark.
QPixmap DrawCollectionLevel(int size, TTreeImage image) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QPen outline(QColor(0x40, 0x40, 0x40), qMax(1.0, s / 20));
  painter.setPen(outline);
  if (image == TTreeImage::Collection) {
    const QColor spines[] = {QColor(0x2f, 0x5d, 0x8a), QColor(0x8e, 0x44, 0xad), QColor(0x27, 0xae, 0x60)};
    for (int i = 0; i < 3; ++i) {
      painter.setBrush(spines[i]);
      // The three spines step down: their tops are at 0.14, 0.20 and 0.26 and their heights are
      // 0.74, 0.68 and 0.62, so every bottom lands at 0.88 of the size. The left edges are at
      // 0.12, 0.38 and 0.64, and each spine is 0.22 wide.
      painter.drawRect(QRectF(s * (0.12 + 0.26 * i), s * (0.14 + 0.06 * i), s * 0.22, s * (0.74 - 0.06 * i)));
    }
  } else if (image == TTreeImage::Drawer) {
    painter.setBrush(QColor(0xc8, 0x9b, 0x62));
    painter.drawRect(QRectF(s * 0.08, s * 0.22, s * 0.84, s * 0.58));
    painter.setBrush(QColor(0x5d, 0x40, 0x37));
    painter.drawRect(QRectF(s * 0.38, s * 0.44, s * 0.24, s * 0.12));
  } else {
    // Marker, and any other value not matched above, gets a ribbon notched at its bottom centre
    // (0.50, 0.70).
    QPainterPath ribbon;
    ribbon.moveTo(s * 0.28, s * 0.08);
    ribbon.lineTo(s * 0.72, s * 0.08);
    ribbon.lineTo(s * 0.72, s * 0.92);
    ribbon.lineTo(s * 0.50, s * 0.70);
    ribbon.lineTo(s * 0.28, s * 0.92);
    ribbon.closeSubpath();
    painter.setBrush(QColor(0xc0, 0x39, 0x2b));
    painter.drawPath(ribbon);
  }
  return pixmap;
}

} // namespace

// Any theme other than "hicolor" is left alone, so a theme set by the platform or by an earlier
// call wins. When none of the candidates is installed, the theme name stays as it was, and the
// fallbacks below apply to theme lookups.
void EnsureIconTheme() {
  const QString current = QIcon::themeName();
  if (!current.isEmpty() && current != QLatin1String("hicolor")) return;
  for (const char* candidate : {"Adwaita", "breeze", "oxygen", "Tango"}) {
    const QString name = QLatin1String(candidate);
    if (ThemeInstalled(name)) {
      QIcon::setThemeName(name);
      return;
    }
  }
}

QIcon ThemeIcon(const QString& themeName) {
  // Stand-ins from the style for the names a toolbar cannot do without.
  static const struct {
    const char* Name;
    QStyle::StandardPixmap Pixmap;
  } kFallbacks[] = {
      {"document-new", QStyle::SP_FileIcon},
      {"document-open", QStyle::SP_DialogOpenButton},
      {"document-save", QStyle::SP_DialogSaveButton},
      {"document-revert", QStyle::SP_DialogResetButton},
      {"window-close", QStyle::SP_DialogCloseButton},
      {"application-exit", QStyle::SP_DialogCloseButton},
      {"help-contents", QStyle::SP_DialogHelpButton},
      {"help-about", QStyle::SP_MessageBoxInformation},
      {"go-previous", QStyle::SP_ArrowLeft},
      {"go-next", QStyle::SP_ArrowRight},
      {"edit-undo", QStyle::SP_ArrowBack},
      {"edit-redo", QStyle::SP_ArrowForward},
      {"edit-delete", QStyle::SP_TrashIcon},
      {"view-restore", QStyle::SP_TitleBarNormalButton},
      {"system-software-update", QStyle::SP_BrowserReload},
      {"document-properties", QStyle::SP_FileDialogInfoView},
      {"x-office-document", QStyle::SP_FileIcon},
      {"document-open-recent", QStyle::SP_DirOpenIcon},
  };
  const QIcon icon = QIcon::fromTheme(themeName);
  if (!icon.isNull()) return icon;
  for (const auto& fallback : kFallbacks)
    if (themeName == QLatin1String(fallback.Name)) return QApplication::style()->standardIcon(fallback.Pixmap);
  return icon;
}

// Unlike the one-argument form, this one substitutes `fallback` for any name the theme lacks.
QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback) {
  QIcon icon = QIcon::fromTheme(themeName);
  if (icon.isNull()) icon = QApplication::style()->standardIcon(fallback);
  return icon;
}

QIcon GlyphIcon(const QString& themeName, const QString& glyph, TGlyphStyle style) {
  // An empty `themeName` skips the theme and always paints the glyph.
  if (!themeName.isEmpty()) {
    const QIcon icon = QIcon::fromTheme(themeName);
    if (!icon.isNull()) return icon;
  }
  QIcon icon;
  for (int size : {16, 24, 32}) icon.addPixmap(DrawGlyph(size, glyph, style));
  return icon;
}

// Table pictures are always painted; they are never taken from the theme.
QIcon CellIcon(TCellGlyph glyph) {
  QIcon icon;
  for (int size : {16, 24, 32}) icon.addPixmap(DrawCells(size, glyph));
  return icon;
}

QIcon ApplicationIcon() {
  QIcon drawn;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) drawn.addPixmap(DrawApplicationIcon(size));
  return drawn;
}

QIcon TreeIcon(TTreeImage image) {
  // Made once per application: tree models ask for an icon on every repaint
  // of a row. Freed with the application, while pixmaps can still be freed.
  static QIcon* icons = nullptr;
  if (!icons) {
    // The array has one slot per TTreeImage and is sized from Marker, so Marker must stay the last
    // enumerator. Every slot starts as a null icon and is filled on its first request.
    icons = new QIcon[static_cast<int>(TTreeImage::Marker) + 1];
    // qAddPostRoutine runs the lambda when the QCoreApplication is destroyed. Resetting the
    // pointer lets a later application build a fresh cache instead of using freed memory.
    qAddPostRoutine([] {
      delete[] icons;
      icons = nullptr;
    });
  }
  // The reference lets the switch below fill the cache slot in place; the caller receives a copy
  // of the icon.
  QIcon& icon = icons[static_cast<int>(image)];
  if (!icon.isNull()) return icon;
  switch (image) {
    case TTreeImage::FolderClosed: icon = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon); break;
    case TTreeImage::FolderOpen: icon = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon); break;
    case TTreeImage::DayAppointment:
    case TTreeImage::DayJournal:
    case TTreeImage::DayBoth:
      for (int size : {16, 24, 32}) icon.addPixmap(DrawDay(size, image));
      break;
    // Collection, Drawer and Marker reach this branch.
    default:
      for (int size : {16, 24, 32}) icon.addPixmap(DrawCollectionLevel(size, image));
      break;
  }
  return icon;
}

} // namespace AppIcons
