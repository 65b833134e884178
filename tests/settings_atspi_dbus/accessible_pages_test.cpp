// Each settings page walked as a screen reader walks it: every control that
// takes the keyboard says what it is, what it is called and, for a value,
// the value the page shows.
#include "core/notch_theme.h"
#include "service_pages.h"
#include "settings/settings_window.h"
#include "support/child_services.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

namespace tw::test {
namespace {

struct Accessible {
    int depth = 0;
    QString role;
    QString name;
    QStringList labelledBy;
    std::optional<double> value;
    // The text it offers, where it offers one.
    std::optional<QString> text;
    QStringList states;
    // The window a reader takes the object to be in, and the named groups
    // around it.
    QString windowRole, windowName;
    QStringList windowStates, groups;
    // What a screen reader reads as its name: the label that names it, or
    // its own name.
    QString spoken() const { return labelledBy.isEmpty() ? name : labelledBy.join(' '); }
    QString line() const {
        QString out = QString(depth, ' ') + role + " \"" + name + "\"";
        if (!labelledBy.isEmpty()) out += " labelled by \"" + labelledBy.join("\", \"") + "\"";
        if (value) out += " value " + QString::number(*value);
        return out;
    }
};

// The walker runs beside the event loop, which answers its questions.
std::vector<Accessible> walk(QString* failure) {
    QProcess walker;
    // The system's Python, which has the distribution's pyatspi.
    walker.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TW_ACCESSIBLE_WALKER), QCoreApplication::applicationName()});
    const bool finished = waitFor([&] { return walker.state() == QProcess::NotRunning; }, 90);
    if (!finished) walker.kill();
    walker.waitForFinished(5000);
    std::vector<Accessible> found;
    if (!finished || walker.exitStatus() != QProcess::NormalExit || walker.exitCode() != 0) {
        *failure = QString::fromUtf8(walker.readAllStandardError());
        return found;
    }
    for (const QByteArray& line : walker.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Accessible a;
        a.depth = o["depth"].toInt();
        a.role = o["role"].toString();
        a.name = o["name"].toString();
        for (const auto& label : o["labelledBy"].toArray()) a.labelledBy << label.toString();
        if (o["value"].isObject()) a.value = o["value"].toObject()["current"].toDouble();
        if (o["text"].isString()) a.text = o["text"].toString();
        for (const auto& state : o["states"].toArray()) a.states << state.toString();
        const QJsonObject window = o["window"].toObject();
        a.windowRole = window["role"].toString();
        a.windowName = window["name"].toString();
        for (const auto& state : window["states"].toArray()) a.windowStates << state.toString();
        for (const auto& group : o["groups"].toArray()) a.groups << group.toString();
        found.push_back(a);
    }
    return found;
}

struct Focused {
    QAccessible::Role role;
    QString name;
};

// What gained the keyboard while `act` ran, as Qt tells its AT-SPI bridge.
std::vector<Focused>* focusRecord = nullptr;
void recordFocus(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Focus || !focusRecord) return;
    if (QAccessibleInterface* focused = event->accessibleInterface())
        focusRecord->push_back({focused->role(), focused->text(QAccessible::Name)});
}
std::vector<Focused> focusedDuring(const std::function<void()>& act) {
    std::vector<Focused> found;
    focusRecord = &found;
    const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler(recordFocus);
    act();
    QAccessible::installUpdateHandler(bridge);
    focusRecord = nullptr;
    return found;
}

class AccessiblePages : public ServicePages {
protected:
    AccessiblePages() {
        services.diagnostics = &report;
        // A saved theme has a delete button too.
        EXPECT_TRUE(saveThemes(settings, {currentTheme(settings, "Evening")}));
    }
    DiagnosticsReport report{[] { return sampleReport({"2026-01-31T09:00:00Z [media] Now Playing source started"}); },
                             queue.clock()};
};

