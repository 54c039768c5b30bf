#include "platform/platform.h"

// The application object g_app is static; the backend starts the toolkit
// and calls its start-up hook.
int main(int argc, char** argv) { return RunApplication(argc, argv); }
