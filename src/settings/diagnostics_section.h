#pragma once

#include "diagnostics/diagnostics_report.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tw {

// One section of the report: its title above a row per check. A new report
// changes the rows in place; only rows that came or went are made or let go.
class DiagnosticsSection final : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsSection(QWidget* parent);
    void setSection(const DiagnosticsReport::Section& section);

private:
    // The verdict's symbol, the label, the verdict and the remedy below it.
    struct RowWidgets {
        QWidget* row;
        QLabel* symbol;
        QLabel* label;
        QLabel* text;
        QVBoxLayout* texts;
        QLabel* remedy = nullptr;
        std::optional<DiagnosticsReport::VerdictKind> kind;
    };
    RowWidgets makeRow();
    void setRow(RowWidgets& widgets, const DiagnosticsReport::Row& row);

    QVBoxLayout* layout_;
    QLabel* title_;
    std::vector<RowWidgets> rows_;
};

} // namespace tw
