// Each settings page walked as a screen reader walks it: every control that
// takes the keyboard says what it is, what it is called and, for a value,
// the value the page shows.
#include "core/notch_theme.h"
#include "service_pages.h"
#include "settings/settings_window.h"
#include "support/child_services.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

} // namespace
} // namespace tw::test
