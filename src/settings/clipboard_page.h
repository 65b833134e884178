#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

namespace tw {

// The clipboard history: on or off, how much it keeps, what it holds now.
class ClipboardPage final : public FormPage {
    Q_OBJECT
public:
    explicit ClipboardPage(SettingsServices& services);

private:
    SettingsServices& services_;
};

} // namespace tw
