#pragma once

#include "settings/page_kit.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tw {

// The built-in and saved themes: apply, delete saved ones, save the current
// look under a name.
class ThemesPage final : public FormPage {
    Q_OBJECT
public:
    explicit ThemesPage(Settings& settings);
    void refresh() override;
    // Saves the current look under the trimmed name; a blank name does nothing.
    void save();
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    QWidget* list() const { return list_; }

private:
    void rebuildList();
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QLineEdit* name_;
    QPushButton* save_;
};

} // namespace tw
