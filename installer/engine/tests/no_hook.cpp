// A library without the installer's entry point.
extern "C" int NotTheHook() { return 0; }
