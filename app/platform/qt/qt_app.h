// The Qt application: start-up and the program's identity.
#pragma once

// Gives the toolkit the program's name and version from the version data:
// QCoreApplication's applicationName ("Pelora") and applicationVersion
// ("1.0.0.1"). The display name is left alone, so window captions stay
// exactly as the templates give them.
void SetApplicationIdentity();
