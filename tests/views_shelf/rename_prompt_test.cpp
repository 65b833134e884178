/*
 * Drives the rename dialog as a user would, through its field and its two buttons, with a lambda
 * in place of the code that does the renaming. The dialog hands the typed name to that lambda and
 * reads the returned text: some text is a refusal, which it shows while staying open, and an empty
 * string closes it as accepted. Cancel closes it without calling the lambda.
 */
#include "views/shelf/rename_prompt.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// Labels without text are left out, so one that has nothing to show yet does not upset the
// comparison with the expected texts.
QStringList labels(const QWidget& w) {
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}

TEST(RenamePrompt, ShowsItsTextsAndStaysOpenWithARefusal) {
    QStringList tried;
    // Captured by reference, so changing it later changes what the dialog is told on the next
    // press of the button.
    QString answer = "Another file in its folder already has that name.";
    RenamePromptDialog dialog("Report", [&](const QString& name) {
        tried << name;
        return answer;
    });
    dialog.show();
    EXPECT_EQ(labels(dialog), QStringList({"Rename item",
                                           "The file itself is renamed, so the new name follows it when you drag it "
                                           "back out."}));
    EXPECT_EQ(dialog.field()->text(), "Report");
    EXPECT_EQ(dialog.field()->size(), QSize(240, 24));
    // A reader names the field before it reads the name in it.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog.field());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), "New name");
    EXPECT_EQ(dialog.renameButton()->text(), "Rename");
    EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.renameButton()->isDefault());
    // "Rename" comes first.
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttonRole(dialog.renameButton()), QDialogButtonBox::AcceptRole);

    dialog.field()->setText("Taken");
    QTest::mouseClick(dialog.renameButton(), Qt::LeftButton);
    EXPECT_EQ(tried, QStringList({"Taken"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.refusal(), answer);
    // The picture is written only when the variable names a folder; no check depends on it.
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
        dialog.grab().save(dir + "/shelf_rename_refused.png");

    // An empty answer means the rename went through, so the next press has to close the dialog.
    answer.clear();
    dialog.field()->setText("Summary");
    QTest::mouseClick(dialog.renameButton(), Qt::LeftButton);
    EXPECT_EQ(tried.last(), "Summary");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(RenamePrompt, CancelRenamesNothing) {
    int tries = 0;
    RenamePromptDialog dialog("Report", [&](const QString&) {
        ++tries;
        return QString();
    });
    dialog.show();
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
} // namespace tw::test
