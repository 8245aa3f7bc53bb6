// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the test programs that run in the one offscreen application and need nothing
// else.
#include "offscreen_app.h"

int main(int argc, char** argv) {
    return quillom::test::RunWithOffscreenApplication(argc, argv);
}
