#pragma once

#include "platform/ReportDocument.h"

#include <QString>
#include <QTextDocument>
#include <memory>

class DataGrid;
class QAbstractItemModel;

class QPrinter;
class QWidget;
class Ui;

// Paints the pages for a print preview's printer. When the person chose to print
// into a PDF file, the pages go there through a temporary file that replaces an
// earlier file only once it is complete; a failure is told through ui with the
// file and the reason ("disk full").
void PrintPages(Ui& ui, QPrinter& printer, const PaintPages& paint);

// Prints a grid as the user sees it (visible columns in their order, the rows
// the filter leaves, fully expanded, with the footer sums) or a whole model, as
// an HTML table under a title, through the print preview (print or PDF).
class PreviewPrinter {
public:
    static QString toHtml(const DataGrid& grid, const QString& title);
    static QString toHtml(const QAbstractItemModel& model, const QString& title);
    static std::unique_ptr<QTextDocument> document(const QString& html);
    // Shows the preview through ui.RunModal("PrintPreview", ...); returns its result.
    static int preview(Ui& ui, const DataGrid& grid, const QString& title, QWidget* parent);
    static int preview(Ui& ui, const QAbstractItemModel& model, const QString& title, QWidget* parent);

private:
    static int previewHtml(Ui& ui, const QString& html, QWidget* parent);
};
