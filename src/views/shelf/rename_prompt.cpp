/*
 * Asks for a new name in a modal dialog and leaves the renaming, and the judgement of the name, to
 * the callback it is given. Both buttons are wired in the constructor: "Rename" goes through
 * confirm(), which closes the dialog only on an empty answer, while "Cancel" rejects without
 * calling back. run() keeps the dialog on the stack and blocks until one of them ends it.
 */
#include "views/shelf/rename_prompt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tw {

RenamePromptDialog::RenamePromptDialog(const QString& start, std::function<QString(const QString&)> tryName,
                                       QWidget* parent)
    : QDialog(parent), tryName_(std::move(tryName)) {
    setWindowTitle(QStringLiteral("Rename item"));
    setModal(true);

    auto* message = new QLabel(QStringLiteral("Rename item"), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* informative =
        new QLabel(QStringLiteral("The file itself is renamed, so the new name follows it when you drag it back out."), this);
    informative->setWordWrap(true);
    // Wrapped texts need a known width to find their height.
    constexpr int textWidth = 260;
    informative->setFixedWidth(textWidth);

    field_ = new QLineEdit(start, this);
    field_->setFixedSize(240, 24);
    // No label stands beside the field: named here, a reader says what it
    // is for before what it holds.
    field_->setAccessibleName(QStringLiteral("New name"));
    // Typing at once replaces the old name.
    field_->selectAll();
    refusal_ = new QLabel(this);
    refusal_->setWordWrap(true);
    refusal_->setFixedWidth(textWidth);
    refusal_->setStyleSheet(QStringLiteral("color: #d70015"));
    // Hidden until confirm() has a refusal to show, so it takes no room in the layout before that.
    refusal_->hide();

    auto* buttons = new QDialogButtonBox(this);
    rename_ = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Makes Enter in the name field act as a click on "Rename".
    rename_->setDefault(true);
    // Connected to confirm() and not to accept(), as a refused name must leave the dialog open.
    connect(rename_, &QPushButton::clicked, this, &RenamePromptDialog::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(message);
    texts->addWidget(informative);
    texts->addWidget(field_);
    texts->addWidget(refusal_);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so it grows by itself when the refusal appears and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    field_->setFocus(Qt::OtherFocusReason);
}

// A child of a dialog that is not shown counts as invisible, so this is empty before the dialog is
// shown and after it closes, even if a text was set.
QString RenamePromptDialog::refusal() const { return refusal_->isVisible() ? refusal_->text() : QString(); }

void RenamePromptDialog::confirm() {
    // Without a callback the answer counts as empty and the dialog closes. The text goes over as
    // typed, neither trimmed nor checked.
    const QString refused = tryName_ ? tryName_(field_->text()) : QString();
    if (refused.isEmpty()) {
        accept();
        return;
    }
    // The focus went to the button on a click, so it returns to the field with the text selected
    // for the next try.
    refusal_->setText(refused);
    refusal_->show();
    field_->setFocus(Qt::OtherFocusReason);
    field_->selectAll();
}

void RenamePromptDialog::run(const QString& start, std::function<QString(const QString&)> tryName) {
    RenamePromptDialog dialog(start, std::move(tryName));
    // Set before show(), because changing a window flag hides a widget that is already visible.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // The result is dropped: by the time the dialog is accepted, tryName has already done its
    // work.
    dialog.exec();
}

} // namespace tw
