#pragma once

namespace torvel {

// Runs the application: creates the toolkit objects, shows the root window and
// runs the event loop until the window is closed. Returns the exit code.
int appMain(int argc, char **argv);

} // namespace torvel
