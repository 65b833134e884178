#pragma once

namespace tw::test {

// Root reads and writes any file, so a check of what permissions refuse
// proves nothing as root. Called from such a test when it runs as root:
// runs that test again, alone, in a new process of this executable as the
// user "nobody" (setpriv), and expects it to have run and passed there.
// Returns false when this process is not root and the test goes on itself.
bool rerunAsUnprivilegedUser();

} // namespace tw::test
