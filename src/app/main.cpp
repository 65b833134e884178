/*
 * Flushes the diagnostic log and exits with 0, whatever the arguments.
 */
#include "app/core/diagnostic_log.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    tw::DiagnosticLog::flush();
    return 0;
}
