#pragma once

// The session bus as far as start-up needs it, behind one call per platform.
namespace SessionBus {

// True where the toolkit's D-Bus code would autolaunch a bus of its own: no bus
// address and no user bus at its usual place. Never on Windows, which has none.
bool wouldAutolaunch();

} // namespace SessionBus
