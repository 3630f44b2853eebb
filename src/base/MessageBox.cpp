/*
 * Forwards a notice to the host's dialog, passing null text as empty.
 */
#include "base/MessageBox.h"

#include "base/RunFlags.h"
#include "host/Dialog.h"

void ShowMessageBox(const char* text) {
    if (g_Headless) return;
    Host_MessageBox("Korvane", text ? text : "");
}