TEST_F(AccessiblePages, EveryFocusableControlHasARoleANameAndTheValueShown) {
    settings.set(key::minimumHoverDuration, 0.05);
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    const bool printAll = qEnvironmentVariableIsSet("TW_PRINT_ACCESSIBLE");
    for (const auto& info : settingsTabs) {
        const QString title = QString::fromUtf8(info.title);
        navigation.setTab(info.tab);
        QCoreApplication::processEvents();
        QString failure;
        const std::vector<Accessible> found = walk(&failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_FALSE(found.empty()) << info.title;
        if (printAll || info.tab == SettingsTab::general || info.tab == SettingsTab::themes) {
            std::cout << "--- " << info.title << '\n';
            for (const Accessible& a : found) std::cout << a.line().toStdString() << '\n';
        }
        // What each slider of the page shows, by its label.
        std::map<QString, double> shown;
        if (auto* form = qobject_cast<FormPage*>(controller.page(info.tab)))
            for (SettingsRow* row : form->rows())
                if (auto* slider = qobject_cast<SliderRow*>(row); slider && slider->isVisible())
                    shown[row->label()] = slider->shownValue();
        int sliders = 0;
        std::set<QString> heard;
        for (const Accessible& a : found) {
            // Six buttons all called "Apply" tell the listener nothing.
            if (a.role != "page tab") {
                EXPECT_TRUE(heard.insert(a.role + ": " + a.spoken()).second) << (title + ": " + a.line()).toStdString();
            }
            const std::string where = (title + ": " + a.line()).toStdString();
            EXPECT_FALSE(a.role.isEmpty() || a.role == "unknown" || a.role == "invalid") << where;
            EXPECT_FALSE(a.spoken().trimmed().isEmpty()) << where;
            // A picker's own name is its value: its row's label must name it.
            if (a.role == "combo box") {
                EXPECT_FALSE(a.labelledBy.isEmpty()) << where;
            }
            if (a.role == "slider") {
                ++sliders;
                ASSERT_TRUE(a.value.has_value()) << where;
                ASSERT_TRUE(shown.count(a.name)) << where;
                EXPECT_NEAR(*a.value, shown[a.name], 1e-9) << where;
            }
        }
        EXPECT_EQ(sliders, int(shown.size())) << info.title;
    }
}

// A reader speaks of a control only while the window it stands in is the
// active one, and names the section it enters: each control's window is the
// settings window, active, and each card is a group named after its section;
// a swatch says whether it is the chosen one.
TEST_F(AccessiblePages, EachControlStandsInTheActiveWindowAndItsSection) {
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    ASSERT_TRUE(waitFor([&] { return controller.window()->isActiveWindow(); }, 10));
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::appearance, SettingsTab::shelf, SettingsTab::about}) {
        navigation.setTab(tab);
        QCoreApplication::processEvents();
        QString failure;
        const std::vector<Accessible> found = walk(&failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_FALSE(found.empty());
        std::set<QString> heard;
        for (const Accessible& a : found) {
            const std::string where = a.line().toStdString() + " in " + a.windowRole.toStdString() + " \"" +
                                      a.windowName.toStdString() + "\" [" + a.windowStates.join(", ").toStdString() + "]";
            EXPECT_TRUE(a.windowRole == "frame" || a.windowRole == "window") << where;
            EXPECT_EQ(a.windowName, "Tarnwick Settings") << where;
            EXPECT_TRUE(a.windowStates.contains("active")) << where;
            EXPECT_LE(a.groups.size(), 1) << where;
            for (const QString& g : a.groups) heard.insert(g);
        }
        // Every section with a control to reach is heard by its title.
        std::set<QString> sections;
        if (auto* form = qobject_cast<FormPage*>(controller.page(tab)))
            for (FormSection* section : form->sections()) {
                if (!section->isVisibleTo(controller.window())) continue;
                for (QWidget* w : section->findChildren<QWidget*>())
                    if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(controller.window()))
                        sections.insert(section->header());
            }
        EXPECT_EQ(heard, sections) << int(tab);
        // The chosen accent is heard as chosen, the others not.
        if (tab == SettingsTab::appearance) {
            QStringList chosen;
            for (const Accessible& a : found)
                if (a.name.startsWith("Accent ") && a.states.contains("checked")) chosen << a.name;
            EXPECT_EQ(chosen, QStringList{"Accent System"});
        }
        if (tab != SettingsTab::about) {
            EXPECT_FALSE(sections.empty()) << int(tab);
        }
    }
}

