#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

// The shelf's rename prompt, the one alert of the program: a modal dialog
// with the message, the note that the file itself is renamed, a name field
// (focused first) and "Rename" and "Cancel". "Rename" hands the text to
// `tryName`; a refusal it answers shows under the field and keeps the
// dialog open, an empty answer closes it.
class RenamePromptDialog : public QDialog {
    Q_OBJECT
public:
    RenamePromptDialog(const QString& start, std::function<QString(const QString&)> tryName, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString refusal() const;

    // Shows the prompt and waits for its answer (the RenamePrompt the shelf
    // pane is given).
    static void run(const QString& start, std::function<QString(const QString&)> tryName);

private:
    void confirm();

    std::function<QString(const QString&)> tryName_;
    QLineEdit* field_;
    QLabel* refusal_;
    QPushButton* rename_;
    QPushButton* cancel_;
};

} // namespace tw
