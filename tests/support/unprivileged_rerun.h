#pragma once

#include <QStringList>

namespace tw::test {

// Root reads and writes any file, so a check of what permissions refuse
// proves nothing as root. Called from such a test when it runs as root:
// runs that test again, alone, in a new process of this executable as the
// user "nobody" (setpriv), and expects it to have run and passed there.
// `alsoRuns`: the programs the test starts itself. Skipped, with the reason,
// where "nobody" cannot reach the executable or one of those (a build in a
// folder only root may enter). Returns false when this process is not root
// and the test goes on itself.
bool rerunAsUnprivilegedUser(const QStringList& alsoRuns = {});

} // namespace tw::test