// Qt shows a bare frame as one, which readers take for a window of its own:
// no part of any page is one.
TEST_F(AccessiblePages, NoPartOfAPageReadsAsAFrame) {
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    for (const auto& info : settingsTabs) {
        navigation.setTab(info.tab);
        QCoreApplication::processEvents();
        for (QWidget* part : controller.page(info.tab)->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(controller.window())) continue;
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(part);
            ASSERT_NE(reader, nullptr);
            EXPECT_NE(reader->role(), QAccessible::Border)
                << info.title << ": " << part->metaObject()->className() << " " << part->objectName().toStdString();
        }
    }
}

// A reader speaks a closed picker's choice after its label, taking it from the
// picker's text; on opening it speaks the list that gains the keyboard and
// then what last gained it, which must be the chosen item.
TEST_F(AccessiblePages, APickerReadsItsChoiceAndOpensOnIt) {
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    ASSERT_TRUE(waitFor([&] { return controller.window()->isActiveWindow(); }, 10));
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::appearance}) {
        navigation.setTab(tab);
        QCoreApplication::processEvents();
        std::map<QString, QString> chosen;
        auto* form = qobject_cast<FormPage*>(controller.page(tab));
        ASSERT_NE(form, nullptr);
        for (SettingsRow* row : form->rows())
            if (auto* picker = qobject_cast<PickerRow*>(row); picker && picker->isVisibleTo(controller.window())) {
                ASSERT_FALSE(picker->control()->currentText().isEmpty()) << row->label().toStdString();
                chosen[row->label()] = picker->control()->currentText();
            }
        ASSERT_FALSE(chosen.empty()) << int(tab);
        QString failure;
        const std::vector<Accessible> found = walk(&failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        std::map<QString, QString> read;
        for (const Accessible& a : found)
            if (a.role == "combo box") read[a.spoken()] = a.text.value_or(QStringLiteral("(no text)"));
        EXPECT_EQ(read, chosen) << int(tab);
    }

    navigation.setTab(SettingsTab::general);
    QCoreApplication::processEvents();
    QComboBox* icon = nullptr;
    for (SettingsRow* row : qobject_cast<FormPage*>(controller.page(SettingsTab::general))->rows())
        if (row->label() == "Icon") icon = qobject_cast<PickerRow*>(row)->control();
    ASSERT_NE(icon, nullptr);
    ASSERT_GT(icon->count(), 2);
    icon->setFocus();
    QCoreApplication::processEvents();
    // Not the first item, so an item that merely comes first does not pass.
    icon->setCurrentIndex(2);
    const std::vector<Focused> focused = focusedDuring([&] {
        icon->showPopup();
        QCoreApplication::processEvents();
    });
    const bool opened = icon->view()->isVisible();
    icon->hidePopup();
    ASSERT_TRUE(opened);
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.back().role, QAccessible::ListItem) << focused.back().name.toStdString();
    EXPECT_EQ(focused.back().name, icon->itemText(2));
    // The list goes by the picker's label, not by a name of its own.
    QStringList lists;
    for (const Focused& f : focused)
        if (f.role == QAccessible::List) lists << f.name;
    lists.removeDuplicates();
    EXPECT_EQ(lists, QStringList{"Icon"});
}

} // namespace
} // namespace tw::test
